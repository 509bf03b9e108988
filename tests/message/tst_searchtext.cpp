/*
 * Checks how message text is cut into tokens and how headers, part headers and bodies are gathered
 * for searching and junk scoring. The first test drives the tokenizer alone, with a prefix, an
 * output list and a set of seen words; the later ones build whole messages from raw bytes and
 * compare what searchTexts, junkText and junkTokens return. Tests with a _data partner run once
 * per row, and QFETCH finds a column by its name, so names and types must match in both functions.
 */
#include "message/message.h"
#include "message/searchtext.h"

#include <QTest>

class TestSearchText : public QObject
{
    Q_OBJECT
private slots:
    void tokenize_data();
    void tokenize();
    void searchTexts();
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
    // Both length limits: 16 and 2 characters are out, 15 is in, and the three-letter "buy" above
    // shows where the short end begins.
    QTest::newRow("16 letters and 2 letters dropped") << "abcdefghijklmnop ab abcdefghijklmno"
                                                     << QStringList{"abcdefghijklmno"};
    QTest::newRow("apostrophe kept inside") << "don't" << QStringList{"don't"};
    QTest::newRow("single quotes trimmed") << "'quoted'" << QStringList{"quoted"};
    // After trimming, $100 is digits only and is dropped like a number, while the signs inside
    // fr$e!x stay.
    QTest::newRow("signs trimmed at the ends, kept inside") << "$100 FREE!!! fr$e!x" << QStringList{"free", "fr$e!x"};
    QTest::newRow("repeated word once") << "Free free FREE" << QStringList{"free"};
    QTest::newRow("full stop ends a word") << "end.Next" << QStringList{"end", "next"};
    // The two halves of naïve are "na" and "ve", both too short to keep, so that word leaves
    // nothing.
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
    // A list and set of its own, so words seen by the first call cannot hold back the prefixed
    // ones.
    QStringList prefixed;
    QSet<QString> prefixedSeen;
    tokenizeText(text, QStringLiteral("subject*"), prefixed, prefixedSeen);
    for (qsizetype i = 0; i < tokens.size(); ++i)
        QCOMPARE(prefixed.at(i), QStringLiteral("subject*") + tokens.at(i));
}

void TestSearchText::searchTexts()
{
    const QByteArray parts = "--b\nContent-Type: text/plain\n\nplain words\n"
                             "--b\nContent-Type: image/png\n\n\x89PNG garbage\n"
                             "--b\nContent-Type: message/rfc822\n\ninner\n"
                             "--b\nContent-Type: text/html\n\nhtml words\n"
                             "--b--\n";
    Message message("Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n" + parts);
    QByteArray headers;
    QByteArray partHeaders;
    QString text;
    QByteArray body;
    QVERIFY(message.searchTexts(headers, partHeaders, text, body));
    // The CR LF line ends given above come back as LF alone, with the blank line that closes the
    // headers.
    QCOMPARE(headers, QByteArray("Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n"));
    QCOMPARE(body, parts);
    QCOMPARE(partHeaders, QByteArray("Content-Type: text/plain\n\nContent-Type: image/png\n\n"
                                     "Content-Type: message/rfc822\n\nContent-Type: text/html\n\n"));
    // Image parts are not text: their bytes must not reach filters or junk tokens. Each text
    // keeps its own last line end and gets one more.
    QCOMPARE(text, QStringLiteral("plain words\n\ninner\n\nhtml words\n\n"));
}

void TestSearchText::junkText()
{
    Message message("Subject: a\n b\nFrom: \xe9ric <e@x.fr>\n\nhello");
    // One part: no part headers; the folded header is unfolded.
    QCOMPARE(message.junkText(), QString::fromLatin1("Subject: a b\nFrom: \xe9ric <e@x.fr>\n\nhello\n\n"));

    // The length must be given, since a plain literal would stop at the NUL: "Subject: " is 9
    // characters, then a, NUL, b, two LFs and x make 15. The expected text loses the b, as the
    // header text ends at the NUL, but the body still follows.
    Message withNul(QByteArray("Subject: a\0b\n\nx", 15));
    QCOMPARE(withNul.junkText(), QStringLiteral("Subject: a\nx\n\n"));
}

void TestSearchText::junkTokens_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<QStringList>("tokens");

    // The prefix keeps a word in the subject apart from the same word in the body, so both are
    // reported, header tokens first.
    QTest::newRow("subject and body tokens differ")
        << QByteArray("Subject: free money\n\n") << "free money" << QStringList()
        << QStringList{"subject*free", "subject*money", "free", "money"};
    QTest::newRow("name with digit skipped")
        << QByteArray("X-Spam2: spamword\nX-Mailer: MailerOne\n\n") << "" << QStringList()
        << QStringList{"x-mailer*mailerone"};
    // Names to ignore are given in lower case; "Received" in the message still matches.
    QTest::newRow("ignored header")
        << QByteArray("Received: from relay.example\nSubject: hello\n\n") << "" << QStringList{"received"}
        << QStringList{"subject*hello"};
    QTest::newRow("header name lower-cased")
        << QByteArray("SUBJECT: Offer\n\n") << "" << QStringList() << QStringList{"subject*offer"};
    // "b" is too short to be a token, so the header adds nothing and only the body shows.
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
    Message message(bytes + body.toLatin1());
    const QSet<QString> ignoredSet(ignored.begin(), ignored.end());
    QCOMPARE(message.junkTokens(ignoredSet), tokens);
}

void TestSearchText::twoPartHeaders()
{
    Message message("Subject: bill\nContent-Type: multipart/mixed; boundary=sep\n\n"
                    "--sep\nContent-Type: text/plain; charset=utf-8\n\nfirst\n"
                    "--sep\nContent-Type: application/pdf\n"
                    "Content-Disposition: attachment; filename=invoice.pdf\n\nnever read\n"
                    "--sep--\n");
    // Only membership is checked here, since the Content-Type lines yield more tokens than the
    // test names.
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

// No display is needed here. The moc include below is required because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestSearchText)
#include "tst_searchtext.moc"
