// The settings dialog, the stack view and the data RAM view in the real main
// window: the first showing at start-up, the port a group and machine give,
// the generator pair, the views following the machine, the data RAM view's
// go-to entry. With RAVX_SCREENSHOT_DIR set, the windows are saved there.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "machine/Unit2.h"
#include "mainwindow/ShowOZU.h"
#include "mainwindow/Stack_m.h"
#include "mainwindow/Unit1.h"
#include "mainwindow/Unit1_widgets.h"
#include "mainwindow/options.h"
#include "tests/gui/GuiHelpers.h"

using namespace ravx;
using namespace ravx::guitest;

// All slots share the one main window built in initTestCase, and QtTest runs them in the order
// they are declared. Each slot that changes a setting puts it back before it ends: group and
// machine go back to index 0, the generator to button 0, and the address to 064. Later slots rely
// on those defaults.
class SettingsTest : public QObject {
    Q_OBJECT

private:
    // The form is given a results file inside this directory, so a run never touches a store
    // outside it. QTemporaryDir removes the directory by default when it is destroyed.
    QTemporaryDir storeDir;  // the results store of these tests
    std::unique_ptr<TForm1> form;
    // This starts true so that firstShowingCannotBeCancelled fails if the start-up answer never
    // ran and never recorded the button's state.
    bool firstCancelEnabled = true;
    // These are filled during the start-up showing and checked in the first test. initTestCase
    // waits until portMessage is non-empty, and its address is handed to answerStartUp.
    QString firstAddress, firstPort, portMessage;

    // A picture is saved only when RAVX_SCREENSHOT_DIR is set and non-empty. A failed QVERIFY here
    // records the failure but returns only from this helper.
    void save(QWidget* w, const char* name)
    {
        if (const QByteArray dir = qgetenv("RAVX_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name)));
    }
    // Rows are written from index 0 by direct indexing, so the list must fit the program's rows.
    // Rows past rows.size() keep whatever Clear left in them.
    void setProgram(const QStringList& rows)
    {
        // The program is cleared first so that the longer program of an earlier test leaves no
        // trailing statements.
        form->sim().program.Clear();
        for (int i = 0; i < rows.size(); ++i)
            form->sim().program.rows[i].statement = rows[i].toStdString();
        // ProgramChanged comes after the rows are written, so the form is told about the finished
        // text. ResetKey follows it.
        form->ProgramChanged();
        form->ResetKey();
    }
    // Opens "Настройка" → "Работа программы", lets `edit` change the fields and
    // presses "Ввод" (or "Отмена").
    void settings(const std::function<void(Toption*)>& edit, bool confirm = true)
    {
        // The answer is armed before the action is triggered, because the dialog is modal and the
        // action does not return until the dialog closes. That is also why capturing `edit` and
        // `confirm` by reference works.
        onNextModal([&](QWidget* w) {
            auto* d = qobject_cast<Toption*>(w);
            QVERIFY(d);
            edit(d);
            (confirm ? d->Button2 : d->Button1)->click();
        });
        form->actionNamed(QStringLiteral("Работа программы"))->trigger();
        // If this fails, the answer did not close the dialog, for example because `edit` failed an
        // assertion first.
        QVERIFY(!QApplication::activeModalWidget());
    }

private slots:
    void initTestCase()
    {
        InstallFontFallbacks();
        // The answer has to be installed before the form is constructed, because the dialog
        // appears as the window starts. The callback only records what it sees; the checks
        // themselves happen in firstShowingCannotBeCancelled.
        answerStartUp(
            [this](Toption* d) {
                firstCancelEnabled = d->Button1->isEnabled();
                firstAddress = d->AddressEdit->text();
                firstPort = d->PortEdit->text();
                d->reject();  // Esc may not leave it this first time
                // The dialog must still be open after reject.
                QVERIFY(d->isVisible());
                save(d, "settings.png");
            },
            &portMessage);
        // Passing the temporary results path keeps the store private to this run.
        form = std::make_unique<TForm1>(nullptr, storeDir.filePath(QStringLiteral("results.ini")));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // QTRY_VERIFY polls this condition, with a default limit of 5 seconds, until the port
        // message has been captured.
        QTRY_VERIFY(!portMessage.isEmpty());
    }

    void firstShowingCannotBeCancelled()
    {
        QVERIFY(!firstCancelEnabled);
        // The address is hexadecimal: 064 is 6×16 + 4 = 100, which matches the InterruptAddress of
        // 100 that addressAboveTheLimitKeepsTheDialogOpen checks after setting 064.
        QCOMPARE(firstAddress, QStringLiteral("064"));
        QCOMPARE(firstPort, QStringLiteral("2A"));
        QCOMPARE(portMessage, QStringLiteral("Номер порта ввода/вывода для работы: 2A(Hex)"));
        QCOMPARE(form->sim().ravx.PortBase, uint16_t{0x2A});
        QCOMPARE(form->settingsDialog()->windowTitle(), QStringLiteral("Настройка"));
    }

    void groupAndMachineGiveThePortTheProgramUses()
    {
        QString shown;
        settings([&](Toption* d) {
            QVERIFY(d->Button1->isEnabled());
            d->GroupList->setCurrentIndex(8);     // 9
            d->MachineList->setCurrentIndex(19);  // 20
            shown = d->PortEdit->text();
        });
        // The port field follows the lists while the dialog is still open, before "Ввод" is
        // pressed.
        QCOMPARE(shown, QStringLiteral("90"));
        QCOMPARE(form->sim().ravx.PortBase, uint16_t{0x90});
        setProgram({"in al,91h"});  // the status port above it
        // This runs a single step, the IN from port 0x91, so the read lands in AL.
        form->BitBtn1Click();
        QCOMPARE(form->sim().m.AX & 0xFF, 0x10);  // FIFO empty
        QCOMPARE(form->labelNamed(QStringLiteral("CS"))->text(), QStringLiteral("0"));
        // Group and machine go back to their first entries so that later tests see port 2A again.
        settings([](Toption* d) {
            d->GroupList->setCurrentIndex(0);
            d->MachineList->setCurrentIndex(0);
        });
        QCOMPARE(form->sim().ravx.PortBase, uint16_t{0x2A});
    }

    void generatorPairGivesTwoIndicatorRows()
    {
        // QButtonGroup::button takes a button id; the label then reports generator 3.
        settings([](Toption* d) { d->Generators->button(3)->click(); });
        QCOMPARE(form->sim().Panel().DGridRows, 2);
        QVERIFY(form->labelNamed(QStringLiteral("ZGOutL1"))->isVisible());
        QCOMPARE(form->labelNamed(QStringLiteral("NumZGL"))->text(), QStringLiteral("Номер знакогенератора:3"));
        // Button 0 brings back the single indicator row that later tests expect.
        settings([](Toption* d) { d->Generators->button(0)->click(); });
        QCOMPARE(form->sim().Panel().DGridRows, 1);
        QVERIFY(!form->labelNamed(QStringLiteral("ZGOutL1"))->isVisible());
    }

    void addressAboveTheLimitKeepsTheDialogOpen()
    {
        int errorWindows = 0;
        bool stayed = false;
        // The error-window answer is armed inside the dialog's answer, before Button2 is pressed,
        // because the click opens the error window while the dialog is still modal.
        onNextModal([&](QWidget* w) {
            auto* d = qobject_cast<Toption*>(w);
            QVERIFY(d);
            // 1F4 is 500, one above 1F3 = 499, the value accepted below.
            d->AddressEdit->setText(QStringLiteral("1F4"));
            onNextModal([&](QWidget* e) {
                // Only TErrW windows are counted, so any other modal window would leave the count
                // at 0. Space is sent to dismiss the window.
                errorWindows += qobject_cast<TErrW*>(e) != nullptr;
                QTest::keyClick(e, Qt::Key_Space);
            });
            d->Button2->click();
            stayed = d->isVisible();
            // A lowercase entry is accepted and stored as 0x1F3.
            d->AddressEdit->setText(QStringLiteral("1f3"));
            d->Button2->click();
        });
        form->N14Click();
        QCOMPARE(errorWindows, 1);
        QVERIFY(stayed);
        QCOMPARE(form->sim().m.InterruptAddress, uint16_t{0x1F3});
        // The address goes back to 064 = 100 for the tests that follow.
        settings([](Toption* d) { d->AddressEdit->setText(QStringLiteral("064")); });
        QCOMPARE(form->sim().m.InterruptAddress, uint16_t{100});
    }

    void addressFieldTakesHexadecimalDigitsOnly()
    {
        QString typed;
        settings(
            [&](Toption* d) {
                d->AddressEdit->clear();
                d->AddressEdit->setFocus();
                // Typing "1xg f3" keeps only the 1, f and 3, shown in upper case as 1F3; the x, g
                // and space are refused.
                for (QChar c : QStringLiteral("1xg f3"))
                    QTest::sendKeyEvent(QTest::Click, d->AddressEdit, Qt::Key_unknown, c, Qt::NoModifier);
                typed = d->AddressEdit->text();
            },
            false);
        QCOMPARE(typed, QStringLiteral("1F3"));
        QCOMPARE(form->sim().m.InterruptAddress, uint16_t{100});  // cancelled
    }

    void autoReleaseActsAtOnceEvenWhenCancelled()
    {
        QVERIFY(form->sim().Panel().AutoRelease);
        // The AutoUpC checkbox changes AutoRelease immediately, even though "Отмена" is pressed. A
        // second click restores it for later tests.
        settings([](Toption* d) { d->AutoUpC->click(); }, false);
        QVERIFY(!form->sim().Panel().AutoRelease);
        settings([](Toption* d) { d->AutoUpC->click(); }, false);
        QVERIFY(form->sim().Panel().AutoRelease);
        settings([](Toption* d) { d->ShiftC->click(); }, false);
        QVERIFY(!form->sim().settings.ShiftMode);  // the others wait for "Ввод"
    }

    void stackViewFollowsAPush()
    {
        setProgram({"mov ax,1234h", "push ax", "pop bx"});
        form->N10Click();
        TStack* view = form->stackView();
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), QStringLiteral("Стек"));
        QAbstractItemModel* model = view->Grid->model();
        // Stack rows count down by two from 01FE: row 255 is 0x1FE − 2×255 = 0.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("01FE"));
        QCOMPARE(model->index(255, 0).data().toString(), QStringLiteral("0000"));
        // Two steps run the MOV and the PUSH, but not the POP, so the pushed 1234 is still on the
        // stack.
        form->BitBtn1Click();
        form->BitBtn1Click();
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1234"));
        save(view, "stack.png");
        view->close();
    }

    void dataRamViewFollowsStoresAndGoesToAnAddress()
    {
        setProgram({"mov ax,0beefh", "mov [2046],ax"});
        form->N11Click();
        TShowZU* view = form->dataRamView();
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), QStringLiteral("ОЗУ данных"));
        QAbstractItemModel* model = view->Grid->model();
        form->BitBtn1Click();
        form->BitBtn1Click();
        QCOMPARE(model->index(2046, 1).data().toString(), QStringLiteral("BEEF"));
        // Addresses start in octal: 3069 = 5×512 + 7×64 + 7×8 + 5, shown as 5775. After the Hex
        // click the same row shows 0BFD = 11×256 + 15×16 + 13.
        QCOMPARE(model->index(3069, 0).data().toString(), QStringLiteral("5775"));
        view->Hex->click();
        QCOMPARE(model->index(3069, 0).data().toString(), QStringLiteral("0BFD"));

        // Control is pressed once, each key is then pressed and released with Ctrl held, and
        // Control is released last. The event text is the key code as a character, which for
        // Key_0–9 and Key_A–Z is that digit or letter. sendEvent delivers each event synchronously
        // to the grid.
        auto goTo = [&](const QList<Qt::Key>& keys) {
            auto send = [&](QEvent::Type t, Qt::Key k, Qt::KeyboardModifiers mod) {
                QKeyEvent e(t, k, mod, k == Qt::Key_Control ? QString() : QString(QChar(k)));
                QApplication::sendEvent(view->Grid, &e);
            };
            send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
            for (Qt::Key k : keys) {
                send(QEvent::KeyPress, k, Qt::ControlModifier);
                send(QEvent::KeyRelease, k, Qt::ControlModifier);
            }
            send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        };
        // the caption "Переход:" always stands; only the typed address comes and goes
        QLabel* caption = nullptr;
        // The caption is found by its text, since the view gives it no name of its own.
        for (QLabel* l : view->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Переход:"))
                caption = l;
        QVERIFY(caption && caption->isVisible());
        QVERIFY(!view->GoLab->isVisible());
        goTo({Qt::Key_7, Qt::Key_F, Qt::Key_E});  // hexadecimal 7FE = 2046
        // rowAt(0) is the row at the top of the visible area, so this checks that the grid
        // scrolled to 2046.
        QCOMPARE(view->Grid->rowAt(0), 2046);
        QVERIFY(caption->isVisible());
        QVERIFY(!view->GoLab->isVisible());
        save(view, "dataram.png");

        view->Hex->click();  // octal addresses: an 8 is error 2 and nothing moves
        const uint16_t counted = form->sim().m.ErrorCounter;
        int errorWindows = 0;
        onNextModal([&](QWidget* e) {
            errorWindows += qobject_cast<TErrW*>(e) != nullptr;
            QTest::keyClick(e, Qt::Key_Space);
        });
        // In octal, 18 holds an invalid digit, so the test expects exactly one error window, a
        // single rise of the error counter, and no scrolling.
        goTo({Qt::Key_1, Qt::Key_8});
        QCOMPARE(errorWindows, 1);
        QCOMPARE(form->sim().m.ErrorCounter, uint16_t(counted + 1));
        QCOMPARE(view->Grid->rowAt(0), 2046);
        // Octal 5775 is 3069, the row that becomes current.
        goTo({Qt::Key_5, Qt::Key_7, Qt::Key_7, Qt::Key_5});
        QCOMPARE(view->Grid->currentIndex().row(), 3069);
        view->close();
    }

    // The window is destroyed here, while the application still exists and before storeDir is
    // removed.
    void cleanupTestCase() { form.reset(); }
};

QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
