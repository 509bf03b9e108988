/*
 * Checks the text helpers behind the compose window with small tables of input and expected
 * output: wrapping, quoting, rewrapping of quoted text, counting body lines and merging address
 * lists. Most of the functions get all they need as arguments, but quoteText() also reads the
 * settings, so these are put back to their defaults before each row. The expected strings spell
 * out each newline, because the line ends are a large part of what is tested.
 */
#include "compose/composetext_p.h"
#include "toolkit/settings/config.h"

#include <QTest>

class TestComposeText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Config::resetToDefaults(); }
    void init() { Config::resetToDefaults(); }

    // Each line of the result ends in a newline, so even an empty text gives one. A text that
    // already ends in LF has an empty last line, which gets its own.
    void wrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("wrapped");
        QTest::newRow("three words") << "abc def ghi" << 5 << "abc\ndef\nghi\n";
        // A word longer than the width is not cut; the line simply runs over.
        QTest::newRow("long word") << "abcdefghijklmnopqrstuvwxyz0123" << 10
                                   << "abcdefghijklmnopqrstuvwxyz0123\n";
        QTest::newRow("empty") << "" << 10 << "\n";
        QTest::newRow("trailing LF") << "ab cd\n" << 72 << "ab cd\n\n";
        QTest::newRow("TAB breaks") << "abc\tdef" << 4 << "abc\ndef\n";
        // The blank at position 5 may be used as the break, since the five characters before it
        // just fill the width.
        QTest::newRow("break at the width") << "abcde fgh" << 5 << "abcde\nfgh\n";
        // The blanks stand at 2, 5 and 8. With width 7, the one at 5 is the last that can be used,
        // which leaves "ef gh" for the next line.
        QTest::newRow("last break before the width") << "ab cd ef gh" << 7 << "ab cd\nef gh\n";
        QTest::newRow("long word then short") << "abcdefghij kl mn" << 4 << "abcdefghij\nkl\nmn\n";
        QTest::newRow("lines kept apart") << "a b c\n\nd" << 3 << "a b\nc\n\nd\n";
        QTest::newRow("fits exactly") << "abc de" << 6 << "abc de\n";
    }

    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, wrapped);
        QCOMPARE(wrapText(text, width), wrapped);
    }

    // Only plain text with wrapping on is changed: at width 5 "cc" moves to a second line and a
    // final newline is added. Otherwise the text comes back as it was, with no newline, and rich
    // text ignores the wrap setting.
    void bodyText_data()
    {
        QTest::addColumn<bool>("richText");
        QTest::addColumn<bool>("wrapEnabled");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain, wrapped") << false << true << "aa bb\ncc\n";
        QTest::newRow("plain, not wrapped") << false << false << "aa bb cc";
        QTest::newRow("rich") << true << true << "aa bb cc";
    }

    void bodyText()
    {
        QFETCH(bool, richText);
        QFETCH(bool, wrapEnabled);
        QFETCH(QString, body);
        QCOMPARE(composeBodyText(QStringLiteral("aa bb cc"), richText, wrapEnabled, 5), body);
    }

    void quote_data()
    {
        QTest::addColumn<bool>("quoteText");
        QTest::addColumn<bool>("quoteSigs");
        QTest::addColumn<bool>("autoWrap");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        // The line "-- " starts the signature, and it is left out together with all that follows.
        QTest::newRow("signature left out") << true << false << false << "> " << 0
                                            << "Hello\n-- \nJane" << "> Hello\n";
        QTest::newRow("signature quoted") << true << true << false << "> " << 0
                                          << "Hello\n-- \nJane" << "> Hello\n> -- \n> Jane\n";
        // The separator is two dashes and exactly one blank: neither none nor two will do.
        QTest::newRow("not a separator") << true << false << false << "> " << 0
                                         << "--\n--  \nx" << "> --\n> --  \n> x\n";
        QTest::newRow("custom prefix") << true << false << false << "| " << 0 << "a\nb"
                                       << "| a\n| b\n";
        // With quoting off, the other settings have no effect: the signature stays and nothing is
        // wrapped.
        QTest::newRow("quoting off") << false << false << true << "> " << 72 << "a\n-- \nb"
                                     << "a\n-- \nb";
        QTest::newRow("rewrapped: lines that fit kept") << true << false << true << "> " << 72
                                                        << "one\ntwo\n" << "> one\n> two\n> \n\n";
        // "> one two" takes exactly 9 columns. "three" is left over, and "> three four" would need
        // 12, so "four" gets its own line.
        QTest::newRow("rewrapped: a line too long") << true << false << true << "> " << 9
                                                    << "one two three\nfour\n"
                                                    << "> one two\n> three\n> four\n> \n\n";
        QTest::newRow("width 0 not rewrapped") << true << false << true << "> " << 0
                                               << "one\ntwo" << "> one\n> two\n";
        QTest::newRow("trailing LF gains an empty line") << true << false << false << "> " << 0
                                                         << "one\n" << "> one\n> \n";
    }

    void quote()
    {
        QFETCH(bool, quoteText);
        QFETCH(bool, quoteSigs);
        QFETCH(bool, autoWrap);
        QFETCH(QString, prefix);
        QFETCH(int, width);
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        Config::setBool(ConfigKey::QuoteText, quoteText);
        Config::setBool(ConfigKey::QuoteSigs, quoteSigs);
        Config::setBool(ConfigKey::AutoWrapCompose, autoWrap);
        Config::setString(ConfigKey::QuotePrefix, prefix);
        // The leading :: is needed because the bool fetched above has the same name and hides the
        // function.
        QCOMPARE(::quoteText(text, width), quoted);
    }

    void rewrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("rewrapped");
        QTest::newRow("lines that fit stay") << "> one\n> two" << 72 << "> one\n> two\n";
        // "> one two three" has 15 characters, over the limit of 10, so its paragraph is flowed:
        // "> one two" takes 9, and "> three four" would take 12.
        QTest::newRow("a line too long joins its paragraph") << "> one two three\n> four" << 10
                                                             << "> one two\n> three\n> four\n";
        QTest::newRow("depth change") << "> one\n> > two" << 72 << "> one\n> > two\n";
        QTest::newRow("marker without blank, fitting") << ">one\n>two" << 72 << ">one\n>two\n";
        // Flowing also writes the marker anew as "> " with a blank, while the row above keeps ">"
        // as it was because its lines fit.
        QTest::newRow("marker without blank, flowed") << ">one two\n>three" << 7
                                                       << "> one\n> two\n> three\n";
        QTest::newRow("leading blank after marker") << "> one\n>   indented\n> two" << 72
                                                    << "> one\n>   indented\n> two\n";
        QTest::newRow("blank line ends a paragraph") << "> a\n>\n> b" << 72 << "> a\n>\n> b\n";
        QTest::newRow("wrapped to width") << "> aaa bbb ccc ddd" << 9
                                          << "> aaa bbb\n> ccc ddd\n";
        QTest::newRow("unquoted run kept") << "one\ntwo" << 72 << "one\ntwo\n";
        QTest::newRow("unquoted run reflowed") << "one two\nthree" << 5 << "one\ntwo\nthree\n";
        // The prefix alone takes 6 of the 4 columns allowed, so the text still moves on, one word
        // to a line.
        QTest::newRow("narrower than its prefix") << "> > > aa bb" << 4
                                                  << "> > > aa\n> > > bb\n";
        QTest::newRow("trailing LF gains an empty line") << "> a\n" << 72 << "> a\n\n";
        QTest::newRow("empty") << "" << 72 << "\n";
    }

    void rewrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, rewrapped);
        QCOMPARE(rewrapQuotedText(text, width), rewrapped);
    }

    // Counting starts after the first empty line and leaves out the empty lines at the end. Inner
    // ones count, as does a last line without a newline: "one", "" and "two" make 3.
    void bodyLines_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("lines");
        QTest::newRow("three lines, two empty after") << QByteArray("A: b\n\none\ntwo\nthree\n\n\n") << 3;
        QTest::newRow("no empty line") << QByteArray("A: b\nC: d\n") << 0;
        QTest::newRow("empty body") << QByteArray("A: b\n\n") << 0;
        QTest::newRow("empty lines inside kept") << QByteArray("A: b\n\none\n\ntwo") << 3;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void bodyLines()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, lines);
        QCOMPARE(countBodyLines(message), lines);
    }

    void unique_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<QString>("result");
        QTest::newRow("later repeat kept in its place")
            << "ann@x.org, bob@y.org, Ann Example <ANN@X.ORG>" << ""
            << "bob@y.org, Ann Example <ANN@X.ORG>";
        QTest::newRow("exclusion") << "ann@x.org, bob@y.org, Ann Example <ANN@X.ORG>"
                                   << "Bob <BOB@y.org>" << "Ann Example <ANN@X.ORG>";
        // A comma inside quotes does not split the list, and the blanks around each entry are
        // trimmed.
        QTest::newRow("quoted comma") << "\"Doe, Jane\" <j@x.org>,  k@x.org " << ""
                                      << "\"Doe, Jane\" <j@x.org>, k@x.org";
        QTest::newRow("all excluded") << "a@x.org" << "a@x.org, b@x.org" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void unique()
    {
        QFETCH(QString, list);
        QFETCH(QString, exclude);
        QFETCH(QString, result);
        QCOMPARE(uniqueAddresses(list, exclude), result);
    }
};

QTEST_MAIN(TestComposeText)
#include "tst_composetext.moc"
