// The real main window under the offscreen platform: typing a program,
// stepping, running to a breakpoint, Esc, the matrix during a run, the error
// window and reset.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QtTest>
#include <functional>

#include "controller/MOZU.h"
#include "controller/semi_.h"
#include "machine/TitleWidth.h"
#include "machine/Unit2.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ShowOZU.h"
#include "mainwindow/Splash.h"
#include "mainwindow/Stack_m.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/Unit1_widgets.h"
#include "tests/gui/GuiHelpers.h"

using namespace ravx;
using namespace ravx::guitest;


// Every slot drives one TForm1 main window, built and shown once in initTestCase. Slots that run a
// program call clearProgram first, so they do not inherit the previous slot's program, breakpoints
// or machine state. Slots that change shared settings (pace, register mode, generator) set them
// back before returning. paceReachesTheRunAndEveryStepIsShown expects the pace of 0 that
// initTestCase sets.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared before form, so it is destroyed after it. The results.ini that the form is given
    // lives inside this directory and is removed with it when the test object goes.
    QTemporaryDir storeDir;  // the results store of these tests
    // A unique_ptr, so the window can be built in initTestCase after answerStartUp is set up, and
    // destroyed explicitly in cleanupTestCase.
    std::unique_ptr<TForm1> form;
    // Receives the port message shown when the window first appears. initTestCase waits until it
    // is non-empty, and firstShowReportsThePort compares its text.
    QString portMessage;

    // Sends each character as its own key click with Key_unknown, so only the character text
    // counts; Cyrillic or punctuation goes through unchanged.
    void type(const QString& text)
    {
        for (QChar ch : text) {
            // The focus widget is looked up again for every character. The first key lands on the
            // grid and opens the editor, which then holds the focus for the rest.
            QWidget* target = QApplication::focusWidget();  // the first key opens the cell editor
            // On failure QVERIFY returns only from this helper; the test is marked failed, but the
            // caller's next statement still runs.
            QVERIFY(target);
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, ch, Qt::NoModifier);
        }
    }
    // Types a statement into the grid cell of a row, as a student does.
    void typeStatement(int row, const QString& text)
    {
        // The grid must hold the focus before type() runs, or its first key would go to another
        // widget and no editor would open.
        form->Grid1->setFocus();
        // Column 1 holds the statement text; the other helpers and slots read statements from the
        // same column.
        form->Grid1->setCurrentCell(row, 1);
        type(text);
        // Return on the open editor commits the text into program.rows[row].statement, which
        // typeAProgramAndStepIt reads directly afterwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Brings the machine to an empty program with the window active, since keys such as F8 reach
    // only the active window.
    void clearProgram()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->sim().program.Clear();
        // Lets the grid and its error marks follow the cleared rows.
        form->ProgramChanged();
        // Removes breakpoints left by earlier slots; runStopsAtABreakpoint shows that this call
        // clears a set breakpoint.
        form->N33Click();
        // Resets registers, IP and the panels, so each slot starts from the same machine state.
        form->ResetKey();
    }
    // Writes statements straight into the program rows, bypassing the cell editor. Rows outside
    // the list stay as they were, which is why callers clear first. For example, setProgram(100,
    // {...}) fills rows 100–102 and leaves rows 0–99 untouched.
    void setProgram(int first, const QStringList& rows)
    {
        for (int i = 0; i < rows.size(); ++i)
            form->sim().program.rows[first + i].statement = rows[i].toStdString();
        // Without this call the grid and its row marks would still show the old text.
        form->ProgramChanged();
    }
    // The text a grid cell shows.
    QString cell(int row, int column) const
    {
        // Returns the text the cell displays (DisplayRole), not the raw statement stored in the
        // program.
        return form->Grid1->model()->index(row, column).data().toString();
    }

private slots:
    // Order matters here. Font fallbacks and the start-up answers must be in place before the
    // window is built. The seed and pace must be set before any run, and the window must be shown
    // before the port message can appear.
    void initTestCase()
    {
        InstallFontFallbacks();
        // Receives portMessage's address; the message text is written there once the first show
        // reports the port.
        answerStartUp(nullptr, &portMessage);
        // The results file goes into the temporary directory, so tests never write to a real
        // store.
        form = std::make_unique<TForm1>(nullptr, storeDir.filePath(QStringLiteral("results.ini")));
        form->sim().ravx.Seed(1);  // display RAM contents repeat from run to run
        form->SetRunPace(0);  // runs here go as fast as they can
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // QTRY_VERIFY keeps processing events while it polls, giving the message, which comes only
        // after the show, time to arrive.
        QTRY_VERIFY(!portMessage.isEmpty());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // Uses its own TSplash, independent of the main window. One stepProgress moves the progress
    // from 0 to 1, and setStatus replaces the start-up text.
    void splashWindow()
    {
        TSplash splash;
        QCOMPARE(splash.size(), QSize(200, 200));
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash.status(), QStringLiteral("Инициализация приложения"));
        QCOMPARE(splash.progress(), 0);
        splash.stepProgress();
        splash.setStatus(QStringLiteral("Создание форм"));
        QCOMPARE(splash.progress(), 1);
        QCOMPARE(splash.status(), QStringLiteral("Создание форм"));
        QVERIFY(!SplashPicture().isNull());
    }

    // The port base 0x2A is the one the programs below address as 2ah and 2bh.
    void firstShowReportsThePort()
    {
        QCOMPARE(portMessage, QStringLiteral("Номер порта ввода/вывода для работы: 2A(Hex)"));
        QCOMPARE(form->sim().ravx.PortBase, uint16_t{0x2A});
        QCOMPARE(form->windowTitle(), QStringLiteral("ПККИ RAVX"));
    }

    // Each menu caption must exist, be visible and carry the listed shortcut. "Скрыть" must exist
    // but be hidden.
    void menuHasEveryCommandWithItsKey()
    {
        struct Item {
            const char* caption;
            QKeySequence key;
        };
        // actionNamed matches the exact caption. Two captions here are spelled with a Latin "a",
        // and the final check confirms that the all-Cyrillic spelling finds no action.
        const Item items[] = {{"Один шаг", QKeySequence(Qt::Key_F8)},
                              {"Автоматически", QKeySequence(Qt::CTRL | Qt::Key_F9)},
                              {"Быстро", QKeySequence(Qt::CTRL | Qt::Key_F10)},
                              {"Точка останова", QKeySequence(Qt::CTRL | Qt::Key_F8)},
                              {"Сброс", QKeySequence(Qt::Key_F9)},
                              {"Открыть программу", QKeySequence(Qt::Key_F3)},
                              {"Знакогенерaтор 3", QKeySequence(Qt::SHIFT | Qt::Key_F3)},  // Latin a
                              {"Знакогенерaтор 4", QKeySequence(Qt::SHIFT | Qt::Key_F4)},
                              {"Результаты теста", QKeySequence(Qt::Key_F5)},
                              {"Вставить строку", QKeySequence(Qt::CTRL | Qt::Key_N)}};
        for (const Item& it : items) {
            // The captions are UTF-8 char literals, so fromUtf8 is needed to compare them with
            // QString action texts.
            QAction* a = form->actionNamed(QString::fromUtf8(it.caption));
            // On failure, QVERIFY2 prints the caption that was not found.
            QVERIFY2(a, it.caption);
            QCOMPARE(a->shortcut(), it.key);
            QVERIFY(a->isVisible());
        }
        QAction* hide = form->actionNamed(QStringLiteral("Скрыть"));
        QVERIFY(hide && !hide->isVisible());
        QVERIFY(!form->actionNamed(QStringLiteral("Знакогенератор 3")));  // not the Cyrillic spelling
    }

    // Types two rows through the grid editor, then steps once with F8 and once with a right-click
    // on the indicator panel.
    void typeAProgramAndStepIt()
    {
        clearProgram();
        typeStatement(0, QStringLiteral("mov ax,1234h"));
        typeStatement(1, QStringLiteral("add al,1"));
        QCOMPARE(form->sim().program.rows[0].statement, std::string("mov ax,1234h"));
        // F8 is the "Один шаг" shortcut from the menu table; it executes row 0.
        QTest::keyClick(form.get(), Qt::Key_F8);
        QCOMPARE(form->sim().m.AX, uint16_t{0x1234});
        // AX = 0x1234, and AL = 0x34 = 52 = octal 064, so the label reads "1234 064 AL".
        QCOMPARE(form->labelNamed(QStringLiteral("Reg0"))->text(), QStringLiteral("1234 064 AL"));
        QCOMPARE(form->Grid1->currentRow(), 1);
        // Grid G1 shows the row about to run. Its number is "01", and "add al,1" (8 characters)
        // centred in 21 gets (21−8)/2 = 6 leading spaces.
        QCOMPARE(form->G1->item(1, 0)->text(), QStringLiteral("01"));
        QCOMPARE(form->G1->item(1, 1)->text(), QStringLiteral("      add al,1"));  // centred in 21
        // the right mouse button on a panel steps too
        QTest::mouseClick(form->IndicatorPanel, Qt::RightButton);
        // add al,1 takes AL from 0x34 to 0x35, so AX becomes 0x1235 and IP moves to 2.
        QCOMPARE(form->sim().m.AX, uint16_t{0x1235});
        QCOMPARE(form->sim().m.IP, uint16_t{2});
        QCOMPARE(form->labelNamed(QStringLiteral("S30C"))->text(), QStringLiteral("0001"));
    }

    // A row whose text already decides an error is marked as soon as it is
    // typed (underlined, with the error in its tooltip); the mark goes with
    // the correction; a marked row still runs into the error window.
    void aRowWhoseTextDecidesAnErrorIsMarked()
    {
        clearProgram();
        QAbstractItemModel* model = form->Grid1->model();
        // A row counts as marked only when both its number cell and its statement cell use an
        // underlined font.
        auto marked = [model](int row) {
            return model->index(row, 0).data(Qt::FontRole).value<QFont>().underline() &&
                   model->index(row, 1).data(Qt::FontRole).value<QFont>().underline();
        };
        typeStatement(0, QStringLiteral("mvo ax,1"));
        // Must stay unmarked, since its text is valid and only an empty stack at run time makes it
        // fail.
        typeStatement(1, QStringLiteral("pop ax"));  // fails only by the state
        QVERIFY(marked(0));
        // The tooltip carries both the error number and its message.
        QCOMPARE(model->index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Ошибка 10: Неизвестная команда"));
        // the status line says it for the row under the cursor
        form->Grid1->setCurrentIndex(model->index(0, 1));
        // The status line names the row with three digits ("000") and clears when the cursor moves
        // to an unmarked row.
        QCOMPARE(form->statusBar()->currentMessage(), QStringLiteral("Строка 000: Ошибка 10: Неизвестная команда"));
        form->Grid1->setCurrentIndex(model->index(1, 1));
        QVERIFY(form->statusBar()->currentMessage().isEmpty());
        form->Grid1->setCurrentIndex(model->index(0, 1));
        QVERIFY(!marked(1));
        QVERIFY(!marked(2));  // an empty row is not marked
        QVERIFY(model->index(1, 1).data(Qt::ToolTipRole).isNull());

        // corrected, as the cell editor commits it
        QVERIFY(model->setData(model->index(0, 1), QStringLiteral("mov ax,1")));
        // A setData alone, with no step or run, removes the underline, the tooltip and the status
        // message.
        QVERIFY(!marked(0));
        QVERIFY(model->index(0, 0).data(Qt::ToolTipRole).isNull());
        QVERIFY(form->statusBar()->currentMessage().isEmpty());

        // Putting the bad text back marks the row again, so the step below runs a marked row.
        QVERIFY(model->setData(model->index(0, 1), QStringLiteral("mvo ax,1")));
        QVERIFY(marked(0));
        int shown = 0;
        // Records 10 only for an error window with the expected message; any other window gives
        // -1. The window is always closed, so the step can return.
        onNextModal([&shown](QWidget* w) {
            if (auto* errw = qobject_cast<TErrW*>(w))
                shown = errw->Label1->text() == QStringLiteral("Неизвестная команда") ? 10 : -1;
            w->close();
        });
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The step still executes the marked row and opens the error window; being marked does not
        // skip it.
        QTest::keyClick(form.get(), Qt::Key_F8);
        QCOMPARE(shown, 10);
        // The stored code matches the 10 in the tooltip.
        QCOMPARE(form->sim().m.ErrorCode, uint8_t{10});
    }

    void runStopsAtABreakpoint()
    {
        clearProgram();
        // CX = 5 runs inc ax five times through loop 1. Row 3 (nop) then runs, and the run halts
        // before row 4, giving IP 4 and AX 5.
        setProgram(0, {"mov cx,5", "inc ax", "loop 1", "nop", "nop", "nop"});
        form->Grid1->setCurrentCell(4, 1);
        // Ctrl+F8 sets the breakpoint on the row the cursor was just placed on.
        QTest::keyClick(form.get(), Qt::Key_F8, Qt::ControlModifier);  // breakpoint on the cursor row
        QVERIFY(form->sim().program.rows[4].breakpoint);
        // A breakpoint row shows a red number cell.
        QCOMPARE(form->Grid1->model()->index(4, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
        // Returns only after the run has stopped, so the checks below see its final state.
        form->N29Click();
        QCOMPARE(form->sim().m.IP, uint16_t{4});
        QCOMPARE(form->sim().m.AX, uint16_t{5});
        QVERIFY(!form->sim().Running());
        QCOMPARE(form->Grid1->currentRow(), 4);
        // Clears the breakpoint again, so later slots do not stop at row 4.
        form->N33Click();
        QVERIFY(!form->sim().program.rows[4].breakpoint);
    }

    void escapeStopsARun()
    {
        clearProgram();
        setProgram(0, {"inc bx", "jmp 0"});
        // Armed before the run starts, since N29Click does not return until the endless loop is
        // stopped by Esc.
        escapeWhen(form->Grid1, [this] { return form->sim().m.BX > 10; });
        form->N29Click();
        QVERIFY(!form->sim().Running());
        QVERIFY(form->sim().m.BX > 10);
        // Reg1 shows BX as four hex digits, e.g. BX = 0x0C gives "000C", so it must match the
        // register at the stop.
        QCOMPARE(form->labelNamed(QStringLiteral("Reg1"))->text().left(4),
                 QString::asprintf("%04X", form->sim().m.BX));  // the panel shows where the run stopped
    }

    void fastRunLocksDrawingAndShowsTheStateAtTheEnd()
    {
        clearProgram();
        // an endless loop: the run lasts until the timer below has looked at
        // the window and pressed Esc, however fast the build
        setProgram(0, {"inc dx", "jmp 0"});
        // Set from inside the run by the timer below; read only after N48Click returns, while the
        // local still exists.
        bool sawLock = false;
        // A zero-delay timer fires while the fast run is processing events, so it sees the window
        // mid-run before pressing Esc.
        QTimer::singleShot(0, [&] {
            sawLock = !form->updatesEnabled() && form->FastLabel->isVisible();
            QTest::keyClick(form.get(), Qt::Key_Escape);
        });
        form->N48Click();
        QVERIFY(sawLock);
        // Once the run ends, drawing is switched back on and the "fast" label is hidden again.
        QVERIFY(form->updatesEnabled());
        QVERIFY(!form->FastLabel->isVisible());
        const uint16_t dx = form->sim().m.DX;
        QVERIFY(dx > 0);
        // Reg3 is drawn from DX after the run, so its four hex digits must match the final
        // register.
        QCOMPARE(form->labelNamed(QStringLiteral("Reg3"))->text().left(4),
                 QString::asprintf("%04X", static_cast<unsigned>(dx)));
    }

    void matrixKeyDuringARunReachesTheIndicators()
    {
        clearProgram();
        // 2-key lockout, 16 characters; an interrupt routine copies the key code
        // to the display RAM, where code 06 shows as "1"
        setProgram(0, {"mov al,08h", "out 2bh,al", "mov al,90h", "out 2bh,al", "sti", "nop", "jmp 5"});
        setProgram(100, {"in al,2ah", "out 2ah,al", "iret"});
        // Cleared so that a random display RAM byte cannot already meet the escape condition.
        form->sim().ravx.DisplayRam[0] = 0;
        QTimer::singleShot(
            50, [this] { QTest::mouseClick(form->MGrid, Qt::LeftButton, {}, QPoint(6 * MatrixView::kCellW + 4, 4)); });
        escapeWhen(form.get(), [this] {
            // Waits for both the RAM byte and the drawn indicator, as the key reaches one before
            // the other.
            return form->sim().ravx.DisplayRam[0] == 0x06 && form->sim().Panel().Indicator[0][0].view() == "1";
        });
        form->N29Click();
        QCOMPARE(form->sim().ravx.DisplayRam[0], uint8_t{0x06});
        QCOMPARE(std::string(form->sim().Panel().Indicator[0][0].view()), std::string("1"));
        QCOMPARE(form->sim().Panel().Matrix[0][6], '1');  // auto-release
        QCOMPARE(form->labelNamed(QStringLiteral("Mozu0"))->text(), QStringLiteral("0 006:06"));
    }

    void matrixCellsByMouseAndKeys()
    {
        clearProgram();
        // A point 4 px inside the cell at column 4 of row 3.
        const QPoint cell(4 * MatrixView::kCellW + 4, 3 * MatrixView::kCellH + 4);
        QTest::mouseClick(form->MGrid, Qt::LeftButton, {}, cell);
        QCOMPARE(form->sim().Panel().Matrix[3][4], '0');
        QVERIFY(form->MGrid->hasFocus());
        // "034" stands for row 3 and column 4. The leading digit turns to 1 while Shift is down,
        // giving "134" below.
        QCOMPARE(form->labelNamed(QStringLiteral("MGridNum"))->text(), QStringLiteral("034"));
        QTest::keyClick(form->MGrid, Qt::Key_1);
        QCOMPARE(form->sim().Panel().Matrix[3][4], '1');
        QTest::keyClick(form->MGrid, Qt::Key_A);  // other keys change no cell
        QCOMPARE(form->sim().Panel().Matrix[3][4], '1');
        QTest::keyClick(form->MGrid, Qt::Key_0);
        QCOMPARE(form->sim().Panel().Matrix[3][4], '0');
        // Shift is a toggle. It is clicked again afterwards so later slots start unshifted.
        QTest::mouseClick(form->ShftB, Qt::LeftButton);
        QVERIFY(form->sim().Panel().ShiftChecked);
        QTest::mouseMove(form->MGrid, cell);
        QCOMPARE(form->labelNamed(QStringLiteral("MGridNum"))->text(), QStringLiteral("134"));
        QTest::mouseClick(form->ShftB, Qt::LeftButton);
        form->ResetKey();
        // The reset puts the cell back to '1', which is its state when released.
        QCOMPARE(form->sim().Panel().Matrix[3][4], '1');
    }

    void errorWindowShowsTheMessageAndClosesOnAKey()
    {
        clearProgram();
        setProgram(0, {"pop ax"});
        QString headline, memo;
        // Closes any other window at once, so an unexpected modal cannot hold up the step.
        onNextModal([&](QWidget* w) {
            auto* errw = qobject_cast<TErrW*>(w);
            if (!errw) {
                w->close();
                return;
            }
            headline = errw->Label1->text();
            memo = errw->Memo1->toPlainText();
            QTest::keyClick(w, Qt::Key_Space);
        });
        QTest::keyClick(form.get(), Qt::Key_F8);
        QCOMPARE(headline, QStringLiteral("Стек пуст"));
        QCOMPARE(memo, QStringLiteral(" Чтение из стека невозможно, так как стек пуст. \n\n"));
        // The counter rises by one for each error shown: 1 here, then 2 and 3 after the next two
        // steps.
        QCOMPARE(form->sim().m.ErrorCounter, uint16_t{1});
        // The failing step leaves IP on row 0, so each later F8 fails on the same pop.
        QCOMPARE(form->sim().m.IP, uint16_t{0});

        // a mouse button released on the window closes it as well
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Clicks at a point inside the error window; the release closes it.
        onNextModal([](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(200, 100)); });
        QTest::keyClick(form.get(), Qt::Key_F8);
        QCOMPARE(form->sim().m.ErrorCounter, uint16_t{2});
        QVERIFY(!QApplication::activeModalWidget());

        // its caption has the close button only, whatever the window manager
        // would add to a framed window; a click on the caption closes it too
        TErrW* errw = form->errorWindow();
        // Frameless, so the window draws its own caption instead of the window manager's.
        QVERIFY(errw->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(errw->Caption->text(), QStringLiteral("Ошибка"));
        // Exactly one button, the caption's close button.
        QCOMPARE(errw->findChildren<QAbstractButton*>().size(), 1);
        // Reacts only to the error window; it then clicks the caption label, which closes the
        // window like the keys above.
        onNextModal([errw](QWidget* w) {
            if (w == errw)
                QTest::mouseClick(errw->Caption, Qt::LeftButton, {}, QPoint(20, 5));
        });
        form->activateWindow();  // F8 goes to the active window
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F8);
        QCOMPARE(form->sim().m.ErrorCounter, uint16_t{3});
        QVERIFY(!QApplication::activeModalWidget());
        // Here the window is dismissed through its close button, which ShowError reports
        // differently from the other ways of closing.
        onNextModal([errw](QWidget* w) {
            if (w == errw)
                errw->CloseButton->click();
        });
        // Called directly, without a step, so the queued handler meets the window this call opens.
        QVERIFY(!errw->ShowError(9));  // closed as a window: the student wants out
    }

    void indicatorClickOpensTheViewer()
    {
        clearProgram();
        // "1" is the character whose code the viewer shows as 006, as in the matrix test; "#" in
        // the next cell has no code.
        form->sim().EditPanel().Indicator[0][2] = "1";
        form->sim().EditPanel().Indicator[0][3] = "#";
        QString code, pointer;
        onNextModal([&](QWidget* w) {
            auto* viewer = qobject_cast<TSemi*>(w);
            QVERIFY(viewer);
            code = viewer->Label1->text();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        // Cells are kCellW wide with a 1 px gap, so 2·(kCellW+1)+6 lands 6 px inside cell 2. mapTo
        // turns the point into panel coordinates, because the click goes to the panel.
        const QPoint cell2(2 * (IndicatorView::kCellW + 1) + 6, 6);
        QTest::mouseClick(form->IndicatorPanel, Qt::LeftButton, {}, form->DGrid->mapTo(form->IndicatorPanel, cell2));
        QCOMPARE(code, QStringLiteral("00000110  (006)"));
        // Esc leaves the viewer marked as aborted.
        QVERIFY(form->viewer()->aborted());

        QString message;
        onNextModal([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                message = box->text();
            w->close();
        });
        const QPoint cell3(3 * (IndicatorView::kCellW + 1) + 6, 6);
        QTest::mouseClick(form->IndicatorPanel, Qt::LeftButton, {}, form->DGrid->mapTo(form->IndicatorPanel, cell3));
        // A character with no code opens a message box instead of the viewer.
        QCOMPARE(message, QStringLiteral("Данный символ не может быть выведен"));
        // The caret sits 7−n characters in: n = 0 gives seven spaces, and n = 7 gives none.
        QCOMPARE(TSemi::PointerText(0), QStringLiteral("       ^"));
        QCOMPARE(TSemi::PointerText(7), QStringLiteral("^"));
    }

    void resetRestoresTheMachine()
    {
        clearProgram();
        // After three steps AX is 7 and the mode written to port 2bh is expected to be rollover;
        // the reset must undo both.
        setProgram(0, {"mov ax,7", "mov al,0ah", "out 2bh,al"});
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(form.get(), Qt::Key_F8);
        QVERIFY(form->sim().ravx.ModeRollover);
        QTest::keyClick(form.get(), Qt::Key_F9);
        // F9 clears IP and AX and restores lockout mode. It also resets the C0, Reg6 and flag
        // displays to their start texts.
        QCOMPARE(form->sim().m.IP, uint16_t{0});
        QCOMPARE(form->sim().m.AX, uint16_t{0});
        QVERIFY(form->sim().ravx.ModeLockout);
        QCOMPARE(form->labelNamed(QStringLiteral("C0"))->text(), QStringLiteral(" 01 00 0"));
        QCOMPARE(form->labelNamed(QStringLiteral("Reg6"))->text(), QStringLiteral("01FE"));
        QCOMPARE(form->FlGrid->valueText(), QStringLiteral("1000"));
        QCOMPARE(form->Grid1->currentRow(), 0);
        // The reset keeps the program text and resets only the machine.
        QCOMPARE(form->sim().program.rows[2].statement, std::string("out 2bh,al"));

        // after strobed input the boxes are the reset mode's again
        setProgram(0, {"mov al,0eh", "out 2bh,al"});
        QTest::keyClick(form.get(), Qt::Key_F8);
        QTest::keyClick(form.get(), Qt::Key_F8);
        // After strobed input the Ctrl box reads "^STB" and Shift is disabled; F9 must restore
        // both.
        QCOMPARE(form->CtrlB->text(), QStringLiteral("^STB"));
        QVERIFY(!form->ShftB->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_F9);
        QCOMPARE(form->labelNamed(QStringLiteral("C0"))->text(), QStringLiteral(" 01 00 0"));
        QCOMPARE(form->CtrlB->text(), QStringLiteral("Ctrl"));
        QVERIFY(form->ShftB->isEnabled());
    }

    // Fills the panels with their longest texts, then checks that every visible, non-empty label
    // is wide enough for its text. The two labels skipped are the "fast" label and the code
    // generator's "отключен" text, which is cut off on purpose.
    void everyLabelShowsItsWholeText()
    {
        // the longest texts the panels show
        form->sim().ravx.ApplyGeneratorSettings(3, true);
        form->sim().settings.Registers = RegisterMode::Binary;
        form->sim().m.AX = 0xFFFF;
        form->sim().EditPanel().ZGOutL = "11111111-3";
        form->sim().EditPanel().ZGOutL1 = "11111111-4";
        form->sim().EditPanel().CyclC = "3*";
        // Redraws every label from the state set above before the widths are measured.
        form->ShowState();
        int checked = 0;
        for (QLabel* l : form->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(form.get()) || l->text().isEmpty() || l == form->FastLabel ||
                l->text() == QStringLiteral("Кодогенератор: отключен"))  // clipped on purpose
                continue;
            const int need = l->fontMetrics().horizontalAdvance(l->text());
            QVERIFY2(need <= l->contentsRect().width(), qPrintable(QStringLiteral("%1 \"%2\": %3 > %4")
                                                                       .arg(l->objectName(), l->text())
                                                                       .arg(need)
                                                                       .arg(l->contentsRect().width())));
            ++checked;
        }
        // Requiring more than 60 checked labels keeps the test from passing by skipping almost
        // every label.
        QVERIFY(checked > 60);
        // Restores the register mode and generator so later slots see the defaults.
        form->sim().settings.Registers = RegisterMode::Octal;
        form->sim().ravx.ApplyGeneratorSettings(0, false);
        form->ResetKey();
    }

    // A keyboard-and-display program from the golden runs, run with two key
    // presses; with RAVX_SCREENSHOT set the window is saved there.
    void keyboardProgramShowsItsKeys()
    {
        clearProgram();
        const QString dir = QStringLiteral(RAVX_SOURCE_DIR "/tests/golden/keyboard_lockout/");
        // Program and firmware come from the golden run directory under the source tree.
        OpenProgram(form->sim(), (dir + "program.prg").toStdString());
        LoadFirmware(form->sim(), (dir + "firmware.dmp").toStdString());
        form->sim().ravx.ApplyGeneratorSettings(1, false);
        form->ProgramChanged();
        form->ResetKey();
        // Without this, a random byte in display RAM could pass for a key code in the escape
        // condition.
        form->sim().ravx.DisplayRam.fill(0);  // no random byte may pass for a key
        auto click = [this](int row, int col) {
            QTest::mouseClick(form->MGrid, Qt::LeftButton, {},
                              QPoint(col * MatrixView::kCellW + 4, row * MatrixView::kCellH + 4));
        };
        // The first key (row 0, column 5) is clicked 50 ms into the run.
        QTimer::singleShot(50, [&] { click(0, 5); });
        // Makes sure the second key is clicked only once, although the condition is checked many
        // times.
        bool second = false;
        escapeWhen(form.get(), [&] {
            const auto& ram = form->sim().ravx.DisplayRam;
            const auto& cells = form->sim().Panel().Indicator[0];
            // The second key (row 2, column 3) is clicked only after the first key's code has
            // reached the RAM, so the two presses do not overlap.
            if (!second && ram[0] == 0x05) {
                second = true;
                click(2, 3);
            }
            // The run ends only when both RAM bytes and both drawn indicators show the keys.
            return ram[0] == 0x05 && ram[1] == 0x13 && cells[0].view() == "5" && cells[1].view() == "3";
        });
        form->N29Click();
        QCOMPARE(std::string(form->sim().Panel().Indicator[0][0].view()), std::string("5"));
        QCOMPARE(std::string(form->sim().Panel().Indicator[0][1].view()), std::string("3"));
        if (const QByteArray path = qgetenv("RAVX_SCREENSHOT"); !path.isEmpty())
            QVERIFY(form->grab().save(QString::fromLocal8Bit(path)));
        form->sim().ravx.ApplyGeneratorSettings(0, false);
    }

    // The pace chosen in "Запуск" → "Скорость" (or with Ctrl+plus and
    // Ctrl+minus) is the pace of the automatic run; up to the screen's rate
    // every step is shown.
    void paceReachesTheRunAndEveryStepIsShown()
    {
        clearProgram();
        // Pace 0, set in initTestCase, is the maximum pace; the menu must move it.
        QCOMPARE(form->RunPace(), 0);  // set so by this test case
        // Matches only checkable actions, so a menu entry with the same text is not picked up by
        // mistake.
        auto paceItem = [this](const QString& caption) -> QAction* {
            for (QAction* a : form->findChildren<QAction*>())
                if (a->text() == caption && a->isCheckable())
                    return a;
            return nullptr;
        };
        QAction* fifty = paceItem(QStringLiteral("50 шагов/с"));
        QVERIFY(fifty && paceItem(QStringLiteral("5 шагов/с")) && paceItem(QStringLiteral("Максимальная")));
        fifty->trigger();
        QCOMPARE(form->RunPace(), 50);
        QVERIFY(fifty->isChecked());
        // Ctrl+minus steps down one pace, from 50 to 20, and checks the matching menu item.
        QTest::keyClick(form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(form->RunPace(), 20);
        QVERIFY(paceItem(QStringLiteral("20 шагов/с"))->isChecked());
        // Ctrl with the = key (plus without Shift) steps back up from 20 to 50.
        QTest::keyClick(form.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(form->RunPace(), 50);

        setProgram(0, {"inc ax", "inc bx", "inc cx", "inc dx", "inc ax", "inc bx", "inc cx", "inc dx", "nop"});
        form->sim().program.rows[8].breakpoint = true;
        form->N29Click();
        QCOMPARE(form->sim().m.IP, uint16_t{8});
        // At 50 steps/s every one of the 8 steps before the breakpoint on row 8 is drawn.
        QCOMPARE(form->StepsShown(), uint64_t{8});
        // Puts the pace back to 0 and clears the breakpoint for later slots.
        form->SetRunPace(0);
        form->N33Click();
    }

    // "Шаг назад" (Shift+F8) brings every label back as it was before the
    // last step; F4 runs to the cursor row.
    void stepBackRestoresTheLabelsAndF4RunsToTheCursor()
    {
        clearProgram();
        QAction* back = form->actionNamed(QStringLiteral("Шаг назад"));
        // "Шаг назад" is disabled while there is no step to undo.
        QVERIFY(back && !back->isEnabled());
        setProgram(0, {"mov al,08h", "out 2bh,al", "mov al,90h", "out 2bh,al", "mov al,5bh", "out 2ah,al",
                       "mov al,0d1h", "out 2bh,al", "jmp 4"});
        // Includes each label's name, text and visibility, so undo must restore what is shown and
        // also what is hidden.
        auto labels = [this] {
            QStringList texts;
            for (QLabel* l : form->findChildren<QLabel*>())
                texts << l->objectName() + "=" + l->text() + (l->isVisibleTo(form.get()) ? "" : " (hidden)");
            return texts;
        };
        std::vector<QStringList> before;
        // Twelve steps run rows 0–8, then jump back through rows 4, 5 and 6, so undo also crosses
        // the jmp.
        for (int n = 0; n < 12; ++n) {
            before.push_back(labels());
            QTest::keyClick(form.get(), Qt::Key_F8);
        }
        QVERIFY(back->isEnabled());
        for (int n = 11; n >= 0; --n) {
            QTest::keyClick(form.get(), Qt::Key_F8, Qt::ShiftModifier);
            // before[n] was taken before step n+1, so undoing in reverse walks back to the state
            // before the first step.
            QCOMPARE(labels(), before[static_cast<std::size_t>(n)]);
        }
        QVERIFY(!back->isEnabled());

        // F4: the run stops when IP reaches the cursor row
        form->Grid1->setCurrentCell(6, 1);
        // F4 runs until IP reaches the cursor row, here 6; that run also makes undo available.
        QTest::keyClick(form.get(), Qt::Key_F4);
        QCOMPARE(form->sim().m.IP, uint16_t{6});
        QVERIFY(back->isEnabled());
        // A reset empties the undo history, so "Шаг назад" is disabled again.
        form->ResetKey();
        QVERIFY(!back->isEnabled());
    }

    // Captions and titles are read in full: the code generator's caption
    // beside its state, the small views' titles beside the frame's buttons.
    void captionsAndTitlesAreReadable()
    {
        QLabel* caption = form->labelNamed(QStringLiteral("KodCaption"));
        QLabel* state = form->labelNamed(QStringLiteral("KodL"));
        QVERIFY(caption && state);
        QCOMPARE(caption->text(), QStringLiteral("Кодогенератор:"));
        // The caption fits its own width and ends left of the state label, so the two do not
        // overlap.
        QVERIFY(caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->width());
        QVERIFY(caption->geometry().right() < state->geometry().left());

        // These three clicks open the three small views checked below. Each must be wide enough
        // for its whole title beside the frame's buttons.
        form->N10Click();
        form->N11Click();
        form->N12Click();
        const QList<QWidget*> views = {form->stackView(), form->dataRamView(), form->displayRamView()};
        for (QWidget* view : views) {
            QVERIFY(QTest::qWaitForWindowExposed(view));
            QVERIFY2(view->width() >= TitleBarWidth(view->windowTitle()), qPrintable(view->windowTitle()));
            view->close();
        }
        int viewerWidth = 0;
        // The viewer is modal, so its width is read in the handler before it closes.
        onNextModal([&](QWidget* w) {
            viewerWidth = w->width();
            w->close();
        });
        form->viewer()->Draw(0x06);
        QVERIFY(viewerWidth >= TitleBarWidth(form->viewer()->windowTitle()));
    }

    // Destroys the window while the test object still exists, before the temporary directory
    // holding its results file goes.
    void cleanupTestCase() { form.reset(); }
};

QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
