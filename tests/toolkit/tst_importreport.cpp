// The report an import gives once at its end: losses grouped by kind and detail, counted,
// named by their first few entries, and short enough for a message box however many there
// were.
#include "toolkit/util/importreport.h"

#include <QTest>

namespace {

// The arguments of one ImportReport::add() call, in the order lines() passes them. Both wordings
// go with each loss, as the count that picks between them is known only when the report is
// written.
struct Loss
{
    const char *one;
    const char *many;
    QString detail;
    QString name;
};

// %1 takes the count and %2 the detail. The noStart pair has no %2, so its rows pass an empty
// detail.
const char skippedOne[] = "%1 event skipped: %2";
const char skippedMany[] = "%1 events skipped: %2";
const char noStartOne[] = "%1 event skipped: it has no start";
const char noStartMany[] = "%1 events skipped: they have no start";

} // namespace

// The lists travel from lines_data() to QFETCH inside a QVariant, which needs the type declared.
Q_DECLARE_METATYPE(QList<Loss>)

class TestImportReport : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void staysShort();
};

void TestImportReport::lines_data()
{
    QTest::addColumn<QList<Loss>>("losses");
    QTest::addColumn<QString>("text");
    const QString feb30 = QStringLiteral("the date 2024-02-30 does not exist");
    QTest::newRow("nothing lost") << QList<Loss>{} << "";
    QTest::newRow("one") << QList<Loss>{{skippedOne, skippedMany, feb30, "Board meeting"}}
                         << "1 event skipped: the date 2024-02-30 does not exist (Board meeting)";
    QTest::newRow("three of a kind, named")
        << QList<Loss>{{skippedOne, skippedMany, feb30, "Board meeting"},
                       {skippedOne, skippedMany, feb30, "Lunch"},
                       {skippedOne, skippedMany, feb30, "Review"}}
        << "3 events skipped: the date 2024-02-30 does not exist (Board meeting, Lunch, Review)";
    // Three names are the limit: the fourth loss still raises the count to 4, but an ellipsis
    // stands in place of its name.
    QTest::newRow("more than are named")
        << QList<Loss>{{skippedOne, skippedMany, feb30, "A"}, {skippedOne, skippedMany, feb30, "B"},
                       {skippedOne, skippedMany, feb30, "C"}, {skippedOne, skippedMany, feb30, "D"}}
        << QStringLiteral("4 events skipped: the date 2024-02-30 does not exist (A, B, C, \u2026)");
    // Two losses are counted and one has a name, so the ellipsis here stands for the loss without
    // one.
    QTest::newRow("unnamed entries counted, not listed")
        << QList<Loss>{{noStartOne, noStartMany, QString(), QString()},
                       {noStartOne, noStartMany, QString(), "x"}}
        << "2 events skipped: they have no start (x, \u2026)";
    // A and D form one group although two other losses lie between them. Groups are ordered by
    // their first loss, so A's line leads, and the same wording with another date gets its own
    // line.
    QTest::newRow("another detail, another line, in the order met")
        << QList<Loss>{{skippedOne, skippedMany, feb30, "A"},
                       {noStartOne, noStartMany, QString(), "B"},
                       {skippedOne, skippedMany, "the date 2023-02-29 does not exist", "C"},
                       {skippedOne, skippedMany, feb30, "D"}}
        << "2 events skipped: the date 2024-02-30 does not exist (A, D)\n"
           "1 event skipped: it has no start (B)\n"
           "1 event skipped: the date 2023-02-29 does not exist (C)";
    // Filling in the detail and then replacing markers again would damage this text, so its %1 and
    // %2 must come out untouched.
    QTest::newRow("a detail holding a marker stays as it is")
        << QList<Loss>{{skippedOne, skippedMany, "the zone %1%2 is unknown", "A"}}
        << "1 event skipped: the zone %1%2 is unknown (A)";
    // The line break turns into a blank, so one name cannot split a report line. 24 characters of
    // the name are left before the ellipsis.
    QTest::newRow("long names cut, line breaks made blanks")
        << QList<Loss>{{noStartOne, noStartMany, QString(),
                        "A very long summary\nof a meeting that goes on and on"}}
        << QStringLiteral("1 event skipped: it has no start (A very long summary of a\u2026)");
}

void TestImportReport::lines()
{
    QFETCH(QList<Loss>, losses);
    QFETCH(QString, text);
    ImportReport report;
    for (const Loss &loss : losses)
        report.add(loss.one, loss.many, loss.detail, loss.name);
    QCOMPARE(report.text(), text);
    QCOMPARE(report.isEmpty(), losses.isEmpty());
    // count() is the number of losses, not of lines: the row with A, B, C and D gives three lines
    // and a count of 4.
    QCOMPARE(report.count(), qint64(losses.size()));
}

// Thousands of losses of hundreds of kinds: a few lines, then the rest summed up.
void TestImportReport::staysShort()
{
    ImportReport report;
    // 5000 is 16 times 300 plus 200, so reasons 0 to 199 come up 17 times each and the other
    // hundred 16 times.
    for (int i = 0; i < 5000; ++i)
        report.add(skippedOne, skippedMany, QStringLiteral("reason %1").arg(i % 300),
                   QString(200, QLatin1Char('n')));
    const QStringList lines = report.text().split(QLatin1Char('\n'));
    // Five reasons get a line of their own and the sixth line sums up the rest. The five hold 5 *
    // 17 = 85 losses, which leaves 4915 for the last line.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.last(), QStringLiteral("and %1 more for other reasons").arg(5000 - 5 * 17));
    // Each name is 200 characters long, so the limit holds only if names are cut as well as lines.
    QVERIFY(report.text().toUtf8().size() < 1000);
}

QTEST_MAIN(TestImportReport)
#include "tst_importreport.moc"
