/*
 * Checks the text conversions used to store values in one line: backslash escapes, lists packed
 * into one field, quoted strings and splitting at separators outside quotes. Tables give the exact
 * output for the edge cases, and the round-trip tests show that reading undoes writing when both
 * sides get the same flag. In the tables a C++ literal doubles its backslashes, so "\\s" is the
 * two characters backslash and s.
 */
#include "toolkit/util/escaping.h"

#include <QTest>

class TestEscaping : public QObject
{
    Q_OBJECT
private slots:
    void escape_data();
    void escape();
    void unescape_data();
    void unescape();
    void roundTrip_data();
    void roundTrip();
    void escapedList_data();
    void escapedList();
    void escapedListField_data();
    void escapedListField();
    void quoting_data();
    void quoting();
    void unquote_data();
    void unquote();
    void splitQuoted_data();
    void splitQuoted();
};

void TestEscaping::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("escapeSpaces");
    QTest::addColumn<QString>("escaped");

    // The blank becomes \s and the backslash is doubled; without the doubling, reading back could
    // not tell a backslash in the text from the start of an escape.
    QTest::newRow("blank escaped") << "a b\\c" << QString() << true << "a\\sb\\\\c";
    QTest::newRow("blank kept") << "a b\\c" << QString() << false << "a b\\\\c";
    QTest::newRow("extra comma") << "x,y" << "," << false << "x\\,y";
    QTest::newRow("extra is case-sensitive") << "aA" << "a" << false << "\\aA";
    // A blank given as an extra character gets a backslash in front and stays a blank; the \s form
    // comes from escapeSpaces.
    QTest::newRow("blank as extra") << "a b" << " " << false << "a\\ b";
    QTest::newRow("controls") << "\t\n\r" << QString() << false << "\\t\\n\\r";
    // Characters beyond Latin-1 pass through as they are, while the blank between them is still
    // escaped.
    QTest::newRow("outside Latin-1 unchanged") << QString::fromUtf8("Привет €") << QString() << true
                                               << QString::fromUtf8("Привет\\s€");
    QTest::newRow("empty") << "" << QString() << true << "";
}

void TestEscaping::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, extra);
    QFETCH(bool, escapeSpaces);
    QFETCH(QString, escaped);
    QCOMPARE(escapeText(text, extra, escapeSpaces), escaped);
}

void TestEscaping::unescape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unescapeSpaces");
    QTest::addColumn<QString>("plain");

    // Without unescapeSpaces \s is no special escape, so it follows the general rule: the
    // backslash goes and the letter stays.
    QTest::newRow("\\s kept as s") << "\\s" << false << "s";
    QTest::newRow("\\s as blank") << "\\s" << true << " ";
    QTest::newRow("backslash before letter dropped") << "\\q" << false << "q";
    // A backslash with nothing after it has nothing to escape and disappears without an error.
    QTest::newRow("trailing backslash dropped") << "ab\\" << false << "ab";
    QTest::newRow("doubled backslash") << "a\\\\b" << false << "a\\b";
    // Reading goes from left to right: the first two backslashes give one, and the third joins the
    // n to give a line feed. Replacing escapes one kind at a time could pair them wrongly.
    QTest::newRow("three backslashes then n") << "\\\\\\n" << false << "\\\n";
    QTest::newRow("escapes") << "\\t\\n\\r" << false << "\t\n\r";
    QTest::newRow("plain letters") << "ntrs" << true << "ntrs";
    QTest::newRow("backslash before comma") << "x\\,y" << false << "x,y";
}

void TestEscaping::unescape()
{
    QFETCH(QString, text);
    QFETCH(bool, unescapeSpaces);
    QFETCH(QString, plain);
    QCOMPARE(unescapeText(text, unescapeSpaces), plain);
}

void TestEscaping::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("spaces");

    const QList<QPair<const char *, QString>> texts = {
        {"TAB", QStringLiteral("a\tb")},
        {"LF", QStringLiteral("a\nb")},
        {"CR", QStringLiteral("a\rb")},
        {"CR LF at end", QStringLiteral("line\r\n")},
        {"backslash", QStringLiteral("C:\\dir\\n")},
        {"backslash at end", QStringLiteral("end\\")},
        {"blank", QStringLiteral(" a  b ")},
        {"escape letters", QStringLiteral("\\s\\t\\n\\r")},
        {"non-Latin-1", QString::fromUtf8("Ελληνικά 中文 кириллица \u2028")},
        {"everything", QString::fromUtf8("\t\n\r\\ x\\\\y ü€\U0001F600")},
    };
    // Each text runs with both settings, so ten texts give twenty rows.
    for (const auto &[name, text] : texts) {
        QTest::addRow("%s, spaces", name) << text << true;
        QTest::addRow("%s, no spaces", name) << text << false;
    }
}

void TestEscaping::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, spaces);
    const QString escaped = escapeText(text, QString(), spaces);
    QVERIFY(!escaped.contains(QLatin1Char('\t')));
    QVERIFY(!escaped.contains(QLatin1Char('\n')));
    QVERIFY(!escaped.contains(QLatin1Char('\r')));
    // Blanks may stay in the escaped text when the flag is off, so their absence is checked for
    // the other setting alone.
    if (spaces)
        QVERIFY(!escaped.contains(QLatin1Char(' ')));
    QCOMPARE(unescapeText(escaped, spaces), text);
}

void TestEscaping::escapedList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("readBack");

    QTest::newRow("item with TAB") << QStringList{"a\tb", "c"} << QStringList{"a\tb", "c"};
    QTest::newRow("empty first item") << QStringList{"", "x"} << QStringList{"", "x"};
    QTest::newRow("empty last item") << QStringList{"x", ""} << QStringList{"x", ""};
    // A list with one empty item and an empty list both become an empty field, so reading cannot
    // tell them apart and gives the empty list.
    QTest::newRow("one empty item") << QStringList{""} << QStringList{};
    QTest::newRow("empty list") << QStringList{} << QStringList{};
    QTest::newRow("backslashes and LF") << QStringList{"\\", "a\nb\\t"} << QStringList{"\\", "a\nb\\t"};
}

void TestEscaping::escapedList()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, readBack);
    const QString field = joinEscapedList(list);
    // The TAB that separates items is escaped as well, so the field can stand in a line that uses
    // TABs itself.
    QVERIFY(!field.contains(QLatin1Char('\t')));
    QCOMPARE(splitEscapedList(field), readBack);
}

void TestEscaping::escapedListField_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("field");

    QTest::newRow("two items") << QStringList{"a", "b"} << "a\\tb";
    // Escaping happens twice. The TAB inside the item first becomes \t; the items are then joined
    // with a real TAB and the whole is escaped again, which gives \\t inside the item and \t
    // between the items.
    QTest::newRow("item with TAB") << QStringList{"a\tb", "c"} << "a\\\\tb\\tc";
    QTest::newRow("one empty item") << QStringList{""} << "";
    QTest::newRow("empty list") << QStringList{} << "";
}

void TestEscaping::escapedListField()
{
    QFETCH(QStringList, list);
    QFETCH(QString, field);
    QCOMPARE(joinEscapedList(list), field);
}

void TestEscaping::quoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("quotes");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("quotes and backslashes") << "say \"hi\" \\o/" << true << "\"say \\\"hi\\\" \\\\o/\"";
    // Without enclosing quotes the inner quote is still escaped; the flag governs the outer pair
    // alone.
    QTest::newRow("no enclosing quotes") << "a\"b" << false << "a\\\"b";
    QTest::newRow("empty") << "" << true << "\"\"";
    // The backslash must be doubled, or it would escape the closing quote.
    QTest::newRow("trailing backslash") << "x\\" << true << "\"x\\\\\"";
}

void TestEscaping::quoting()
{
    QFETCH(QString, text);
    QFETCH(bool, quotes);
    QFETCH(QString, quoted);
    QCOMPARE(quoteString(text, quotes), quoted);
    // Reading back needs the same flag as writing, or the outer quotes would be left in the text.
    QCOMPARE(unquoteString(quoted, quotes), text);
}

void TestEscaping::unquote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QString>("plain");

    // One quote character is opening and closing quote at once, and stripping it leaves an empty
    // text.
    QTest::newRow("single quote character") << "\"" << true << "";
    // Without a closing quote nothing is stripped, so the opening one stays part of the text.
    QTest::newRow("only opening quote") << "\"abc" << true << "\"abc";
    QTest::newRow("quotes kept without strip") << "\"a\"" << false << "\"a\"";
    QTest::newRow("lone backslash dropped") << "a\\b" << false << "ab";
    QTest::newRow("three backslashes") << "\\\\\\x" << false << "\\x";
}

void TestEscaping::unquote()
{
    QFETCH(QString, text);
    QFETCH(bool, strip);
    QFETCH(QString, plain);
    QCOMPARE(unquoteString(text, strip), plain);
}

void TestEscaping::splitQuoted_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepEmpty");
    QTest::addColumn<QStringList>("fields");

    // The comma inside quotes does not split, and the field keeps its quotes; removing them is a
    // separate step.
    QTest::newRow("quoted comma") << "," << "a,\"b,c\",d" << false << QStringList{"a", "\"b,c\"", "d"};
    // A separator at the end closes the last field and does not start another, so three commas
    // give three fields, not four.
    QTest::newRow("empty kept, trailing dropped") << "," << "a,,b," << true << QStringList{"a", "", "b"};
    QTest::newRow("empty dropped") << "," << "a,,b," << false << QStringList{"a", "b"};
    QTest::newRow("lone comma kept") << "," << "," << true << QStringList{""};
    QTest::newRow("lone comma dropped") << "," << "," << false << QStringList{};
    // An empty text counts as one empty field, which keepEmpty then keeps or drops.
    QTest::newRow("empty text kept") << "," << "" << true << QStringList{""};
    QTest::newRow("empty text dropped") << "," << "" << false << QStringList{};
    // A separator is matched as a whole, so the single colon in b:c does not split.
    QTest::newRow("long separator") << "::" << "a::b:c::\"::\"" << false << QStringList{"a", "b:c", "\"::\""};
    // A quote that is not closed reaches to the end of the text, so the comma after it does not
    // split.
    QTest::newRow("unterminated quote") << "," << "a,\"b,c" << false << QStringList{"a", "\"b,c"};
    QTest::newRow("no separator") << "," << "abc" << false << QStringList{"abc"};
    QTest::newRow("leading separator kept") << "," << ",a" << true << QStringList{"", "a"};
    // An empty separator matches nowhere, and the text comes back as one field.
    QTest::newRow("empty separator") << "" << "a,b" << false << QStringList{"a,b"};
}

void TestEscaping::splitQuoted()
{
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QFETCH(bool, keepEmpty);
    QFETCH(QStringList, fields);
    QCOMPARE(::splitQuoted(separator, text, keepEmpty), fields);
}

QTEST_GUILESS_MAIN(TestEscaping)
#include "tst_escaping.moc"
