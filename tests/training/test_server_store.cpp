// The lab's results on a PostgreSQL server of the test's own: many machines
// storing at once, the server going away and coming back, the teacher's
// commands, and the addresses a lab may write. Has its own main: run with
// "--server-child URL LOCAL ID" it is one of the machines of the concurrency
// test instead.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "tests/mainwindow/TempDir.h"
#include "tests/training/Children.h"
#include "tests/training/TempServer.h"
#include "tools/ravx-run/Results.h"
#include "training/ServerResultStore.h"

namespace ravx {
namespace {

constexpr const char* kChildFlag = "--server-child";
constexpr int kMachines = 8;
constexpr int kRecordsPerMachine = 25;
const char* gSelf = nullptr;
servertest::TempServer* gServer = nullptr;

result::RecordValues Values(uint8_t total, uint8_t good, const std::string& group, double days = 46000.5)
{
    std::mt19937 random(total * 131 + good);
    return result::MakeRecord(days, group, {total, good, 0}, random);
}

struct Outcome {
    int status;
    std::string out, err;
};

// A fresh database for each test, so tests do not see each other's records.
QString FreshDatabase(const QString& owner = {})
{
    static int n = 0;
    const QString name = QStringLiteral("lab%1").arg(++n);
    gServer->CreateDatabase(name, owner);
    return name;
}

// Runs one statement on the server; the error, if any.
QSqlError Exec(const QString& url, const QString& statement)
{
    const ServerAddress a = ParseServerAddress(url);
    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("test-exec"));
        db.setHostName(a.host);
        db.setDatabaseName(a.database);
        db.setUserName(a.user);
        db.setPassword(a.password);
        if (!db.open())
            error = db.lastError();
        else if (QSqlQuery q(db); !q.exec(statement))
            error = q.lastError();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-exec"));
    return error;
}

// The lab's roles, made once for the server: the teacher's, which owns the
// lab's database, the one the students' machines connect as, and one that
// the set-up never names.
constexpr const char* kTeacherPassword = "T-secret";
constexpr const char* kStudentPassword = "S-secret";
void MakeRoles()
{
    for (const auto& [role, password] : {std::pair{"teacher", kTeacherPassword}, std::pair{"student", kStudentPassword},
                                         std::pair{"guest", "G-secret"}})
        if (!gServer->Sql(
                QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(QLatin1String(role), QLatin1String(password))))
            throw std::runtime_error("role not made: " + gServer->Output().toStdString());
}

// A database of the teacher's, set up for the students' role.
struct Lab {
    QString teacher;  // the teacher's address
    QString student;  // the student machines' address
    QString database;
};

Outcome Command(const QString& store, const std::vector<std::string>& args);

Lab SetUpLab()
{
    Lab lab;
    lab.database = FreshDatabase(QStringLiteral("teacher"));
    lab.teacher = gServer->Url(lab.database, QStringLiteral("teacher"), QLatin1String(kTeacherPassword));
    lab.student = gServer->Url(lab.database, QStringLiteral("student"), QLatin1String(kStudentPassword));
    const Outcome o = Command(lab.teacher, {"--results-setup", "--student-role", "student"});
    if (o.status != 0)
        throw std::runtime_error("set-up failed: " + o.err);
    return lab;
}

std::unique_ptr<ServerResultStore> Open(const QString& url, const std::string& local)
{
    return std::make_unique<ServerResultStore>(url, std::make_unique<IniResultStore>(QString::fromStdString(local)));
}

// ravx-run's results commands with RAVX_RESULTS naming `store`.
Outcome Command(const QString& store, const std::vector<std::string>& args)
{
    const QByteArray saved = qgetenv("RAVX_RESULTS");
    qputenv("RAVX_RESULTS", store.toUtf8());
    std::ostringstream out, err;
    const int status = RunResultsCommand(args, out, err);
    if (saved.isNull())
        qunsetenv("RAVX_RESULTS");
    else
        qputenv("RAVX_RESULTS", saved);
    return {status, out.str(), err.str()};
}

int RunChild(const char* url, const char* local, int id)
{
    ServerResultStore store(QString::fromUtf8(url), std::make_unique<IniResultStore>(QString::fromUtf8(local)));
    if (!store.Offline().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(store.Offline()));
        return 3;
    }
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (int n = 0; n < kRecordsPerMachine; ++n) {
        const std::string group = std::to_string(id) + "-" + std::to_string(n);
        store.StoreResult(QStringLiteral("Студент"), Values(static_cast<uint8_t>(id), static_cast<uint8_t>(n), group));
    }
    // when this machine stored, for the figure of the whole lab
    QFile times(QString::fromUtf8(local) + QStringLiteral(".times"));
    if (times.open(QIODevice::WriteOnly))
        times.write(QByteArray::number(start) + ' ' + QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    return store.Offline().isEmpty() ? 0 : 4;
}

}  // namespace

TEST(ServerAddress, LabAddressesAndTheirFaults)
{
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* database;
        const char* user;
        const char* password;
        const char* shown;
    };
    const Case good[] = {
        {"postgresql://teacher:s3cr%40t@lab-server:5433/results", "lab-server", 5433, "results", "teacher", "s3cr@t",
         "postgresql://teacher@lab-server:5433/results"},
        {"postgres://lab-server/results", "lab-server", -1, "results", "", "", "postgresql://lab-server/results"},
        {"postgresql://%2Frun%2Fpostgresql/results", "/run/postgresql", -1, "results", "", "",
         "postgresql:///run/postgresql/results"},
        {"postgresql:///results?host=/tmp/s&user=ravx&sslmode=require", "/tmp/s", -1, "results", "ravx", "",
         "postgresql://ravx@/tmp/s/results"},
        {"postgresql://[::1]:5432/r", "::1", 5432, "r", "", "", "postgresql://[::1]:5432/r"},
    };
    for (const Case& c : good) {
        const ServerAddress a = ParseServerAddress(QString::fromUtf8(c.url));
        EXPECT_TRUE(a.error.isEmpty()) << c.url << ": " << a.error.toStdString();
        EXPECT_EQ(a.host.toStdString(), c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.database.toStdString(), c.database) << c.url;
        EXPECT_EQ(a.user.toStdString(), c.user) << c.url;
        EXPECT_EQ(a.password.toStdString(), c.password) << c.url;
        EXPECT_EQ(a.shown.toStdString(), c.shown) << c.url;
        EXPECT_FALSE(a.shown.contains(QStringLiteral("s3cr")));
        EXPECT_TRUE(a.options.contains(QStringLiteral("connect_timeout=5"))) << c.url;
    }
    EXPECT_TRUE(ParseServerAddress(QStringLiteral("postgresql:///r?host=/tmp/s&sslmode=require"))
                    .options.contains(QStringLiteral("sslmode='require'")));

    const std::pair<const char*, const char*> bad[] = {
        {"mysql://lab/results", "postgresql://"},
        {"postgresql://lab:99999/results", "99999"},
        {"postgresql://lab:port/results", "port"},
        {"postgresql://a,b/results", "не один сервер"},
        {"postgresql://lab/results?sslmode", "sslmode"},
        {"postgresql://lab/results?x=1;dbname=other", "x"},
        {"postgresql://lab/results?Bad-Key=1", "Bad-Key"},
    };
    for (const auto& [url, named] : bad) {
        const ServerAddress a = ParseServerAddress(QString::fromUtf8(url));
        EXPECT_TRUE(a.error.startsWith(QStringLiteral("Неверный адрес сервера результатов"))) << url;
        EXPECT_TRUE(a.error.contains(QString::fromUtf8(named))) << url << ": " << a.error.toStdString();
    }
}

// Eight machines store 25 records each under one name at the same moment, as
// the students' role through the store function: every record arrives whole,
// under a name of its own.
TEST(ServerStore, EightMachinesStoringAtOnceLoseAndMixNothing)
{
    filetest::TempDir dir;
    const Lab lab = SetUpLab();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(childtest::RunChildren(gSelf, kMachines, [&](int id) {
        return std::vector<std::string>{kChildFlag, lab.student.toStdString(),
                                        dir.File("local-" + std::to_string(id) + ".ini"), std::to_string(id)};
    }));
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    qint64 first = std::numeric_limits<qint64>::max(), last = 0;
    for (int id = 1; id <= kMachines; ++id) {
        QFile times(QString::fromStdString(dir.File("local-" + std::to_string(id) + ".ini.times")));
        ASSERT_TRUE(times.open(QIODevice::ReadOnly));
        const QList<QByteArray> t = times.readAll().split(' ');
        ASSERT_EQ(t.size(), 2);
        first = std::min(first, t[0].toLongLong());
        last = std::max(last, t[1].toLongLong());
    }
    const int records = kMachines * kRecordsPerMachine;
    std::printf("%d records by %d processes: %.0f records/s while they stored (%lld ms), %.0f records/s with "
                "process start and connection (%.2f s)\n",
                records, kMachines, records * 1000.0 / static_cast<double>(std::max<qint64>(last - first, 1)),
                static_cast<long long>(last - first), records / seconds, seconds);

    const auto store = Open(lab.teacher, dir.File("reader.ini"));
    ASSERT_TRUE(store->Offline().isEmpty()) << store->Offline().toStdString();
    const QStringList names = store->ResultNames();
    ASSERT_EQ(names.size(), kMachines * kRecordsPerMachine);
    std::set<QString> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
    std::set<std::string> groups;
    for (const QString& name : names) {
        EXPECT_EQ(name.count('~'), name.size() - QStringLiteral("Студент").size()) << name.toStdString();
        const StoredEntry entry = store->ReadResult(name);
        ASSERT_TRUE(entry.decoded) << entry.error.toStdString();
        const auto& c = entry.decoded->counters;
        EXPECT_EQ(entry.group.toStdString(), std::to_string(c.total) + "-" + std::to_string(c.good));
        EXPECT_EQ(entry.host, QSysInfo::machineHostName());
        groups.insert(entry.group.toStdString());
    }
    EXPECT_EQ(groups.size(), static_cast<std::size_t>(kMachines * kRecordsPerMachine));
    // the newest first: the name with the most "~" was taken last
    EXPECT_EQ(names.front().count('~'), kMachines * kRecordsPerMachine - 1);
}

// The server stops while tests end: their records wait in the machine's file,
// the student goes on, and the next start that reaches the server moves them
// as the students' role, once, even when a move was broken off before the
// local copies went.
TEST(ServerStore, RecordsWaitLocallyWhileTheServerIsAwayAndArriveOnce)
{
    filetest::TempDir dir;
    const Lab lab = SetUpLab();
    const QString& url = lab.student;
    const std::string local = dir.File("local.ini");
    {
        const auto store = Open(url, local);
        ASSERT_TRUE(store->Offline().isEmpty()) << store->Offline().toStdString();
        EXPECT_EQ(store->StoreResult(QStringLiteral("Студент"), Values(9, 1, "before")), QStringLiteral("Студент"));
        gServer->Stop();
        EXPECT_EQ(store->StoreResult(QStringLiteral("Студент"), Values(9, 2, "away-1")), QStringLiteral("Студент"));
        EXPECT_EQ(store->StoreResult(QStringLiteral("Гость"), Values(9, 3, "away-2")), QStringLiteral("Гость"));
        EXPECT_FALSE(store->Offline().isEmpty());
        EXPECT_TRUE(store->Notice().contains(QStringLiteral("недоступен"))) << store->Notice().toStdString();
        EXPECT_EQ(store->Location().toStdString(), local);
        QStringList names = store->ResultNames();
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Гость"), QStringLiteral("Студент")}));
    }
    {
        // a machine started while the server is away stores locally too
        const auto store = Open(url, local);
        EXPECT_FALSE(store->Offline().isEmpty());
        EXPECT_EQ(store->StoreResult(QStringLiteral("Студент"), Values(9, 4, "away-3")), QStringLiteral("Студент~"));
    }
    QFile::copy(QString::fromStdString(local), QString::fromStdString(dir.File("copy.ini")));
    gServer->Start();
    {
        const auto store = Open(url, local);
        ASSERT_TRUE(store->Offline().isEmpty()) << store->Offline().toStdString();
        EXPECT_EQ(store->Moved(), 3);
        EXPECT_TRUE(IniResultStore(QString::fromStdString(local)).ResultNames().isEmpty());
    }
    // as if the last move had stopped before it deleted the local records
    QFile::remove(QString::fromStdString(local));
    QFile::copy(QString::fromStdString(dir.File("copy.ini")), QString::fromStdString(local));
    const auto store = Open(url, local);
    ASSERT_TRUE(store->Offline().isEmpty());
    EXPECT_EQ(store->Moved(), 3);  // taken from the file, found on the server
    EXPECT_TRUE(IniResultStore(QString::fromStdString(local)).ResultNames().isEmpty());
    const auto teacher = Open(lab.teacher, dir.File("teacher.ini"));
    std::multiset<std::string> groups;
    for (const QString& name : teacher->ResultNames())
        groups.insert(teacher->ReadResult(name).group.toStdString());
    EXPECT_EQ(groups, (std::multiset<std::string>{"before", "away-1", "away-2", "away-3"}));
}

// The teacher's commands on the lab's server: the table with the machine, the
// import of a machine's file, the purge; and one line with status 2 when the
// configuration is damaged or the server does not answer.
TEST(ServerStore, TheTeachersCommands)
{
    filetest::TempDir dir;
    const QString url = gServer->Url(FreshDatabase());
    const double today = NowAsDays();
    {
        const auto store = Open(url, dir.File("local.ini"));
        store->StoreResult(QStringLiteral("Студент"), Values(8, 7, "ЭВМ-1", today));
        store->StoreResult(QStringLiteral("Старый"), Values(8, 2, "ЭВМ-1", today - 30));
    }
    IniResultStore machine(QString::fromStdString(dir.File("machine.ini")));
    machine.StoreResult(QStringLiteral("Студент"), Values(8, 8, "ЭВМ-2", today - 1));

    Outcome o = Command(url, {"--results-import", dir.File("machine.ini")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("moved 1 records"), std::string::npos) << o.out;
    EXPECT_TRUE(IniResultStore(QString::fromStdString(dir.File("machine.ini"))).ResultNames().isEmpty());

    o = Command(url, {"--results"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string host = QSysInfo::machineHostName().toStdString();
    std::istringstream lines(o.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 4u) << o.out;
    EXPECT_EQ(rows[0], "name\tgroup\ttime\ttotal\tgood\tbad\tverdict\thost");
    // moved last, under the name the store gave it
    EXPECT_EQ(rows[1].substr(0, rows[1].find('\t', rows[1].find('\t') + 1)), "Студент~\tЭВМ-2");
    EXPECT_EQ(rows[1].substr(rows[1].rfind('\t') + 1), host);

    o = Command(url, {"--results-purge"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("deleted 1 of 3"), std::string::npos) << o.out;
    EXPECT_EQ(Open(url, dir.File("local.ini"))->ResultNames(),
              (QStringList{QStringLiteral("Студент~"), QStringLiteral("Студент")}));

    const std::pair<QString, const char*> broken[] = {
        {QStringLiteral("postgresql://lab:99999/results"), "Неверный адрес сервера результатов"},
        {QStringLiteral("postgresql://ravx@/none?host=") + gServer->Folder() + QStringLiteral("/nowhere"),
         "недоступен"},
        {QStringLiteral("postgresql://ravx@/no_such_database?host=") + gServer->Folder(),
         "/no_such_database нет базы данных no_such_database: "},
        {gServer->Url(QStringLiteral("postgres"), QStringLiteral("teacher"), QStringLiteral("wrong")),
         "Неверный пароль роли teacher на сервере результатов postgresql://teacher@"},
    };
    for (const auto& [address, message] : broken) {
        o = Command(address, {"--results"});
        EXPECT_EQ(o.status, 2) << address.toStdString();
        EXPECT_NE(o.err.find(message), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
}

namespace {

// The catalog rows that the set-up writes, with their row versions: a
// second set-up that granted or made anything again shows as a new version.
QString Catalog(const QString& database)
{
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("test-catalog"));
    QString rows;
    {
        QSqlDatabase c = QSqlDatabase::database(QStringLiteral("test-catalog"), false);
        const ServerAddress a = ParseServerAddress(gServer->Url(database));
        c.setHostName(a.host);
        c.setDatabaseName(a.database);
        c.setUserName(a.user);
        QSqlQuery q(c);
        if (c.open() &&
            q.exec(QStringLiteral(
                "SELECT concat_ws(' | ', "
                "(SELECT concat(xmin, relacl) FROM pg_class WHERE relname = 'ravx_results'), "
                "(SELECT concat(xmin, proacl, md5(prosrc)) FROM pg_proc WHERE proname = 'ravx_store_result'), "
                "(SELECT concat(xmin, datacl) FROM pg_database WHERE datname = current_database()), "
                "(SELECT concat(xmin, nspacl) FROM pg_namespace WHERE nspname = 'public'))")) &&
            q.next())
            rows = q.value(0).toString();
        else
            rows = QStringLiteral("unread: ") + q.lastError().text() + c.lastError().text();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-catalog"));
    return rows;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

// The set-up as the teacher's role: the table and the function, the
// students' role may call it; run again it changes nothing. What it refuses
// it refuses with one line and status 2, changing nothing either.
TEST(ServerRoles, SetUpLetsTheStudentsRoleStoreAndASecondRunChangesNothing)
{
    filetest::TempDir dir;
    const QString database = FreshDatabase(QStringLiteral("teacher"));
    const QString teacher = gServer->Url(database, QStringLiteral("teacher"), QLatin1String(kTeacherPassword));
    Outcome o = Command(teacher, {"--results-setup", "--student-role", "student"});
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char* change : {"created the table ravx_results", "created the function ravx_store_result",
                               "granted student the right to call ravx_store_result"})
        EXPECT_NE(o.out.find(change), std::string::npos) << o.out;
    const QString before = Catalog(database);
    ASSERT_FALSE(before.startsWith(QStringLiteral("unread"))) << before.toStdString();

    o = Command(teacher, {"--results-setup", "--student-role", "student"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Lines(o.out), (std::vector<std::string>{"student may store records and read none: postgresql://teacher@" +
                                                      gServer->Folder().toStdString() + "/" + database.toStdString() +
                                                      " (nothing changed)"}));
    EXPECT_EQ(Catalog(database), before);

    const struct {
        QString address;
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {teacher, {"--results-setup", "--student-role", "nobody_here"}, "нет роли nobody_here"},
        {teacher, {"--results-setup", "--student-role", "teacher"}, "роль teacher входит в роль teacher"},
        {teacher, {"--results-setup", "--student-role", "ravx"}, "роль ravx — суперпользователь"},
        {gServer->Url(database, QStringLiteral("student"), QLatin1String(kStudentPassword)),
         {"--results-setup", "--student-role", "guest"},
         "а настройка запущена от роли student"},
        {QString::fromStdString(dir.File("results.ini")),
         {"--results-setup", "--student-role", "student"},
         "needs the lab's server"},
        {teacher, {"--results-setup"}, "go together"},
    };
    for (const auto& r : refused) {
        o = Command(r.address, r.args);
        EXPECT_EQ(o.status, 2) << r.message;
        EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
        EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
    EXPECT_EQ(Catalog(database), before);
}

// The students' role stores through the function and nothing else: reading,
// changing or deleting the table is refused by the server, and the teacher's
// commands say that this role may not read the results.
TEST(ServerRoles, TheStudentsRoleStoresAndCannotReadOrDelete)
{
    filetest::TempDir dir;
    const Lab lab = SetUpLab();
    {
        const auto student = Open(lab.student, dir.File("local.ini"));
        ASSERT_TRUE(student->Offline().isEmpty()) << student->Offline().toStdString();
        EXPECT_EQ(student->StoreResult(QStringLiteral("Студент"), Values(5, 3, "1")), QStringLiteral("Студент"));
        EXPECT_EQ(student->StoreResult(QStringLiteral("Студент"), Values(5, 4, "1")), QStringLiteral("Студент~"));
    }
    for (const char* statement :
         {"SELECT * FROM ravx_results", "SELECT count(*) FROM ravx_results", "DELETE FROM ravx_results",
          "UPDATE ravx_results SET name = 'x'", "TRUNCATE ravx_results",
          "INSERT INTO ravx_results (name, record_id, student_group, date_value, data0, data1, host) "
          "VALUES ('x', 'x', 'x', '', '', '', 'x')"}) {
        const QSqlError e = Exec(lab.student, QString::fromUtf8(statement));
        EXPECT_EQ(e.nativeErrorCode(), QStringLiteral("42501")) << statement << ": " << e.text().toStdString();
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--results"}, std::vector<std::string>{"--results-purge"}}) {
        const Outcome o = Command(lab.student, args);
        EXPECT_EQ(o.status, 2) << args[0];
        EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
        // said in Russian, then the server's own words
        EXPECT_EQ(
            o.err.rfind("ravx-run: роль student не может читать результаты лаборатории (postgresql://student@", 0), 0u)
            << o.err;
        EXPECT_NE(o.err.find("permission denied for table ravx_results"), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
    const Outcome o = Command(lab.teacher, {"--results"});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = Lines(o.out);
    ASSERT_EQ(rows.size(), 3u) << o.out;
    EXPECT_EQ(rows[1].rfind("Студент~\t1\t", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("Студент\t1\t", 0), 0u) << rows[2];
}

// A role the set-up never named may connect but not store: the student's
// record waits in the machine's file, and the store says why.
TEST(ServerRoles, ARoleWithoutTheRightToStoreKeepsTheRecordInTheMachinesFile)
{
    filetest::TempDir dir;
    const Lab lab = SetUpLab();
    const QString local = QString::fromStdString(dir.File("local.ini"));
    const auto guest =
        Open(gServer->Url(lab.database, QStringLiteral("guest"), QStringLiteral("G-secret")), local.toStdString());
    ASSERT_TRUE(guest->Offline().isEmpty()) << guest->Offline().toStdString();
    EXPECT_EQ(guest->StoreResult(QStringLiteral("Гость"), Values(5, 3, "1")), QStringLiteral("Гость"));
    EXPECT_EQ(IniResultStore(local).ResultNames(), QStringList{QStringLiteral("Гость")});
    EXPECT_TRUE(guest->Notice().startsWith(QStringLiteral("роль guest не может сохранять результаты")))
        << guest->Notice().toStdString();
    EXPECT_TRUE(guest->Notice().contains(QStringLiteral("permission denied for function ravx_store_result")))
        << guest->Notice().toStdString();
}

}  // namespace ravx

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // Qt SQL loads its drivers through it
    if (argc == 5 && std::string(argv[1]) == ravx::kChildFlag)
        return ravx::RunChild(argv[2], argv[3], std::atoi(argv[4]));
    ravx::gSelf = argv[0];
    testing::InitGoogleTest(&argc, argv);
    try {
        ravx::servertest::TempServer server;
        ravx::gServer = &server;
        ravx::MakeRoles();
        return RUN_ALL_TESTS();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no test server: %s\n", e.what());
        return 1;
    }
}
