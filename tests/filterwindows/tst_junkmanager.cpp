// The junk window: its settings, the two address lists with their questions, the statistics
// and the token list, and clearing the classifier.
#include "windowfixture.h"

#include "filterwindows/junkmanager_p.h"
#include "filterwindows/junkstatistics_p.h"
#include "filterwindows/knownsenderprompts_p.h"

#include "message/message.h"
#include "viewer/viewerports.h"
#include "toolkit/settings/config.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace windowfixture;

// Drives the junk window through its own widgets and slots, then compares what it shows with what
// the stores behind it hold. A test first fills the junk state, the known senders or the
// configuration, then opens the window. Answers are queued in prompts before the action that asks,
// because the question is answered while the slot runs; the requests recorded there give the
// wording and number of the questions. The address tests compare whole key lists, so they need to
// start with no known senders left from another test.
class TestJunkManager : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startWindowProcess();
        // The token list sorts in the user's locale; the test fixes one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Qt Test calls init() and cleanup() around each data row as well, so every row of removal()
    // starts with its own a, b and c.
    void init() { startWindowTest(); }
    void cleanup() { endWindowTest(); }

    void statistics_data();
    void statistics();
    void placeholderUntilRefresh();
    void listsHoldAcceptedEntries();
    void addAddress_data();
    void addAddress();
    void editAddress();
    void editToAnAddressHeldByAnother();
    void removal_data();
    void removal();
    void clearKeepsAddresses();
    void settingsOnOk();
    void whitelistCommands_data();
    void whitelistCommands();

private:
    // Opens the window without a parent and returns the instance that open() made. Call it after
    // the state is set up: settingsOnOk(), for one, relies on the controls taking their values
    // from the configuration at this point.
    JunkManager *openManager()
    {
        JunkManager::open(nullptr);
        return JunkManager::instance();
    }
    // Gives the first column of a folder's direct children. rowTexts() on the senders list yields
    // the two folder rows, so the addresses below them are read with this.
    static QStringList childTexts(QTreeWidgetItem *folder)
    {
        QStringList texts;
        for (int i = 0; i < folder->childCount(); ++i)
            texts << folder->child(i)->text(0);
        return texts;
    }
};

void TestJunkManager::statistics_data()
{
    QTest::addColumn<QList<int>>("counters"); // good, junk, to junk, to good, adaptive, basic
    QTest::addColumn<QList<int>>("shown");    // the seven message counts
    // Junk received is 10 learnt - 5 corrected to good + 2 corrected to junk = 7, and good
    // received is 20 + 5 - 2 = 23. The two finders account for 4 + 3 of the 7, which leaves 0 for
    // the user.
    QTest::newRow("corrections and the finders") << QList<int>{20, 10, 2, 5, 4, 3}
                                                 << QList<int>{7, 23, 5, 2, 4, 3, 0};
    // Without corrections the 10 junk messages stand, and 10 - 4 - 3 leaves 3 that the user found.
    QTest::newRow("user training finds the rest") << QList<int>{0, 10, 0, 0, 4, 3}
                                                  << QList<int>{10, 0, 0, 0, 4, 3, 3};
    // 2 learnt less 9 corrected would be -7, so the junk count stops at 0, while good becomes 1 +
    // 9 = 10. junkLearned is unsigned, so a plain subtraction could wrap to a huge number.
    QTest::newRow("more corrected than learnt") << QList<int>{1, 2, 0, 9, 0, 0}
                                                << QList<int>{0, 10, 9, 0, 0, 0, 0};
}

void TestJunkManager::statistics()
{
    QFETCH(QList<int>, counters);
    QFETCH(QList<int>, shown);
    JunkState &state = junkState();
    state.goodLearned = counters.at(0);
    state.junkLearned = counters.at(1);
    state.correctedToJunk = counters.at(2);
    state.correctedToGood = counters.at(3);
    state.junkByAdaptive = counters.at(4);
    state.junkByBasic = counters.at(5);
    JunkManager *manager = openManager();
    manager->tabWidget()->setCurrentWidget(manager->page(JunkManager::StatisticsPage));
    QList<int> values;
    // Relies on the values from JunkReceived to ByUser being consecutive and in the order of the
    // "shown" column.
    for (int i = JunkManager::JunkReceived; i <= JunkManager::ByUser; ++i)
        values << manager->statisticLabel(i)->text().toInt();
    QCOMPARE(values, shown);
    // The last figure is also checked at its source, which tells a wrong label from a wrong
    // calculation.
    const JunkStatistics s = junkStatistics();
    QCOMPARE(int(s.byUser), shown.last());
}

void TestJunkManager::placeholderUntilRefresh()
{
    JunkState &state = junkState();
    state.tokens.insert(QStringLiteral("viagra"), JunkToken{0, 5, 1});
    state.tokens.insert(QStringLiteral("Meeting"), JunkToken{3, 0, 1});
    state.tokens.insert(QStringLiteral("apple"), JunkToken{2, 1, 1});
    // This token has both counts at 0 and the next one has no text. Neither belongs in the count
    // or the list: five are inserted and 3 are expected.
    state.tokens.insert(QStringLiteral("unused"), JunkToken{0, 0, 1});
    state.tokens.insert(QString(), JunkToken{1, 1, 1});
    JunkManager *manager = openManager();
    QVERIFY(!manager->statisticsShown());
    manager->tabWidget()->setCurrentWidget(manager->page(JunkManager::StatisticsPage));
    // The count is ready as soon as the page is shown, but the tokens themselves wait for the
    // button.
    QCOMPARE(rowTexts(manager->tokenList()), QStringList{"Click 'Refresh' to list tokens."});
    QCOMPARE(manager->statisticLabel(JunkManager::TokenCount)->text(), QStringLiteral("3"));
    manager->refreshButton()->click();
    // The locale's order, where case comes after the letters.
    QCOMPARE(rowTexts(manager->tokenList()), (QStringList{"apple", "Meeting", "viagra"}));
    QCOMPARE(rowTexts(manager->tokenList(), 1), (QStringList{"2", "3", "0"}));
    QCOMPARE(rowTexts(manager->tokenList(), 2), (QStringList{"1", "0", "5"}));
    // Column 2 downwards is 5, 1, 0, which gives viagra, apple, Meeting. Column 1 upwards is 0, 2,
    // 3 and happens to give the same order.
    manager->tokenList()->sortItems(2, Qt::DescendingOrder);
    QCOMPARE(rowTexts(manager->tokenList()), (QStringList{"viagra", "apple", "Meeting"}));
    manager->tokenList()->sortItems(1, Qt::AscendingOrder);
    QCOMPARE(rowTexts(manager->tokenList()), (QStringList{"viagra", "apple", "Meeting"}));
}

void TestJunkManager::listsHoldAcceptedEntries()
{
    // The three flags are own address, accepted and added automatically, as the expected lists
    // show. Constructing the object enters it among the known senders, so no pointer has to be
    // kept here.
    new KnownSender(QStringLiteral("zed@example.org"), false, true, false);
    new KnownSender(QStringLiteral("Ann@example.org"), false, true, false);
    new KnownSender(QStringLiteral("auto@example.org"), false, true, true);
    // Not accepted, so it may appear neither in the two folders nor among the own addresses.
    new KnownSender(QStringLiteral("refused@example.org"), false, false, false);
    new KnownSender(QStringLiteral("me@example.net"), true, true, false);
    JunkManager *manager = openManager();
    QCOMPARE(rowTexts(manager->sendersList()), (QStringList{"Manually entered senders", "Automatically added senders"}));
    QCOMPARE(childTexts(manager->manualFolder()), (QStringList{"Ann@example.org", "zed@example.org"}));
    QCOMPARE(childTexts(manager->automaticFolder()), QStringList{"auto@example.org"});
    QVERIFY(manager->manualFolder()->isExpanded());
    QCOMPARE(rowTexts(manager->ownAddressesList()), QStringList{"me@example.net"});
    QVERIFY(!manager->senderEditButton()->isEnabled());
    QVERIFY(!manager->senderRemoveButton()->isEnabled());
    manager->manualFolder()->child(0)->setSelected(true);
    QVERIFY(manager->senderEditButton()->isEnabled());
    QVERIFY(manager->senderRemoveButton()->isEnabled());
    // Editing works on a single address, so a second selected row turns the Edit button off again.
    manager->manualFolder()->child(1)->setSelected(true);
    QVERIFY(!manager->senderEditButton()->isEnabled());
}

void TestJunkManager::addAddress_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("senders");
    QTest::addColumn<QStringList>("owns");
    QTest::newRow("sender") << false << "new@example.org" << QStringList{"new@example.org"} << QStringList{};
    QTest::newRow("own address") << true << "me@example.net" << QStringList{} << QStringList{"me@example.net"};
    // The question is still asked in this row, but an answer without text must add nothing to
    // either list.
    QTest::newRow("empty answer") << false << "" << QStringList{} << QStringList{};
}

void TestJunkManager::addAddress()
{
    QFETCH(bool, own);
    QFETCH(QString, answer);
    QFETCH(QStringList, senders);
    QFETCH(QStringList, owns);
    JunkManager *manager = openManager();
    prompts->text(answer);
    own ? manager->slotAddRecipient() : manager->slotAddSender();
    const PromptRequest asked = prompts->requests(PromptKind::Text).first();
    QCOMPARE(asked.caption, QStringLiteral("Add New Address"));
    QCOMPARE(asked.text, QStringLiteral("E-mail Address:"));
    QCOMPARE(childTexts(manager->manualFolder()), senders);
    QCOMPARE(rowTexts(manager->ownAddressesList()), owns);
    // The stores are checked apart from the window, since a row could appear with no entry behind
    // it, or an entry could land in the wrong store.
    QCOMPARE(knownSenders().keys(), senders);
    QCOMPARE(ownAddresses().keys(), owns);
}

// The entry moves to its new address and the Senders file is due to be written.
void TestJunkManager::editAddress()
{
    KnownSender *entry = new KnownSender(QStringLiteral("old@example.org"), false, true, false);
    JunkManager *manager = openManager();
    // Cleared after the window is open, so that a dirty flag seen below comes from the edit.
    knownSenderStore().setDirty(false);
    prompts->text(QStringLiteral("new@example.org"));
    manager->slotEditSender(manager->manualFolder()->child(0));
    QCOMPARE(prompts->requests(PromptKind::Text).first().caption, QStringLiteral("Edit Address"));
    QCOMPARE(prompts->requests(PromptKind::Text).first().initialText, QStringLiteral("old@example.org"));
    // The same object takes the new address, so the pointer stays good while the lookup has to
    // move to the new key.
    QCOMPARE(entry->address(), QStringLiteral("new@example.org"));
    QVERIFY(isKnownSender(QStringLiteral("new@example.org")));
    QVERIFY(!isKnownSender(QStringLiteral("old@example.org")));
    QVERIFY(knownSenderStore().isDirty());
    QCOMPARE(childTexts(manager->manualFolder()), QStringList{"new@example.org"});

    // Second round: an answer without text keeps the address and must not mark the file for
    // writing.
    knownSenderStore().setDirty(false);
    prompts->text(QString());
    manager->slotEditSender(manager->manualFolder()->child(0));
    QCOMPARE(entry->address(), QStringLiteral("new@example.org"));
    QVERIFY(!knownSenderStore().isDirty());
}

// One entry per address: the one already there gives way, so the file cannot lose either.
void TestJunkManager::editToAnAddressHeldByAnother()
{
    new KnownSender(QStringLiteral("a@example.org"), false, true, false);
    KnownSender *b = new KnownSender(QStringLiteral("b@example.org"), false, true, false);
    JunkManager *manager = openManager();
    prompts->text(QStringLiteral("a@example.org"));
    // The folder is sorted by address, so child(1) is b.
    manager->slotEditSender(manager->manualFolder()->child(1));
    QCOMPARE(knownSenders().keys(), QStringList{"a@example.org"});
    // Comparing pointers shows which of the two objects survived; the address alone would look the
    // same either way.
    QCOMPARE(knownSenders().value(QStringLiteral("a@example.org")), b);
    QCOMPARE(childTexts(manager->manualFolder()), QStringList{"a@example.org"});
    QVERIFY(sendersFileText().count(QStringLiteral("a@example.org")) == 1);
}

void TestJunkManager::removal_data()
{
    // Button numbers in the order the questions come, with 0 for closing the box. For example, -3
    // presses button 3 with the box ticked.
    QTest::addColumn<QList<int>>("answers"); // negative: box ticked
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("silenced");
    QTest::newRow("all selected at the first") << QList<int>{2} << QStringList{} << 1 << false;
    // Refusing with the box ticked keeps a, but it also turns the later questions off, so b and c
    // are removed without being asked about.
    QTest::newRow("ticked and don't remove") << QList<int>{-3} << QStringList{"a@example.org"} << 1 << true;
    // a is removed, b is kept, and closing the third question leaves c in place, so two addresses
    // remain after three questions.
    QTest::newRow("remove, keep, closed") << QList<int>{1, 3, 0}
                                          << QStringList{"b@example.org", "c@example.org"} << 3 << false;
}

void TestJunkManager::removal()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, left);
    QFETCH(int, questions);
    QFETCH(bool, silenced);
    for (const char *address : {"a@example.org", "b@example.org", "c@example.org"})
        new KnownSender(QString::fromLatin1(address), false, true, false);
    JunkManager *manager = openManager();
    for (int i = 0; i < 3; ++i)
        manager->manualFolder()->child(i)->setSelected(true);
    for (int answer : answers)
        prompts->button(qAbs(answer), answer < 0);
    manager->slotRemoveSender();
    QCOMPARE(knownSenders().keys(), left);
    QCOMPARE(childTexts(manager->manualFolder()), left);
    const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), qsizetype(questions));
    // The questions follow the order of the list, which is what lets the queued answers be matched
    // to a, b and c.
    QCOMPARE(asked.first().text, QStringLiteral("Please confirm that you wish to remove the address 'a@example.org'."));
    // The setting packs several confirmations into one number, so the bit for this question is
    // masked out of it.
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x200), silenced);
}

void TestJunkManager::clearKeepsAddresses()
{
    new KnownSender(QStringLiteral("a@example.org"), false, true, false);
    new KnownSender(QStringLiteral("me@example.net"), true, true, false);
    junkState().tokens.insert(QStringLiteral("word"), JunkToken{1, 2, 1});
    junkState().junkLearned = 3;
    JunkManager *manager = openManager();
    // Button 1 confirms. The tokens, the counters and the figures in the window go back to
    // nothing, while both address lists stay.
    prompts->button(1);
    manager->clearButton()->click();
    QCOMPARE(prompts->requests(PromptKind::MsgBox).first().text,
             QStringLiteral("Please confirm that you want to clear all junk filtering data"));
    QVERIFY(junkState().tokens.isEmpty());
    QCOMPARE(junkState().junkLearned, 0u);
    QCOMPARE(manager->tokenList()->topLevelItemCount(), 0);
    QCOMPARE(manager->statisticLabel(JunkManager::TokenCount)->text(), QStringLiteral("0"));
    QCOMPARE(childTexts(manager->manualFolder()), QStringList{"a@example.org"});
    QCOMPARE(rowTexts(manager->ownAddressesList()), QStringList{"me@example.net"});

    // "&Don't Clear" leaves everything.
    junkState().tokens.insert(QStringLiteral("word"), JunkToken{1, 2, 1});
    // The first round emptied the table, so a token was put back to give the refusal something to
    // preserve.
    prompts->button(2);
    manager->clearButton()->click();
    QCOMPARE(junkState().tokens.size(), qsizetype(1));
}

void TestJunkManager::settingsOnOk()
{
    // Set before the window opens; the threshold control is then expected to start at 50.
    Config::setBool(ConfigKey::FilterSpam, false);
    Config::setInt(ConfigKey::BayesThreshold, 50);
    JunkManager *manager = openManager();
    QCOMPARE(manager->thresholdSpin()->value(), 50);
    manager->optionBox(JunkManager::Basic)->setChecked(true);
    manager->optionBox(JunkManager::AutomaticSenders)->setChecked(true);
    manager->thresholdSpin()->setValue(80);
    manager->databaseSpin()->setValue(5000);
    // Ticking the box must not reach the configuration before OK is pressed.
    QVERIFY(!Config::getBool(ConfigKey::FilterSpam));
    manager->okButton()->click();
    QVERIFY(Config::getBool(ConfigKey::FilterSpam));
    QVERIFY(Config::getBool(ConfigKey::JunkAutoWhitelist));
    QCOMPARE(Config::getInt(ConfigKey::BayesThreshold), 80);
    QCOMPARE(Config::getInt(ConfigKey::BayesMaxTokens), 5000);
    // The forced writes reached the file.
    QFile file(Config::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reads the file itself, because Config::getInt() returning 80 would not prove that anything
    // was written.
    QVERIFY(file.readAll().contains("BayesThreshold=80"));
}

void TestJunkManager::whitelistCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("asked");  // the address the question starts from; empty: no question
    QTest::newRow("sender of a message") << "sender" << "ann@example.org";
    QTest::newRow("address of a link") << "address" << "bob@example.net";
    // With no address there must be no question, so no answer is queued and the count has to be 0.
    QTest::newRow("empty link") << "empty" << "";
}

void TestJunkManager::whitelistCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, asked);
    if (!asked.isEmpty())
        prompts->text(asked);
    if (command == QLatin1String("sender")) {
        filterCommands()->whitelistSender(Message("From: Ann Example <ann@example.org>\nSubject: x\n\nBody\n"), nullptr);
    } else {
        approvedSenderPrompts().whitelistAddress(
            command == QLatin1String("address") ? QStringLiteral("bob@example.net") : QString(), nullptr);
    }
    const QList<PromptRequest> questions = prompts->requests(PromptKind::Text);
    QCOMPARE(questions.size(), qsizetype(asked.isEmpty() ? 0 : 1));
    if (!asked.isEmpty()) {
        // The queued answer equals the expected starting text, so isKnownSender() alone could not
        // show that the address came from the command. This comparison does.
        QCOMPARE(questions.first().initialText, asked);
        QVERIFY(isKnownSender(asked));
    }
}

// Supplies main() with an application object and runs the private slots. The class is declared in
// a .cpp file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestJunkManager)
#include "tst_junkmanager.moc"
