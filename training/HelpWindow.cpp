/*
 * Shows the program's help. ParseHelpFile splits one HTML file into numbered topics, and Load
 * wraps each topic in the file's shared style and fills the contents list. The window shows one
 * topic at a time, with back and forward history, a search that moves on through the other topics,
 * and font zoom. OpenHelp is the entry point: it reuses a help window already parented to the
 * caller or creates one, reloads the file each time, and falls back to the general topic or the
 * first topic when the wanted one is missing.
 */
#include "training/HelpWindow.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

#include "machine/ScreenPlace.h"

namespace ravx {

namespace {

constexpr char kHelpFileName[] = "ravx.hlp";
constexpr char kContextPrefix[] = "context-";
constexpr int kDefaultPointSize = 11;
constexpr int kMinPointSize = 7;
constexpr int kMaxPointSize = 32;
constexpr int kContentsWidth = 290;
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 660;
// A help file is small; anything far larger is not one.
constexpr qint64 kMaxHelpFileBytes = 8 * 1024 * 1024;

// Matches one topic block: capture 1 is the context number, 2 the title attribute, and 3 the body
// up to the closing marker. The lazy body stops at the first marker, so topics cannot nest.
const QRegularExpression& topicPattern()
{
    static const QRegularExpression re(QStringLiteral(
        R"re(<div class="topic" id="context-(\d+)" data-title="([^"]*)">([\s\S]*?)</div><!--/topic-->)re"));
    return re;
}

// Returns the contents of the first <style> block, or an empty string when there is none.
QString styleOf(const QString& html)
{
    static const QRegularExpression re(QStringLiteral(R"re(<style>([\s\S]*?)</style>)re"));
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Renders through QTextDocument so that search compares the visible text, not tags or attributes.
QString plainText(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

}  // namespace

// Keeps file order. A context number seen before, or one too large for int, is skipped, so the
// first topic with a given number wins.
QVector<HelpTopic> ParseHelpFile(const QString& html)
{
    QVector<HelpTopic> topics;
    auto it = topicPattern().globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        bool ok = false;
        const int context = m.captured(1).toInt(&ok);
        const bool known =
            std::any_of(topics.begin(), topics.end(), [context](const HelpTopic& t) { return t.context == context; });
        if (ok && !known)
            topics.push_back({context, m.captured(2), m.captured(3)});
    }
    return topics;
}

QString HelpFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kHelpFileName));
}

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Помощь"));
    resize(kWindowWidth, kWindowHeight);
    KeepOnScreen(this, Place::WindowManager);  // made smaller on a small screen

    auto* splitter = new QSplitter(this);
    contents = new QListWidget(splitter);
    contents->setObjectName(QStringLiteral("HelpContents"));
    contents->setWordWrap(true);
    browser = new QTextBrowser(splitter);
    browser->setObjectName(QStringLiteral("HelpBrowser"));
    // The browser follows no links itself; every click arrives at linkClicked, which handles only
    // topic links.
    browser->setOpenLinks(false);
    // the topics' pictures are built into the program
    browser->setSearchPaths({QStringLiteral(":/help")});
    QFont font = browser->font();
    font.setPointSize(kDefaultPointSize);
    browser->setFont(font);
    splitter->addWidget(contents);
    splitter->addWidget(browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kContentsWidth, kWindowWidth - kContentsWidth});
    setCentralWidget(splitter);

    statusText = new QLabel(this);
    statusBar()->addWidget(statusText, 1);

    buildToolBar();
    buildShortcuts();
    connect(browser, &QTextBrowser::anchorClicked, this, &HelpWindow::linkClicked);
    // Both activation and a single click show the topic. When both fire for one item, the second
    // call finds the topic already current and does nothing.
    connect(contents, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ShowContext(item->data(Qt::UserRole).toInt()); });
    connect(contents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowContext(item->data(Qt::UserRole).toInt()); });
    // Called after buildToolBar, which creates the back and forward actions it enables.
    updateNavigation();
}

void HelpWindow::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Справка"));
    bar->setMovable(false);
    backAction = bar->addAction(QStringLiteral("◀ Назад"), this, [this] { GoBack(); });
    backAction->setShortcut(QKeySequence::Back);
    forwardAction = bar->addAction(QStringLiteral("Вперед ▶"), this, [this] { GoForward(); });
    forwardAction->setShortcut(QKeySequence::Forward);
    // Contents shows the first topic in file order; with nothing loaded the request finds no topic
    // and changes nothing.
    bar->addAction(QStringLiteral("Содержание"), this,
                   [this] { ShowContext(topics.isEmpty() ? 0 : topics[0].context); });
    bar->addSeparator();
    searchBox = new QLineEdit(bar);
    searchBox->setObjectName(QStringLiteral("HelpSearch"));
    searchBox->setPlaceholderText(QStringLiteral("Поиск в справке"));
    searchBox->setClearButtonEnabled(true);
    searchBox->setMaximumWidth(kContentsWidth - 60);
    bar->addWidget(searchBox);
    bar->addAction(QStringLiteral("Найти"), this, [this] { FindNext(searchBox->text()); });
    connect(searchBox, &QLineEdit::returnPressed, this, [this] { FindNext(searchBox->text()); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("A−"), this, [this] { ZoomBy(-1); })
        ->setToolTip(QStringLiteral("Мельче (Ctrl+минус)"));
    bar->addAction(QStringLiteral("A+"), this, [this] { ZoomBy(1); })
        ->setToolTip(QStringLiteral("Крупнее (Ctrl+плюс)"));
}

void HelpWindow::buildShortcuts()
{
    const auto add = [this](const QKeySequence& keys, auto slot) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, slot);
    };
    add(QKeySequence::ZoomIn, [this] { ZoomBy(1); });
    // Ctrl+= is bound to zoom in as well as the platform's zoom-in sequence.
    add(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { ZoomBy(1); });
    add(QKeySequence::ZoomOut, [this] { ZoomBy(-1); });
    add(QKeySequence::Find, [this] {
        searchBox->setFocus();
        searchBox->selectAll();
    });
    // Escape closes the window; for a parentless window from OpenHelp, closing also deletes it.
    add(QKeySequence(Qt::Key_Escape), [this] { close(); });
}

// On any failure, error gets a message for the user and the window keeps its previous topics and
// history. The size check runs before open, so an oversized file is never read.
bool HelpWindow::Load(const QString& path, QString* error)
{
    QFile file(path);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    if (!file.exists()) {
        *error = QStringLiteral(
                     "Файл помощи «%1» не найден в каталоге программы:\n%2\n\n"
                     "Справка недоступна. Обратитесь к преподавателю.")
                     .arg(QFileInfo(path).fileName(), folder);
        return false;
    }
    if (file.size() > kMaxHelpFileBytes || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Файл помощи «%1» не удается прочитать.\n\nОбратитесь к преподавателю.")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QString html = QString::fromUtf8(file.readAll());
    QVector<HelpTopic> parsed = ParseHelpFile(html);
    if (parsed.isEmpty()) {
        *error = QStringLiteral(
                     "Файл помощи «%1» поврежден: в нем не найдено ни одного раздела.\n\n"
                     "Обратитесь к преподавателю.")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Each topic becomes a complete document carrying the file's style, because the browser shows
    // only one topic at a time.
    const QString head = QStringLiteral("<html><head><style>%1</style></head><body>").arg(styleOf(html));
    for (auto& t : parsed)
        t.html = head + t.html + QStringLiteral("</body></html>");
    // History is reset, so Back and Forward stay disabled until topics are shown from the new
    // file.
    topics = std::move(parsed);
    history.clear();
    historyPos = -1;
    current = 0;
    contents->clear();
    for (const auto& t : topics) {
        auto* item = new QListWidgetItem(t.title, contents);
        item->setData(Qt::UserRole, t.context);
    }
    updateNavigation();
    return true;
}

// Linear search by context number; returns -1 when the number is absent.
int HelpWindow::indexOf(int context) const
{
    for (int i = 0; i < topics.size(); ++i)
        if (topics[i].context == context)
            return i;
    return -1;
}

QString HelpWindow::CurrentTitle() const
{
    const int i = indexOf(current);
    return i < 0 ? QString() : topics[i].title;
}

// Showing a new topic drops any forward history: with history 3, 5, 7 and the position on 5,
// showing 9 gives 3, 5, 9 with the position on 9. An unknown context returns false and changes
// nothing; the current topic returns true and adds no history entry.
bool HelpWindow::ShowContext(int context)
{
    if (indexOf(context) < 0)
        return false;
    if (context != current) {
        history.resize(historyPos + 1);
        history.push_back(context);
        historyPos = history.size() - 1;
        display(context);
    }
    return true;
}

// Expects a context that exists: callers pass only contexts checked by ShowContext or taken from
// history, which holds only checked ones.
void HelpWindow::display(int context)
{
    const int i = indexOf(context);
    current = context;
    browser->setHtml(topics[i].html);
    contents->setCurrentRow(i);
    setWindowTitle(QStringLiteral("Помощь — %1").arg(topics[i].title));
    statusText->clear();
    updateNavigation();
}

// Moves through history without changing it, so Forward can return to the topic just left.
bool HelpWindow::GoBack()
{
    if (historyPos <= 0)
        return false;
    display(history[--historyPos]);
    return true;
}

bool HelpWindow::GoForward()
{
    if (historyPos + 1 >= history.size())
        return false;
    display(history[++historyPos]);
    return true;
}

void HelpWindow::updateNavigation()
{
    backAction->setEnabled(historyPos > 0);
    forwardAction->setEnabled(historyPos + 1 < history.size());
}

// Handles only fragments of the form context-N: "#context-42" shows topic 42. Other links are
// ignored, and an unknown or non-numeric N is reported in the status bar.
void HelpWindow::linkClicked(const QUrl& url)
{
    const QString fragment = url.fragment();
    if (!fragment.startsWith(QLatin1String(kContextPrefix)))
        return;
    bool ok = false;
    const int context = fragment.mid(int(qstrlen(kContextPrefix))).toInt(&ok);
    if (!ok || !ShowContext(context))
        statusText->setText(QStringLiteral("Раздел %1 в файле помощи не найден.").arg(fragment));
}

// First looks for the next match after the browser's cursor in the current topic. Failing that, it
// checks the topics after the current one, wrapping around, and ends with the current topic
// itself: with four topics and the current one at index 2, it checks 3, 0, 1, then 2.
bool HelpWindow::FindNext(const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty() || topics.isEmpty())
        return false;
    if (browser->find(wanted))
        return true;
    // With no topic shown, indexOf gives -1, so the search starts after index 0.
    const int start = std::max(indexOf(current), 0);
    for (int step = 1; step <= topics.size(); ++step) {
        const HelpTopic& t = topics[(start + step) % topics.size()];
        if (!plainText(t.html).contains(wanted, Qt::CaseInsensitive))
            continue;
        // The current topic is checked last, and a match there before the cursor is reached by
        // moving to the start and searching again.
        if (t.context == current)
            browser->moveCursor(QTextCursor::Start);
        else
            ShowContext(t.context);
        browser->find(wanted);
        return true;
    }
    statusText->setText(QStringLiteral("Текст «%1» в справке не найден.").arg(wanted));
    return false;
}

void HelpWindow::ZoomBy(int steps)
{
    QFont font = browser->font();
    // Clamped to 7 to 32 points, so one step up from 32 stays at 32.
    font.setPointSize(std::clamp(font.pointSize() + steps, kMinPointSize, kMaxPointSize));
    browser->setFont(font);
}

int HelpWindow::FontPointSize() const { return browser->font().pointSize(); }

void HelpWindow::ShowNote(const QString& text) { statusText->setText(text); }

// A window with no parent deletes itself when closed. A window with a parent lives on as its
// child, and later calls find and reuse it.
void OpenHelp(QWidget* parent, int context)
{
    // The file is read afresh for every call, as the help viewer would.
    auto* window = parent ? parent->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    const bool created = !window;
    if (created)
        window = new HelpWindow(parent);
    QString error;
    // On failure, a window created here is deleted, an existing one is closed, and the message is
    // shown over the parent.
    if (!window->Load(HelpFilePath(), &error)) {
        if (created)
            delete window;
        else
            window->close();
        QMessageBox::warning(parent, QStringLiteral("Помощь"), error);
        return;
    }
    if (!parent)
        window->setAttribute(Qt::WA_DeleteOnClose);
    // A failed Load has already returned, so at least one topic exists and item 0 of the contents
    // is there for the last fallback.
    if (!window->ShowContext(context)) {
        if (!window->ShowContext(HelpWindow::kGeneralContext))
            window->ShowContext(window->Contents()->item(0)->data(Qt::UserRole).toInt());
        window->ShowNote(QStringLiteral("Раздел %1 в файле помощи не найден.").arg(context));
    }
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace ravx
