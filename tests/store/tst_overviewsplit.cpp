/*
 * Checks the two steps from stored Overview bytes to message fields: splitting the bytes into
 * decoded lines, then taking one line apart into its fields and undoing the escapes. Both work
 * purely in memory, and the rows concentrate on input that is cut short, badly encoded or in an
 * older form.
 */
#include "store/overview.h"
#include "store/overviewfile.h"

#include <QTest>

class OverviewSplitTest : public QObject
{
    Q_OBJECT

private slots:
    void splitsFileIntoLines_data();
    void splitsFileIntoLines();
    void parsesFields_data();
    void parsesFields();
};

void OverviewSplitTest::splitsFileIntoLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("only LFs") << QByteArray("\n\n\n") << QStringList();
    QTest::newRow("two lines") << QByteArray("1\tA\n2\tB\n") << QStringList{"1\tA", "2\tB"};
    QTest::newRow("last line without LF (killed append)")
        << QByteArray("1\tA\n2\tB") << QStringList{"1\tA", "2\tB"};
    QTest::newRow("blank lines between") << QByteArray("\n1\tA\n\n\n2\tB\n\n")
                                         << QStringList{"1\tA", "2\tB"};
    QTest::newRow("CR stays in the line") << QByteArray("1\tA\r\n") << QStringList{"1\tA\r"};
    QTest::newRow("UTF-8 subject") << QByteArray("1\tCaf\xc3\xa9 \xe2\x82\xac\n")
                                   << QStringList{QString::fromUtf8("1\tCaf\xc3\xa9 \xe2\x82\xac")};
    // A cut multi-byte sequence before the LF must not swallow the next line.
    QTest::newRow("cut UTF-8 sequence at line end")
        << QByteArray("1\tA\xc3\n2\tB\n")
        << QStringList{QString::fromUtf8("1\tA\xc3"), "2\tB"};
    // E9 would start a three-byte UTF-8 sequence, but the LF after it cannot continue one. The
    // byte alone becomes a replacement character and the second line stays whole.
    QTest::newRow("Latin-1 byte from an older writer")
        << QByteArray("1\tcaf\xe9\n2\tB\n") << QStringList{QString::fromUtf8("1\tcaf\xe9"), "2\tB"};
}

void OverviewSplitTest::splitsFileIntoLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QStringList split = splitOverviewText(bytes);
    QCOMPARE(split, lines);
    // The same lines as decoding the whole file and splitting it afterwards.
    QCOMPARE(split, QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

void OverviewSplitTest::parsesFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields"); // subject, from, id, references, to, newsgroups

    // Counting the number as field 0, the values come from fields 1 to 4, 6 and 8. Fields 5 and 7
    // are empty here and are not among the results.
    QTest::newRow("full line")
        << QStringLiteral("7\tHello\tann@example.org\t<a@x>\t<p@x> <q@x>\t\tbob@example.net\t\tcomp.misc")
        << QStringList{"Hello", "ann@example.org", "<a@x>", "<p@x> <q@x>", "bob@example.net",
                       "comp.misc"};
    // Real TABs separate the fields first; a backslash with t, n or another backslash is decoded
    // afterwards, so a decoded TAB does not start a new field.
    QTest::newRow("escapes in fields")
        << QStringLiteral("7\tA\\tB\\\\C\tann\t<a@x>\t\t\tto\\nme")
        << QStringList{"A\tB\\C", "ann", "<a@x>", "", "to\nme", ""};
    QTest::newRow("fields missing at the end")
        << QStringLiteral("7\tOnly subject") << QStringList{"Only subject", "", "", "", "", ""};
    // The line holds no real TAB at all, so the escaped ones are taken as the separators.
    QTest::newRow("no TAB: separators escaped by an older writer")
        << QStringLiteral("7\\tOld\\tann\\t<o@x>")
        << QStringList{"Old", "ann", "<o@x>", "", "", ""};
    QTest::newRow("empty line") << QString() << QStringList{"", "", "", "", "", ""};
}

void OverviewSplitTest::parsesFields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QString subject, from, id, references, to, newsgroups;
    // Returns true even for the empty line, where all six outputs must come back empty. The number
    // at the start of the line is not compared.
    QVERIFY(parseOverviewLine(line, nullptr, &subject, &from, &id, &references, &to, &newsgroups,
                              false));
    QCOMPARE(QStringList({subject, from, id, references, to, newsgroups}), fields);
}

QTEST_GUILESS_MAIN(OverviewSplitTest)
#include "tst_overviewsplit.moc"
