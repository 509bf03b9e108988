#include "message/message.h"
#include "message/messageservices.h"
#include "message/searchtext.h"

#include <QTest>

// A stand-in for the MIME parser: each message's parts are given by the test.
struct FakePart
{
    int kind;
    QByteArray headers;
    QString text;
};
struct FakeStructure
{
    QList<FakePart> parts;
};
static QList<FakePart> nextParts;
static bool parseFails = false;

static const FakeStructure *fake(const MIMEStructure *structure)
{
    return reinterpret_cast<const FakeStructure *>(structure);
}

static void installParser()
{
    MIMEStructureHooks hooks;
    hooks.parse = [](Message &message, bool, bool) {
        if (parseFails)
            return false;
        message.setMimeStructure(reinterpret_cast<MIMEStructure *>(new FakeStructure{nextParts}));
        return true;
    };
    hooks.copy = [](const MIMEStructure *other) {
        return reinterpret_cast<MIMEStructure *>(new FakeStructure(*fake(other)));
    };
    hooks.destroy = [](MIMEStructure *structure) { delete reinterpret_cast<FakeStructure *>(structure); };
    hooks.partCount = [](const MIMEStructure *s) { return int(fake(s)->parts.size()); };
    hooks.partKind = [](const MIMEStructure *s, int part) { return fake(s)->parts.at(part - 1).kind; };
    hooks.partHeaders = [](const MIMEStructure *s, int part) { return fake(s)->parts.at(part - 1).headers; };
    hooks.partText = [](const MIMEStructure *s, int part, bool) { return fake(s)->parts.at(part - 1).text; };
    setMIMEStructureHooks(hooks);
}

class TestSearchText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installParser(); }
    void init()
    {
        parseFails = false;
        nextParts.clear();
    }
    void tokenize_data();
    void tokenize();
    void searchTexts();
    void searchTextsFailure();
    void junkText();
    void junkTokens_data();
    void junkTokens();
    void twoPartHeaders();
};

void TestSearchText::tokenize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");

    QTest::newRow("last word counts") << "Buy cheap now" << QStringList{"buy", "cheap", "now"};
    QTest::newRow("numbers are one token but dropped") << "3.14 and 1,000" << QStringList{"and"};
    QTest::newRow("letters with decimal") << "abc1.5" << QStringList{"abc1.5"};
    QTest::newRow("hyphenated date dropped") << "2010-12-14" << QStringList{};
    QTest::newRow("hyphen in word kept") << "e-mail" << QStringList{"e-mail"};
    QTest::newRow("16 letters and 2 letters dropped") << "abcdefghijklmnop ab abcdefghijklmno"
                                                     << QStringList{"abcdefghijklmno"};
    QTest::newRow("apostrophe kept inside") << "don't" << QStringList{"don't"};
    QTest::newRow("single quotes trimmed") << "'quoted'" << QStringList{"quoted"};
    QTest::newRow("signs trimmed at the ends, kept inside") << "$100 FREE!!! fr$e!x" << QStringList{"free", "fr$e!x"};
    QTest::newRow("repeated word once") << "Free free FREE" << QStringList{"free"};
    QTest::newRow("full stop ends a word") << "end.Next" << QStringList{"end", "next"};
    QTest::newRow("characters above 127 end tokens") << QString::fromUtf8("caféteria £100pounds naïve")
                                                    << QStringList{"caf", "teria", "100pounds"};
    QTest::newRow("digits-only after trim") << "--123--" << QStringList{};
    QTest::newRow("hyphen after digit before letter") << "10-abc" << QStringList{"10-abc"};
}

void TestSearchText::tokenize()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QStringList list;
    QSet<QString> seen;
    tokenizeText(text, QString(), list, seen);
    QCOMPARE(list, tokens);
    QStringList prefixed;
    QSet<QString> prefixedSeen;
    tokenizeText(text, QStringLiteral("subject*"), prefixed, prefixedSeen);
    for (qsizetype i = 0; i < tokens.size(); ++i)
        QCOMPARE(prefixed.at(i), QStringLiteral("subject*") + tokens.at(i));
}

void TestSearchText::searchTexts()
{
    nextParts = {{0x101, "Content-Type: text/plain\n\n", "plain words"},
                 {0x300, "Content-Type: image/png\n\n", "\x89PNG garbage"},
                 {0x702, "Content-Type: message/rfc822\n\n", "inner"},
                 {0x104, "Content-Type: text/html\n\n", "html words"}};
    Message message("Subject: s\r\n\r\nraw body\r\n");
    QByteArray headers;
    QByteArray partHeaders;
    QString text;
    QByteArray body;
    QVERIFY(message.searchTexts(headers, partHeaders, text, body));
    QCOMPARE(headers, QByteArray("Subject: s\n\n"));
    QCOMPARE(body, QByteArray("raw body\n"));
    QCOMPARE(partHeaders, QByteArray("Content-Type: text/plain\n\nContent-Type: image/png\n\n"
                                     "Content-Type: message/rfc822\n\nContent-Type: text/html\n\n"));
    // Image parts are not text: their bytes must not reach filters or junk tokens.
    QCOMPARE(text, QStringLiteral("plain words\ninner\nhtml words\n"));
}

void TestSearchText::searchTextsFailure()
{
    parseFails = true;
    Message message("Subject: s\n\nbody");
    QByteArray headers = "x";
    QByteArray partHeaders = "x";
    QString text = "x";
    QByteArray body = "x";
    QVERIFY(!message.searchTexts(headers, partHeaders, text, body));
    QVERIFY(headers.isEmpty() && partHeaders.isEmpty() && text.isEmpty() && body.isEmpty());
    QVERIFY(message.junkText().isEmpty());
    QVERIFY(message.junkTokens({}).isEmpty());
}

void TestSearchText::junkText()
{
    nextParts = {{0x101, "Content-Type: text/plain\n\n", "hello"}};
    Message message("Subject: a\n b\nFrom: \xe9ric <e@x.fr>\n\nbody");
    // One part: no part headers; the folded header is unfolded.
    QCOMPARE(message.junkText(), QString::fromLatin1("Subject: a b\nFrom: \xe9ric <e@x.fr>\n\nhello\n"));

    nextParts = {{0x101, "A: 1\n", "x"}};
    Message withNul(QByteArray("Subject: a\0b\n\nbody", 17));
    QCOMPARE(withNul.junkText(), QStringLiteral("Subject: a\nx\n"));
}

void TestSearchText::junkTokens_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<QStringList>("tokens");

    QTest::newRow("subject and body tokens differ")
        << QByteArray("Subject: free money\n\n") << "free money" << QStringList()
        << QStringList{"subject*free", "subject*money", "free", "money"};
    QTest::newRow("name with digit skipped")
        << QByteArray("X-Spam2: spamword\nX-Mailer: MailerOne\n\n") << "" << QStringList()
        << QStringList{"x-mailer*mailerone"};
    QTest::newRow("ignored header")
        << QByteArray("Received: from relay.example\nSubject: hello\n\n") << "" << QStringList{"received"}
        << QStringList{"subject*hello"};
    QTest::newRow("header name lower-cased")
        << QByteArray("SUBJECT: Offer\n\n") << "" << QStringList() << QStringList{"subject*offer"};
    QTest::newRow("two identical body words")
        << QByteArray("A: b\n\n") << "hello\nhello world" << QStringList() << QStringList{"hello", "world"};
    QTest::newRow("colon lines in the body are plain text")
        << QByteArray("A: b\n\n") << "Subject: body" << QStringList()
        << QStringList{"subject", "body"};
}

void TestSearchText::junkTokens()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, body);
    QFETCH(QStringList, ignored);
    QFETCH(QStringList, tokens);
    nextParts = {{0x101, "", body}};
    Message message(bytes);
    const QSet<QString> ignoredSet(ignored.begin(), ignored.end());
    QCOMPARE(message.junkTokens(ignoredSet), tokens);
}

void TestSearchText::twoPartHeaders()
{
    nextParts = {{0x101, "Content-Type: text/plain; charset=utf-8\n\n", "first"},
                 {0x201, "Content-Type: application/pdf\nContent-Disposition: attachment; filename=invoice.pdf\n\n",
                  "never read"}};
    Message message("Subject: bill\nContent-Type: multipart/mixed\n\n");
    const QStringList tokens = message.junkTokens({});
    QVERIFY(tokens.contains("subject*bill"));
    QVERIFY(tokens.contains("content-type*multipart"));
    QVERIFY(tokens.contains("content-type*charset"));
    QVERIFY(tokens.contains("content-type*application"));
    QVERIFY(tokens.contains("content-disposition*invoice.pdf") == false); // "." only between digits
    QVERIFY(tokens.contains("content-disposition*invoice"));
    QVERIFY(tokens.contains("content-disposition*pdf"));
    QVERIFY(tokens.contains("first"));
    QVERIFY(!tokens.contains("never"));
}

QTEST_GUILESS_MAIN(TestSearchText)
#include "tst_searchtext.moc"
