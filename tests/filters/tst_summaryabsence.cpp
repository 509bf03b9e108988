// The test that rules a message out of a summary search from its Overview line's bytes: it
// may say a field lacks the value only where the field's decoded text lacks it too.
#include "filters/summaryabsence_p.h"
#include "store/overview.h"

#include <QTest>

// Checks SummaryWordAbsence, which answers from a line's raw bytes whether one field lacks a
// value. Rows from lines_data each give a line, a field position, a value and the expected answer,
// and lines asks once per row and holds every "absent" against the decoded field. The answer is
// one-sided: true must be right, while false only means the message can't be ruled out and is
// expected in some rows whose text lacks the value. everyPlaceOfTheValue then moves a short value
// through subjects of many lengths, in place of hand-written rows.
class TestSummaryAbsence : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void everyPlaceOfTheValue();
};

void TestSummaryAbsence::lines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("absent");

    // The fields behind the subject, opening with the TAB that ends it. Positions count from 1, so
    // "17" is field 1, the subject field 2 and the sender field 3.
    const QByteArray rest =
        "\tSender <s@example.org>\tMon, 13 Dec 2010 10:00:00 +0000\t<m@x>\t\t2400\t40";
    const auto subject = [&rest](const QByteArray &text) { return "17\t" + text + rest; };
    QTest::newRow("short subject without the word")
        << subject("meeting 12") << 2 << QByteArray("invoice") << true;
    QTest::newRow("short subject with the word")
        << subject("Invoice 12") << 2 << QByteArray("invoice") << false;
    QTest::newRow("word in upper case, value in lower")
        << subject("an INVOICE") << 2 << QByteArray("invoice") << false;
    QTest::newRow("value in mixed case") << subject("an invoice") << 2 << QByteArray("InVoIcE") << false;
    QTest::newRow("word only in another field")
        << subject("meeting") << 2 << QByteArray("sender") << true;
    // The bytes around the TAB would spell the word if joined, but field 2 is only "inv".
    QTest::newRow("word starting the next field is not the subject's")
        << QByteArray("17\tinv\toice <s@x>\t\t\t\t\t") << 2 << QByteArray("invoice") << true;
    QTest::newRow("long subject, word in the first sixteen bytes")
        << subject("the invoice of the last quarter of the year") << 2 << QByteArray("invoice") << false;
    // Thirteen letters come first, so the word fills bytes 13 to 19 of the subject and neither
    // side of byte 16 holds it whole.
    QTest::newRow("long subject, word across sixteen bytes")
        << subject("abcdefghijklminvoice and more") << 2 << QByteArray("invoice") << false;
    QTest::newRow("long subject, word ending it")
        << subject("abcdefghijklmnopqrstuvwxyz invoice") << 2 << QByteArray("invoice") << false;
    QTest::newRow("long subject, word cut by its end")
        << subject("abcdefghijklmnopqrstuvwxyz invoic") << 2 << QByteArray("invoice") << true;
    // Both near misses share the opening "inv" with the value, so a match on the first letters
    // alone would give the wrong answer.
    QTest::newRow("long subject without the word")
        << subject("abcdefghijklmnopqrstuvwxyz inv0ice invoce") << 2 << QByteArray("invoice") << true;
    // The two bytes of the accented letter lie at 27 and 28. The word isn't there, yet the
    // expected answer is false: with an 8-bit byte in the field the raw bytes don't settle what
    // the decoded text holds.
    QTest::newRow("8-bit byte past the first sixteen")
        << subject("abcdefghijklmnopqrstuvw caf\xc3\xa9") << 2 << QByteArray("invoice") << false;
    QTest::newRow("8-bit byte in a short subject")
        << subject("caf\xc3\xa9") << 2 << QByteArray("invoice") << false;
    // The line holds a backslash and a "t" as two characters. Decoding may turn such a pair into
    // something else, so the field isn't ruled out.
    QTest::newRow("backslash past the first sixteen")
        << subject("abcdefghijklmnopqrstuvw a\\tb") << 2 << QByteArray("invoice") << false;
    // The backslash is added to the finished line, after "40", and so must not spoil the answer
    // for the subject.
    QTest::newRow("backslash in the next field only")
        << subject("meeting") + "\\" << 2 << QByteArray("invoice") << true;
    QTest::newRow("8-bit byte in the next field only")
        << QByteArray("17\tmeeting\tJos\xc3\xa9 <j@x>\t\t\t\t\t") << 2 << QByteArray("invoice") << true;
    QTest::newRow("subject the last field, short")
        << QByteArray("17\tmeeting") << 2 << QByteArray("invoice") << true;
    QTest::newRow("subject the last field, word at its end")
        << QByteArray("17\tan invoice") << 2 << QByteArray("invoice") << false;
    // Ignoring case, the raw bytes match the whole value across the TAB, but the subject ends
    // before it.
    QTest::newRow("value running on into the next field")
        << subject("a long subject, my invoic") << 2 << QByteArray("invoic\tsender") << true;
    QTest::newRow("value running on past the end of the line")
        << QByteArray("17\tmy invoic") << 2 << QByteArray("invoice") << true;
    QTest::newRow("value longer than the subject")
        << subject("inv") << 2 << QByteArray("invoice") << true;
    QTest::newRow("empty subject") << subject("") << 2 << QByteArray("invoice") << true;
    QTest::newRow("no such field") << QByteArray("17\tmeeting") << 5 << QByteArray("invoice") << true;
    // With no TAB to delimit fields the answer is false, unlike the row above, where the fields
    // are delimited but too few.
    QTest::newRow("line without a TAB")
        << QByteArray("17 meeting") << 2 << QByteArray("invoice") << false;
    QTest::newRow("the first letter repeated before the word")
        << subject("iiiiiiiiiiiiiiiiiinvoice") << 2 << QByteArray("invoice") << false;
    // "@" is 0x40 and "`" is 0x60, the same one-bit distance as between "A" and "a". Folding case
    // by that bit on every byte would wrongly find "@b" in "a`b".
    QTest::newRow("@ is not the lower case of `")
        << subject("a`b and c`d and e`f") << 2 << QByteArray("@b") << true;
    QTest::newRow("digits") << subject("order w12345 shipped") << 2 << QByteArray("12345") << false;
    // "q" is at offset 16, the first byte past the first sixteen.
    QTest::newRow("one-letter value")
        << subject("abcdefghijklmnopqrstuvwxyz") << 2 << QByteArray("Q") << false;
    QTest::newRow("sender field") << subject("meeting") << 3 << QByteArray("example") << false;
}

void TestSummaryAbsence::lines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, position);
    QFETCH(QByteArray, value);
    const QString text = QString::fromUtf8(value);
    QFETCH(bool, absent);
    SummaryWordAbsence absence;
    absence.addWord(position, text);
    QVERIFY(absence.usable());
    // The line's bytes as they lie in a mapped file: nothing readable after its end.
    QByteArray exact(line.size(), Qt::Uninitialized);
    std::copy(line.cbegin(), line.cend(), exact.begin());
    QCOMPARE(absence.absentFromLine(QByteArrayView(exact.constData(), exact.size())), absent);
    // Checked only for true, since a false answer claims nothing about the text.
    if (absent)
        QVERIFY(!overviewLineField(line, position).contains(text, Qt::CaseInsensitive));
}

void TestSummaryAbsence::everyPlaceOfTheValue()
{
    // The value at every place of subjects of every length to 40, with the next fields
    // behind it or not: found wherever it lies, whole.
    for (const bool last : {false, true}) {
        for (int length = 0; length <= 40; ++length) {
            // Lengths below 3 have no place for the value and run no case; length 40 tries places
            // 0 to 37.
            for (int at = 0; at + 3 <= length; ++at) {
                QByteArray text(length, 'x');
                text.replace(at, 3, "aBc");
                const QByteArray line = "9\t" + text
                                        + (last ? QByteArray() : QByteArray("\tS <s@x>\t\t\t\t\t"));
                SummaryWordAbsence absence;
                absence.addWord(2, QStringLiteral("abc"));
                QVERIFY2(!absence.absentFromLine(line), line.constData());
                // "abd" differs from the text's "aBc" only in its last letter, so it must be ruled
                // out even where two letters match.
                SummaryWordAbsence other;
                other.addWord(2, QStringLiteral("abd"));
                QVERIFY2(other.absentFromLine(line), line.constData());
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestSummaryAbsence)
#include "tst_summaryabsence.moc"
