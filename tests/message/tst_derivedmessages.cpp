/*
 * Checks the texts that Message derives from a received message: read receipts, cancel messages,
 * attribution lines, quoted headers and the header list for display. It also checks which identity
 * a message is answered as. Two fixed identities, Alice and Bob, are served through fake ports,
 * and the clock is set to a fixed moment, so that the results can be compared with literal text.
 * The primary identity and the attribution settings are shared state that a test may change;
 * cleanup() puts them back after each test function and each data row.
 */
#include "message/message.h"
#include "messagefileportfakes.h"
#include "messageportfakes.h"

#include "message/messagefileports.h"
#include "testenvironment.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QRegularExpression>
#include <QTest>

// Stand-ins for the identities and groups of the layers above; the message library only
// holds pointers to them.
class Identity
{
public:
    QString name;
    QString address;
    QString replyTo;
    // Host for Message-IDs. When it is empty, as for Alice, the tests expect the domain of the
    // address instead.
    QString host;
};

class Group
{
public:
    // Either pointer may stay null, which stands for a group that has no such identity.
    Identity *own = nullptr;
    Identity *recorded = nullptr;
};

namespace {

// Alice has a reply address but no host, Bob a host but no reply address, so between them the
// tests see both fields filled and empty. The tests point to these two objects and never change
// them.
Identity alice{QStringLiteral("Alice Example"), QStringLiteral("alice@example.org"),
               QStringLiteral("replies@example.org"), QString()};
Identity bob{QStringLiteral("Bob"), QStringLiteral("bob@example.net"), QString(),
             QStringLiteral("news.example.net")};
// Null means that there is no primary identity. identityChoice() sets it, and the fake port reads
// it at the time of the call.
Identity *primary = nullptr;

// Compares the whole address, ignoring case, and returns null when neither identity has it.
Identity *byAddress(const QString &address)
{
    for (Identity *identity : {&alice, &bob})
        if (identity->address.compare(address, Qt::CaseInsensitive) == 0)
            return identity;
    return nullptr;
}

// The stand-ins as the identities' port answers for them.
class StandInIdentities final : public FakeMessageIdentities
{
public:
    Identity *groupIdentity(Group *group) override { return group->own; }
    // The number is ignored, so a group gives the same recorded identity for every message.
    Identity *recordedIdentity(Group *group, int) override { return group->recorded; }
    Identity *identityForAddresses(const QString &list) override
    {
        // Looks for each address anywhere in the header text, so display names and several
        // recipients do no harm. Alice is tried first and wins when both are listed, whatever
        // their order in the header.
        for (Identity *identity : {&alice, &bob})
            if (list.contains(identity->address, Qt::CaseInsensitive))
                return identity;
        return nullptr;
    }
    Identity *identityByAddress(const QString &address) override { return byAddress(address); }
    Identity *primaryIdentity() override { return primary; }
    IdentityFacts identityFacts(const Identity &identity) override
    {
        // The host is not among these facts; it is served separately by StandInHosts.
        return IdentityFacts{identity.name, identity.address, identity.replyTo};
    }
};

// The stand-ins' Message-ID hosts.
class StandInHosts final : public FakeOwnIdentities
{
public:
    QString identityHostName(const Identity &identity) override { return identity.host; }
};

// The header lines of a built message, in order, up to the empty line.
QList<QByteArray> headerLines(const QByteArray &message)
{
    // A folded header would count as several lines here, so the line counts in the tests also show
    // that nothing was folded.
    return message.left(message.indexOf("\n\n")).split('\n');
}

} // namespace

class TestDerivedMessages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void identityChoice_data();
    void identityChoice();
    void readReceipt();
    void receiptAddressAndSubject_data();
    void receiptAddressAndSubject();
    void receiptHeaderInjection();
    void cancel();
    void cancelHeaderInjection();
    void attribution_data();
    void attribution();
    void quoteHeader();
    void displayHeaders();

private:
    TestEnvironment *environment = nullptr;
    // The fakes live as long as the test object. No test function names them; their effect shows
    // only in the identities and hosts that turn up in the results.
    StandInIdentities identities;
    MessagePortFakes noServices;
    StandInHosts hosts;
};

// Runs once before all tests. The fixed clock is what lets the tests expect 5 January 2009 in the
// Date line of each new message.
void TestDerivedMessages::initTestCase()
{
    environment = new TestEnvironment;
    // 2009-01-05 10:03:07 UTC.
    setClockForTesting([] { return qint64(1231149787); });
}

// Qt Test calls this after every data row as well, so a primary identity or a pattern set for one
// row cannot reach the next.
void TestDerivedMessages::cleanup()
{
    primary = nullptr;
    Config::setString(ConfigKey::AttributionText, QStringLiteral("%f wrote:"));
    Config::setString(ConfigKey::AttributionTextPersonal, QStringLiteral("You wrote:"));
}

// The rows walk down the order of choice: the group's identity, the recorded one, the addresses of
// the message, then the primary identity. Most rows use a message on which two of these steps
// would disagree, so the expected name tells which step decided.
void TestDerivedMessages::identityChoice_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("groupCase"); // 0 none, 1 own identity, 2 recorded only, 3 neither
    QTest::addColumn<bool>("preferSender");
    QTest::addColumn<bool>("withPrimary");
    QTest::addColumn<QString>("expected");

    const QByteArray toAliceFromBob("From: bob@example.net\nTo: alice@example.org\n\n");
    QTest::newRow("group identity first") << toAliceFromBob << 1 << true << false << "Bob";
    // By its addresses alone this message would give Alice, as it is sent to her. Bob can only
    // come from the recorded identity, which therefore goes before the addresses.
    QTest::newRow("recorded identity of the message") << toAliceFromBob << 2 << false << false << "Bob";
    QTest::newRow("group without identity falls to addresses") << toAliceFromBob << 3 << false << false
                                                               << "Alice Example";
    QTest::newRow("To before From") << toAliceFromBob << 0 << false << false << "Alice Example";
    // The same message as in the row above; only the flag turns the answer from the recipient to
    // the sender.
    QTest::newRow("prefer sender") << toAliceFromBob << 0 << true << false << "Bob";
    // The upper-case address also shows that the match ignores case.
    QTest::newRow("Cc") << QByteArray("From: x@y\nTo: z@y\nCc: BOB@example.net\n\n") << 0 << false
                        << false << "Bob";
    QTest::newRow("From last") << QByteArray("From: bob@example.net\nTo: z@y\n\n") << 0 << false
                               << false << "Bob";
    // Neither address belongs to an identity, so the primary one is the last resort; the next row
    // takes that away too and expects no identity.
    QTest::newRow("primary") << QByteArray("From: x@y\nTo: z@y\n\n") << 0 << false << true
                             << "Alice Example";
    QTest::newRow("none") << QByteArray("From: x@y\nTo: z@y\n\n") << 0 << false << false << "";
}

void TestDerivedMessages::identityChoice()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, groupCase);
    QFETCH(bool, preferSender);
    QFETCH(bool, withPrimary);
    QFETCH(QString, expected);

    // Must be set before identity() is called, since the fake port reads the variable then.
    primary = withPrimary ? &alice : nullptr;
    // Declared before the message, so that it outlives the message that is given its address.
    Group group;
    if (groupCase == 1)
        group.own = &bob;
    if (groupCase == 2)
        group.recorded = &bob;
    Message message(raw, groupCase ? &group : nullptr, groupCase ? 4 : 0);
    const Identity *chosen = message.identity(preferSender);
    // No identity is compared as an empty name, which is what the last row expects.
    QCOMPARE(chosen ? chosen->name : QString(), expected);
}

// Bob's message asks Alice for a receipt. The test fixes the order of the receipt's headers as
// well as their content, and then its whole body.
void TestDerivedMessages::readReceipt()
{
    const Message message("From: Bob <bob@example.net>\nTo: Alice <alice@example.org>\n"
                          "Cc: carol@example.com\nSubject: Re: Lunch\nDate: Sun, 4 Jan 2009 09:00:00 +0000\n"
                          "Message-ID: <m1@example.net>\nReferences: <m0@example.net>\n"
                          "Disposition-Notification-To: bob@example.net\n\nSee you.\n");
    const QByteArray receipt = message.createReadReceipt();
    const QList<QByteArray> lines = headerLines(receipt);
    // A failing check returns at once, so the fixed indexes below are in range.
    QCOMPARE(lines.size(), 9);
    QVERIFY(lines.at(0).startsWith("Date: Mon, 5 Jan 2009 "));
    // The name is that of the identity, Alice Example, and not the plain Alice of the To header.
    // The identity was found by the address in To.
    QCOMPARE(lines.at(1), QByteArray("From: Alice Example <alice@example.org>"));
    QCOMPARE(lines.at(2), QByteArray("To: bob@example.net"));
    // The original subject already starts with Re:, which is not doubled.
    QCOMPARE(lines.at(3), QByteArray("Subject: Read receipt Re: Lunch"));
    // The part before the @ differs from run to run, so only its form is checked. Alice has no
    // host of her own, hence the domain of her address.
    QVERIFY(QRegularExpression(QStringLiteral("^Message-ID: <[^<>@ ]+@example\\.org>$"))
                .match(QString::fromLatin1(lines.at(4)))
                .hasMatch());
    QCOMPARE(lines.at(5), QByteArray("In-Reply-To: <m1@example.net>"));
    // The message answered goes to the end of its own reference list: m0 was there, m1 is its
    // Message-ID.
    QCOMPARE(lines.at(6), QByteArray("References: <m0@example.net> <m1@example.net>"));
    QCOMPARE(lines.at(7), QByteArray("Reply-To: replies@example.org"));
    QVERIFY(lines.at(8).startsWith("User-Agent: Sorvelle/"));
    // The offset of 2 skips both newlines of the empty line. The body repeats six headers of the
    // original but neither its text nor its References.
    QCOMPARE(receipt.mid(receipt.indexOf("\n\n") + 2),
             QByteArray("This is a read receipt generated automatically in response to the following\n"
                        "message that you sent me:\n\n"
                        "From: Bob <bob@example.net>\nTo: Alice <alice@example.org>\n"
                        "Cc: carol@example.com\nSubject: Re: Lunch\n"
                        "Date: Sun, 4 Jan 2009 09:00:00 +0000\nMessage-ID: <m1@example.net>\n"));
}

// An empty address in the second column means that no receipt may be made, and the remaining
// columns of that row are not looked at.
void TestDerivedMessages::receiptAddressAndSubject_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("references");

    // Has no Message-ID and no References, so the rows built on it expect a References line with
    // nothing but two blanks after the colon: one belongs to the header, the other separates the
    // old list from the Message-ID.
    const QByteArray base("From: bob@example.net\nTo: alice@example.org\n");
    // The losing header stands first in the message, so the choice is shown to go by name and not
    // by position.
    QTest::newRow("Disposition-Notification-To wins")
        << base + "Return-Receipt-To: old@example.net\nDisposition-Notification-To: new@example.net\n"
                  "Subject: Hi\n\n"
        << QByteArray("new@example.net") << QByteArray("Read receipt Re: Hi") << QByteArray("References:  ");
    QTest::newRow("Return-Receipt-To alone")
        << base + "Return-Receipt-To: old@example.net\nSubject: Hi\n\n" << QByteArray("old@example.net")
        << QByteArray("Read receipt Re: Hi") << QByteArray("References:  ");
    QTest::newRow("neither: no receipt") << base + "Subject: Hi\n\n" << QByteArray() << QByteArray()
                                         << QByteArray();
    // The old prefix goes in any case of letters, together with the blanks around the subject:
    // "RE:  Budget  " leaves "Budget", and a fresh "Re: " is put before it.
    QTest::newRow("upper-case RE: and two blanks")
        << base + "Disposition-Notification-To: bob@example.net\nSubject: RE:  Budget  \n\n"
        << QByteArray("bob@example.net") << QByteArray("Read receipt Re: Budget") << QByteArray("References:  ");
    // Taking one prefix off "re: Re: x" leaves "Re: x", and the new prefix makes that "Re: Re: x".
    QTest::newRow("only one re: goes")
        << base + "Disposition-Notification-To: bob@example.net\nSubject: re: Re: x\n\n"
        << QByteArray("bob@example.net") << QByteArray("Read receipt Re: Re: x") << QByteArray("References:  ");
    QTest::newRow("no References: the Message-ID alone")
        << base + "Disposition-Notification-To: bob@example.net\nMessage-ID: <a@b>\nSubject: x\n\n"
        << QByteArray("bob@example.net") << QByteArray("Read receipt Re: x")
        << QByteArray("References:  <a@b>");
}

void TestDerivedMessages::receiptAddressAndSubject()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, references);

    const QByteArray receipt = Message(raw).createReadReceipt();
    if (to.isEmpty()) {
        // No receipt is an empty byte array, not a message without a recipient.
        QVERIFY(receipt.isEmpty());
        return;
    }
    const QList<QByteArray> lines = headerLines(receipt);
    // Looks for whole lines at any position; readReceipt() is the test that fixes their order.
    QVERIFY(lines.contains("To: " + to));
    QVERIFY(lines.contains("Subject: " + subject));
    QVERIFY(lines.contains(references));
}

// Decoded header values may hold line breaks, and each one written as it is would start a new
// header. The test puts an LF in the display name and a CR LF in the subject, and expects both to
// stay on their own lines.
void TestDerivedMessages::receiptHeaderInjection()
{
    // "=?utf-8?q?Bob=0ABcc:_eve@example.com?=" decodes to a name with an LF in it.
    const Message message("From: bob@example.net\nTo: alice@example.org\n"
                          "Disposition-Notification-To: =?utf-8?q?Bob=0ABcc:_eve@example.com?= <bob@example.net>\n"
                          "Subject: =?utf-8?q?Hi=0D=0AX-Injected:_1?=\n\nbody\n");
    const QByteArray receipt = message.createReadReceipt();
    QVERIFY(!receipt.isEmpty());
    // Covers the body too, where the subject is quoted a second time.
    QVERIFY(!receipt.contains('\r'));
    for (const QByteArray &line : headerLines(receipt)) {
        QVERIFY2(!line.startsWith("Bcc:"), line.constData());
        QVERIFY2(!line.startsWith("X-Injected:"), line.constData());
    }
    const QList<QByteArray> lines = headerLines(receipt);
    // value() gives an empty line if the list is too short, so the check below fails with a
    // message instead of an out-of-range access. The LF of the name has become a blank.
    const QByteArray toLine = lines.value(2);
    QVERIFY2(toLine.startsWith("To: ") && toLine.contains("Bob Bcc: eve@example.com <bob@example.net>"),
             toLine.constData());
    // The quoted lines of the body cannot start lines of their own either.
    QVERIFY(!receipt.contains("\nX-Injected"));
}

// A cancel message keeps the From and Newsgroups of the article and names its Message-ID three
// times: in Subject, in Control and in the body.
void TestDerivedMessages::cancel()
{
    const Message article("From: Bob <bob@example.net>\nNewsgroups: alt.test,alt.misc\n"
                          "Subject: oops\nMessage-ID: <art1@example.net>\n\ntext\n");
    const QByteArray control = article.createCancel();
    const QList<QByteArray> lines = control.split('\n');
    // Nine headers, the empty line and one body line. A newline at the end of the body would add a
    // twelfth, empty entry.
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.at(0), QByteArray("Path: not-for-mail"));
    QVERIFY(lines.at(1).startsWith("Date: Mon, 5 Jan 2009 "));
    QCOMPARE(lines.at(2), QByteArray("From: Bob <bob@example.net>"));
    QCOMPARE(lines.at(3), QByteArray("Newsgroups: alt.test,alt.misc"));
    QCOMPARE(lines.at(4), QByteArray("Subject: cmsg cancel <art1@example.net>"));
    // Bob's identity names its own host for Message-IDs.
    QVERIFY(lines.at(5).startsWith("Message-ID: <") && lines.at(5).endsWith("@news.example.net>"));
    QCOMPARE(lines.at(6), QByteArray("Control: cancel <art1@example.net>"));
    QVERIFY(lines.at(7).startsWith("User-Agent: Sorvelle/"));
    // Counts the body of the cancel message, not that of the article.
    QCOMPARE(lines.at(8), QByteArray("Lines: 1"));
    QCOMPARE(lines.at(9), QByteArray());
    QCOMPARE(lines.at(10), QByteArray("cancel <art1@example.net>"));

    // A sender matching no identity: the domain comes from the address.
    const QByteArray stranger = Message("From: zed@elsewhere.example\nNewsgroups: a.b\n"
                                        "Message-ID: <z@elsewhere.example>\n\n")
                                    .createCancel();
    // The Message-ID is the sixth line, as in the first cancel message.
    const QByteArray idLine = stranger.split('\n').at(5);
    QVERIFY2(idLine.startsWith("Message-ID: <") && idLine.endsWith("@elsewhere.example>"),
             idLine.constData());
}

void TestDerivedMessages::cancelHeaderInjection()
{
    // A decoded display name may hold a line break; an encoded word standing for the whole
    // address is not decoded at all.
    const struct
    {
        QByteArray from;
        // The complete From line expected in the cancel message, header name included.
        QByteArray line;
    } cases[] = {{"=?utf-8?q?Bob=0AApproved:_yes?= <bob@example.net>", "From: Bob Approved: yes <bob@example.net>"},
                 {"=?utf-8?q?Bob_<bob@example.net>=0AApproved:_yes?=",
                  "From: =?utf-8?q?Bob_<bob@example.net>=0AApproved:_yes?="}};
    for (const auto &each : cases) {
        const Message article("From: " + each.from + "\nNewsgroups: alt.test\nMessage-ID: <art1@example.net>\n\n");
        const QByteArray control = article.createCancel();
        const QList<QByteArray> lines = control.split('\n');
        // The same count as in cancel(): a line break that got through would make it twelve.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.at(2), each.line);
        for (const QByteArray &line : lines)
            QVERIFY(!line.startsWith("Approved:"));
    }
}

// Each row gives a pattern, the setting it is stored in, a message and the finished line. Together
// the rows cover the placeholders and what becomes of a percent sign that starts none.
void TestDerivedMessages::attribution_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("personal");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected");

    // Noon UTC keeps the day the same in any time zone the tests run in.
    const QByteArray quoted("From: \"Bob Example\" <bob@example.net>\nMessage-ID: <id@x>\n"
                            "Date: Sun, 4 Jan 2009 12:00:00 +0000\n\n");
    // The time of day does depend on the zone, so the expected text is worked out from the same
    // moment, noon UTC on 4 January 2009, instead of being written down.
    const QString time = QDateTime::fromSecsSinceEpoch(1231070400).toLocalTime().toString(QStringLiteral("h:mm"));
    // %r is the name without its quotes, while %f in the next row is the From header as it stands,
    // quotes and address included.
    QTest::newRow("name, date, time, line break")
        << QStringLiteral("%r wrote on %y at %t:%n") << false << quoted
        << QStringLiteral("Bob Example wrote on 4 Jan 2009 at ") + time + QStringLiteral(":\n");
    QTest::newRow("default") << QStringLiteral("%f wrote:") << false << quoted
                             << QStringLiteral("\"Bob Example\" <bob@example.net> wrote:");
    QTest::newRow("personal setting") << QStringLiteral("You wrote:") << true << quoted
                                      << QStringLiteral("You wrote:");
    // %d leaves out the year that %y shows, and a doubled percent sign gives a single one.
    QTest::newRow("address, id, short date, percent")
        << QStringLiteral("%e %m %d 100%%") << false << quoted
        << QStringLiteral("bob@example.net <id@x> 4 Jan 100%");
    QTest::newRow("upper-case placeholders") << QStringLiteral("%E/%D") << false << quoted
                                             << QStringLiteral("bob@example.net/4 Jan");
    QTest::newRow("trailing percent kept") << QStringLiteral("50%") << false << quoted
                                           << QStringLiteral("50%");
    // Both the percent sign and the letter after it vanish, unlike the lone percent sign at the
    // end of a pattern, which stays.
    QTest::newRow("unknown placeholder dropped") << QStringLiteral("a%qb") << false << quoted
                                                 << QStringLiteral("ab");
    // An undated message names no day: not the start of 1970.
    QTest::newRow("no date: date and time empty")
        << QStringLiteral("%r wrote on %y (%d) at %t:") << false << QByteArray("From: Bob <x@y>\n\n")
        << QStringLiteral("Bob wrote on  () at :");
    // A Date header that cannot be read counts the same as none at all.
    QTest::newRow("unreadable date: empty")
        << QStringLiteral("[%y]") << false << QByteArray("From: x@y\nDate: someday\n\n")
        << QStringLiteral("[]");
}

void TestDerivedMessages::attribution()
{
    QFETCH(QString, pattern);
    QFETCH(bool, personal);
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    // Only the setting under test is changed. The other keeps its default, so reading the wrong
    // one would give a different line.
    Config::setString(personal ? ConfigKey::AttributionTextPersonal : ConfigKey::AttributionText, pattern);
    QCOMPARE(Message(raw).attribution(personal), expected);
}

void TestDerivedMessages::quoteHeader()
{
    const Message message("From: bob@example.net\nTo: alice@example.org\nSubject: Plans\n"
                          "Date: Sun, 4 Jan 2009 12:00:00 +0000\n\nbody\n");
    const QString header = message.quoteHeader();
    // Only the name of the header is checked, not how the date is written. Date comes first here
    // although it is the last header of the message.
    QVERIFY(header.startsWith(QStringLiteral("Date: ")));
    QVERIFY(header.endsWith(QStringLiteral("\nFrom: bob@example.net\nTo: alice@example.org\n"
                                           "Subject: Plans\n\n")));
    // Four header lines and the empty line after them, so no further header has slipped in between
    // Date and From.
    QCOMPARE(header.count(QLatin1Char('\n')), 5);
    // The Date line is there even without a date.
    QVERIFY(Message("Subject: s\n\n").quoteHeader().startsWith(QStringLiteral("Date: ")));
}

// The list gives name and value pairs in a fixed order. This message has no To header, and no pair
// stands for it.
void TestDerivedMessages::displayHeaders()
{
    const Message message("From: \"Bob, B.\" <bob@example.net>\nCC: \"Carol\" <c@x>\n"
                          "Newsgroups: a.b\nSubject: S\n\n");
    const QList<QPair<QString, QString>> pairs = message.displayHeaders();
    QCOMPARE(pairs.size(), 5);
    // The message has no Date header, yet the pair is there; its value is left unchecked.
    QCOMPARE(pairs.at(0).first, QStringLiteral("Date"));
    // The quotes around the name are dropped for display, even though the name holds a comma.
    QCOMPARE(pairs.at(1), qMakePair(QStringLiteral("From"), QStringLiteral("Bob, B. <bob@example.net>")));
    QCOMPARE(pairs.at(2), qMakePair(QStringLiteral("CC"), QStringLiteral("Carol <c@x>")));
    QCOMPARE(pairs.at(3), qMakePair(QStringLiteral("Newsgroups"), QStringLiteral("a.b")));
    QCOMPARE(pairs.at(4), qMakePair(QStringLiteral("Subject"), QStringLiteral("S")));
}

// Supplies a main() with an application object that needs no display, so the tests also run
// without a window system.
QTEST_GUILESS_MAIN(TestDerivedMessages)
#include "tst_derivedmessages.moc"
