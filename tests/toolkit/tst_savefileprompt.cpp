/*
 * Drives the save dialog loop and the default directory lookup without a user: a test queues the
 * answers in ScriptedPrompts, calls the function, then checks both the result and the requests the
 * prompts recorded. The main test is a table whose rows describe dialog rounds, the overwrite
 * question between them and the config bit that silences it. That bit outlives a call, so init()
 * resets the config and supplies a new temporary directory before a test or table row runs.
 */
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/settings/config.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Qt Test runs init() again for every row of a data table, not just once per function, so files
// made for one row are not seen by the next.
class TestSaveFilePrompt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loop_data();
    void loop();
    void overwriteQuestionText();
    void dialogOptions_data();
    void dialogOptions();
    void cancelledGivesEmptyAndFilter();
    void shortOverloadAsksTheSame();
    void defaultDirectoryPrefersSetting();
    void defaultDirectoryFallsBackToDocuments();

private:
    // Created once in initTestCase() and kept until the test object goes; dir is declared after it
    // and is therefore destroyed first.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<QTemporaryDir> dir;
    // Valid for the current row only, as init() replaces the directory and the old one is deleted
    // with its contents.
    QString path(const QString &name) const { return dir->filePath(name); }
};

void TestSaveFilePrompt::initTestCase()
{
    environment.reset(new TestEnvironment);
    // The overwrite question contains this name, so overwriteQuestionText() depends on it being
    // set first.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
}

void TestSaveFilePrompt::init()
{
    Config::resetToDefaults();
    dir.reset(new QTemporaryDir);
}

// One step of the user's side: the name typed and the filter chosen in the dialog, then, if
// the question comes, the button pressed and the tick.
void TestSaveFilePrompt::loop_data()
{
    // Rows must stream their values in the order of these columns. An empty entry in "typed"
    // stands for a cancelled dialog. In "answers", 1 is overwrite, 2 choose another, 3 generate a
    // unique name and 0 closing the question without a button.
    QTest::addColumn<QString>("filter");         // the filter chosen in the dialog
    QTest::addColumn<QStringList>("typed");      // one name per dialog round
    QTest::addColumn<QStringList>("existing");   // files present before the call
    QTest::addColumn<QList<int>>("answers");     // buttons pressed, one per question
    QTest::addColumn<bool>("tick");              // tick on the first question
    QTest::addColumn<bool>("bitBefore");
    QTest::addColumn<QString>("result");         // empty: cancelled
    QTest::addColumn<bool>("bitAfter");

    const QString eml = "Mail Files (*.eml)";
    const QString all = "All Files (*)";
    using L = QList<int>;
    QTest::newRow("extension added") << eml << QStringList{"x"} << QStringList{} << L{} << false
                                     << false << "x.eml" << false;
    QTest::newRow("own extension kept") << eml << QStringList{"x.txt"} << QStringList{} << L{}
                                        << false << false << "x.txt" << false;
    // Four letters after the dot still count as an extension, while the six of "backup" in the
    // next row do not, so that name becomes x.backup.eml.
    QTest::newRow("four-letter extension kept") << eml << QStringList{"x.mbox"} << QStringList{}
                                                << L{} << false << false << "x.mbox" << false;
    QTest::newRow("too long to be an extension") << eml << QStringList{"x.backup"}
                                                 << QStringList{} << L{} << false << false
                                                 << "x.backup.eml" << false;
    // The trailing dot is not doubled: "x." gives x.eml, not x..eml.
    QTest::newRow("trailing dot") << eml << QStringList{"x."} << QStringList{} << L{} << false
                                  << false << "x.eml" << false;
    QTest::newRow("all files adds nothing") << all << QStringList{"x"} << QStringList{} << L{}
                                            << false << false << "x" << false;
    QTest::newRow("cancelled") << eml << QStringList{""} << QStringList{} << L{} << false << false
                               << "" << false;
    QTest::newRow("exists, overwrite") << eml << QStringList{"x"} << QStringList{"x.eml"} << L{1}
                                       << false << false << "x.eml" << false;
    // The number goes before the extension and the first free one is taken: x.eml and x (2).eml
    // exist, so the result is x (3).eml.
    QTest::newRow("exists, unique") << eml << QStringList{"x"}
                                    << QStringList{"x.eml", "x (2).eml"} << L{3} << false
                                    << false << "x (3).eml" << false;
    QTest::newRow("exists, choose another") << eml << QStringList{"x", "y"}
                                            << QStringList{"x.eml"} << L{2} << false << false
                                            << "y.eml" << false;
    // Closing the question is neither consent nor cancel; it leads back to the dialog, and it is
    // the empty second round that ends the call.
    QTest::newRow("exists, closed then cancelled") << eml << QStringList{"x", ""}
                                                   << QStringList{"x.eml"} << L{0} << false
                                                   << false << "" << false;
    QTest::newRow("tick with overwrite sets bit") << eml << QStringList{"x"}
                                                  << QStringList{"x.eml"} << L{1} << true
                                                  << false << "x.eml" << true;
    // The tick counts whatever the button: the second round sees the bit and asks nothing.
    QTest::newRow("tick with choose another") << eml << QStringList{"x", "x"}
                                              << QStringList{"x.eml"} << L{2} << true << false
                                              << "x.eml" << true;
    // The file exists, yet its name is returned at once, and the bit is still set afterwards.
    QTest::newRow("bit set: no question") << eml << QStringList{"x"} << QStringList{"x.eml"}
                                          << L{} << false << true << "x.eml" << true;
}

void TestSaveFilePrompt::loop()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, existing);
    QFETCH(QList<int>, answers);
    QFETCH(bool, tick);
    QFETCH(bool, bitBefore);
    QFETCH(QString, result);
    QFETCH(bool, bitAfter);

    for (const QString &name : existing) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // 0x4000 is the bit that suppresses the overwrite question. 0x1 is set in both cases so that
    // the check at the end can show that storing the tick leaves other bits alone.
    Config::setInt(ConfigKey::DisabledConfirmations, bitBefore ? 0x4001 : 0x1);

    ScriptedPrompts prompts;
    // Dialog rounds and questions alternate: a round, then (maybe) a question.
    int answer = 0;
    // Queues the prompts in the order they will be asked. For typed {x, y} and answers {2} that
    // is: dialog x, button 2, dialog y. The empty name is passed as a null string, since path("")
    // would name the directory itself.
    for (int round = 0; round < typed.size(); ++round) {
        prompts.file(PromptKind::SaveFile, typed[round].isEmpty() ? QString() : path(typed[round]),
                     filter);
        if (answer < answers.size() && round == answer) {
            // The tick goes with the first question only.
            prompts.button(answers[answer], tick && answer == 0);
            ++answer;
        }
    }

    QString chosenFilter;
    const QString filters = "Mail Files (*.eml);;All Files (*)";
    const QString got = askSaveFileName(path("start"), filters, nullptr, "saveDialog", "Save",
                                        &chosenFilter, true);
    QCOMPARE(got, result.isEmpty() ? QString() : path(result));
    // Nothing may be left in the queue; otherwise the call ended before asking all that the row
    // describes.
    QCOMPARE(prompts.pending(), 0);
    // Holds for the cancelled rows as well: the filter is reported even when no name is.
    QCOMPARE(chosenFilter, filter);
    const int bits = Config::getInt(ConfigKey::DisabledConfirmations);
    QCOMPARE(bool(bits & 0x4000), bitAfter);
    QCOMPARE(bits & 0x1, 0x1);

    // The loop below can simply add ".eml" to a name without a dot, because the rows with more
    // than one round use the mail filter. After "x" the next dialog must start at x.eml.
    const QList<PromptRequest> rounds = prompts.requests(PromptKind::SaveFile);
    QCOMPARE(rounds.size(), typed.size());
    QCOMPARE(rounds.first().startPath, path("start"));
    // Another round starts at the name just chosen, extension included.
    for (int round = 1; round < rounds.size(); ++round)
        QCOMPARE(rounds[round].startPath,
                 path(typed[round - 1]) + (typed[round - 1].contains('.') ? "" : ".eml"));
    // Catches a question asked once too often as well as one left out, such as a second one after
    // the tick.
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), int(answers.size()));
}

// Needs the 0x4000 bit clear, or no question would come; the reset in init() undoes what the tick
// rows of loop() stored.
void TestSaveFilePrompt::overwriteQuestionText()
{
    QFile file(path("x.eml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    ScriptedPrompts prompts;
    QWidget window;
    prompts.file(PromptKind::SaveFile, path("x.eml"), "Mail Files (*.eml)");
    // Overwrite ends the loop without another dialog, so last() is the question and not a dialog
    // round.
    prompts.button(1);
    askSaveFileName(QString(), "Mail Files (*.eml)", &window, nullptr, "Save", nullptr, true);
    const PromptRequest question = prompts.last();
    QCOMPARE(question.kind, PromptKind::MsgBox);
    QCOMPARE(question.parent, &window);
    QCOMPARE(question.text,
             QStringLiteral("The file name you have specified already exists.\n\nDo you want to "
                            "overwrite the file, choose another name,\nor have Orvane generate a "
                            "unique name for you?"));
    QCOMPARE(question.buttons,
             (QStringList{"&Overwrite", "&Choose Another", "&Generate Unique Name"}));
    QCOMPARE(question.checkText, QStringLiteral("Don't ask me this again"));
    QCOMPARE(question.defaultButton, 2);
    QCOMPARE(question.icon, QMessageBox::Information);
}

void TestSaveFilePrompt::dialogOptions_data()
{
    QTest::addColumn<bool>("resolveLinks");
    QTest::newRow("links resolved") << true;
    QTest::newRow("links kept") << false;
}

void TestSaveFilePrompt::dialogOptions()
{
    QFETCH(bool, resolveLinks);
    ScriptedPrompts prompts;
    QWidget window;
    // The dialog is cancelled at once, as the request is recorded either way and only its options
    // matter here.
    prompts.file(PromptKind::SaveFile, QString());
    askSaveFileName("a.txt", "Text (*.txt)", &window, "name", "Save Text", nullptr, resolveLinks);
    const PromptRequest round = prompts.last();
    QCOMPARE(round.parent, &window);
    QCOMPARE(round.caption, QStringLiteral("Save Text"));
    QCOMPARE(round.filter, QStringLiteral("Text (*.txt)"));
    // Our own question replaces the dialog's, which would ask twice and ignore the bit.
    QVERIFY(round.fileOptions.testFlag(QFileDialog::DontConfirmOverwrite));
    // The Qt flag has the opposite sense of the parameter: resolveLinks true means
    // DontResolveSymlinks is absent.
    QCOMPARE(round.fileOptions.testFlag(QFileDialog::DontResolveSymlinks), !resolveLinks);
}

void TestSaveFilePrompt::cancelledGivesEmptyAndFilter()
{
    ScriptedPrompts prompts;
    prompts.file(PromptKind::SaveFile, QString(), "All Files (*)");
    QString chosen = "untouched";
    // A cancelled dialog returns an empty string, and with no name there is nothing to ask about
    // overwriting.
    QCOMPARE(askSaveFileName("a", "All Files (*)", nullptr, nullptr, "Save", &chosen, true),
             QString());
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 0);
}

void TestSaveFilePrompt::shortOverloadAsksTheSame()
{
    ScriptedPrompts prompts;
    prompts.file(PromptKind::SaveFile, path("n"), "Mail Files (*.eml)");
    QString chosen;
    // The overload without a dialog name and link option must still complete the name: "n" with
    // the mail filter gives n.eml.
    QCOMPARE(askSaveFileName("s", "Mail Files (*.eml)", nullptr, "Save", &chosen), path("n.eml"));
    QCOMPARE(chosen, QStringLiteral("Mail Files (*.eml)"));
    QCOMPARE(prompts.last().caption, QStringLiteral("Save"));
}

void TestSaveFilePrompt::defaultDirectoryPrefersSetting()
{
    ScriptedPrompts prompts;
    Config::setString(ConfigKey::DefaultDirectory, "/srv/mail");
    // The setting is returned as it stands; the test does not create the directory, and no message
    // may appear.
    QCOMPARE(defaultDirectory(), QStringLiteral("/srv/mail"));
    QCOMPARE(prompts.messages(), QStringList());
}

void TestSaveFilePrompt::defaultDirectoryFallsBackToDocuments()
{
    ScriptedPrompts prompts;
    Config::setString(ConfigKey::DefaultDirectory, QString());
    const QString documents = defaultDirectory();
    // With the setting empty, the result has to be the folder specialFolder() gives, and it has to
    // exist on disk. If it were stored, it would count as a chosen setting from then on and win
    // over the lookup, as the previous test shows.
    QCOMPARE(documents, specialFolder(1, true));
    QVERIFY(!documents.isEmpty());
    QVERIFY(QDir(documents).exists());
    QCOMPARE(prompts.messages(), QStringList());
    // Not stored back into the setting.
    QCOMPARE(Config::getString(ConfigKey::DefaultDirectory), QString());
}

// Some tests create a QWidget, which needs a QApplication; this macro makes one when Qt Widgets is
// in use. The .moc include has to follow the class because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestSaveFilePrompt)
#include "tst_savefileprompt.moc"
