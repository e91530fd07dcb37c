// The program editor and the main window's answers to the student: what is
// typed is what runs, the "Правка" commands through the real clipboard, the
// go-to entry, the length limit, Enter and Tab, clicks and keys during runs,
// and the error window's keys.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "machine/Unit2.h"
#include "mainwindow/ProgramEdit.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/Unit1_widgets.h"
#include "tests/gui/GuiHelpers.h"

using namespace ravx;
using namespace ravx::guitest;

// Runs the editor and main-window tests against a single TForm1 that initTestCase creates. The
// slots run in the order they are declared and share that window, so each one that needs a known
// program starts with fresh().
class EditorTest : public QObject {
    Q_OBJECT

private:
    // QTemporaryDir removes itself when the test object is destroyed, so the results.ini written
    // here does not outlive the run.
    QTemporaryDir storeDir;  // the results store of these tests
    // Created in initTestCase and reset in cleanupTestCase; every helper below goes through it.
    std::unique_ptr<TForm1> form;

    // Each character is sent to whichever widget has the focus at that moment. The first key
    // reaches the grid and opens a cell editor, and the rest then go to that editor.
    void type(const QString& text)
    {
        for (QChar ch : text) {
            QWidget* target = QApplication::focusWidget();  // the first key opens the cell editor
            // A failed QVERIFY returns from this helper only. The caller goes on, but the test is
            // already marked failed.
            QVERIFY(target);
            // Qt::Key_unknown carries only the character as text, so the widget acts on the text
            // rather than on a key code.
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, ch, Qt::NoModifier);
        }
    }
    // Column 1 holds a row's statement and column 2 its comment, as cell() and
    // program.rows[].comment show in the tests below.
    void startTyping(int row, int column = 1)
    {
        form->Grid1->setFocus();
        form->Grid1->setCurrentCell(row, column);
    }
    // Waits until the window is active so that key clicks sent to the form reach it. It then
    // clears every row and calls ProgramChanged so the grid shows the empty program, followed by
    // ResetKey.
    void fresh()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->sim().program.Clear();
        form->ProgramChanged();
        form->ResetKey();
    }
    // Writes rows from `first` on and leaves all other rows as they are. ProgramChanged is called
    // once, after every row is set, and there is no ResetKey here, unlike fresh().
    void setProgram(int first, const QStringList& rows)
    {
        for (int i = 0; i < rows.size(); ++i)
            form->sim().program.rows[first + i].statement = rows[i].toStdString();
        form->ProgramChanged();
    }
    // Enter in a cell editor: the text reaches the program once the events
    // queued by the editor are processed.
    void enter()
    {
        // The key goes to the open cell editor, not to the form. After this, the grid's current
        // row has moved down one, as enterGoesOnInTheNextRow checks.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A key event alone, without the modifier presses QTest adds around a click.
    void sendKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // QChar(key) works as text for digits and capital letters because those Qt::Key codes
        // equal their character codes, e.g. Qt::Key_A is 'A'. Control alone carries no text. Ctrl
        // is the default modifier because the go-to entry is typed with Ctrl held.
        QKeyEvent e(type, key, modifiers, key == Qt::Key_Control ? QString() : QString(QChar(key)));
        // Sent straight to Grid1, whatever widget has the focus.
        QApplication::sendEvent(form->Grid1, &e);
    }
    // Reads what the grid displays, while statement() reads the program itself. The tests check
    // both so that grid and program are seen to agree.
    QString cell(int row, int column) const { return form->Grid1->model()->index(row, column).data().toString(); }
    const std::string& statement(int row) const { return form->sim().program.rows[row].statement; }

private slots:
    void initTestCase()
    {
        InstallFontFallbacks();
        // With nullptr for both arguments; the QTRY_VERIFY below waits until no modal window is
        // left from the start-up.
        answerStartUp(nullptr, nullptr);
        form = std::make_unique<TForm1>(nullptr, storeDir.filePath(QStringLiteral("results.ini")));
        // Seeded with a fixed value so that each run of these tests starts alike.
        form->sim().ravx.Seed(3);
        form->SetRunPace(0);  // runs here go as fast as they can
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    void typedTextRunsWithoutEnter()
    {
        fresh();
        setProgram(0, {"mov ax,1"});
        startTyping(0);
        type(QStringLiteral("mov bx,7"));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));  // still editing
        // F8 goes to the still-open editor. The typed text must reach row 0 before the step, so BX
        // becomes 7 while AX stays 0, even though the row held "mov ax,1" before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QCOMPARE(form->sim().m.BX, uint16_t{7});
        QCOMPARE(form->sim().m.AX, uint16_t{0});
        QCOMPARE(statement(0), std::string("mov bx,7"));
        QCOMPARE(cell(0, 1), QStringLiteral("mov bx,7"));

        // an empty row being typed into, then a right click on a panel
        startTyping(1);
        type(QStringLiteral("inc bx"));
        // A right click on a panel makes one step. Row 1 was typed into rather than left empty, so
        // the step runs "inc bx" and counts no error.
        QTest::mouseClick(form->IndicatorPanel, Qt::RightButton);
        QCOMPARE(form->sim().m.BX, uint16_t{8});
        QCOMPARE(form->sim().m.ErrorCounter, uint16_t{0});

        // and the automatic run: it runs the typed row, then stops on the empty one
        form->ResetKey();
        // ResetKey has put IP back to row 0, so the run below starts over with "mov bx,7".
        startTyping(2);
        type(QStringLiteral("add bx,2"));
        // Answers each modal window and counts it. The empty row 3 is expected to raise exactly
        // one.
        ModalAnswerer errors;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9, Qt::ControlModifier);
        QCOMPARE(form->sim().m.BX, uint16_t{10});  // 7, 8, then the typed row adds 2
        QCOMPARE(form->sim().m.IP, uint16_t{3});
        QCOMPARE(errors.count, 1);
    }

    // Qt may deliver the second press of a quick pair as a double-click event. Each pair here must
    // make exactly two steps, so AX goes 0 to 2 over the grid and 2 to 4 over the label.
    void twoQuickRightClicksMakeTwoSteps()
    {
        fresh();
        setProgram(0, {"inc ax", "inc ax", "inc ax", "inc ax"});
        // the second press as a double-click alone
        QWidget* grid = form->Grid1->viewport();
        QTest::mouseClick(grid, Qt::RightButton, {}, QPoint(100, 30));
        QTest::mouseDClick(grid, Qt::RightButton, {}, QPoint(100, 30));
        QTest::mouseRelease(grid, Qt::RightButton, {}, QPoint(100, 30));
        QCOMPARE(form->sim().m.AX, uint16_t{2});
        // the second press as a press followed by a double-click
        QWidget* label = form->labelNamed(QStringLiteral("PSWLab"));
        QTest::mouseClick(label, Qt::RightButton);
        // Here the second press arrives both as a press and as a double-click. Together they must
        // count once: AX ends at 4, not 5.
        QTest::mousePress(label, Qt::RightButton);
        QTest::mouseDClick(label, Qt::RightButton);
        QTest::mouseRelease(label, Qt::RightButton);
        QCOMPARE(form->sim().m.AX, uint16_t{4});
    }

    void errorWindowClosesOnARealKeyOnly()
    {
        fresh();
        // "pop ax" in a freshly reset program is expected to raise the error window that the
        // handler below works.
        setProgram(0, {"pop ax"});
        bool openAfterRepeat = false, openAfterShift = false;
        onNextModal([&](QWidget* w) {
            // The last argument marks the event as auto-repeated. A held F8 must neither close the
            // window nor make another step, so ErrorCounter stays at 1.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(w, &repeat);
            openAfterRepeat = w->isVisible();
            // A modifier key pressed alone does not close the window either; only Return, below,
            // does.
            QTest::keyClick(w, Qt::Key_Shift);
            openAfterShift = w->isVisible();
            QTest::keyClick(w, Qt::Key_Return);
        });
        QTest::keyClick(form.get(), Qt::Key_F8);
        QVERIFY(openAfterRepeat);
        QVERIFY(openAfterShift);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(form->sim().m.ErrorCounter, uint16_t{1});
        QCOMPARE(form->errorWindow()->windowTitle(), QStringLiteral("Ошибка"));
    }

    // N29Click returns only when the run ends. The timer fires inside that run's event processing
    // every 20 ms, and within one callback the machine does not advance, so any change of IP or BX
    // can only come from the F8 or the right click.
    void stepCommandsDuringARunDoNothing()
    {
        fresh();
        setProgram(0, {"inc bx", "jmp 0"});
        int tries = 0, unchanged = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            const uint16_t ip = form->sim().m.IP, bx = form->sim().m.BX;
            QTest::keyClick(form.get(), Qt::Key_F8);
            QTest::mouseClick(form->labelNamed(QStringLiteral("PSWLab")), Qt::RightButton);
            if (form->sim().m.IP == ip && form->sim().m.BX == bx)
                ++unchanged;
            // Escape on the fifth try ends the run, so N29Click returns and exactly five tries
            // were made.
            if (++tries == 5)
                QTest::keyClick(form.get(), Qt::Key_Escape);
        });
        poll.start(20);
        form->N29Click();
        poll.stop();
        QCOMPARE(tries, 5);
        QCOMPARE(unchanged, 5);
    }

    void escapeEndsARunThatReadsAnEmptyFifo()
    {
        fresh();
        setProgram(0, {"in al,2ah", "jmp 0"});
        // The window is closed with Escape. Because that also ends the run, Running() is false
        // once N29Click returns.
        ModalAnswerer windows(Qt::Key_Escape);
        form->N29Click();
        QVERIFY(!form->sim().Running());
        QCOMPARE(windows.count, 1);
        QCOMPARE(form->sim().m.ErrorCounter, uint16_t{1});
    }

    void fastRunErrorShowsTheFailingRow()
    {
        fresh();
        QStringList nops;
        // Rows 0 to 0x65 hold "nop" and row 0x66 is left empty, so the fast run fails exactly
        // there.
        for (int i = 0; i < 0x66; ++i)
            nops << QStringLiteral("nop");
        setProgram(0, nops);  // row 066 is empty
        QString ip, g1;
        int current = -1;
        bool drawing = false;
        // The handler reads the window while the error is still on screen. The IP label must show
        // "0066", G1 must show "66", the grid's current row must be 0x66, and drawing must not be
        // switched off.
        onNextModal([&](QWidget* w) {
            ip = form->labelNamed(QStringLiteral("Reg7"))->text();
            g1 = form->G1->item(1, 0)->text();
            current = form->Grid1->currentRow();
            drawing = form->updatesEnabled();
            QTest::keyClick(w, Qt::Key_Space);
        });
        form->N48Click();
        QCOMPARE(ip, QStringLiteral("0066"));
        QCOMPARE(g1, QStringLiteral("66"));
        QCOMPARE(current, 0x66);
        QVERIFY(drawing);
        QVERIFY(form->updatesEnabled());
    }

    void registersShowTheMachineAfterAFailedStatement()
    {
        fresh();
        setProgram(0, {"push all"});
        // The labels are read after the error window closed. They must match the machine as the
        // failed statement left it, with SP at 0xFFFF.
        form->sim().m.SP = 2;  // three free slots for seven words
        ModalAnswerer windows;
        QTest::keyClick(form.get(), Qt::Key_F8);
        QCOMPARE(windows.count, 1);
        QCOMPARE(form->sim().m.SP, uint16_t{0xFFFF});
        QCOMPARE(form->labelNamed(QStringLiteral("Reg6"))->text(), QStringLiteral("FFFE"));
        QCOMPARE(form->labelNamed(QStringLiteral("Reg7"))->text(), QStringLiteral("0000"));
    }

    void leftButtonOnPanelsWorksTheMatrixCell()
    {
        fresh();
        // The cell at row 2, column 3 is selected, and MGridNum then shows "023". Left clicks on
        // the panels work that cell: the first leaves '0' and the click on G1 then gives '1'.
        form->MGrid->setCurrent(2, 3);
        QTest::mouseClick(form->labelNamed(QStringLiteral("PSWLab")), Qt::LeftButton);
        QCOMPARE(form->sim().Panel().Matrix[2][3], '0');
        QCOMPARE(form->labelNamed(QStringLiteral("MGridNum"))->text(), QStringLiteral("023"));
        QTest::mouseClick(form->G1->viewport(), Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(form->sim().Panel().Matrix[2][3], '1');
        QTest::mouseClick(form->Grid1->viewport(), Qt::LeftButton, {}, QPoint(100, 30));
        QCOMPARE(form->sim().Panel().Matrix[2][3], '1');  // the program grid keeps its own clicks
    }

    void scannedRowIsSelectedAlsoWithTheFocus()
    {
        fresh();
        setProgram(0, {"nop", "nop", "nop"});
        form->MGrid->setFocus();
        // The three steps scan the matrix rows, leaving row 2 selected.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(form.get(), Qt::Key_F8);
        QCOMPARE(form->sim().Panel().MatrixSelectedRow, 2);
        const QImage image = form->MGrid->grab().toImage();
        const QColor highlight = form->MGrid->palette().color(QPalette::Highlight);
        // With rows of kCellH pixels from the top, y = 2 * kCellH + 2 lies two pixels into row 2.
        // That row must be painted in the highlight colour even while MGrid has the focus, and row
        // 4 must not be.
        QCOMPARE(image.pixelColor(2, 2 * MatrixView::kCellH + 2), highlight);
        QVERIFY(image.pixelColor(2, 4 * MatrixView::kCellH + 2) != highlight);
    }

    void matrixRowMarksAndCaptions()
    {
        fresh();
        QLabel* mark = form->labelNamed(QStringLiteral("Label20"));
        QVERIFY(mark->isVisibleTo(form.get()));
        QCOMPARE(mark->text(), QStringLiteral("0"));
    }

    void windowKeepsItsWidthAndGivesHeightToTheGrid()
    {
        const QSize before = form->size();
        // Layouts apply asynchronously, hence QTRY. The width must return to what it was, while
        // the extra height goes to Grid1 alone: the central widget is the grid plus the strip plus
        // one pixel.
        form->resize(before.width() + 500, before.height() + 200);
        QTRY_COMPARE(form->width(), before.width());
        QTRY_COMPARE(form->centralWidget()->height(), form->Grid1->height() + TForm1::kStripHeight + 1);
        QVERIFY(form->Grid1->height() > 156);
        // The old size is restored for the tests that follow, since this one runs without fresh().
        form->resize(before);
    }

    void enterGoesOnInTheNextRow()
    {
        fresh();
        startTyping(4);
        type(QStringLiteral("nop"));
        enter();
        QCOMPARE(statement(4), std::string("nop"));
        QCOMPARE(form->Grid1->currentRow(), 5);
        QCOMPARE(form->Grid1->currentIndex().column(), 1);
        // The focus is back on the grid after Enter, so typing opens the editor in row 5, the new
        // current row.
        type(QStringLiteral("sti"));
        enter();
        QCOMPARE(statement(5), std::string("sti"));
        QCOMPARE(form->Grid1->currentRow(), 6);
    }

    void tabWalksTheTextColumnsAndCtrlTabLeavesTheGrid()
    {
        fresh();
        const auto matrixBefore = form->sim().Panel().Matrix;
        startTyping(4);
        type(QStringLiteral("mov al,08h"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // out of the cell editor
        // Tab commits the statement and moves to the comment cell of the same row.
        QCOMPARE(form->Grid1->currentIndex(), form->Grid1->model()->index(4, 2));
        type(QStringLiteral("CW0: 8 знаков"));
        // Tab from the comment editor commits it and goes on to the next row's statement, with the
        // focus back on the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(statement(4), std::string("mov al,08h"));
        QCOMPARE(form->sim().program.rows[4].comment, std::string("CW0: 8 знаков"));
        QVERIFY(form->sim().Panel().Matrix == matrixBefore);  // no key was pressed on the way
        QCOMPARE(form->Grid1->currentIndex(), form->Grid1->model()->index(5, 1));  // the next statement
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Grid1));

        // Shift+Tab goes back; Tab from the grid itself goes on the same way
        QTest::keyClick(form->Grid1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(form->Grid1->currentIndex(), form->Grid1->model()->index(4, 2));
        QTest::keyClick(form->Grid1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(form->Grid1->currentIndex(), form->Grid1->model()->index(4, 1));
        QTest::keyClick(form->Grid1, Qt::Key_Tab);
        QCOMPARE(form->Grid1->currentIndex(), form->Grid1->model()->index(4, 2));
        form->Grid1->setCurrentCell(0, 1);
        QTest::keyClick(form->Grid1, Qt::Key_Backtab, Qt::ShiftModifier);  // nothing before row 000
        QCOMPARE(form->Grid1->currentIndex(), form->Grid1->model()->index(0, 1));
        form->Grid1->setCurrentCell(kLastStatementRow, 2);
        QTest::keyClick(form->Grid1, Qt::Key_Tab);  // nothing after the last comment
        QCOMPARE(form->Grid1->currentIndex(), form->Grid1->model()->index(kLastStatementRow, 2));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Grid1));

        // Ctrl+Tab leads to the matrix and its boxes, also out of a cell being typed
        startTyping(6);
        type(QStringLiteral("cli"));
        // Ctrl+Tab commits the row being typed before it leaves the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->MGrid));
        QCOMPARE(statement(6), std::string("cli"));
        // Ctrl also opens the go-to entry, so the Ctrl of Ctrl+Tab must not leave that entry
        // active.
        QVERIFY(!form->Grid1->goToActive());
        QTest::keyClick(form->MGrid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->CtrlB));
        QTest::keyClick(form->CtrlB, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->ShftB));
        form->Grid1->setFocus();
        // Ctrl+Shift+Tab leaves the grid backwards.
        QTest::keyClick(form->Grid1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != static_cast<QWidget*>(form->Grid1));
        QVERIFY(form->sim().Panel().Matrix == matrixBefore);
    }

    void pastingSeveralLinesIntoACellKeepsOneLine()
    {
        fresh();
        startTyping(3);
        type(QStringLiteral("m"));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        // Two lines are set into the editor at once, as a paste would; only the first becomes row
        // 3.
        editor->setText(QStringLiteral("mov al,1\nout 2ah,al"));
        enter();
        QCOMPARE(statement(3), std::string("mov al,1"));
        QCOMPARE(cell(3, 1), QStringLiteral("mov al,1"));
    }

    void longTextGoesOnInTheNextRow()
    {
        fresh();
        startTyping(7);
        // Twenty-seven characters fit in a statement cell: they stay in row 7, and the next key
        // starts row 8.
        const QString full(27, QLatin1Char('a'));
        type(full);
        type(QStringLiteral("b"));  // the 28th key: the editor has moved on
        enter();
        QCOMPARE(statement(7), full.toStdString());
        QCOMPARE(statement(8), std::string("b"));

        startTyping(7, 2);  // comments allow 32
        type(QString(33, QLatin1Char('c')) + QStringLiteral("d"));
        enter();
        QCOMPARE(form->sim().program.rows[7].comment, std::string(33, 'c'));
        QCOMPARE(form->sim().program.rows[8].comment, std::string("d"));
    }

    void copyPasteInsertAndDeleteRowsThroughTheClipboard()
    {
        fresh();
        setProgram(0, {"mov al,1", "out 2ah,al", "jmp 0"});
        form->sim().program.rows[1].comment = "вывод";
        form->ProgramChanged();
        QClipboard* clip = QGuiApplication::clipboard();
        // plain text, such as an example from the help: one row a line
        clip->setText(QStringLiteral("mov bx,5\nout 2bh,al     ; управляющее слово\n"));
        startTyping(20);
        QTest::keyClick(form->Grid1, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(statement(20), std::string("mov bx,5"));
        QCOMPARE(cell(21, 1), QStringLiteral("out 2bh,al"));
        QCOMPARE(cell(21, 2), QStringLiteral("управляющее слово"));
        QCOMPARE(cell(22, 1), QString());

        // the rows go to the clipboard as the program's block and as text
        QItemSelectionModel* sel = form->Grid1->selectionModel();
        QAbstractItemModel* model = form->Grid1->model();
        sel->select(QItemSelection(model->index(0, 1), model->index(2, 2)), QItemSelectionModel::ClearAndSelect);
        // Ctrl+Insert copies the selection twice: once as a block in the program's own MIME type,
        // whose data starts with "RAVX", and once as text with each comment after blanks and a
        // ';'.
        QTest::keyClick(form->Grid1, Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(clip->mimeData()->data(QStringLiteral("application/x-ravx-program-block")).startsWith("RAVX"));
        QCOMPARE(clip->text(), QStringLiteral("mov al,1\n"
                                              "out 2ah,al                 ; вывод\n"
                                              "jmp 0\n"));

        form->Grid1->setCurrentCell(20, 1);
        // The block pasted at row 20 overwrites rows 20 to 22 rather than pushing them down: "mov
        // bx,5" from the earlier paste is gone.
        QTest::keyClick(form->Grid1, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(cell(20, 1), QStringLiteral("mov al,1"));
        QCOMPARE(cell(21, 2), QStringLiteral("вывод"));
        QCOMPARE(cell(22, 1), QStringLiteral("jmp 0"));

        form->Grid1->setCurrentCell(21, 1);
        // Ctrl+N opens an empty row 21 and moves the rows below it down one. Ctrl+Y below deletes
        // it again, so row 23 is empty once more.
        QTest::keyClick(form->Grid1, Qt::Key_N, Qt::ControlModifier);  // insert a row
        QCOMPARE(cell(21, 1), QString());
        QCOMPARE(cell(22, 1), QStringLiteral("out 2ah,al"));
        QCOMPARE(cell(23, 1), QStringLiteral("jmp 0"));
        QTest::keyClick(form->Grid1, Qt::Key_Y, Qt::ControlModifier);  // and delete it again
        QCOMPARE(cell(21, 1), QStringLiteral("out 2ah,al"));
        QCOMPARE(cell(23, 1), QString());

        sel->select(QItemSelection(model->index(20, 1), model->index(21, 1)), QItemSelectionModel::ClearAndSelect);
        // Ctrl+Delete removes the two selected rows, so "jmp 0" moves up from row 22 to row 20.
        QTest::keyClick(form->Grid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(cell(20, 1), QStringLiteral("jmp 0"));
        QCOMPARE(cell(21, 1), QString());
        QVERIFY(form->actionNamed(QStringLiteral("Копировать"))->isEnabled());

        // a block as earlier versions put it on the clipboard: its plain text
        Program source;
        source.rows[0].comment = "из старого блока";
        // Only the block's text is on the clipboard, with no block MIME data. It must still paste
        // as a block, so a block of comments sets row 20's comment and leaves its statement.
        clip->setText(QString::fromStdU32String(BuildProgramBlock(source, 0, 0, 2, 2)));
        form->Grid1->setCurrentCell(20, 1);
        QTest::keyClick(form->Grid1, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(cell(20, 1), QStringLiteral("jmp 0"));  // a comment block leaves the statement
        QCOMPARE(cell(20, 2), QStringLiteral("из старого блока"));
    }

    void executedStatementPanelTakesNoTyping()
    {
        fresh();
        setProgram(0, {"mov al,1"});
        QTableWidget* g1 = form->G1;
        const QRect at = g1->visualItemRect(g1->item(1, 1));
        // Neither a double-click nor a typed key may open an editor on the executed-statement
        // panel. The text is trimmed because the panel may pad it.
        QTest::mouseDClick(g1->viewport(), Qt::LeftButton, {}, at.center());
        QTest::keyClick(g1, Qt::Key_X);
        QVERIFY(!g1->findChild<QLineEdit*>());  // no editor opened
        QCOMPARE(g1->item(1, 1)->text().trimmed(), QStringLiteral("mov al,1"));
    }

    void goToEntryWithCtrl()
    {
        fresh();
        form->Grid1->setFocus();
        form->Grid1->setCurrentCell(0, 1);
        QLabel* prompt = form->labelNamed(QStringLiteral("GoLabC"));
        QLabel* typed = form->labelNamed(QStringLiteral("GoLab"));
        auto goTo = [&](const QList<Qt::Key>& keys) {
            sendKey(QEvent::KeyPress, Qt::Key_Control);
            QVERIFY(prompt->isVisible());
            for (Qt::Key k : keys) {
                sendKey(QEvent::KeyPress, k);
                sendKey(QEvent::KeyRelease, k);
            }
            sendKey(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
            QVERIFY(!prompt->isVisible());
        };
        // Ctrl is held while the row number is typed in hex. GoLab shows what has been typed so
        // far, and the grid only moves when Ctrl is released.
        sendKey(QEvent::KeyPress, Qt::Key_Control);
        for (Qt::Key k : {Qt::Key_1, Qt::Key_A}) {
            sendKey(QEvent::KeyPress, k);
            sendKey(QEvent::KeyRelease, k);
        }
        QCOMPARE(typed->text(), QStringLiteral("1A"));
        QCOMPARE(form->Grid1->currentRow(), 0);  // nothing moves before Ctrl is let go
        sendKey(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCOMPARE(form->Grid1->currentRow(), 0x1A);
        // After the jump, row 0x1A is scrolled to the top of the view, not just made current.
        QCOMPARE(form->Grid1->rowAt(0), 0x1A);  // the top visible row

        goTo({Qt::Key_2, Qt::Key_0, Qt::Key_0});  // above 1F3: nothing happens
        QCOMPARE(form->Grid1->currentRow(), 0x1A);
        goTo({Qt::Key_1, Qt::Key_F, Qt::Key_3});  // the limit shows the last row
        QCOMPARE(form->Grid1->currentRow(), kLastStatementRow);
        // An empty entry leaves the current row where it is.
        goTo({});
        QCOMPARE(form->Grid1->currentRow(), kLastStatementRow);
    }

    void focusFollowsTheMouseWhenSetAndGridShowsItsFocus()
    {
        fresh();
        const QColor grey(0xE0, 0xE0, 0xE0);
        // The move event is sent straight to the widget, so the real cursor is never moved.
        auto moveOver = [](QWidget* w) {
            QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w, &move);
        };
        form->MGrid->setFocus();
        // The grid shows that it has no focus by painting its base grey.
        QCOMPARE(form->Grid1->palette().color(QPalette::Base), grey);
        moveOver(form->Grid1->viewport());
        QVERIFY(form->MGrid->hasFocus());  // the setting is off
        form->sim().settings.MouseFocus = true;
        moveOver(form->Grid1->viewport());
        QVERIFY(form->Grid1->hasFocus());
        QVERIFY(form->Grid1->palette().color(QPalette::Base) != grey);
        moveOver(form->MGrid);
        QVERIFY(form->MGrid->hasFocus());
        // The setting is switched off again so later tests keep the focus where they put it.
        form->sim().settings.MouseFocus = false;
    }

    void cleanupTestCase() { form.reset(); }
};

// Creates the QApplication and runs each private slot in declaration order against the one
// EditorTest object.
QTEST_MAIN(EditorTest)
#include "test_editor.moc"
