// The timing diagram on a desktop with a window manager: it opens from the
// menu inside the screen and on top, its current step follows F8 and
// Shift+F8, a click on a step shows that step's values and puts its row on
// the main window's status line, and the help's two examples (a key press in
// two-key lockout, a display refresh with blanking) draw what the help says.
// With RAVX_SCREENSHOT_DIR set, the window is saved there after each example
// (timing-key.png, timing-display.png), and the main window with the diagram
// under it as timing.png.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "mainwindow/RunPace.h"
#include "mainwindow/Timing.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/Unit1_widgets.h"
#include "tests/gui/GuiHelpers.h"

using namespace ravx;
using namespace ravx::guitest;

namespace {
// the band behind the current step and the marks (see Timing.cpp)
const QColor kCurrentBand(0xFF, 0xF0, 0xA0);
const QColor kErrorMark(0xD0, 0x00, 0x00);
const QColor kInterruptMark(0x00, 0x60, 0xE0);

// The help's key press example (context 15/11): the interrupt routine at 005.
const std::vector<const char*> kKeyProgram = {"mov al,0", "out 2bh,al", "sti", "nop", "jmp 4", "in al,2ah", "iret"};
constexpr uint16_t kKeyRoutine = 5;

// The help's display example: 8 indicators, position n holding (n + 1) in
// both tetrads, a pause, then both tetrads blanked for a while and shown again.
const std::vector<const char*> kDisplayProgram = {"mov al,0",    "out 2bh,al",  "mov al,90h", "out 2bh,al", "mov cx,8",
                                                  "mov al,11h",  "out 2ah,al",  "add al,11h", "loop 6",     "mov cx,8",
                                                  "loop 0ah",    "mov al,0a3h", "out 2bh,al", "mov cx,6",   "loop 0eh",
                                                  "mov al,0a0h", "out 2bh,al",  "jmp 11h"};
}  // namespace

class TimingTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    TTiming* timing() { return form->timingWindow(); }
    TimingView* view() { return form->timingWindow()->View; }
    QString value(const char* name) { return view()->ValueOf(view()->RowNamed(QString::fromUtf8(name))); }
    void setProgram(const std::vector<const char*>& rows, uint16_t routine = 100)
    {
        form->sim().program.Clear();
        int r = 0;
        for (const char* row : rows)
            form->sim().program.rows[r++].statement = row;
        form->sim().m.InterruptAddress = routine;
        form->ProgramChanged();
        form->ResetKey();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form.get(), k, modifiers);
        QCoreApplication::processEvents();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            key(Qt::Key_F8);
    }
    // The colour in the marks row at a step's middle: the band of the
    // current step, or a mark.
    QColor marksRowAt(uint64_t step)
    {
        const QImage image = view()->grab().toImage();
        const int y = view()->NameRect(view()->RowNamed(QStringLiteral("События"))).center().y();
        const int x = view()->XOfStep(step);
        return image.rect().contains(x, y) ? image.pixelColor(x, y) : QColor();
    }
    bool markedAt(uint64_t step) { return marksRowAt(step) == kCurrentBand; }
    void screenshot(const QString& name, QWidget* w)
    {
        const QString folder = qEnvironmentVariable("RAVX_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(w->grab().save(QDir(folder).filePath(name)));
    }

private slots:
    void initTestCase()
    {
        InstallFontFallbacks();
        answerStartUp(nullptr, nullptr);
        form = std::make_unique<TForm1>(nullptr, dir.filePath(QStringLiteral("results.ini")));
        form->sim().ravx.Seed(3);  // the display RAM after a reset, the same in every picture
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void opensFromTheMenuInsideTheScreen()
    {
        setProgram({"inc bx", "jmp 0"});
        steps(3);  // made before the window opens: the diagram has them
        QVERIFY(!timing()->isVisible());
        key(Qt::Key_T, Qt::ControlModifier);
        QVERIFY(QTest::qWaitForWindowExposed(timing()));
        QVERIFY(timing()->windowFlags() & Qt::WindowStaysOnTopHint);
        const QRect area = timing()->screen()->availableGeometry();
        QTRY_VERIFY2(area.contains(timing()->frameGeometry()),
                     qPrintable(QStringLiteral("%1 outside").arg(QVariant(timing()->frameGeometry()).toString())));
        QCOMPARE(view()->CurrentStep(), std::optional<uint64_t>(3));
        QVERIFY(markedAt(3));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // F8 adds the current step, Shift+F8 takes it back, F9 starts afresh;
    // the band and the values beside the names go with it.
    void followsStepsAndStepsBack_data()
    {
        QTest::addColumn<QList<int>>("keys");  // F8 = 1, Shift+F8 = -1, F9 = 0
        QTest::addColumn<int>("current");
        QTest::newRow("five steps") << QList<int>{1, 1, 1, 1, 1} << 5;
        QTest::newRow("and one back") << QList<int>{1, 1, 1, 1, 1, -1} << 4;
        QTest::newRow("back twice, on again") << QList<int>{1, 1, 1, -1, -1, 1} << 2;
        QTest::newRow("reset") << QList<int>{1, 1, 1, 0} << 0;
    }
    void followsStepsAndStepsBack()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, current);
        setProgram({"mov al,0", "out 2bh,al", "inc bx", "jmp 2"});
        for (int k : keys)
            key(k == 0 ? Qt::Key_F9 : Qt::Key_F8, k < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(view()->CurrentStep(), std::optional<uint64_t>(current));
        QVERIFY(markedAt(static_cast<uint64_t>(current)));
        if (current > 0)
            QVERIFY(!markedAt(static_cast<uint64_t>(current) - 1));
        QCOMPARE(value("IP"), QString::fromStdString(RowAddressText(form->sim().m.IP)));
        QCOMPARE(value("CS"), QString::fromStdString(std::string(form->sim().Panel().CS.view())));
    }

    // A long run stays in view at its end; scrolled back, the view stays
    // where the student put it, and End brings it back to following.
    void followsUnlessScrolledAway()
    {
        setProgram({"inc bx", "jmp 0"});
        steps(120);
        const uint64_t now = *view()->CurrentStep();
        QVERIFY(view()->Following());
        QVERIFY(view()->XOfStep(now) < view()->width() && view()->XOfStep(now) > view()->TraceLeft());
        timing()->Scroll->setValue(0);
        QVERIFY(!view()->Following());
        const double left = view()->LeftStep();
        steps(2);
        QCOMPARE(view()->LeftStep(), left);
        view()->setFocus();
        QTest::keyClick(view(), Qt::Key_End);
        QVERIFY(view()->Following());
        QCOMPARE(view()->Cursor(), std::optional<uint64_t>(now + 2));
        steps(40);
        QVERIFY(view()->XOfStep(*view()->CurrentStep()) < view()->width());
    }

    // A paced run shows each step and the view follows it; a fast run's
    // steps are all there at its end, the last one in view.
    void followsTheRuns_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::newRow("automatic, Ctrl+F9") << false;
        QTest::newRow("fast, Ctrl+F10") << true;
    }
    void followsTheRuns()
    {
        QFETCH(bool, fast);
        setProgram({"mov cx,40", "loop 1", "nop"});
        form->sim().program.rows[2].breakpoint = true;
        form->ProgramChanged();
        form->SetRunPace(200);
        key(fast ? Qt::Key_F10 : Qt::Key_F9, Qt::ControlModifier);
        QTRY_VERIFY(!form->sim().Running());
        QCOMPARE(form->sim().m.IP, uint16_t{2});
        QCOMPARE(view()->CurrentStep(), std::optional<uint64_t>(41));  // MOV and 40 times LOOP
        QCOMPARE(form->sim().Lines()->First(), uint64_t{0});
        QCOMPARE(value("IP"), QStringLiteral("002"));
        const int x = view()->XOfStep(41);
        QVERIFY(x > view()->TraceLeft() && x < view()->width());
        QVERIFY(markedAt(41));
        form->sim().program.rows[2].breakpoint = false;
        form->SetRunPace(kDefaultRunPace);
    }

    void clickShowsThatStep()
    {
        setProgram({"mov al,0", "out 2bh,al", "inc bx", "jmp 2"});
        steps(6);
        QVERIFY(view()->StepWidth() >= 8);  // each step wide enough to click
        const int y = view()->NameRect(view()->RowNamed(QStringLiteral("IP"))).center().y();
        QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(view()->XOfStep(2), y));
        QCOMPARE(view()->Cursor(), std::optional<uint64_t>(2));
        // step 2 ran row 001, OUT: D carried the command word, CS went low
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Шаг 2. Строка 001: out 2bh,al"));
        QCOMPARE(value("IP"), QStringLiteral("002"));
        QCOMPARE(value("D7..D0"), QStringLiteral("00"));
        QCOMPARE(value("CS"), QStringLiteral("0"));
        QTest::keyClick(view(), Qt::Key_Left);
        QCOMPARE(view()->Cursor(), std::optional<uint64_t>(1));
        QCOMPARE(value("D7..D0"), QStringLiteral("Z"));
        QCOMPARE(value("CS"), QStringLiteral("1"));
        QTest::keyClick(view(), Qt::Key_Home);
        QCOMPARE(view()->Cursor(), std::optional<uint64_t>(0));
        QTest::keyClick(view(), Qt::Key_Right);
        QTest::keyClick(view(), Qt::Key_Right);
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Шаг 2. Строка 001: out 2bh,al"));
    }

    // A drag scrolls and puts no cursor; the wheel zooms around the pointer.
    void dragScrollsAndTheWheelZooms()
    {
        setProgram({"inc bx", "jmp 0"});
        steps(100);
        const int y = view()->height() / 2;
        const QPoint from(view()->TraceLeft() + 20, y), to = from + QPoint(200, 0);
        QTest::mousePress(view(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view(), to);
        QTest::mouseRelease(view(), Qt::LeftButton, {}, to);
        QVERIFY(!view()->Cursor());
        QVERIFY(!view()->Following());
        const double width = view()->StepWidth();
        const QPoint at(view()->TraceLeft() + 100, y);
        const double under = view()->LeftStep() + 100 / width;
        QWheelEvent wheel(at, view()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &wheel);
        QVERIFY(view()->StepWidth() > width);
        QVERIFY(std::abs(view()->LeftStep() + 100 / view()->StepWidth() - under) < 0.01);
    }

    // A step that showed an error window gets its mark.
    void anErrorWindowIsMarked()
    {
        setProgram({"inc ax", ""});
        {
            ModalAnswerer answerer;  // closes the error window with a key
            steps(2);
            QTRY_COMPARE(answerer.count, 1);
        }
        QCOMPARE(view()->CurrentStep(), std::optional<uint64_t>(2));
        QCOMPARE(value("События"), QStringLiteral("ош."));
        QCOMPARE(marksRowAt(2), kErrorMark);
        QCOMPARE(marksRowAt(1), QColor(Qt::white));
    }

    void retOpensIntoItsEightLines()
    {
        setProgram({"mov al,0", "out 2bh,al", "jmp 2"});
        const int rows = view()->Rows();
        const int ret = view()->RowNamed(QStringLiteral("RET7..0"));
        QTest::mouseClick(view(), Qt::LeftButton, {}, view()->NameRect(ret).center());
        QCOMPARE(view()->Rows(), rows + 8);
        QCOMPARE(view()->RowNamed(QStringLiteral("RET7")), ret + 1);
        QCOMPARE(view()->RowNamed(QStringLiteral("RET0")), ret + 8);
        QTest::mouseClick(view(), Qt::LeftButton, {}, view()->NameRect(ret).center());
        QCOMPARE(view()->Rows(), rows);
    }

    // The help's key press: the key at row 2, column 5 held from step 6;
    // RET5 goes low while the scan is on row 2, the FIFO takes the key after
    // the debounce, INT rises, the interrupt is entered and the read takes INT down.
    void keyPressExample()
    {
        setProgram(kKeyProgram, kKeyRoutine);
        view()->SetRetExpanded(true);
        steps(6);
        QTest::mouseClick(form->MGrid, Qt::LeftButton, {},
                          QPoint(5 * MatrixView::kCellW + 6, 2 * MatrixView::kCellH + 6));
        std::optional<uint64_t> retLow, intHigh, entry, intLow;
        for (int i = 0; i < 40 && !intLow; ++i) {
            key(Qt::Key_F8);
            const uint64_t now = *view()->CurrentStep();
            if (!retLow && value("RET5") == QStringLiteral("0")) {
                retLow = now;
                QCOMPARE(value("S3..S0").toInt(nullptr, 16) & 7, 2);  // S2..S0 number the row
            }
            if (!intHigh && value("INT") == QStringLiteral("1")) {
                intHigh = now;
                QCOMPARE(value("МОЗУ"), QStringLiteral("1"));
            }
            if (intHigh && !entry && value("События") == QStringLiteral("прер."))
                entry = now;
            if (intHigh && !intLow && value("INT") == QStringLiteral("0")) {
                intLow = now;
                // the routine's IN: the key's code on the bus, the FIFO empty again
                QCOMPARE(value("CS"), QStringLiteral("0"));
                QCOMPARE(value("D7..D0"), QStringLiteral("15"));
                QCOMPARE(value("МОЗУ"), QStringLiteral("0"));
            }
        }
        QVERIFY(retLow && intHigh && entry && intLow);
        QVERIFY(*retLow < *intHigh);
        QCOMPARE(*entry, *intHigh + 1);
        QCOMPARE(*intLow, *entry + 1);
        QCOMPARE(marksRowAt(*entry), kInterruptMark);
        view()->SetCursor(*entry);
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Шаг %1. Строка 004: INTCALL").arg(*entry));
        // the picture of the help: the whole press in view
        timing()->resize(640, timing()->height());
        view()->ZoomAt(15 / view()->StepWidth(), view()->width());
        view()->SetCursor(*intHigh);
        screenshot(QStringLiteral("timing-key.png"), timing());
        view()->SetRetExpanded(false);
    }

    // The help's display refresh: OUTA and OUTB follow the scan, one
    // position a step, over the written 11h..88h; while CW5 blanks both
    // tetrads ^BD is 0 and both show the clear code's 0.
    void displayExample()
    {
        setProgram(kDisplayProgram);
        std::optional<uint64_t> blanked, shown;
        for (int i = 0; i < 80 && !shown; ++i) {
            key(Qt::Key_F8);
            if (!blanked && value("^BD") == QStringLiteral("0")) {
                blanked = *view()->CurrentStep();
                QCOMPARE(value("OUTA3..0"), QStringLiteral("0"));
                QCOMPARE(value("OUTB3..0"), QStringLiteral("0"));
            }
            if (blanked && !shown && value("^BD") == QStringLiteral("1"))
                shown = *view()->CurrentStep();
        }
        QVERIFY(blanked && shown);
        steps(10);
        // the pause before the blanking: position (S2..S0 + k) shown with its n + 1
        std::optional<int> offset;
        for (uint64_t s = *blanked - 8; s < *blanked; ++s) {
            view()->SetCursor(s);
            const int a = value("OUTA3..0").toInt(nullptr, 16), b = value("OUTB3..0").toInt(nullptr, 16);
            const int scan = value("S3..S0").toInt(nullptr, 16) & 7;
            QCOMPARE(a, b);
            QVERIFY(a >= 1 && a <= 8);
            if (!offset)
                offset = (a - 1 - scan + 8) % 8;
            QCOMPARE((a - 1 - scan + 8) % 8, *offset);
        }
        timing()->resize(640, timing()->height());
        view()->ZoomAt(14 / view()->StepWidth(), view()->width());
        view()->ScrollTo(static_cast<double>(*blanked) - 22);
        view()->SetCursor(*blanked);
        screenshot(QStringLiteral("timing-display.png"), timing());
        // the README's picture: the main window with the diagram under it (a
        // screen of 1280x1024 holds both)
        const QString folder = qEnvironmentVariable("RAVX_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            form->move(0, 0);
            QTRY_COMPARE(form->frameGeometry().topLeft(), QPoint(0, 0));
            timing()->resize(form->width(), timing()->height());
            timing()->move(0, form->frameGeometry().bottom() + 1);
            QTRY_COMPARE(timing()->frameGeometry().top(), form->frameGeometry().bottom() + 1);
            QTest::qWait(200);
            const QRect both = form->frameGeometry().united(timing()->frameGeometry());
            const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            QVERIFY(screen.copy(both).save(QDir(folder).filePath("timing.png")));
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TimingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_timing_wm.moc"
