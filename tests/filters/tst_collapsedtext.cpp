// The body clause's search of a text as if simplified and compared ignoring case: the same
// answer as simplifying the text and searching it, wherever the value lies.
#include "filters/collapsedtext_p.h"

#include <QTest>

// Checks CollapsedTextFinder, which answers whether a text contains a value once white space is
// collapsed and case ignored. simplifiedContains gives the same answer the plain way, and the
// finder has to agree with it. texts holds both to answers written by hand for chosen edge cases,
// while everyPlaceOfTheValue moves a value through generated texts and compares the two with each
// other.
class TestCollapsedText : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void everyPlaceOfTheValue_data();
    void everyPlaceOfTheValue();
};

namespace {

// Builds the whole simplified copy, ends trimmed and each inner run of white space made one space,
// then searches it. The needle is taken as it is, so one with doubled spaces would never be found.
bool simplifiedContains(const QString &text, const QString &needle)
{
    return text.simplified().contains(needle, Qt::CaseInsensitive);
}

} // namespace

void TestCollapsedText::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("found");

    QTest::newRow("word in a long text")
        << QStringLiteral("the packages left today, all of them, in a van") << QStringLiteral("package")
        << true;
    QTest::newRow("word in upper case")
        << QStringLiteral("THE PACKAGES LEFT") << QStringLiteral("package") << true;
    QTest::newRow("needle in mixed case")
        << QStringLiteral("the packages left") << QStringLiteral("PaCkAgE") << true;
    // Each "p" is a false start, and "ppackag" goes wrong only at the last letter; the search has
    // to carry on after each.
    QTest::newRow("many first letters, no word")
        << QStringLiteral("pppp pack pace page ppackag packag") << QStringLiteral("package") << false;
    QTest::newRow("word at the very end")
        << QStringLiteral("a line of words before the last one: package") << QStringLiteral("package")
        << true;
    // The match runs out of text one letter early, so the finder must not look past the end to
    // complete it.
    QTest::newRow("word cut by the end") << QStringLiteral("a line of words before the last one: packag")
                                         << QStringLiteral("package") << false;
    QTest::newRow("word at the very start") << QStringLiteral("package and a long run of words after it")
                                            << QStringLiteral("package") << true;
    QTest::newRow("text shorter than the needle")
        << QStringLiteral("pack") << QStringLiteral("package") << false;
    QTest::newRow("empty text") << QStringLiteral("") << QStringLiteral("package") << false;
    QTest::newRow("text of the needle alone")
        << QStringLiteral("Package") << QStringLiteral("package") << true;
    QTest::newRow("one-unit needle")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz") << QStringLiteral("Q") << true;
    QTest::newRow("one-unit needle, absent")
        << QStringLiteral("abcdefghijklmnopqrstuvwxyz") << QStringLiteral("7") << false;
    // An opening bracket has no other case, so the first unit has just one form to look for.
    QTest::newRow("punctuation first")
        << QStringLiteral("see [w123] and (w124)") << QStringLiteral("(w124)") << true;
    // "@" is 0x40 and "`" is 0x60, the same 0x20 apart as "A" and "a". Ignoring case by that bit
    // alone would wrongly match "`b" here.
    QTest::newRow("@ is not the upper case of `")
        << QStringLiteral("a`b c`d e`f g`h i`j") << QStringLiteral("@b") << false;
    // The first letter is ASCII but the second needs Unicode case rules to match its capital.
    QTest::newRow("non-ASCII unit after the first")
        << u"caf\u00e9 p\u00e4ckage plus more text"_qs << u"P\u00c4CKAGE"_qs << true;
    QTest::newRow("non-ASCII unit after the first, differing")
        << u"caf\u00e9 p\u00e4ckage plus more text"_qs << u"p\u00f6ckage"_qs << false;
    // Each of these characters takes two UTF-16 units, so the word starts at unit 7, not 4.
    QTest::newRow("supplementary characters before the word")
        << u"\U0001F600\U0001F600\U0001F600 package"_qs << QStringLiteral("package") << true;
    // The NUL stands where the "a" should be and the length fits, so only a true comparison of
    // that unit tells them apart; it does not end the string.
    QTest::newRow("NUL after the first letter")
        << QString(QStringLiteral("xxxxxxxxp") + QChar(0) + "ckage") << QStringLiteral("package")
        << false;
    // The needle's single space has to match a newline followed by a tab.
    QTest::newRow("several words over runs of white space")
        << QStringLiteral("the  packages\n\tleft today") << QStringLiteral("packages left") << true;
    QTest::newRow("several words, one missing")
        << QStringLiteral("the packages stayed") << QStringLiteral("packages left") << false;
}

void TestCollapsedText::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, found);
    // The plain search is held to the written answer as well, since everyPlaceOfTheValue has
    // nothing else to measure by.
    QCOMPARE(simplifiedContains(text, needle), found);
    QCOMPARE(CollapsedTextFinder(needle).foundIn(text), found);
}

void TestCollapsedText::everyPlaceOfTheValue_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("placed");
    QTest::newRow("lower case") << QStringLiteral("pack") << QStringLiteral("pack");
    QTest::newRow("upper case") << QStringLiteral("pack") << QStringLiteral("PACK");
    QTest::newRow("mixed case") << QStringLiteral("pAcK") << QStringLiteral("PacK");
    // The filler holds this letter too, so the answer is yes for each text that is not empty.
    QTest::newRow("one unit") << QStringLiteral("p") << QStringLiteral("P");
    // A near miss at each place: the answer has to stay no, whether the second or the last unit
    // differs.
    QTest::newRow("second unit differs") << QStringLiteral("pack") << QStringLiteral("pick");
    QTest::newRow("last unit differs") << QStringLiteral("pack") << QStringLiteral("pacx");
}

void TestCollapsedText::everyPlaceOfTheValue()
{
    QFETCH(QString, needle);
    QFETCH(QString, placed);
    // Filler of the needle's first letter in both cases, so that every place is looked at.
    const CollapsedTextFinder finder(needle);
    // One finder serves all the texts, so a search must leave nothing behind that changes the
    // next. For a value of four letters, length 40 gives the places 0 to 36, and all lengths
    // together 703 texts.
    for (int length = 0; length <= 40; ++length) {
        for (int at = 0; at + placed.size() <= length; ++at) {
            QString text;
            // The filler repeats "Ppx". It has no "a", "c" or "k", so a longer needle can be found
            // only where the value was placed.
            for (int i = 0; i < length; ++i)
                text += i % 3 == 0 ? QLatin1Char('P') : i % 3 == 1 ? QLatin1Char('p') : QLatin1Char('x');
            text.replace(at, placed.size(), placed);
            QVERIFY2(finder.foundIn(text) == simplifiedContains(text, needle), qPrintable(text));
        }
    }
}

// The finder needs no window, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TestCollapsedText)
#include "tst_collapsedtext.moc"
