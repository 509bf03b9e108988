/*
 * Plays prepared answer lines against the toolkit's prompts, so that no user is needed. One test
 * checks how a line is matched to a button; the other installs a PromptScript with
 * setPromptService(), runs three boxes and a message through it, and compares the log file byte
 * for byte.
 */
#include "testfiles.h"

#include "toolkit/msgbox.h"
#include "toolkit/promptscript.h"
#include "toolkit/util/showmessage.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// Prompts answered from a file of answers, each shown prompt logged.
class TestPromptScript : public QObject
{
    Q_OBJECT
private slots:
    void lineChoosesButton_data();
    void lineChoosesButton();
    void answersInTurnAndLogsEachPrompt();
};

// Buttons count from 1; 0 stands for a closed prompt and -1 for a line that fits no button.
void TestPromptScript::lineChoosesButton_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("button");
    const QStringList offer{"&Download", "&View Changes", "&No"};
    QTest::newRow("text as shown") << "&No" << offer << 3;
    QTest::newRow("text without the ampersand") << "View Changes" << offer << 2;
    QTest::newRow("by number") << "#1" << offer << 1;
    QTest::newRow("number past the last button") << "#4" << offer << -1;
    QTest::newRow("number zero") << "#0" << offer << -1;
    QTest::newRow("closed") << "close" << offer << 0;
    QTest::newRow("no such button") << "&Yes" << offer << -1;
    QTest::newRow("case counts") << "&no" << offer << -1;
    // Without ampersands both texts read Make, so a loose search alone would stop at button 1.
    QTest::newRow("exact match wins over a loose one") << "&Make" << QStringList{"Ma&ke", "&Make"} << 2;
}

void TestPromptScript::lineChoosesButton()
{
    QFETCH(QString, line);
    QFETCH(QStringList, buttons);
    QFETCH(int, button);
    QCOMPARE(PromptScript::buttonForLine(line, buttons), button);
}

void TestPromptScript::answersInTurnAndLogsEachPrompt()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sorvelle"));
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("prompts.log"));
    PromptScript script({QStringLiteral("&No"), QStringLiteral("close"), QStringLiteral("#2")}, log);
    PromptService *previous = setPromptService(&script);

    QCOMPARE(MsgBox::choose(nullptr, QStringLiteral("Newer version\tV9.0\nDownload?"), QStringLiteral("&Download"),
                            QStringLiteral("&View Changes"), QStringLiteral("&No"), QString(), nullptr, 1),
             3);
    // A message takes no answer from the list: the second one, close, is still there for the next
    // box.
    showMessage(MessageWarning, "Failed to create registry entries");
    QVERIFY(!MsgBox::confirm(nullptr, QStringLiteral("Make default?"), QStringLiteral("&Make Default"),
                             QStringLiteral("&No"), 1));
    QVERIFY(!MsgBox::confirm(nullptr, QStringLiteral("Again?"), QStringLiteral("&Make Default"), QStringLiteral("&No"), 1));
    // The script is a local object, so the earlier service must be back before the function ends.
    setPromptService(previous);

    // Tabs and line breaks inside a text are written as \t and \n, so a prompt stays on one line;
    // the answer #2 is logged as the button it chose.
    QCOMPARE(fileBytes(log),
             QByteArray("msgbox\tSorvelle\tNewer version\\tV9.0\\nDownload?\t&Download|&View Changes|&No\t&No\n"
                        "message\tSorvelle\tFailed to create registry entries\t\tshown\n"
                        "msgbox\tSorvelle\tMake default?\t&Make Default|&No\tclose\n"
                        "msgbox\tSorvelle\tAgain?\t&Make Default|&No\t&No\n"));
}

QTEST_MAIN(TestPromptScript)
#include "tst_promptscript.moc"
