/*
 * Checks how a Message is written as an mbox entry and how a file of such entries is read back.
 * The table-driven test compares mboxEntry() byte for byte, and the append test then uses that
 * output to predict the contents of a whole file. The round trip goes from appendToMbox() through
 * importBatchFile() into a filing fake, and from there into a second file. One TestEnvironment is
 * created before the first test and deleted after the last.
 */
#include "message/batchfile.h"
#include "message/message.h"
#include "messagefileportfakes.h"

#include "message/messagefileports.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

// The filing fake below compares groups by address only, so this class needs no members.
class Group
{
};

namespace {

// "Mon Jan 05 10:03:07 2009" in whatever zone the test runs in.
QByteArray asctimeOf(qint64 seconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    // The C locale keeps day and month names English whatever the machine's locale is; dd pads the
    // day to two digits.
    return QLocale::c().toString(local, QStringLiteral("ddd MMM dd hh:mm:ss yyyy")).toLatin1();
}

} // namespace

class TestMbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { environment = new TestEnvironment; }
    void cleanupTestCase() { delete environment; }

    void entry_data();
    void entry();
    void appendSeparatesEntries();
    void appendFailure();
    void exportImportRoundTrip();

private:
    TestEnvironment *environment = nullptr;
};

void TestMbox::entry_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray date("Date: Mon, 5 Jan 2009 10:03:07 +0000\n");
    // 1231149787 is the instant named in the Date header above, so rows expecting this value
    // expect the envelope time to come from Date.
    const QByteArray when = asctimeOf(1231149787);
    QTest::newRow("From address, final LF added")
        << "From: Bob <bob@example.net>\n" + date + "\nno final LF"
        << "From bob@example.net " + when + "\nFrom: Bob <bob@example.net>\n" + date + "\nno final LF\n";
    QTest::newRow("Return-Path before Sender before From")
        << "Return-Path: <bounce@example.net>\nSender: s@example.net\nFrom: f@example.net\n" + date + "\nx\n"
        << "From bounce@example.net " + when + "\nReturn-Path: <bounce@example.net>\n"
               "Sender: s@example.net\nFrom: f@example.net\n" + date + "\nx\n";
    QTest::newRow("Sender before From")
        << "Sender: s@example.net\nFrom: f@example.net\n" + date + "\nx\n"
        << "From s@example.net " + when + "\nSender: s@example.net\nFrom: f@example.net\n" + date + "\nx\n";
    // Only a line that starts with From and a blank gains a >. One that already starts with >From
    // stays as it is, so a reader cannot tell the two apart afterwards.
    QTest::newRow("body From lines quoted, >From kept")
        << "From: a@b\n" + date + "\nFrom here\n>From there\nFrom  two\n"
        << "From a@b " + when + "\nFrom: a@b\n" + date + "\n>From here\n>From there\n>From  two\n";
    // 1231200000 is midnight UTC on 6 January, the time in Received. The Date header of 5 January
    // is present as well but is not used.
    QTest::newRow("received date wins")
        << "From: a@b\nReceived: from x by y; Tue, 6 Jan 2009 00:00:00 +0000\n" + date + "\n"
        << "From a@b " + asctimeOf(1231200000) + "\nFrom: a@b\n"
               "Received: from x by y; Tue, 6 Jan 2009 00:00:00 +0000\n" + date + "\n";
    // The byte c3 followed by a parenthesis is not valid UTF-8, so decoding the body to text and
    // encoding it again would change it.
    QTest::newRow("8-bit bytes pass unchanged")
        << "From: a@b\n" + date + "\n\x80\xff\xc3(\xe9\n"
        << "From a@b " + when + "\nFrom: a@b\n" + date + "\n\x80\xff\xc3(\xe9\n";
    // A folded or broken address can hold blanks; the envelope stays one word.
    QTest::newRow("envelope address without blanks or controls")
        << "Return-Path: <a b\n\tc\x01@example.net>\n" + date + "\n"
        << "From abc@example.net " + when + "\nReturn-Path: <a b\n\tc\x01@example.net>\n" + date + "\n";
    // An encoded word is no address: it stays as it stands.
    QTest::newRow("encoded word as the envelope address")
        << "Return-Path: =?utf-8?q?a_b=0A=09c@example.net?=\n" + date + "\n"
        << "From =?utf-8?q?a_b=0A=09c@example.net?= " + when
               + "\nReturn-Path: =?utf-8?q?a_b=0A=09c@example.net?=\n" + date + "\n";
}

void TestMbox::entry()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, expected);
    QCOMPARE(Message(raw).mboxEntry(), expected);
}

void TestMbox::appendSeparatesEntries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("box"));
    const Message first("From: a@b\nDate: Mon, 5 Jan 2009 10:03:07 +0000\n\none");
    const Message second("From: c@d\nDate: Mon, 5 Jan 2009 10:03:07 +0000\n\ntwo\n");
    QVERIFY(first.appendToMbox(path));
    QVERIFY(second.appendToMbox(path));
    // The first message lacks a final LF, which mboxEntry() supplies; appending then adds one more
    // LF as the empty line after each entry.
    QCOMPARE(fileBytes(path), first.mboxEntry() + '\n' + second.mboxEntry() + '\n');
    // The mailbox file must be neither readable nor writable for other users.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
}

void TestMbox::appendFailure()
{
    // CI runs as root, so permissions stop nothing: a file in place of the directory does.
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("plain")), "x");
    // Fails because a plain file cannot have an entry beneath it; the next call fails because its
    // target is itself a directory.
    QVERIFY(!Message("From: a@b\n\nx\n").appendToMbox(dir.filePath(QStringLiteral("plain/box"))));
    QVERIFY(!Message("From: a@b\n\nx\n").appendToMbox(dir.path()));
}

void TestMbox::exportImportRoundTrip()
{
    // Messages with 8-bit bytes (invalid UTF-8 included), a body "From " line, a message
    // without final LF and one ending in an empty line go out and come back.
    const QList<QByteArray> originals = {
        "From: a@example.org\nDate: Mon, 5 Jan 2009 10:03:07 +0000\nSubject: \xe9t\xe9\n\n"
        "caf\xc3\xa9 \x80\xfe\xff\nFrom the start\n",
        "From: b@example.org\nDate: Tue, 6 Jan 2009 10:03:07 +0000\n\nno final LF",
        "From: c@example.org\nDate: Wed, 7 Jan 2009 10:03:07 +0000\n\nends in an empty line\n\n",
    };
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first"));
    for (const QByteArray &raw : originals)
        QVERIFY(Message(raw).appendToMbox(first));

    // Keeps what arrives for the target.
    class TargetFiling final : public FakeMessageFiling
    {
    public:
        explicit TargetFiling(Group *target) : target(target) {}
        bool storeFetchedMessage(Group *group, const QByteArray &data, Account *, bool, bool) override
        {
            // Refusing a foreign group keeps a misdirected message out of the list, so the size
            // check after the import notices it.
            if (group != target)
                return false;
            stored << data;
            return true;
        }
        Group *target;
        QList<QByteArray> stored;
    };
    Group target;
    QList<QByteArray> stored;
    {
        // The import is not handed this object as an argument, so it has to be alive during the
        // call. The messages are copied out before the scope ends.
        TargetFiling filing(&target);
        QVERIFY(importBatchFile(first, &target, false, false, nullptr));
        stored = filing.stored;
    }
    QCOMPARE(stored.size(), originals.size());
    // Import does not take the added > away again, so the body line comes back quoted. The copy is
    // needed because replace() changes its object in place.
    QCOMPARE(stored.at(0), QByteArray(originals.at(0)).replace("\nFrom the", "\n>From the"));
    QCOMPARE(stored.at(1), originals.at(1) + '\n');
    // Import drops just the one separating LF, so the message's own trailing empty line survives.
    QCOMPARE(stored.at(2), originals.at(2));

    const QString second = dir.filePath(QStringLiteral("second"));
    for (const QByteArray &raw : stored)
        QVERIFY(Message(raw).appendToMbox(second));
    // A second export changes nothing further: the quoted line no longer starts with From, and the
    // missing final LF is already there.
    QCOMPARE(fileBytes(second), fileBytes(first));
}

// Without a GUI application, as the batch-file account may run: no busy cursor then.
QTEST_GUILESS_MAIN(TestMbox)
#include "tst_mbox.moc"
