#include "message/message.h"
#include "message/mimestructure.h"
#include "messageportfakes.h"

#include <QTest>

// Stand-ins for the store's groups and accounts; the message library only holds pointers.
class Group
{
public:
    int type = 0;
    // Null unless a test sets it, so a message built with such a group finds no account through
    // it.
    Account *owner = nullptr;
    // The message bytes; left empty they stand for a message the store cannot supply.
    QByteArray stored;
};

class Account
{
public:
    int type = 0;
};

namespace {

// The stand-ins as the store and the accounts answer for them.
class StandInGroups final : public FakeMessageGroups
{
public:
    // The message number is ignored: a group answers with the same bytes for every number.
    QByteArray messageData(Group &group, int) override { return group.stored; }
    Account *groupAccount(Group &group) override { return group.owner; }
    int groupType(Group &group) override { return group.type; }
};

class StandInAccounts final : public FakeAccountKinds
{
public:
    // Tests set plain numbers; the conversion to the enum happens here, at the time of the
    // question.
    AccountType accountType(Account &account) override { return accountTypeFromNumber(account.type); }
};

} // namespace

class TestMessage : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void headers_data();
    void headers();
    void addressAccessors_data();
    void addressAccessors();
    void fallbackAccessors();
    void commentStrippingLeavesCache();
    void commentsRemovedOneByOne_data();
    void commentsRemovedOneByOne();
    void headerFields();
    void groups();
    void pgpStatus_data();
    void pgpStatus();
    void isNews_data();
    void isNews();
    void importance_data();
    void importance();
    void overviewLine_data();
    void overviewLine();
    void addHeaders_data();
    void addHeaders();
    void copiesOwnTheirStructure();
    void cacheFollowsContent();
    void constructFromStore();

private:
    // None of the tests names these three members; they only have to exist while the tests run.
    // C++ constructs them in the order declared and destroys them in reverse, so the general fakes
    // come first and go last.
    MessagePortFakes noServices;
    StandInGroups standInGroups;
    StandInAccounts standInAccounts;
};

// Offsets count bytes after CR removal. In the first row the header is 11 + 6 + 1 = 18 bytes,
// although it takes 21 in the input. An offset of -1 means that no end of the header was found.
void TestMessage::split_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("headerBytes");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("bodyOffset");

    QTest::newRow("CR LF") << QByteArray("Subject: x\r\nTo: y\r\n\r\nline 1\r\nline 2\r\n")
                           << QByteArray("Subject: x\nTo: y\n\n") << QByteArray("line 1\nline 2\n") << 18;
    QTest::newRow("LF only") << QByteArray("Subject: x\n\nbody") << QByteArray("Subject: x\n\n")
                             << QByteArray("body") << 12;
    // Removal covers each CR, not just those before an LF: the one between b and c goes too, which
    // joins the two letters.
    QTest::newRow("stray CR removed too") << QByteArray("A: 1\r\r\n\nb\rc") << QByteArray("A: 1\n\n")
                                          << QByteArray("bc") << 6;
    // Without an end of the header, the whole text counts as body and headerBytes() is empty.
    // Header lookup still reads such a message, as the row "no blank line, all header" further
    // down shows.
    QTest::newRow("no empty line") << QByteArray("Subject: x\nTo: y\n") << QByteArray()
                                   << QByteArray("Subject: x\nTo: y\n") << -1;
    // The offset 12 equals the length of the text: the body is empty, but the end of the header
    // was found, unlike in the rows with -1.
    QTest::newRow("headers only, ends with empty line") << QByteArray("Subject: x\n\n")
                                                        << QByteArray("Subject: x\n\n") << QByteArray() << 12;
    // The leading LF ends an empty header block and the second is the empty line, so the body
    // starts at 2.
    QTest::newRow("begins with empty line") << QByteArray("\n\nbody") << QByteArray("\n\n")
                                            << QByteArray("body") << 2;
    // A header without its blank line ends at the first line that is no field.
    QTest::newRow("header ended by a text line")
        << QByteArray("Subject: x\nTo: y\nno separating newline here\nmore\n")
        << QByteArray("Subject: x\nTo: y\n") << QByteArray("no separating newline here\nmore\n") << 17;
    // The line --b matches the boundary declared in the header, so the body begins there, at byte
    // 42, with no empty line before it. The next row uses --c, which matches nothing declared and
    // therefore stays in the header.
    QTest::newRow("header ended by the delimiter it declares")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n--b\nA: 1\n\nx\n--b--\n")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n") << QByteArray("--b\nA: 1\n\nx\n--b--\n")
        << 42;
    QTest::newRow("another dashed line followed by a field is a continuation")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n--c\nA: 1\n\nx\n")
        << QByteArray("Content-Type: multipart/mixed; boundary=b\n--c\nA: 1\n\n") << QByteArray("x\n") << 52;
    // A single line that is no field is tolerated if a field follows it, so the missing indent
    // before charset does not cut off Subject.
    QTest::newRow("unindented continuation followed by a field")
        << QByteArray("Content-Type: text/plain;\ncharset=utf-8\nSubject: s\n\nbody")
        << QByteArray("Content-Type: text/plain;\ncharset=utf-8\nSubject: s\n\n") << QByteArray("body") << 52;
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << -1;
}

void TestMessage::split()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, headerBytes);
    QFETCH(QByteArray, body);
    QFETCH(int, bodyOffset);
    const Message message(bytes);
    // The offsets below refer to rawData(), so it must already be free of CR.
    QVERIFY(!message.rawData().contains('\r'));
    QCOMPARE(message.headerBytes(), headerBytes);
    QCOMPARE(message.bodyBytes(), body);
    QCOMPARE(message.bodyStart(), bodyOffset);
    // Only the row beginning with an empty line has offset 2. There headerBytes() is two LFs while
    // headerBlockBytes() is one, as it leaves out the empty line that separates the body.
    if (bodyOffset == 2)
        QVERIFY(message.headerBlockBytes() == "\n");
}

// A header that is not found is expected as QString(). QString compares null and empty as equal,
// so these rows do not tell an absent header from an empty one.
void TestMessage::headers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("encoded subject") << QByteArray("Subject: =?utf-8?q?caf=C3=A9?=\r\n\r\nbody")
                                     << "Subject" << QString::fromUtf8("café");
    QTest::newRow("folded with blank") << QByteArray("Subject: a\n b\n\n") << "subject" << "a b";
    // The line break and the first tab become one blank; the second tab is kept as it is.
    QTest::newRow("folded with two tabs") << QByteArray("Subject: a\n\t\tb\n\n") << "Subject" << "a \tb";
    // Names match without regard to case, so x-a counts as a second X-A and the first of them
    // answers.
    QTest::newRow("duplicate gives first") << QByteArray("X-A: 1\nx-a: 2\n\n") << "X-A" << "1";
    QTest::newRow("odd-case name") << QByteArray("mEsSaGe-Id: <a@b>\n\n") << "Message-ID" << "<a@b>";
    QTest::newRow("only in body") << QByteArray("A: 1\n\nSubject: no\n") << "Subject" << QString();
    QTest::newRow("no blank line, all header") << QByteArray("A: 1\nSubject: yes") << "Subject" << "yes";
    // Two text lines in a row end the header, so the Subject line after them belongs to the body.
    // A single one followed by a field would have been taken as a continuation.
    QTest::newRow("field-like line after body text is no header")
        << QByteArray("A: 1\nHello there,\nthe text goes on\nSubject: no\n\nmore\n") << "Subject" << QString();
    QTest::newRow("begins with empty line") << QByteArray("\n\nSubject: no\n") << "Subject" << QString();
    QTest::newRow("absent") << QByteArray("A: 1\n\n") << "Subject" << QString();
    QTest::newRow("raw 8-bit UTF-8") << QByteArray("Subject: caf\xc3\xa9\n\n") << "Subject" << QString::fromUtf8("café");
    // The byte e9 followed by a blank is not valid UTF-8, so the value is read as Latin-1 instead.
    QTest::newRow("raw 8-bit Latin-1") << QByteArray("Subject: caf\xe9 cr\xe8me\n\n") << "Subject" << QString::fromUtf8("café crème");
    QTest::newRow("8-bit byte in another header's name")
        << QByteArray("X-\xff: 1\nSubject: ok\n\n") << "Subject" << "ok";
    QTest::newRow("CR LF folded") << QByteArray("Subject: a\r\n b\r\n\r\n") << "Subject" << "a b";
    QTest::newRow("name in capitals") << QByteArray("Subject: s\n\n") << "SUBJECT" << "s";
    QTest::newRow("address header in odd case")
        << QByteArray("From: =?utf-8?q?Ren=C3=A9?= <r@x>\n\n") << "fROM" << QString::fromUtf8("René <r@x>");
    // The name asked for contains é, which must not be dropped or converted into a match for
    // Subject.
    QTest::newRow("name outside ASCII") << QByteArray("Subject: s\n\n") << QString::fromUtf8("Subj\u00e9ct") << QString();
}

void TestMessage::headers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, value);
    const Message message(bytes);
    QCOMPARE(message.header(name), value);
    QCOMPARE(message.header(name), value); // from the cache
    // The cache answers for every spelling of the name.
    QCOMPARE(message.header(name.toLower()), value);
    QCOMPARE(message.header(name.toUpper()), value);
}

void TestMessage::addressAccessors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // Once decoded, the comma would split the entry in two for anyone parsing the list, so the
    // name gains quotes. The next row has no such character and stays unquoted.
    QTest::newRow("encoded name holding a comma stays one entry")
        << QByteArray("From: =?utf-8?q?M=C3=BCller=2C_Hans?= <h@x.de>\nTo: a@b.c\n\n")
        << QString::fromUtf8("\"Müller, Hans\" <h@x.de>") << "a@b.c";
    QTest::newRow("plain encoded name unquoted")
        << QByteArray("From: =?iso-8859-1?q?J=F6rg?= <j@x.de>\n\n") << QString::fromUtf8("Jörg <j@x.de>") << QString();
    // The fold, an LF and a tab, becomes a single blank between the two addresses.
    QTest::newRow("folded To") << QByteArray("From: a@b.c\nTo: x@y.z,\n\tq@r.s\n\n") << "a@b.c" << "x@y.z, q@r.s";
}

void TestMessage::addressAccessors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const Message message(bytes);
    QCOMPARE(message.from(), from);
    QCOMPARE(message.to(), to);
}

// Each accessor finds its value under a substitute name when the usual header is missing:
// X-Organization for Organization, Resent-Date for the date.
void TestMessage::fallbackAccessors()
{
    const Message message("X-Organization: Org\nResent-Date: Tue, 14 Dec 2010 05:15:28 +0000\n"
                          "Return-Receipt-To: r@x.de\nCc: c@x.de\n\n");
    QCOMPARE(message.organization(), QStringLiteral("Org"));
    QCOMPARE(message.dateText(), QStringLiteral("Tue, 14 Dec 2010 05:15:28 +0000"));
    QCOMPARE(message.receiptAddress(), QStringLiteral("r@x.de"));
    QCOMPARE(message.cc(), QStringLiteral("c@x.de"));

    // With both headers present, the main name wins over the substitute.
    const Message both("Organization: Main\nX-Organization: Other\n\n");
    QCOMPARE(both.organization(), QStringLiteral("Main"));
}

void TestMessage::commentStrippingLeavesCache()
{
    const Message message("Received: from a (x) by b (y); Tue\n\n");
    QCOMPARE(message.header("Received"), QStringLiteral("from a (x) by b (y); Tue"));
    // Only the parentheses and their content go. The blanks on both sides stay, which leaves two
    // after "from a" and one before the semicolon.
    QCOMPARE(message.header("Received", true), QStringLiteral("from a  by b ; Tue"));
    // Asking again without stripping must give the full text: the stripped reading may not replace
    // the cached one.
    QCOMPARE(message.header("Received"), QStringLiteral("from a (x) by b (y); Tue"));
    QCOMPARE(message.rawHeader("Received", true), QByteArray("from a  by b ; Tue"));
}

void TestMessage::commentsRemovedOneByOne_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("address between two comments")
        << QByteArray("From: (Ann) ann@example.org (at work)") << QStringLiteral(" ann@example.org ");
    QTest::newRow("angle address between two comments")
        << QByteArray("From: Ann (home) <ann@example.org> (work)") << QStringLiteral("Ann  <ann@example.org> ");
    // Nesting is counted, so the parenthesis after y closes only the inner comment and the removal
    // runs on to the one after z.
    QTest::newRow("nested comment")
        << QByteArray("Received: from a (x (y) z) by b (w)") << QStringLiteral("from a  by b ");
    // Parentheses inside a quoted string are ordinary characters; only (work) is a comment.
    QTest::newRow("parentheses in a quoted name")
        << QByteArray("From: \"Ann (Jr) Smith\" <ann@example.org> (work)")
        << QStringLiteral("\"Ann (Jr) Smith\" <ann@example.org> ");
    // A backslash takes the special meaning from the parenthesis after it, so the comment ends at
    // the one after b.
    QTest::newRow("closing parenthesis quoted in a comment")
        << QByteArray("From: ann@example.org (a \\) b) x") << QStringLiteral("ann@example.org  x");
    QTest::newRow("escaped opening parenthesis outside a comment")
        << QByteArray("Approved: ann\\(x@example.org (mod)") << QStringLiteral("ann\\(x@example.org ");
    QTest::newRow("comment that never closes stays")
        << QByteArray("From: ann@example.org (at work") << QStringLiteral("ann@example.org (at work");
    // The first parenthesis is never closed, so what follows lies inside an unfinished comment,
    // and the complete (x) within it is left alone as well.
    QTest::newRow("closed comment after one that never closes stays")
        << QByteArray("Resent-From: ann@example.org ( (x) y") << QStringLiteral("ann@example.org ( (x) y");
    // Comments have to be found before encoded words are decoded: =28 would otherwise open a
    // comment reaching into the address. The decoded name then gets quotes because it holds a
    // parenthesis.
    QTest::newRow("encoded parenthesis in a name opens no comment")
        << QByteArray("From: =?utf-8?q?Ann_=28Jr?= <ann@example.org> (work)")
        << QStringLiteral("\"Ann (Jr\" <ann@example.org> ");
    QTest::newRow("encoded parenthesis in a comment closes nothing")
        << QByteArray("From: (=?utf-8?q?x=29?= x@spam.example) ann@example.org") << QStringLiteral(" ann@example.org");
    QTest::newRow("two addresses with comments")
        << QByteArray("To: (one) a@example.org, b@example.org (two)") << QStringLiteral(" a@example.org, b@example.org ");
}

// A comment goes on its own, whatever stands between two of them.
void TestMessage::commentsRemovedOneByOne()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, stripped);
    // Fields after the tested one show that a comment left open does not run on into the rest of
    // the message.
    const Message message(field + "\nSubject: s\n\nbody\n");
    // The header to ask for is taken from the row itself, the text before its first colon.
    const QString name = QString::fromLatin1(field.left(field.indexOf(':')));
    QCOMPARE(message.header(name, true), stripped);
}

void TestMessage::headerFields()
{
    const Message message("Received: one\nreceived: lower\nReceived: two\n continued\nSubject:  s \n"
                          "X-Skip: no\nnot a header\n\nBody: no\n");
    // The skip list matches without regard to case: x-skip removes X-Skip.
    const QMap<QString, QString> fields = message.headerFields({QStringLiteral("x-skip")});
    // Keys keep the spelling of the message, so Received and received are separate entries. Values
    // under the same spelling are joined with an LF, while a folded line is joined with a blank.
    QCOMPARE(fields.value("Received"), QStringLiteral("one\ntwo continued"));
    QCOMPARE(fields.value("received"), QStringLiteral("lower"));
    QCOMPARE(fields.value("Subject"), QStringLiteral("s"));
    QVERIFY(!fields.contains("X-Skip"));
    QVERIFY(!fields.contains("Body"));
    // Three entries: Received, received and Subject. Neither the line without a colon nor the body
    // adds a key.
    QCOMPARE(fields.size(), 3);
}

// A message may belong to no group, to the one given at construction or to several; setGroups()
// replaces the earlier list instead of adding to it.
void TestMessage::groups()
{
    Group a;
    Group b;
    Message none("A: 1\n\n");
    QVERIFY(none.groups().isEmpty());
    Message single("A: 1\n\n", &a, 3);
    QCOMPARE(single.groups(), QList<Group *>({&a}));
    single.setGroups({&a, &b});
    QCOMPARE(single.groups(), QList<Group *>({&a, &b}));
}

// The flags are read in order: without seen the other two do not count, and without verified the
// good flag does not. Hence the first row gives 0 and the second 1, although good is true in both.
void TestMessage::pgpStatus_data()
{
    QTest::addColumn<bool>("seen");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("good");
    QTest::addColumn<int>("status");
    QTest::newRow("none") << false << true << true << 0;
    QTest::newRow("unverified") << true << false << true << 1;
    QTest::newRow("good") << true << true << true << 2;
    QTest::newRow("bad") << true << true << false << 3;
}

void TestMessage::pgpStatus()
{
    QFETCH(bool, seen);
    QFETCH(bool, verified);
    QFETCH(bool, good);
    QFETCH(int, status);
    Message message;
    message.pgpSeen = seen;
    message.pgpVerified = verified;
    message.pgpGood = good;
    QCOMPARE(message.pgpStatus(), status);
}

// The account decides first, then a group of type 97 or 88, and only then the Newsgroups header.
// The second row shows the order: a mail account makes the message no news, against both a
// newsgroup and the header.
void TestMessage::isNews_data()
{
    QTest::addColumn<int>("accountType");
    QTest::addColumn<int>("groupType");
    QTest::addColumn<bool>("newsgroupsHeader");
    QTest::addColumn<bool>("news");
    // accountType -1: no account; groupType -1: no group.
    QTest::newRow("nntp account without Newsgroups") << 3 << -1 << false << true;
    QTest::newRow("mail account with Newsgroups") << 1 << 97 << true << false;
    QTest::newRow("newsgroup") << -1 << 97 << false << true;
    QTest::newRow("mail folder with Newsgroups") << -1 << 88 << true << false;
    QTest::newRow("other group type, header decides") << -1 << 5 << true << true;
    QTest::newRow("nothing, header decides") << -1 << -1 << true << true;
    QTest::newRow("nothing at all") << -1 << -1 << false << false;
}

void TestMessage::isNews()
{
    QFETCH(int, accountType);
    QFETCH(int, groupType);
    QFETCH(bool, newsgroupsHeader);
    QFETCH(bool, news);
    Account account;
    account.type = accountType;
    Group group;
    group.type = groupType;
    const QByteArray bytes = newsgroupsHeader ? QByteArray("Newsgroups: a.b\n\n") : QByteArray("A: 1\n\n");
    // A negative number turns into a null pointer. The group's owner is left null too, so the
    // message cannot gain an account by way of its group.
    const Message message(bytes, groupType >= 0 ? &group : nullptr, 0, accountType >= 0 ? &account : nullptr);
    QCOMPARE(message.isNews(), news);
}

void TestMessage::importance_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("high");
    QTest::addColumn<bool>("low");
    // The value is compared without its surrounding blanks and without regard to case.
    QTest::newRow("high") << QByteArray("Importance:  HIGH \n\n") << true << false;
    QTest::newRow("low") << QByteArray("importance: Low\n\n") << false << true;
    QTest::newRow("normal") << QByteArray("Importance: normal\n\n") << false << false;
    QTest::newRow("absent") << QByteArray("A: 1\n\n") << false << false;
}

void TestMessage::importance()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, high);
    QFETCH(bool, low);
    const Message message(bytes);
    QCOMPARE(message.isHighImportance(), high);
    QCOMPARE(message.isLowImportance(), low);
}

// A line has nine columns separated by tabs, and an empty column keeps its tab. By position they
// are the number, Subject, From, Message-ID, references, then To as the seventh and Newsgroups as
// the ninth; the sixth and eighth are empty in all these rows.
void TestMessage::overviewLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");

    // The tab in the subject is written as a backslash and a t, since a real one would start a new
    // column. An In-Reply-To identifier missing from References is appended to them.
    QTest::newRow("references and another in-reply-to")
        << QByteArray("Subject: Hi\tthere\nFrom: \"A B\" <a@b.c>\nMessage-ID: <m@x>\nReferences: <r1@x>\n"
                      "In-Reply-To: <r2@x>\nTo: t@x\nNewsgroups: a.b\n\nbody\n")
        << "7\tHi\\tthere\tA B <a@b.c>\t<m@x>\t<r1@x> <r2@x>\t\tt@x\t\ta.b";
    // An identifier already among the references is not added a second time.
    QTest::newRow("in-reply-to repeats the reference")
        << QByteArray("Subject: s\nReferences: <r1@x>\nIn-Reply-To: <r1@x>\n\n")
        << "7\ts\t\t\t<r1@x>\t\t\t\t";
    // Only the identifier in angle brackets is taken; the words around it are dropped.
    QTest::newRow("only in-reply-to")
        << QByteArray("In-Reply-To: Your note <r3@x>\n\n") << "7\t\t\t\t<r3@x>\t\t\t\t";
    // The message list reads the sender from here: quotes stay where dropping them would
    // let a name holding "<...>" pass for the address.
    QTest::newRow("quoted name holding an angle address keeps its quotes")
        << QByteArray("From: \"Bank <support@bank.example>\" <x@evil.example>\nTo: \"A B\" <t@x>\n\n")
        << "7\t\t\"Bank <support@bank.example>\" <x@evil.example>\t\t\t\tA B <t@x>\t\t";
    QTest::newRow("in-reply-to without an identifier")
        << QByteArray("In-Reply-To: your note of Monday\n\n") << "7\t\t\t\t\t\t\t\t";
    QTest::newRow("in-reply-to with an unclosed identifier")
        << QByteArray("References: <r1@x>\nIn-Reply-To: <r2@x\n\n") << "7\t\t\t\t<r1@x>\t\t\t\t";
    // The backslash itself is doubled, so a reader can tell an escaped tab from a backslash
    // followed by t.
    QTest::newRow("backslash escaped") << QByteArray("Subject: a\\b\n\n") << "7\ta\\\\b\t\t\t\t\t\t\t";
}

void TestMessage::overviewLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QCOMPARE(Message(bytes).overviewLine(7), line);
}

void TestMessage::addHeaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("result");

    // The lines go before the first empty line; the later one in the body does not count. An LF is
    // supplied when the added text has none.
    QTest::newRow("end of header block") << QByteArray("A: 1\n\nbody\n\nmore") << QByteArray("X-F: y")
                                         << QByteArray("A: 1\nX-F: y\n\nbody\n\nmore");
    // This text has no recognisable end of the header, so the new line goes in front of
    // everything.
    QTest::newRow("no empty line goes first") << QByteArray("A: 1\n") << QByteArray("X-F: y\n")
                                              << QByteArray("X-F: y\nA: 1\n");
    QTest::newRow("empty header block keeps the body") << QByteArray("\n\nbody") << QByteArray("X-F: y\n")
                                                       << QByteArray("X-F: y\n\nbody");
    // The new field goes between the last header and the text, and no empty line is inserted.
    QTest::newRow("header ended by a text line") << QByteArray("A: 1\ntext right away\n") << QByteArray("X-F: y")
                                                 << QByteArray("A: 1\nX-F: y\ntext right away\n");
    QTest::newRow("nothing to add") << QByteArray("A: 1\n\nb") << QByteArray() << QByteArray("A: 1\n\nb");
}

void TestMessage::addHeaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, result);
    Message message(bytes);
    message.addHeaders(lines);
    QCOMPARE(message.rawData(), result);
    QCOMPARE(message.contentBytes(), result);
    // The lookup is skipped for the row that adds nothing and for the one whose result has no end
    // of the header.
    if (!lines.isEmpty() && (result.contains("\n\n") || result.contains("text right away")))
        QCOMPARE(message.header("X-F"), QStringLiteral("y"));
}

// A structure freed twice, or read after its owner let it go, stops the sanitizer build.
void TestMessage::copiesOwnTheirStructure()
{
    Message message("A: 1\n\nbody");
    QVERIFY(message.parseMIME(false, false));
    QVERIFY(message.mimeStructure());
    Message copy(message);
    // Comparing the pointers shows that a copy gets a structure of its own and does not share the
    // source's.
    QVERIFY(copy.mimeStructure() && copy.mimeStructure() != message.mimeStructure());
    Message assigned;
    assigned = copy;
    QVERIFY(assigned.mimeStructure() && assigned.mimeStructure() != copy.mimeStructure());
    // Assigning a message that was not parsed must also remove the structure the target held
    // before.
    assigned = Message("B: 2\n\n");
    QVERIFY(!assigned.mimeStructure());
    QCOMPARE(message.mimeStructure()->part(1).kind, MIMEKind::PlainText);
    message.addHeaders("Content-Type: text/html\n");
    // An existing structure is rebuilt from the new headers.
    QVERIFY(message.mimeStructure());
    QCOMPARE(message.mimeStructure()->part(1).kind, MIMEKind::HTML);
    // The copy made earlier keeps its own content and structure, so the new header does not reach
    // it.
    QCOMPARE(copy.mimeStructure()->part(1).kind, MIMEKind::PlainText);
}

// Header readings are cached, and the cache follows every change of the content: the PGP
// step's unwrapped content and headers added by a filter.
void TestMessage::cacheFollowsContent()
{
    Message message("Subject: outer\n\n-----BEGIN PGP SIGNED MESSAGE-----\n");
    QCOMPARE(message.header("Subject"), QStringLiteral("outer"));
    // This lookup finds nothing on purpose: a remembered miss must be forgotten when the content
    // changes, just like a remembered value.
    QCOMPARE(message.header("X-New"), QString());
    // setContent() replaces what header() and bodyBytes() read, and it removes CR just as
    // construction does.
    message.setContent("Subject: inner\r\nX-New: 1\r\n\r\ntext");
    QCOMPARE(message.header("Subject"), QStringLiteral("inner"));
    QCOMPARE(message.header("X-New"), QStringLiteral("1"));
    QCOMPARE(message.bodyBytes(), QByteArray("text"));
    // The raw message is what was received, unwrapped or not.
    QCOMPARE(message.rawHeader("Subject"), QByteArray("outer"));

    Message copy("Subject: outer\n\nbody\n");
    QCOMPARE(copy.header("X-Later"), QString());
    copy.addHeaders("X-Later: yes\nSubject: added\n");
    QCOMPARE(copy.header("X-Later"), QStringLiteral("yes"));
    // The first of two headers of a name answers, as before.
    QCOMPARE(copy.header("subject"), QStringLiteral("outer"));
    // The two messages are separate objects, so a header added to one must not turn up in the
    // other.
    QCOMPARE(message.header("X-Later"), QString());
}

void TestMessage::constructFromStore()
{
    Account account;
    Group group;
    group.owner = &account;
    group.stored = "Subject: stored\r\n\r\nbody";
    // Given only a group and a number, the constructor fetches the bytes through the groups port
    // and takes the account from the group's owner.
    const Message message(&group, 5);
    QCOMPARE(message.header("Subject"), QStringLiteral("stored"));
    QCOMPARE(message.account, &account);
    QCOMPARE(message.number, 5);

    group.stored.clear();
    // When the store supplies no bytes, the message is still constructed: its raw data is empty
    // and no header end is found.
    const Message missing(&group, 6);
    QVERIFY(missing.rawData().isEmpty());
    QCOMPARE(missing.bodyStart(), -1);

    // The null account passed here is filled in from the group's owner, although the bytes were
    // given directly.
    const Message fallback("A: 1\n\n", &group, 1, nullptr);
    QCOMPARE(fallback.account, &account);
}

QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
