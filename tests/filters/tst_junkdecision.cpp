// Known senders, the Senders file and the junk decision.
#include "filterportfakes.h"
#include "filterstestsupport.h"
#include "../message/messageportfakes.h"

#include "filters/filtersregistration.h"
#include "filters/junkdecision.h"
#include "filters/junkfilter.h"
#include "filters/knownsenders.h"
#include "filters/mailinglist.h"
#include "message/message.h"

#include <QTest>

#include <optional>

// Checks how sender addresses are matched and stored and how a message is judged as junk.
// Known-sender entries hold an address or wildcard pattern with marks for own, accepted and
// automatic, live in one shared store and are saved in the Senders file. The junk decision draws
// on those entries, the contacts, identities and mailing lists supplied through ports, and the
// headers. A separate check covers the learned word counts. init clears the stores, counts,
// configuration and files before each test, since all of them are global.
class TestJunkDecision : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void patterns_data();
    void patterns();
    void exactEntryBeatsPattern();
    void automaticWhitelist();
    void setAddressRefiles();
    void walksInAddressOrder();
    void sendersGoldenBytes();
    void oldSendersBytesReadAlike();
    void sendersFallBacks();
    void decision_data();
    void decision();
    void requiredMessages();
    void verdictsCounted();

private:
    filterstest::Process process;
    std::optional<FakeFilterPorts> ports;
    std::optional<MessagePortFakes> messagePorts;
};

namespace {

// The headers passed in must each end in a line feed, as Subject follows directly. The fixed body
// contains "words", the one token that requiredMessages puts into the learned data.
QByteArray mail(const QByteArray &headers)
{
    return headers + "Subject: Hi\n\nBody words here.\n";
}

} // namespace

void TestJunkDecision::initTestCase()
{
    process.start();
    setClockForTesting([] { return qint64(1600000000); });
}

void TestJunkDecision::init()
{
    deleteAllKnownSenders();
    deleteAllMailingLists();
    // Cleared after the deletions, because several tests check that a change sets the flag.
    knownSenderStore().setDirty(false);
    junkState() = JunkState();
    junkData().setDirty(false);
    ports.emplace();
    messagePorts.emplace();
    // Tests switch the junk filters on and change their limits, and those settings would otherwise
    // carry over.
    Config::resetToDefaults();
    for (const char *name : {"Senders", "Senders.backup"})
        filterstest::removeFile(QString::fromLatin1(name));
}

// A pattern has to cover the whole address and ignores case. The signs *, ? and [...] are
// wildcards, with ! negating a set, while a dot or plus stands for itself: read as a repeat sign,
// the plus in a+b@x would no longer match its own text.
void TestJunkDecision::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("matches");
    QTest::newRow("domain wildcard") << "*@example.org" << "ann@example.org" << true;
    QTest::newRow("domain wildcard, other case") << "*@example.org" << "ANN@Example.ORG" << true;
    QTest::newRow("anchored at the end") << "*@example.org" << "ann@example.org.evil" << false;
    QTest::newRow("anchored at the start") << "ann@*" << "joann@x" << false;
    QTest::newRow("question mark") << "a?n@x" << "ann@x" << true;
    QTest::newRow("set") << "[ab]nn@x" << "bnn@x" << true;
    QTest::newRow("range") << "[a-c]nn@x" << "dnn@x" << false;
    QTest::newRow("negated set") << "[!a]nn@x" << "ann@x" << false;
    QTest::newRow("dot is literal") << "ann@x.org" << "ann@xxorg" << false;
    QTest::newRow("plus is literal") << "a+b@x" << "a+b@x" << true;
}

void TestJunkDecision::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, address);
    QFETCH(bool, matches);
    QCOMPARE(senderPatternMatches(pattern, address), matches);
    // The same pattern is tried again as a stored entry, so the lookup has to agree with the plain
    // matching function.
    new KnownSender(pattern, false, true, false);
    QCOMPARE(isKnownSender(address), matches);
}

// The third argument tells an accepted sender from a rejected one. Ann has her own accepting
// entry, which wins over the rejecting wildcard for her domain; Bob has only the wildcard and is
// rejected.
void TestJunkDecision::exactEntryBeatsPattern()
{
    new KnownSender(QStringLiteral("ann@example.org"), false, true, false);
    new KnownSender(QStringLiteral("*@example.org"), false, false, false);
    QVERIFY(isKnownSender(QStringLiteral("ann@example.org")));
    QVERIFY(!isRejectedSender(QStringLiteral("ann@example.org")));
    QVERIFY(isRejectedSender(QStringLiteral("bob@example.org")));
    const qsizetype before = knownSenders().size();
    // Ann is known already, so nothing is added and the two entries stay as they are.
    addKnownSender(QStringLiteral("ann@example.org"));
    QCOMPARE(knownSenders().size(), before);
}

// An address among the contacts is accepted anyway, so it gets no entry. An unknown one is added
// and marked automatic, which tells it apart from entries made by the user.
void TestJunkDecision::automaticWhitelist()
{
    ports->contacts = QStringList{"contact@x"};
    addKnownSender(QStringLiteral("contact@x"));
    QVERIFY(knownSenders().isEmpty());
    addKnownSender(QStringLiteral("new@x"));
    QVERIFY(knownSenders().value(QStringLiteral("new@x"))->isAutomatic());
    QVERIFY(knownSenderStore().isDirty());
}

// Entries are filed by address, so a new address has to move the entry as well; otherwise it would
// still be found under the old one.
void TestJunkDecision::setAddressRefiles()
{
    KnownSender *entry = new KnownSender(QStringLiteral("old@x"), false, true, false);
    // Reset after the entry was created, so that a set flag below can only come from setAddress.
    knownSenderStore().setDirty(false);
    entry->setAddress(QStringLiteral("new@x"));
    QVERIFY(isKnownSender(QStringLiteral("new@x")));
    QVERIFY(!isKnownSender(QStringLiteral("old@x")));
    QVERIFY(knownSenderStore().isDirty());
    QVERIFY(writeSenders());
    QCOMPARE(filterstest::readBytes(QStringLiteral("Senders")), QByteArray("new@x\t0\t1\t0\nend\n"));
}

// A walk starts with more set to false. Each call moves entry on and tells in more whether there
// is one. Entries come sorted by address, not in order of creation, and the two walks keep own
// addresses apart from the rest.
void TestJunkDecision::walksInAddressOrder()
{
    new KnownSender(QStringLiteral("b@x"), false, true, false);
    new KnownSender(QStringLiteral("a@x"), false, true, false);
    new KnownSender(QStringLiteral("me@x"), true, true, false);
    QStringList seen;
    KnownSender *entry = nullptr;
    bool more = false;
    for (nextKnownSender(entry, more); more; nextKnownSender(entry, more))
        seen << entry->address();
    QCOMPARE(seen, (QStringList{"a@x", "b@x"}));
    more = false;
    nextOwnAddress(entry, more);
    QCOMPARE(entry->address(), QStringLiteral("me@x"));
    nextOwnAddress(entry, more);
    QVERIFY(!more);
    // The call after the last entry clears the pointer too, so no stale entry is left in the
    // caller's hands.
    QCOMPARE(entry, nullptr);
}

void TestJunkDecision::sendersGoldenBytes()
{
    // The tabs are chosen to look like field separators. Unescaped, the line would read as the
    // address "evil" marked as an own address and accepted, instead of a rejected sender.
    new KnownSender(QStringLiteral("evil\t1\t1@x"), false, false, false);
    new KnownSender(QStringLiteral("back\\slash@x"), false, true, true);
    new KnownSender(QStringLiteral("me@x"), true, true, false);
    QVERIFY(writeSenders());
    // After the address come the marks for own, accepted and automatic, in that order. Lines are
    // sorted by address, a tab is written as a backslash and t, and a backslash is doubled.
    const QByteArray expected = "back\\\\slash@x\t0\t1\t1\n"
                                "evil\\t1\\t1@x\t0\t0\t0\n"
                                "me@x\t1\t1\t0\n"
                                "end\n";
    QCOMPARE(filterstest::readBytes(QStringLiteral("Senders")), expected);
    QVERIFY(!QFile::exists(filterstest::configFile(QStringLiteral("Senders~"))));
    deleteAllKnownSenders();
    QVERIFY(readSenders(false));
    QVERIFY(isRejectedSender(QStringLiteral("evil\t1\t1@x")));
    // Shows that the tabs came back as part of the address and did not spill into the own mark.
    QVERIFY(!isOwnAddress(QStringLiteral("evil\t1\t1@x")));
    QVERIFY(isKnownSender(QStringLiteral("back\\slash@x")));
    QCOMPARE(filterstest::readBytes(QStringLiteral("Senders.backup")), expected);
    QVERIFY(!knownSenderStore().isDirty());
}

void TestJunkDecision::oldSendersBytesReadAlike()
{
    // Written before addresses were escaped: a lone backslash before another character.
    filterstest::writeBytes(QStringLiteral("Senders"), "a\\b@x\t0\t1\t0\nshort\t0\nend\n");
    // A backslash that starts no known escape stays as it is, so older files keep their addresses.
    // The line "short" has two fields instead of four and is skipped without failing the read.
    QVERIFY(readSenders(false));
    QVERIFY(isKnownSender(QStringLiteral("a\\b@x")));
    QCOMPARE(knownSenders().size(), 1);
}

void TestJunkDecision::sendersFallBacks()
{
    filterstest::writeBytes(QStringLiteral("Senders.backup"), "kept@x\t0\t1\t0\nend\n");
    // The last line is cut and there is no end line, so the file is rejected as a whole and only
    // the backup's entry is loaded.
    filterstest::writeBytes(QStringLiteral("Senders"), "cut@x\t0\t1");
    QVERIFY(readSenders(false));
    QVERIFY(isKnownSender(QStringLiteral("kept@x")));
    QVERIFY(!isKnownSender(QStringLiteral("cut@x")));
    filterstest::removeFile(QStringLiteral("Senders"));
    filterstest::removeFile(QStringLiteral("Senders.backup"));
    // Having neither file is no failure. The read gives an empty list and also clears the entry
    // loaded before.
    QVERIFY(readSenders(false));
    QVERIFY(knownSenders().isEmpty());
}

// With the filter on, a message is junk unless some rule lets it through. Most rows therefore use
// a strange sender or a strange recipient such as nobody@x, so that only the one rule named by the
// row can change the result.
void TestJunkDecision::decision_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("junk");
    QTest::newRow("stranger") << QByteArray("From: x@spam.example\nTo: bob@example.net\n") << true;
    QTest::newRow("contact") << QByteArray("From: Friend <friend@example.org>\nTo: nobody@x\n") << false;
    QTest::newRow("known by wildcard domain") << QByteArray("From: pal@Club.example\nTo: nobody@x\n") << false;
    // Only the real address counts: not a display name, a comment or an encoded word.
    QTest::newRow("known address only in a quoted name")
        << QByteArray("From: \"Friend <friend@example.org>\" <x@spam.example>\nTo: nobody@x\n") << true;
    QTest::newRow("known address only in a comment")
        << QByteArray("From: x@spam.example (Friend <friend@example.org>)\nTo: nobody@x\n") << true;
    // The address has to be picked out before encoded words are decoded; the other way round, the
    // decoded text could pass for a known address.
    QTest::newRow("known address only in an encoded comment")
        << QByteArray("From: x@spam.example (=?utf-8?q?=3Cfriend=40example.org=3E?=)\nTo: nobody@x\n") << true;
    QTest::newRow("known address as an encoded word")
        << QByteArray("From: =?utf-8?q?friend=40example.org?=\nTo: nobody@x\n") << true;
    QTest::newRow("known address as an encoded word in Resent-From")
        << QByteArray("From: x@spam.example\nResent-From: =?utf-8?q?friend=40example.org?=\nTo: n@x\n") << true;
    QTest::newRow("known address with a quoted name holding a comma")
        << QByteArray("From: \"Friend, Old\" <friend@example.org>\nTo: nobody@x\n") << false;
    QTest::newRow("known address with an encoded name")
        << QByteArray("From: =?utf-8?q?Fr=C3=BCnd?= <friend@example.org>\nTo: nobody@x\n") << false;
    QTest::newRow("known by Resent-From") << QByteArray("From: x@spam.example\nResent-From: friend@example.org\nTo: n@x\n") << false;
    // A sender using the user's own address gains nothing from the friend in Resent-From, although
    // the same Resent-From clears the row above.
    QTest::newRow("own identity is never let through by lists")
        << QByteArray("From: me@home.example\nResent-From: friend@example.org\nTo: n@x\n") << true;
    QTest::newRow("addressed to an identity") << QByteArray("From: x@spam.example\nTo: me@home.example\n") << false;
    QTest::newRow("addressed to a mailing list") << QByteArray("From: x@spam.example\nTo: list@lists.example\n") << false;
    QTest::newRow("addressed to an own address") << QByteArray("From: x@spam.example\nCc: alias@home.example\n") << false;
    QTest::newRow("Mailing-List header") << QByteArray("From: x@spam.example\nTo: n@x\nMailing-List: list x\n") << false;
    QTest::newRow("X-Loop header") << QByteArray("From: x@spam.example\nTo: n@x\nX-Loop: y\n") << false;
    // A reply address that is also a recipient is typical of list mail, as are the owner addresses
    // in the two rows below.
    QTest::newRow("Reply-To among recipients") << QByteArray("From: x@spam.example\nTo: group@x\nReply-To: group@x\n") << false;
    QTest::newRow("Sender owner") << QByteArray("From: x@spam.example\nTo: n@x\nSender: owner-list@x\n") << false;
    QTest::newRow("Return-Path owner") << QByteArray("From: x@spam.example\nTo: n@x\nReturn-Path: <list-owner@x>\n") << false;
}

void TestJunkDecision::decision()
{
    QFETCH(QByteArray, headers);
    QFETCH(bool, junk);
    Config::setBool(ConfigKey::FilterSpam, true);
    ports->contacts = QStringList{"friend@example.org"};
    new KnownSender(QStringLiteral("*@club.example"), false, true, false);
    // Marked as an own address, so it counts when it appears among the recipients, here in the Cc
    // row.
    new KnownSender(QStringLiteral("alias@home.example"), true, true, false);
    new KnownSender(QStringLiteral("friend@example.org"), false, true, false);
    new MailingList(0, QStringLiteral("List"), QStringLiteral("list@lists.example"), {}, {}, nullptr,
                    nullptr, 0, {});
    // The object is not passed to anything; constructing it is what puts its answer in place, so
    // it has to live until the decisions below are made.
    class HomeIdentity final : public FakeOwnIdentities
    {
    public:
        bool hasIdentityAddress(const QString &text) override { return text.contains(QLatin1String("me@home.example")); }
    } identity;
    // The rows about list mail need the answer of the mailing lists themselves, including the list
    // created above.
    InstalledPort<ListMembership> lists(listMembership(), mailingListsForMessages());
    Message message(mail(headers));
    QCOMPARE(isJunkMessage(message, false), junk);

    // The same message again with the filter off: the switch overrides every rule, so even the
    // stranger's mail is not junk.
    Config::setBool(ConfigKey::FilterSpam, false);
    QVERIFY(!isJunkMessage(message, false));
}

// Each kind must reach the minimum by itself: 9 junk and 20 good messages make 29 together, yet
// with a minimum of 10 there is no verdict. One more junk message is enough.
void TestJunkDecision::requiredMessages()
{
    Config::setBool(ConfigKey::BayesEnabled, true);
    Config::setInt(ConfigKey::BayesRequiredMessages, 10);
    Config::setInt(ConfigKey::BayesThreshold, 50);
    junkState().junkLearned = 9;
    junkState().goodLearned = 20;
    junkState().tokens.insert(QStringLiteral("words"), JunkToken{0, 9, 1});
    Message message(mail("From: x@spam.example\nTo: n@x\n"));
    int percent = -1;
    QVERIFY(!bayesJunk(message, &percent));
    // Without enough learned mail the percentage is left untouched, so the starting value of -1
    // shows that nothing was worked out.
    QCOMPARE(percent, -1);
    junkState().junkLearned = 10;
    QVERIFY(bayesJunk(message, &percent));
    QCOMPARE(percent, 99);
}

// The second argument decides whether a verdict is counted. The first call only asks and leaves
// the count at 0; the second raises it to 1 and marks the junk data dirty, so that the count is
// saved.
void TestJunkDecision::verdictsCounted()
{
    Config::setBool(ConfigKey::FilterSpam, true);
    Message message(mail("From: x@spam.example\nTo: n@x\n"));
    QVERIFY(isJunkMessage(message, false));
    QCOMPARE(junkState().junkByBasic, 0u);
    QVERIFY(isJunkMessage(message, true));
    QCOMPARE(junkState().junkByBasic, 1u);
    QVERIFY(junkData().isDirty());
}

QTEST_MAIN(TestJunkDecision)
#include "tst_junkdecision.moc"
