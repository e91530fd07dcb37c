// The help window on the built ravx.hlp and the about box, under the
// offscreen platform. With RAVX_SCREENSHOT_DIR set (run under Xvfb with the
// xcb platform) the test also saves help.png, about.png and thanks.png there.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "training/About.h"
#include "training/HelpWindow.h"

using namespace ravx;

namespace {

// Runs `action` on the next modal window that appears.
void onNextModal(std::function<void(QWidget*)> action, int tries = 200)
{
    // The check re-arms itself every 10 ms for up to 200 tries, about 2 seconds. If no modal
    // window appears in that time, `action` is dropped without running and without a failure.
    QTimer::singleShot(10, [action = std::move(action), tries]() mutable {
        if (QWidget* w = QApplication::activeModalWidget())
            action(w);
        else if (tries > 0)
            onNextModal(std::move(action), tries - 1);
    });
}

// A picture is written only when RAVX_SCREENSHOT_DIR is set and non-empty.
void saveScreenshot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("RAVX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
}

void doubleClickPicture(TAboutBox& box, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::mouseDClick(box.ProgramIcon, Qt::LeftButton);
}

}  // namespace

// Each test builds its own windows. The two OpenHelp tests depend on each other's order: the first
// requires that no help file sits beside the executable, and the second copies one there and
// removes it at the end.
class HelpGuiTest : public QObject {
    Q_OBJECT

private slots:
    void opensTheGeneralAndTheTasksTopic()
    {
        HelpWindow window;
        QString error;
        // RAVX_HELP_FILE is a path given by the build as a string literal.
        QVERIFY2(window.Load(QStringLiteral(RAVX_HELP_FILE), &error), qPrintable(error));
        QVERIFY(window.ShowContext(HelpWindow::kGeneralContext));
        QCOMPARE(window.CurrentContext(), 1);
        QVERIFY(window.CurrentTitle().startsWith(QStringLiteral("Помощь")));
        QVERIFY(window.Browser()->toPlainText().contains(QStringLiteral("Порядок работы")));
        QVERIFY(window.ShowContext(HelpWindow::kTasksContext));
        QCOMPARE(window.CurrentContext(), 7);
        QVERIFY(window.CurrentTitle().startsWith(QStringLiteral("Задание")));
        QVERIFY(window.Browser()->toPlainText().contains(QStringLiteral("ravx.zad")));
        QCOMPARE(window.Contents()->currentItem()->text(), window.CurrentTitle());
        // An unknown context returns false and leaves the current topic as it was.
        QVERIFY(!window.ShowContext(9999));
        QCOMPARE(window.CurrentContext(), 7);
    }

    // Every picture a topic shows is built into the program, where the help
    // window finds it.
    void everyPictureOfATopicIsThere()
    {
        HelpWindow window;
        QString error;
        QVERIFY2(window.Load(QStringLiteral(RAVX_HELP_FILE), &error), qPrintable(error));
        QFile file(QStringLiteral(RAVX_HELP_FILE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only src attributes in double quotes are matched.
        static const QRegularExpression picture(QStringLiteral("<img src=\"([^\"]+)\""));
        int pictures = 0;
        // The raw file is parsed independently of the window, to list every topic and its
        // pictures.
        for (const HelpTopic& topic : ParseHelpFile(QString::fromUtf8(file.readAll()))) {
            for (auto it = picture.globalMatch(topic.html); it.hasNext();) {
                const QString name = it.next().captured(1);
                QVERIFY(window.ShowContext(topic.context));
                // Each picture is loaded through the browser, with its topic shown, the way the
                // topic would load it. Empty or non-image data gives a null image, and the failure
                // message names the picture.
                const QVariant data = window.Browser()->loadResource(QTextDocument::ImageResource, QUrl(name));
                QVERIFY2(!QImage::fromData(data.toByteArray()).isNull(), qPrintable(name));
                ++pictures;
            }
        }
        QVERIFY(pictures >= 2);  // the timing diagram's two
    }

    void linksBackForwardSearchAndFontSize()
    {
        HelpWindow window;
        QString error;
        QVERIFY(window.Load(QStringLiteral(RAVX_HELP_FILE), &error));
        window.resize(1000, 700);
        window.show();
        // The window is shown and made active because the Ctrl+Plus and Ctrl+Minus key clicks
        // below are delivered to it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.ShowContext(1);
        // Emitting the signal stands in for clicking the link to context 13, and it adds an entry
        // to the history.
        emit window.Browser()->anchorClicked(QUrl(QStringLiteral("#context-13")));
        QCOMPARE(window.CurrentContext(), 13);
        QVERIFY(window.GoBack());
        QCOMPARE(window.CurrentContext(), 1);
        QVERIFY(window.GoForward());
        QCOMPARE(window.CurrentContext(), 13);
        // After going back and forward once, there is nothing further ahead.
        QVERIFY(!window.GoForward());

        QVERIFY(window.FindNext(QStringLiteral("CLEARMEM")));
        QVERIFY(window.Browser()->textCursor().hasSelection());
        QVERIFY(!window.FindNext(QStringLiteral("такого текста в справке нет")));

        window.ShowContext(1);
        const int size = window.FontPointSize();
        QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(window.FontPointSize(), size + 1);
        QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
        // The steps are +1, −1 and −1, which leaves the size one below the start. The final
        // Ctrl+Plus restores it before the picture is taken.
        QCOMPARE(window.FontPointSize(), size - 1);
        QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
        saveScreenshot(&window, "help.png");
    }

    void missingOrDamagedFileGivesAMessage()
    {
        HelpWindow window;
        QString error;
        QTemporaryDir dir;
        QVERIFY(!window.Load(dir.filePath(QStringLiteral("ravx.hlp")), &error));
        QVERIFY(error.contains(QStringLiteral("не найден")));
        QFile damaged(dir.filePath(QStringLiteral("damaged.hlp")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The topic division is never closed, and the bytes 0xFF 0xFE are not valid UTF-8, so
        // loading must fail with the "поврежден" message.
        damaged.write("<html><div class=\"topic\" id=\"context-1\">\xff\xfe no end");
        damaged.close();
        QVERIFY(!window.Load(damaged.fileName(), &error));
        QVERIFY(error.contains(QStringLiteral("поврежден")));

        // OpenHelp looks beside the executable, where the test has no help file.
        QVERIFY(!QFile::exists(HelpFilePath()));
        QWidget parent;
        QString shown;
        // Whatever modal window appears is closed, but its text is recorded only if it is a
        // QMessageBox.
        onNextModal([&shown](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                shown = box->text();
            w->close();
        });
        OpenHelp(&parent, HelpWindow::kGeneralContext);
        QTRY_VERIFY(!shown.isEmpty());
        QVERIFY(shown.contains(QStringLiteral("ravx.hlp")));
        QVERIFY(shown.contains(QStringLiteral("не найден")));
        // When the file is missing, no help window is created under the parent.
        QVERIFY(!parent.findChild<HelpWindow*>());
    }

    void openHelpFindsTheFileBesideTheExecutable()
    {
        // QFile::copy does not overwrite, so this fails if a file is already there.
        QVERIFY(QFile::copy(QStringLiteral(RAVX_HELP_FILE), HelpFilePath()));
        QWidget parent;
        OpenHelp(&parent, HelpWindow::kTasksContext);
        auto* window = parent.findChild<HelpWindow*>();
        QVERIFY(window);
        QCOMPARE(window->CurrentContext(), 7);
        OpenHelp(&parent, HelpWindow::kGeneralContext);
        // The second call reuses the one help window and switches it to context 1.
        QCOMPARE(parent.findChildren<HelpWindow*>().size(), 1);
        QCOMPARE(window->CurrentContext(), 1);
        // The copy is removed so that the absence check in missingOrDamagedFileGivesAMessage holds
        // on a later run.
        QFile::remove(HelpFilePath());
    }

    void thanksLayoutFollowsTheScreenHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lastTop");
        QTest::addColumn<int>("yellow");
        // Each row gives a screen height, then the number of layout lines, the top of the last
        // line, and the count of yellow lines.
        QTest::newRow("480") << 480 << 8 << 450 << 0;
        QTest::newRow("600") << 600 << 11 << 565 << 0;
        QTest::newRow("768") << 768 << 15 << 730 << 4;
        QTest::newRow("1024") << 1024 << 19 << 890 << 8;
    }
    void thanksLayoutFollowsTheScreenHeight()
    {
        QFETCH(int, height);
        QFETCH(int, lines);
        QFETCH(int, lastTop);
        QFETCH(int, yellow);
        const ThanksText text = LoadThanksText();
        QVERIFY(!text.title.isEmpty());
        // At height 1024 the layout has 19 lines: the title plus all 18 text lines.
        QCOMPARE(text.lines.size(), 18);
        const auto layout = ThanksLayout(text, height);
        QCOMPARE(layout.size(), lines);
        QCOMPARE(layout.first().top, 180);
        QCOMPARE(layout.first().text, text.title);
        QCOMPARE(layout.last().top, lastTop);
        const auto yellowLines = std::count_if(layout.begin(), layout.end(),
                                               [](const ThanksLine& l) { return l.color == QColor(Qt::yellow); });
        QCOMPARE(int(yellowLines), yellow);
        for (const auto& line : layout)
            QCOMPARE(line.pointSize, line.top == 565 ? 15 : 20);
    }

    void fifthDoubleClickShowsTheThanksScreen()
    {
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
        // The box has a fixed size of 208×207.
        QCOMPARE(box.size(), QSize(208, 207));
        QVERIFY(!box.ProgramIcon->pixmap().isNull());
        saveScreenshot(&box, "about.png");

        // Four double-clicks show nothing; the fifth opens the thanks screen.
        doubleClickPicture(box, 4);
        QVERIFY(!box.ThanksScreen());
        doubleClickPicture(box, 1);
        // QPointer becomes null when the screen is deleted, so the checks below confirm that the
        // screen was destroyed, not just hidden.
        QPointer<TThanksScreen> thanks = box.ThanksScreen();
        QVERIFY(thanks);
        QVERIFY(thanks->isVisible());
        QCOMPARE(thanks->geometry(), box.screen()->geometry());
        QVERIFY(thanks->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(thanks->windowFlags() & Qt::WindowStaysOnTopHint);
        saveScreenshot(thanks, "thanks.png");
        QTest::mouseClick(thanks, Qt::LeftButton);
        QTRY_VERIFY(!thanks);

        // The count goes on past five: four more double-clicks show nothing, and the tenth opens
        // the screen again.
        doubleClickPicture(box, 4);
        QVERIFY(!box.ThanksScreen());
        doubleClickPicture(box, 1);  // the tenth
        thanks = box.ThanksScreen();
        QVERIFY(thanks);
        QTest::keyClick(thanks, Qt::Key_Space);
        QTRY_VERIFY(!thanks);

        doubleClickPicture(box, 5);  // and losing the focus takes it away too
        thanks = box.ThanksScreen();
        QVERIFY(thanks);
        // The test waits until the thanks screen is active, so that activating the box afterwards
        // is a real loss of focus.
        QVERIFY(QTest::qWaitForWindowActive(thanks));
        box.activateWindow();
        QTRY_VERIFY(!thanks);

        // Without a reset, these 3 double-clicks and the 4 that follow would pass the twentieth
        // and open the screen early, making the check at the later !ThanksScreen() fail.
        doubleClickPicture(box, 3);
        box.OKButton->click();
        QVERIFY(!box.isVisible());
        box.show();  // the count starts afresh
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        doubleClickPicture(box, 4);
        QVERIFY(!box.ThanksScreen());
        doubleClickPicture(box, 1);
        QVERIFY(box.ThanksScreen());
    }
};

QTEST_MAIN(HelpGuiTest)
#include "test_help_gui.moc"
