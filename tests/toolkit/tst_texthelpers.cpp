/*
 * Runs small text functions over tables of input and expected output. Each _data slot fills the
 * columns that its partner fetches, then the partner makes one comparison, or a few for the
 * pattern and byte array cases. Most slots bear the name of the function they test, which is why
 * those calls start with ::. The rows sit mainly on boundaries: unit changes, lone markers,
 * letters outside ASCII.
 */
#include "toolkit/util/texthelpers.h"

#include <QRegularExpression>
#include <QTest>

class TestTextHelpers : public QObject
{
    Q_OBJECT
private slots:
    void formatSize_data();
    void formatSize();
    void stripQuotes_data();
    void stripQuotes();
    void textBetween_data();
    void textBetween();
    void escapeRegExp_data();
    void escapeRegExp();
    void byteArrayMatching_data();
    void byteArrayMatching();
    void filterSourceText_data();
    void filterSourceText();
    void richTextToPlainText_data();
    void richTextToPlainText();
};

void TestTextHelpers::formatSize_data()
{
    QTest::addColumn<quint32>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << "0 B";
    QTest::newRow("1024") << 1024u << "1024 B";
    // A larger unit starts one byte past its power of 1024, so 1024 stays in bytes and 1025
    // becomes "1 KB".
    QTest::newRow("1025") << 1025u << "1 KB";
    // KB are rounded to whole numbers: 1536 / 1024 = 1.5 gives 2. MB and GB carry two decimals.
    QTest::newRow("1536") << 1536u << "2 KB";
    QTest::newRow("1048576") << 1048576u << "1024 KB";
    QTest::newRow("1048577") << 1048577u << "1.00 MB";
    QTest::newRow("1073741824") << 1073741824u << "1024.00 MB";
    QTest::newRow("1073741825") << 1073741825u << "1.00 GB";
    // The largest quint32 is a hair under 4 GB, 3.9999999998, and rounds to 4.00.
    QTest::newRow("max") << 4294967295u << "4.00 GB";
}

void TestTextHelpers::formatSize()
{
    QFETCH(quint32, bytes);
    QFETCH(QString, text);
    QCOMPARE(::formatSize(bytes), text);
}

void TestTextHelpers::stripQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("quoted") << "\"Jane Doe\"" << "Jane Doe";
    // One character is both the first and the last, so testing the two ends is not enough. The
    // length must be at least two before anything is stripped.
    QTest::newRow("single quote char") << "\"" << "\"";
    QTest::newRow("empty quotes") << "\"\"" << "";
    QTest::newRow("opening only") << "\"abc" << "\"abc";
    QTest::newRow("unquoted") << "abc" << "abc";
}

void TestTextHelpers::stripQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(::stripQuotes(text), stripped);
}

void TestTextHelpers::textBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("between");
    QTest::newRow("POP3 greeting") << "+OK POP3 ready <1896.697170952@dbc.mtview.ca.us>" << "<" << ">" << 0
                                   << "1896.697170952@dbc.mtview.ca.us";
    // A missing end marker gives an empty result, not the rest of the text.
    QTest::newRow("no end marker") << "+OK ready <abc" << "<" << ">" << 0 << "";
    QTest::newRow("no start marker") << "+OK ready" << "<" << ">" << 0 << "";
    // The search starts at index 1, past the first bracket, and finds the next one at index 4.
    QTest::newRow("from skips first") << "[a] [b]" << "[" << "]" << 1 << "b";
    // The end marker is looked for after the start marker, so the one at index 0 does not count.
    QTest::newRow("end before start ignored") << "> x <y>" << "<" << ">" << 0 << "y";
    // With equal markers the search for the end must begin behind the start marker, or it would
    // find the same quote again and return nothing.
    QTest::newRow("same marker") << "'one' 'two'" << "'" << "'" << 0 << "one";
}

void TestTextHelpers::textBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, from);
    QFETCH(QString, between);
    QCOMPARE(::textBetween(text, start, end, from), between);
}

void TestTextHelpers::escapeRegExp_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("all fourteen") << "$()*+.?[\\]^{|}";
    QTest::newRow("mixed") << "a.b*c (x|y) [1-2] {3} ^$ \\d";
    QTest::newRow("plain") << "hello world";
}

void TestTextHelpers::escapeRegExp()
{
    QFETCH(QString, text);
    // Uses the escaped text as a pattern instead of comparing it with a fixed string, so the exact
    // way of escaping stays open. Anchoring makes the pattern cover the whole text, without which
    // the two negative checks could not work.
    const QRegularExpression re(QRegularExpression::anchoredPattern(::escapeRegExp(text)));
    QVERIFY2(re.isValid(), qPrintable(re.errorString()));
    QVERIFY(re.match(text).hasMatch());
    // One character more or one less must not match. An operator left unescaped, such as a star,
    // could let such a text through.
    QVERIFY(!re.match(text + QLatin1Char('x')).hasMatch());
    if (text.size() > 1)
        QVERIFY(!re.match(text.mid(1)).hasMatch());
}

void TestTextHelpers::byteArrayMatching_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("startsWith");
    QTest::addColumn<int>("index");
    QTest::newRow("exact prefix") << QByteArray("Content-Type: text/plain") << QByteArray("Content-Type:") << true << true << 0;
    QTest::newRow("case differs, sensitive") << QByteArray("content-type: x") << QByteArray("Content-Type:") << true << false << -1;
    QTest::newRow("case differs, insensitive") << QByteArray("content-TYPE: x") << QByteArray("Content-Type:") << false << true << 0;
    // The bytes before the match are a, CR and LF, so the index is 3, while the test for a prefix
    // fails.
    QTest::newRow("search inside") << QByteArray("a\r\nBoundary=\"x\"") << QByteArray("boundary=") << false << false << 3;
    // C9 and E9 are É and é in Latin-1, so ignoring case has to reach beyond ASCII.
    QTest::newRow("8-bit bytes") << QByteArray("\xc9t\xe9") << QByteArray("\xe9T\xc9") << false << true << 0;
    QTest::newRow("not found") << QByteArray("abc") << QByteArray("d") << false << false << -1;
}

void TestTextHelpers::byteArrayMatching()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, startsWith);
    QFETCH(int, index);
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The text goes in as a plain char pointer, so a row with a NUL inside it would be cut short
    // there.
    QCOMPARE(byteArrayStartsWith(bytes, text.constData(), cs), startsWith);
    QCOMPARE(byteArrayIndexOf(bytes, text.constData(), cs), index);
}

void TestTextHelpers::filterSourceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filtered");
    // Six Cyrillic letters become six question marks, one for each, while é is within Latin-1 and
    // stays.
    QTest::newRow("non-Latin-1 to ?") << QString::fromUtf8("Привет é") << QString::fromUtf8("?????? é");
    QTest::newRow("DEL removed") << QStringLiteral("a\x7f" "b") << "ab";
    // The explicit length of 5 keeps the NUL and what follows in the input, so it is the filter
    // that has to stop there.
    QTest::newRow("NUL ends") << QString::fromLatin1("ab\0cd", 5) << "ab";
}

void TestTextHelpers::filterSourceText()
{
    QFETCH(QString, text);
    QFETCH(QString, filtered);
    QCOMPARE(::filterSourceText(text), filtered);
}

void TestTextHelpers::richTextToPlainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    // A paragraph break becomes a single line feed, with none after the last paragraph.
    QTest::newRow("paragraphs") << "<p>one</p><p>two</p>" << "one\ntwo";
    QTest::newRow("line break") << "a<br>b" << "a\nb";
    // Letters outside Latin-1 must come through unchanged here, unlike in filterSourceText.
    QTest::newRow("Cyrillic") << QString::fromUtf8("<b>Привет</b>, мир") << QString::fromUtf8("Привет, мир");
    QTest::newRow("Greek") << QString::fromUtf8("<i>Καλημέρα</i>") << QString::fromUtf8("Καλημέρα");
    QTest::newRow("CJK") << QString::fromUtf8("<p>你好世界</p>") << QString::fromUtf8("你好世界");
    QTest::newRow("euro entity") << "5 &euro;" << QString::fromUtf8("5 €");
    QTest::newRow("Latin-1") << QString::fromUtf8("caf&eacute; <u>ü</u>") << QString::fromUtf8("café ü");
}

void TestTextHelpers::richTextToPlainText()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QCOMPARE(::richTextToPlainText(html), plain);
}

QTEST_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
