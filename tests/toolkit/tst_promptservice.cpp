/*
 * Drives the toolkit's prompt functions with ScriptedPrompts in place of real dialogs. A test
 * queues answers, calls a prompt function, then checks what came back and the PromptRequest that
 * the service recorded. A ScriptedPrompts is the current service while it lives, so each test
 * makes its own on the stack, and answers must be queued before the prompt runs. An answer is
 * taken only by a prompt of its kind; pending() and unscripted() show what was left over or
 * missing.
 */
#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/hqpromptbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/util/showmessage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <memory>
#include <QWidget>

class TestPromptService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messageText_data();
    void messageText();
    void messageLevelsOutsideRangeShowNothing_data();
    void messageLevelsOutsideRangeShowNothing();
    void messageGoesToParentWithCaption();
    void buttonPromptRecordsRequest_data();
    void buttonPromptRecordsRequest();
    void tickedIsFalseWithoutCheckBox();
    void staticFunctionsMapButtons_data();
    void staticFunctionsMapButtons();
    void unscriptedPromptFailsTheTest();
    void wrongKindIsUnscripted();
    void fileDialogsPassThroughTheService();
    void fontAndColourCancelledChangeNothing();
    void menuChoosesByText();
    void messageHandlerStillWorksOverTheService();
    void servicesRestoreWhatTheyReplaced();

private:
    std::unique_ptr<TestEnvironment> environment;
};

void TestPromptService::initTestCase()
{
    environment.reset(new TestEnvironment);
    // The captions checked in the tests come from this name.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
}

void TestPromptService::messageText_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("shownUtf8");

    QTest::newRow("short") << QByteArray("report.txt") << QByteArray("Unable to read 'report.txt'");
    QTest::newRow("utf8 name") << QByteArray("B\xc3\xa4r.eml")
                               << QByteArray("Unable to read 'B\xc3\xa4r.eml'");
    // 16 bytes of prefix, then 2000 a's: the text is cut at 1023 bytes.
    QTest::newRow("2000 bytes") << QByteArray(2000, 'a')
                                << "Unable to read '" + QByteArray(1023 - 16, 'a');
    // The prefix is 16 bytes; 1006 a's bring the text to 1022, so the two-byte "ä" would
    // straddle the cut and must go altogether.
    QTest::newRow("cut inside two-byte character")
        << QByteArray(1006, 'a') + "\xc3\xa4zz" << "Unable to read '" + QByteArray(1006, 'a');
    // 16 + 1005 = 1021 bytes, so the three-byte character would end at 1024, one past the limit,
    // and is dropped whole.
    QTest::newRow("cut inside three-byte character")
        << QByteArray(1005, 'a') + "\xe2\x82\xac" << "Unable to read '" + QByteArray(1005, 'a');
    // 16 + 1005 + 2 = 1023: the character just fits and only the b after it is lost.
    QTest::newRow("character ends exactly at the cut")
        << QByteArray(1005, 'a') + "\xc3\xa4" + "b"
        << "Unable to read '" + QByteArray(1005, 'a') + "\xc3\xa4";
    // 16 + 1004 = 1020 leaves room for three bytes of the four, so none of them is kept.
    QTest::newRow("cut inside four-byte character")
        << QByteArray(1004, 'a') + "\xf0\x9f\x98\x80" << "Unable to read '" + QByteArray(1004, 'a');
}

void TestPromptService::messageText()
{
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, shownUtf8);
    ScriptedPrompts prompts;
    showMessage(MessageWarning, "Unable to read '%s'", argument.constData());
    QCOMPARE(prompts.requests().size(), 1);
    const PromptRequest request = prompts.last();
    QCOMPARE(request.kind, PromptKind::Message);
    QCOMPARE(request.level, int(MessageWarning));
    QCOMPARE(request.text, QString::fromUtf8(shownUtf8));
    // A character cut in the middle would decode to the replacement character.
    QVERIFY(!request.text.contains(QChar::ReplacementCharacter));
    QVERIFY(request.text.toUtf8().size() <= 1023);
}

void TestPromptService::messageLevelsOutsideRangeShowNothing_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("0") << 0;
    QTest::newRow("4") << 4;
    QTest::newRow("-1") << -1;
}

// The level is checked before anything is handed to the service, so not even a request is
// recorded.
void TestPromptService::messageLevelsOutsideRangeShowNothing()
{
    QFETCH(int, level);
    ScriptedPrompts prompts;
    showMessage(level, "%s", "nothing");
    QCOMPARE(prompts.requests().size(), 0);
}

void TestPromptService::messageGoesToParentWithCaption()
{
    ScriptedPrompts prompts;
    QWidget window;
    // The format is expanded as by printf, so %d%% with 50 gives 50%.
    showMessageTo(&window, MessageCritical, "%d%%", 50);
    QCOMPARE(prompts.last().parent, &window);
    QCOMPARE(prompts.last().caption, QStringLiteral("Orvane"));
    QCOMPARE(prompts.last().text, QStringLiteral("50%"));
}

void TestPromptService::buttonPromptRecordsRequest_data()
{
    // Enum values travel as int, a type that QTest columns know without registration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("button2");
    QTest::addColumn<QString>("button3");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("MsgBox three") << int(PromptKind::MsgBox) << "&No" << "&Cancel"
                                  << QStringList{"&Yes", "&No", "&Cancel"};
    QTest::newRow("MsgBox one") << int(PromptKind::MsgBox) << "" << "" << QStringList{"&Yes"};
    QTest::newRow("hQPromptBox two") << int(PromptKind::PromptBox) << "&No" << ""
                                     << QStringList{"&Yes", "&No"};
}

void TestPromptService::buttonPromptRecordsRequest()
{
    QFETCH(int, kind);
    QFETCH(QString, button2);
    QFETCH(QString, button3);
    QFETCH(QStringList, buttons);
    ScriptedPrompts prompts;
    QWidget window;
    prompts.button(2, true, PromptKind(kind));
    bool ticked = false;
    const int result = runButtonPrompt(PromptKind(kind), &window, QMessageBox::Information,
                                       "Delete it?", "&Yes", button2, button3,
                                       "Don't ask me this again", &ticked, 3);
    QCOMPARE(result, 2);
    QVERIFY(ticked);
    const PromptRequest request = prompts.last();
    QCOMPARE(int(request.kind), kind);
    QCOMPARE(request.parent, &window);
    QCOMPARE(request.text, QStringLiteral("Delete it?"));
    QCOMPARE(request.buttons, buttons);
    QCOMPARE(request.checkText, QStringLiteral("Don't ask me this again"));
    // The default is recorded as it was passed, 3 in each row, even where fewer buttons are
    // offered.
    QCOMPARE(request.defaultButton, 3);
    QCOMPARE(request.caption, QStringLiteral("Orvane"));
    QCOMPARE(prompts.pending(), 0);
}

void TestPromptService::tickedIsFalseWithoutCheckBox()
{
    ScriptedPrompts prompts;
    prompts.button(1, true);
    // Starts as true, and the script ticks as well, so the false can only come from there being no
    // check box text.
    bool ticked = true;
    QVERIFY(MsgBox::confirmWithCheck(nullptr, "Go?", "&Yes", "&No", QString(), &ticked, 1));
    QVERIFY(!ticked);
}

void TestPromptService::staticFunctionsMapButtons_data()
{
    QTest::addColumn<int>("pressed");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("button 1") << 1 << true;
    QTest::newRow("button 2") << 2 << false;
    QTest::newRow("closed") << 0 << false;
}

void TestPromptService::staticFunctionsMapButtons()
{
    QFETCH(int, pressed);
    QFETCH(bool, confirmed);
    ScriptedPrompts prompts;
    prompts.button(pressed);
    QCOMPARE(MsgBox::confirm(nullptr, "Go?", "&Yes", "&No", 0), confirmed);
    QCOMPARE(prompts.last().checkText, QString());
    QCOMPARE(prompts.last().icon, QMessageBox::Information);

    bool ticked = true;
    prompts.button(pressed, true);
    QCOMPARE(MsgBox::confirmWithCheck(nullptr, "Go?", "&Yes", "&No", "Don't", &ticked, 2),
             confirmed);
    QVERIFY(ticked);

    // notifyWithCheck has one button only, so only 1 is an answer it can get.
    prompts.button(pressed == 2 ? 0 : pressed, false);
    // For button 2 the queued answer was turned into 0, which maps to false just the same. ticked
    // is still true from the call before, so the false below shows that it is written on a closed
    // prompt too.
    QCOMPARE(MsgBox::notifyWithCheck(nullptr, "Note", "OK", "Don't warn me", &ticked), confirmed);
    QVERIFY(!ticked);
    QCOMPARE(prompts.last().buttons, QStringList{"OK"});
    QCOMPARE(prompts.last().defaultButton, 0);

    // hQPromptBox asks with a kind of its own, so its answers must be queued as PromptBox; left at
    // the default they would not be taken.
    prompts.button(pressed, false, PromptKind::PromptBox);
    QCOMPARE(hQPromptBox::confirmWithCheck(nullptr, "Fetch?", "&Yes", "&No", "Don't", &ticked, 1),
             confirmed);
    prompts.button(pressed, false, PromptKind::PromptBox);
    QCOMPARE(hQPromptBox::choose(nullptr, "Replace?", "&Yes", "&No", "&All", QString(), nullptr, 1),
             pressed);
    QCOMPARE(prompts.pending(), 0);
}

void TestPromptService::unscriptedPromptFailsTheTest()
{
    ScriptedPrompts prompts;
    // An expected failure is used up by the next check to run. That is the one inside the scripted
    // service, reached through choose(); if it did not fail, the comparison of result would meet
    // the expectation instead and be reported as an unexpected pass.
    QEXPECT_FAIL("", "an unscripted prompt must fail the running test", Continue);
    const int result = MsgBox::choose(nullptr, "Overwrite?", "a", "b", "c", QString(), nullptr, 1);
    QCOMPARE(result, 0);
    QCOMPARE(prompts.unscripted(), 1);
}

void TestPromptService::wrongKindIsUnscripted()
{
    ScriptedPrompts prompts;
    prompts.button(1, false, PromptKind::PromptBox);
    QEXPECT_FAIL("", "a MsgBox does not take an hQPromptBox answer", Continue);
    // confirm() runs while the outer check is still being evaluated, so the failure inside it
    // takes the expectation and the outer check is then judged normally.
    QVERIFY(!MsgBox::confirm(nullptr, "Go?", "&Yes", "&No", 1));
    QCOMPARE(prompts.unscripted(), 1);
    // The answer of the other kind stays in the queue and is not thrown away.
    QCOMPARE(prompts.pending(), 1);
}

void TestPromptService::fileDialogsPassThroughTheService()
{
    ScriptedPrompts prompts;
    prompts.file(PromptKind::OpenFile, "/tmp/a.wav", "Sound files (*.wav)");
    QString filter;
    QCOMPARE(promptOpenFileName(nullptr, "Select", "/tmp", "Sound files (*.wav)", &filter),
             QStringLiteral("/tmp/a.wav"));
    QCOMPARE(filter, QStringLiteral("Sound files (*.wav)"));
    QCOMPARE(prompts.last().startPath, QStringLiteral("/tmp"));
    QCOMPARE(prompts.last().caption, QStringLiteral("Select"));

    prompts.cancel(PromptKind::Directory);
    QCOMPARE(promptExistingDirectory(nullptr, "Dir", "/tmp"), QString());
    // No option was passed in: the function itself asks for directories only.
    QVERIFY(prompts.last().fileOptions.testFlag(QFileDialog::ShowDirsOnly));
}

void TestPromptService::fontAndColourCancelledChangeNothing()
{
    ScriptedPrompts prompts;
    QFont font(QStringLiteral("Courier New"), 8);
    prompts.cancel(PromptKind::Font);
    // font is both the starting choice and the result: a cancelled prompt records it and leaves it
    // alone, an accepted one replaces it.
    QVERIFY(!promptFont(font, nullptr));
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QCOMPARE(prompts.last().font.pointSize(), 8);

    prompts.font(QFont(QStringLiteral("Helvetica"), 10));
    QVERIFY(promptFont(font, nullptr));
    QCOMPARE(font.pointSize(), 10);

    prompts.cancel(PromptKind::Colour);
    // Cancelling gives an invalid colour and not the starting one, so callers have to test
    // isValid().
    QVERIFY(!promptColour(Qt::red, nullptr).isValid());
    QCOMPARE(prompts.last().colour, QColor(Qt::red));
    prompts.colour(QColor(1, 2, 3));
    QCOMPARE(promptColour(Qt::red, nullptr), QColor(1, 2, 3));
}

void TestPromptService::menuChoosesByText()
{
    ScriptedPrompts prompts;
    QMenu menu;
    menu.addAction("&First");
    QMenu *sub = menu.addMenu("More");
    QAction *deep = sub->addAction("&Deep");
    prompts.menu("Deep");
    // The answer is found inside the submenu and without its ampersand, while the record below
    // lists the top level alone.
    QCOMPARE(execPopupMenu(&menu, QPoint(1, 1)), deep);
    QCOMPARE(prompts.last().menuTexts, (QStringList{"&First", "More"}));
    prompts.menu(QString());
    QCOMPARE(execPopupMenu(&menu, QPoint(1, 1)), static_cast<QAction *>(nullptr));
}

// The recorder takes messages for as long as its block lasts and passes other prompts down. Its
// messages must not show up in the service beneath, and after the block that service gets messages
// again.
void TestPromptService::messageHandlerStillWorksOverTheService()
{
    ScriptedPrompts prompts;
    {
        MessageRecorder recorder;
        showMessage(MessageInformation, "%s", "to the recorder");
        QCOMPARE(recorder.texts(), QStringList{"to the recorder"});
        // Prompts other than reports go on to the scripted service beneath.
        prompts.button(1);
        QVERIFY(MsgBox::confirm(nullptr, "Go?", "&Yes", "&No", 1));
    }
    QCOMPARE(prompts.messages(), QStringList());
    showMessage(MessageInformation, "%s", "to the script");
    QCOMPARE(prompts.messages(), QStringList{"to the script"});
}

// Each object puts back the service it found, not the default one, so nested ones must be
// destroyed in reverse order of creation, which block scope ensures.
void TestPromptService::servicesRestoreWhatTheyReplaced()
{
    QCOMPARE(&promptService(), &defaultPromptService());
    {
        ScriptedPrompts outer;
        {
            ScriptedPrompts inner;
            QCOMPARE(&promptService(), static_cast<PromptService *>(&inner));
        }
        QCOMPARE(&promptService(), static_cast<PromptService *>(&outer));
    }
    QCOMPARE(&promptService(), &defaultPromptService());
}

// Menus and widgets are created in these tests, so a QApplication is needed.
QTEST_MAIN(TestPromptService)
#include "tst_promptservice.moc"
