/*
 * Checks the conversions behind the list's columns against literal tables: cutting a column string
 * into tokens, decoding a token, turning sort and grouping letters into numbers and back, and
 * sorting ages in days into date buckets. Each test is a pair of slots, the _data one supplying
 * rows to the one named like it, and nothing is carried over from one row to the next. Kinds,
 * widths and captions are written out as plain values, so renumbering a column shows up here as a
 * failure.
 */
#include "folders/messagecolumns.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

class TestMessageColumns : public QObject
{
    Q_OBJECT

private slots:
    void splitting_data();
    void splitting();
    void tokens_data();
    void tokens();
    void sortLetters_data();
    void sortLetters();
    void groupingLetters_data();
    void groupingLetters();
    void buckets_data();
    void buckets();
};

// A token is a letter with the digits that follow it. Blanks and commas separate tokens, and
// digits before the first letter are dropped, so "12S3" gives S3. Splitting does not judge the
// letter: a lower-case s comes through and is turned down later, when the token is parsed.
void TestMessageColumns::splitting_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("defaults") << "SFR" << QStringList{"S", "F", "R"};
    QTest::newRow("widths") << "S150TDA" << QStringList{"S150", "T", "D", "A"};
    QTest::newRow("blanks and commas") << " S120, F ,R80" << QStringList{"S120", "F", "R80"};
    QTest::newRow("leading digits skipped") << "12S3" << QStringList{"S3"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("lower case kept as a token") << "sF" << QStringList{"s", "F"};
}

void TestMessageColumns::splitting()
{
    QFETCH(QString, columns);
    QFETCH(QStringList, tokens);
    QCOMPARE(splitColumnString(columns), tokens);
}

// Kind 0 means the letter is unknown. Digits override the default width, so S gives 250 and S150
// gives 150. They are read for an unknown letter too: W gives width 0, W40 gives 40.
void TestMessageColumns::tokens_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("icon");
    QTest::newRow("subject default") << "S" << 2 << "Subject" << 250 << false;
    QTest::newRow("subject width") << "S150" << 2 << "Subject" << 150 << false;
    QTest::newRow("received") << "R" << 3 << "Received" << 150 << false;
    QTest::newRow("unread icon") << "Q" << 1 << "" << 28 << true;
    // The header is empty as it is for Q, yet this is no icon column, so an empty header does not
    // make one.
    QTest::newRow("thread counts no icon") << "O" << 20 << "" << 50 << false;
    QTest::newRow("junk") << "J" << 21 << "Junk %" << 50 << false;
    QTest::newRow("unknown letter") << "W" << 0 << "" << 0 << false;
    QTest::newRow("lower case") << "s" << 0 << "" << 0 << false;
    QTest::newRow("unknown with width") << "W40" << 0 << "" << 40 << false;
}

void TestMessageColumns::tokens()
{
    QFETCH(QString, token);
    QFETCH(int, kind);
    QFETCH(QString, header);
    QFETCH(int, width);
    QFETCH(bool, icon);
    QString gotHeader;
    // No row expects -1, so a width that is never written fails even where 0 is expected.
    int gotWidth = -1;
    QPixmap gotIcon;
    QCOMPARE(parseColumnToken(token, &gotHeader, &gotWidth, &gotIcon), kind);
    QCOMPARE(gotHeader, header);
    QCOMPARE(gotWidth, width);
    QCOMPARE(isIconColumn(kind), icon);
}

// The first letter decides, so "Sd" gives the subject column. Upper case stands for ascending and
// lower case for descending. Kind 0 has no letter and gives a zero character both ways.
void TestMessageColumns::sortLetters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<char>("ascending");
    QTest::addColumn<char>("descending");
    QTest::newRow("received") << "r" << 3 << 'R' << 'r';
    QTest::newRow("subject") << "Sd" << 2 << 'S' << 's';
    QTest::newRow("identity") << "Y" << 24 << 'Y' << 'y';
    QTest::newRow("none") << "" << 0 << char(0) << char(0);
    QTest::newRow("digit") << "1" << 0 << char(0) << char(0);
}

void TestMessageColumns::sortLetters()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(char, ascending);
    QFETCH(char, descending);
    QCOMPARE(columnForSortLetter(text), kind);
    QCOMPARE(columnLetter(kind, true), ascending);
    QCOMPARE(columnLetter(kind, false), descending);
}

// Letters are read in either case and written back in upper case, so f returns as F. An unknown or
// empty letter gives 0, which turns back into an empty string.
void TestMessageColumns::groupingLetters_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QString>("back");
    QTest::newRow("date") << "D" << 2 << "D";
    QTest::newRow("sender lower") << "f" << 3 << "F";
    QTest::newRow("recipient") << "T" << 4 << "T";
    QTest::newRow("newsgroup") << "N" << 5 << "N";
    QTest::newRow("account") << "A" << 6 << "A";
    QTest::newRow("group") << "G" << 7 << "G";
    QTest::newRow("other") << "X" << 0 << "";
    QTest::newRow("empty") << "" << 0 << "";
}

void TestMessageColumns::groupingLetters()
{
    QFETCH(QString, letter);
    QFETCH(int, grouping);
    QFETCH(QString, back);
    QCOMPARE(groupingForLetter(letter), grouping);
    QCOMPARE(letterForGrouping(grouping), back);
}

// Days 0 to 6 have a bucket each. After that 7 to 12 give 7, 13 to 19 give 14, 20 to 28 give 21,
// 29 to 58 give 30, and from 59 on it is 60. The rows stand on both sides of each of these limits.
void TestMessageColumns::buckets_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("bucket");
    QTest::addColumn<QString>("caption");
    // Tuesday 15 December 2026, noon.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1797336000, Qt::UTC);
    // Weekday names depend on the system's language, so they are worked out and not written down:
    // two days before the Tuesday is Sunday, six days before it is Wednesday.
    const QString sunday = QLocale::system().toString(now.addDays(-2), QStringLiteral("dddd"));
    const QString wednesday = QLocale::system().toString(now.addDays(-6), QStringLiteral("dddd"));
    QTest::newRow("0") << 0 << 0 << "Today";
    QTest::newRow("1") << 1 << 1 << "Yesterday";
    QTest::newRow("2") << 2 << 2 << sunday;
    QTest::newRow("6") << 6 << 6 << wednesday;
    QTest::newRow("7") << 7 << 7 << "Last Week";
    QTest::newRow("12") << 12 << 7 << "Last Week";
    QTest::newRow("13") << 13 << 14 << "Two Weeks Ago";
    QTest::newRow("19") << 19 << 14 << "Two Weeks Ago";
    QTest::newRow("20") << 20 << 21 << "This Month";
    QTest::newRow("28") << 28 << 21 << "This Month";
    QTest::newRow("29") << 29 << 30 << "Last Month";
    QTest::newRow("58") << 58 << 30 << "Last Month";
    QTest::newRow("59") << 59 << 60 << "Older Than Two Months";
    QTest::newRow("400") << 400 << 60 << "Older Than Two Months";
    // A date three days ahead keeps its negative number and has no caption.
    QTest::newRow("future") << -3 << -3 << "";
}

void TestMessageColumns::buckets()
{
    QFETCH(int, days);
    QFETCH(int, bucket);
    QFETCH(QString, caption);
    // This has to be the same moment as in the table, or the weekday captions would not match.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1797336000, Qt::UTC);
    QCOMPARE(dateBucket(days), bucket);
    QCOMPARE(dateBucketCaption(bucket, now), caption);
}

// The tokens test creates pixmaps, which need the GUI application object that this macro sets up.
QTEST_MAIN(TestMessageColumns)
#include "tst_messagecolumns.moc"
