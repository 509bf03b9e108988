// The Filters file: golden bytes, fall-backs, and the reader that writes nothing.
#include "filterstestsupport.h"

#include "filters/filter.h"
#include "filters/filtersfile_p.h"

#include <QTest>

// Checks how filters are written to and read from the Filters file, byte for byte where the format
// matters, and how damaged or odd input is handled. Most tests either write bytes and call
// readFilters, or build filters, save them and read them back. All work on one shared store with a
// last id, a highest ordering and a dirty flag, which init resets together with the file and its
// backup. The clock is held at a fixed time because reading also removes expired filters. The rest
// covers lookup tables, descriptions and the clauses built from a search form.
class TestFiltersFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyActionRoundTrips();
    void idLessBlockKeepsFileUntilSave();
    void argumentsWithTabAndLineFeed();
    void missingEndReadsBackup();
    void duplicateOrderingMoves();
    void blockWithoutEndfilterBeforeEnd();
    void clauseWithBlankInFieldOrEmptyValue();
    void timesReadUnsigned_data();
    void timesReadUnsigned();
    void constructorCounters();
    void batchWritesOnceAtItsEnd();
    void codeTables();
    void descriptions();
    void expiry_data();
    void expiry();
    void searchBody_data();
    void searchBody();
    void searchFormClauses();

private:
    filterstest::Process process;
};

namespace {

// Filter 7 in everyActionFile was last used 1000000 seconds before this, about 11.6 days, so its
// limit of 30 unused days keeps it. With the real clock it would expire while being read.
const qint64 fixedNow = 1600000000;

// The first line is the last id given out, here 7. An action without an argument still has a blank
// after its keyword. The AddHeader line holds four backslashes in the file for one in the
// argument, because the text is escaped twice: one becomes two, two become four.
const char everyActionFile[] =
    "7\n"
    "filter 3\n"
    "name All actions\n"
    "expiry Never\n"
    "interval \n"
    "age 0\n"
    "lastused 1500000000\n"
    "created 1400000000\n"
    "ordering 1\n"
    "flags 1028\n"
    "schedule W1111100\n"
    "opengroups 4,9\n"
    "criteria And Subject >< hello world\n"
    "criteria Or From ~= ^ann@\n"
    "action Junk \n"
    "action Delete \n"
    "action CopyTo 12\n"
    "action MoveTo 13\n"
    "action IncreaseBy 5\n"
    "action DecreaseBy 2\n"
    "action MultiplyBy 3\n"
    "action DivideBy 2\n"
    "action SetTo 9\n"
    "action MarkRead \n"
    "action MarkUnread \n"
    "action MarkReplied \n"
    "action MarkUnreplied \n"
    "action MarkFlagged \n"
    "action MarkUnflagged \n"
    "action Colour 16711680\n"
    "action PlaySample /tmp/ding.wav\n"
    "action AddHeader X-Tag: a\\\\\\\\tb\n"
    "action AppendFile /tmp/out.mbox\n"
    "action ExtractAttachments /tmp/parts\n"
    "action AddToAddressBook From\n"
    "action Reply Thanks\n"
    "action Forward bob@example.net\n"
    "action ForwardAttachment carol@example.net\n"
    "action Bounce dave@example.net\n"
    "endfilter\n"
    "filter 7\n"
    "name Empty\n"
    "expiry WhenUnused\n"
    "interval Days\n"
    "age 30\n"
    "lastused 1599000000\n"
    "created 1599000000\n"
    "ordering 2\n"
    "flags 8\n"
    "schedule \n"
    "opengroups \n"
    "endfilter\n"
    "end\n";

} // namespace

void TestFiltersFile::initTestCase()
{
    process.start();
    setClockForTesting([] { return fixedNow; });
}

// The flag and files are cleared after the filters are deleted, so nothing the deletion may have
// marked or written reaches the next test. A leftover backup would matter too, since the reader
// falls back to it.
void TestFiltersFile::init()
{
    deleteAllFilters();
    filterStore().setLastId(0);
    filterStore().setMaxOrdering(0);
    filterStore().setDirty(false);
    filterstest::removeFile(QStringLiteral("Filters"));
    filterstest::removeFile(QStringLiteral("Filters.backup"));
    // missingEndReadsBackup expects no reports at all, so those of earlier tests have to go.
    process.messages->clear();
}

void TestFiltersFile::cleanup()
{
    // Filters made with new enter the store from their constructor. The tests therefore keep no
    // pointer for clean-up and leave the deletion to this call.
    deleteAllFilters();
}

void TestFiltersFile::everyActionRoundTrips()
{
    filterstest::writeBytes(QStringLiteral("Filters"), everyActionFile);
    QVERIFY(readFilters(false));
    QCOMPARE(filterStore().filters().size(), 2);
    const Filter *first = filterStore().filters().first();
    QCOMPARE(first->actions().size(), 25);
    // An action without an argument reads back as one empty argument, not as an empty list.
    QCOMPARE(first->actions().at(0).arguments, QStringList{QString()});
    // Index 17 is the AddHeader action. Its argument holds one real backslash followed by the
    // letter t, not a tab, so unescaping must undo exactly two rounds.
    QCOMPARE(first->actions().at(17).argument(), QStringLiteral("X-Tag: a\\tb"));
    QCOMPARE(first->openGroupIds(), (QList<int>{4, 9}));
    // The value is the rest of the line, so blanks inside it survive.
    QCOMPARE(first->criteria().at(0).value, QStringLiteral("hello world"));
    QCOMPARE(first->criteria().at(1).op, 9);
    // A successful read leaves a backup with the same bytes as the file.
    QCOMPARE(filterstest::readBytes(QStringLiteral("Filters.backup")), QByteArray(everyActionFile));
    // Nothing changed since the read, so the flag is set by hand to ask for a full rewrite.
    filterStore().setDirty(true);
    QVERIFY(writeFilters());
    QCOMPARE(filterstest::readBytes(QStringLiteral("Filters")), QByteArray(everyActionFile));
    // The temporary file used while saving must not stay behind.
    QVERIFY(!QFile::exists(filterstest::configFile(QStringLiteral("Filters~"))));
}

// A block with id 0 gets the next id after the one on the first line: 5 gives 6. The reader only
// marks the store dirty for this; the file on disk keeps its bytes until writeFilters is called.
void TestFiltersFile::idLessBlockKeepsFileUntilSave()
{
    const QByteArray text = "5\n"
                            "filter 0\nname New\nordering 1\nflags 4\nendfilter\n"
                            "filter 5\nname Old\nordering 2\nflags 4\n"
                            "action SetTo 3\nendfilter\n"
                            "end\n";
    filterstest::writeBytes(QStringLiteral("Filters"), text);
    QVERIFY(readFilters(false));
    QCOMPARE(filterStore().filters().size(), 2);
    QCOMPARE(filterstest::readBytes(QStringLiteral("Filters")), text);
    QCOMPARE(filterstest::readBytes(QStringLiteral("Filters.backup")), text);
    QVERIFY(filterStore().isDirty());
    QCOMPARE(findFilterByName(QStringLiteral("New"))->id(), 6);
    QVERIFY(writeFilters());
    const QByteArray written = filterstest::readBytes(QStringLiteral("Filters"));
    // The first 6 is the raised last id and the second is the new filter's own. The block stands
    // before filter 5 because its ordering is lower, not because of its id.
    QVERIFY(written.startsWith("6\nfilter 6\nname New\n"));
    QVERIFY(written.contains("filter 5\nname Old\n"));
    QVERIFY(written.contains("action SetTo 3\n"));
    QVERIFY(written.endsWith("endfilter\nend\n"));
}

void TestFiltersFile::argumentsWithTabAndLineFeed()
{
    // Covers the characters that would break the line format: a line feed would end the line
    // early. The empty middle argument of Forward must keep its place, or c\d would come back as
    // the second argument.
    new Filter(1, QStringLiteral("Args"), 0, 0, 0, 0, 0, 1, {},
               {FilterAction{FilterActionType::AddHeader, {QStringLiteral("X-A: 1\nX-B:\t2")}},
                FilterAction{FilterActionType::Forward, {QStringLiteral("a b"), QString(), QStringLiteral("c\\d")}},
                FilterAction{FilterActionType::MarkRead, {QString()}}},
               {}, 0, QString());
    QVERIFY(writeFilters());
    const QByteArray written = filterstest::readBytes(QStringLiteral("Filters"));
    // In the file this is two backslashes and a letter: the line feed becomes backslash n in the
    // first round of escaping, and the second round doubles the backslash.
    QVERIFY(written.contains("action AddHeader X-A: 1\\\\nX-B:\\\\t2\n"));
    QVERIFY(written.contains("action MarkRead \n"));
    QVERIFY(readFilters(false));
    const FilterActions actions = filterStore().filters().first()->actions();
    QCOMPARE(actions.at(0).arguments, QStringList{QStringLiteral("X-A: 1\nX-B:\t2")});
    QCOMPARE(actions.at(1).arguments, (QStringList{QStringLiteral("a b"), QString(), QStringLiteral("c\\d")}));
    QCOMPARE(actions.at(2).arguments, QStringList{QString()});
}

void TestFiltersFile::missingEndReadsBackup()
{
    filterstest::writeBytes(QStringLiteral("Filters.backup"),
                            "2\nfilter 2\nname Backup\nordering 1\nendfilter\nend\n");
    // Cut off in the middle of a keyword. Without the closing end line the whole file is rejected,
    // so nothing of "Cut" is kept and the backup is read instead, without a report.
    filterstest::writeBytes(QStringLiteral("Filters"), "3\nfilter 3\nname Cut\nord");
    QVERIFY(readFilters(false));
    QCOMPARE(filterNames(), QStringList{QStringLiteral("Backup")});
    QVERIFY(process.messages->reports().isEmpty());

    filterstest::removeFile(QStringLiteral("Filters"));
    filterstest::removeFile(QStringLiteral("Filters.backup"));
    // With neither file present the read still succeeds, as on a first start. It also replaces
    // what was loaded, so the "Backup" filter from above is gone.
    QVERIFY(readFilters(false));
    QVERIFY(filterStore().filters().isEmpty());
}

// Two filters may not share an ordering. The first read keeps 4, and the second moves behind the
// highest one so far, to 5.
void TestFiltersFile::duplicateOrderingMoves()
{
    filterstest::writeBytes(QStringLiteral("Filters"),
                            "2\nfilter 1\nname A\nordering 4\nendfilter\n"
                            "filter 2\nname B\nordering 4\nendfilter\nend\n");
    QVERIFY(readFilters(false));
    QCOMPARE(findFilterByName(QStringLiteral("A"))->ordering(), 4);
    QCOMPARE(findFilterByName(QStringLiteral("B"))->ordering(), 5);
    QCOMPARE(filterStore().maxOrdering(), 5);
}

// Only endfilter completes a filter, so B is dropped. The file does have its end line, so it
// counts as whole and the backup is not used.
void TestFiltersFile::blockWithoutEndfilterBeforeEnd()
{
    filterstest::writeBytes(QStringLiteral("Filters"),
                            "2\nfilter 1\nname A\nendfilter\nfilter 2\nname B\nend\n");
    QVERIFY(readFilters(false));
    QCOMPARE(filterNames(), QStringList{QStringLiteral("A")});
}

void TestFiltersFile::clauseWithBlankInFieldOrEmptyValue()
{
    new Filter(1, QStringLiteral("F"), 0, 0, 0, 0, 0, 0,
               {FilterClause{FilterConj::And, QStringLiteral("My Field"), 1, QStringLiteral("x")},
                FilterClause{FilterConj::And, QStringLiteral("Subject"), 1, QString()},
                FilterClause{FilterConj::Or, QStringLiteral("Subject"), 3, QStringLiteral("kept")}},
               {}, {}, 0, QString());
    QVERIFY(writeFilters());
    QVERIFY(readFilters(false));
    // The empty value is lost; the blank in the field shifts the line, whose operator then
    // names nothing, so the clause can never match.
    const FilterClauseList read = filterStore().filters().first()->criteria();
    // Three clauses were saved and two come back, so index 1 is now the third one written.
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0).field, QStringLiteral("My"));
    QCOMPARE(read.at(0).op, 0);
    QCOMPARE(read.at(1).value, QStringLiteral("kept"));
}

// Times are read as unsigned 32-bit numbers, up to 4294967295. 3000000000 is above the signed
// limit of 2147483647 but still fits; 5000000000 does not, becomes 0 and is then replaced by the
// created time.
void TestFiltersFile::timesReadUnsigned_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("signed range") << QByteArray("1500000000") << qint64(1500000000);
    QTest::newRow("above 2^31") << QByteArray("3000000000") << qint64(3000000000LL);
    QTest::newRow("above 2^32 reads as 0, becomes created") << QByteArray("5000000000") << qint64(1400000000);
    QTest::newRow("not a number") << QByteArray("soon") << qint64(1400000000);
}

void TestFiltersFile::timesReadUnsigned()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, expected);
    // The created line comes after lastused, so the replacement can only happen once both are
    // known, not while the lastused line is being read.
    filterstest::writeBytes(QStringLiteral("Filters"),
                            "1\nfilter 1\nname T\nlastused " + value
                                + "\ncreated 1400000000\nendfilter\nend\n");
    QVERIFY(readFilters(false));
    QCOMPARE(filterStore().filters().first()->lastUsed(), expected);
}

// An explicit id above the counter raises it: after 12 and 20, the filter passed id 0 gets 21. The
// third filter asks for ordering 5, which is taken, and gets 7, one above the highest.
void TestFiltersFile::constructorCounters()
{
    filterStore().setLastId(3);
    Filter *five = new Filter(12, QStringLiteral("a"), 0, 0, 0, 0, 0, 5, {}, {}, {}, 0, QString());
    new Filter(20, QStringLiteral("b"), 0, 0, 0, 0, 0, 6, {}, {}, {}, 0, QString());
    Filter *third = new Filter(0, QStringLiteral("c"), 0, 0, 0, 0, 0, 5, {}, {}, {}, 0, QString());
    QCOMPARE(five->id(), 12);
    QCOMPARE(third->ordering(), 7);
    QVERIFY(filterStore().maxOrdering() >= 7);
    QCOMPARE(third->id(), 21);
    // Outside a batch the constructor saves at once, so the store is clean and the file exists
    // without a call to writeFilters.
    QVERIFY(!filterStore().isDirty());
    QVERIFY(QFile::exists(filterstest::configFile(QStringLiteral("Filters"))));
    // A filter built from a search form gets id -1 and stays out of the store, so the size below
    // is still 3.
    Filter temporary(SearchForm{});
    QCOMPARE(temporary.id(), -1);
    QCOMPARE(filterStore().filters().size(), 3);
}

void TestFiltersFile::batchWritesOnceAtItsEnd()
{
    const QString path = filterstest::configFile(QStringLiteral("Filters"));
    {
        // While a batch is alive, new filters only mark the store dirty. Batches nest, and the
        // write happens when the outermost one goes out of scope.
        FilterBatch outer;
        new Filter(0, QStringLiteral("a"), 0, 0, 0, 0, 0, 0, {}, {}, {}, 0, QString());
        {
            FilterBatch inner;
            new Filter(0, QStringLiteral("b"), 0, 0, 0, 0, 0, 0, {}, {}, {}, 0, QString());
        }
        new Filter(0, QStringLiteral("c"), 0, 0, 0, 0, 0, 0, {}, {}, {}, 0, QString());
        // Neither the inner batch's end nor a creation wrote the file.
        QVERIFY(!QFile::exists(path));
        QVERIFY(filterStore().isDirty());
    }
    QVERIFY(QFile::exists(path));
    QVERIFY(!filterStore().isDirty());
    // Empties memory but leaves the file alone, so the three names below can only come from what
    // the batch wrote.
    deleteAllFilters();
    QVERIFY(readFilters(false));
    QCOMPARE(filterNames(), (QStringList{"a", "b", "c"}));

    // A batch in which nothing was created writes nothing.
    QVERIFY(QFile::remove(path));
    { FilterBatch empty; }
    QVERIFY(!QFile::exists(path));
}

// Codes start at 1, and 0 or an empty text stands for no match. Bounce is 25, so 26 is just past
// the table. Keywords are matched with their case, so "and" finds nothing while "Or" gives 2.
void TestFiltersFile::codeTables()
{
    QCOMPARE(actionKeyword(FilterActionType(26)), QString());
    QCOMPARE(conjLabel(0), QString());
    QCOMPARE(conjFromKeyword(QStringLiteral("and")), 0);
    QCOMPARE(conjFromKeyword(QStringLiteral("Or")), 2);
    QCOMPARE(opFromSymbol(QStringLiteral("!~")), 10);
    QCOMPARE(int(actionFromKeyword(QStringLiteral("Bounce"))), 25);
    QCOMPARE(intervalFromName(QStringLiteral("Months")), 3);
    // Unlike the codes, this list counts from 0: entry 1 is Delete and entry 2 is CopyTo, in the
    // same order as the action lines in everyActionFile.
    QCOMPARE(actionDescriptions().at(2), QStringLiteral("Copy message to"));
    QCOMPARE(actionDescriptions().at(1), QStringLiteral("Delete message"));
    QCOMPARE(operatorNames().size(), 10);
}

void TestFiltersFile::descriptions()
{
    Filter withClause(-1, QString(), 0, 0, 0, 0, 0, 0,
                      {FilterClause{FilterConj::And, QStringLiteral("Subject"), 1, QStringLiteral("abc")}},
                      {FilterAction{FilterActionType::Delete, {QString()}},
                       FilterAction{FilterActionType::MarkRead, {QString()}}},
                      {}, 0, QString());
    // With clauses present the actions follow "If matched," in lower case; without them, as below,
    // the first action opens the sentence with a capital.
    QCOMPARE(withClause.description(),
             QStringLiteral("Match if 'Subject' contains 'abc'. If matched, delete message, mark message as read"));
    Filter actionsOnly(-1, QString(), 0, 0, 0, 0, 0, 0, {},
                       {FilterAction{FilterActionType::Delete, {QString()}},
                        FilterAction{FilterActionType::SetTo, {QStringLiteral("4")}}},
                       {}, 0, QString());
    QCOMPARE(actionsOnly.description(), QStringLiteral("Delete message, set score to '4'"));
    // No group has the id 999 here, so there is no name to show and the whole description is
    // empty.
    QCOMPARE(actionDescription(FilterAction{FilterActionType::MoveTo, {QStringLiteral("999")}}), QString());
    // Each letter of a flags value stands for one flag, in capital when set and in lower case when
    // not, so rF reads as not read but flagged. The header is shown by a short name, and false
    // gives the form used for a later clause, with OR in front.
    QCOMPARE(clauseDescription(FilterClause{FilterConj::Or, QStringLiteral("X-Orvane-Flags"), 3,
                                            QStringLiteral("rF")},
                               false),
             QStringLiteral("    OR 'Flags' is equal to 'Not read, Flagged'"));
}

// Expiry 1 is never, 2 counts from the last use and 3 from creation. The interval is the unit of
// age: 1 for days, 2 for weeks, 3 for months. Two weeks are 14 days, so a filter of 15 days goes;
// without a unit even 300 days do not remove it.
void TestFiltersFile::expiry_data()
{
    QTest::addColumn<int>("expiry");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<bool>("removed");
    QTest::newRow("unused 31 days, limit 30") << 2 << 1 << 30 << 31 << true;
    QTest::newRow("unused 29 days, limit 30") << 2 << 1 << 30 << 29 << false;
    QTest::newRow("interval 0 never") << 2 << 0 << 30 << 300 << false;
    QTest::newRow("never") << 1 << 1 << 1 << 300 << false;
    QTest::newRow("after 2 weeks, 15 days old") << 3 << 2 << 2 << 15 << true;
    QTest::newRow("after 1 month, 20 days old") << 3 << 3 << 1 << 20 << false;
}

void TestFiltersFile::expiry()
{
    QFETCH(int, expiry);
    QFETCH(int, interval);
    QFETCH(int, age);
    QFETCH(int, daysAgo);
    QFETCH(bool, removed);
    // For 31 days this is 1600000000 - 31 * 86400 = 1597321600. It is used for both lastused and
    // created, so one file layout serves both kinds of expiry.
    const qint64 base = fixedNow - qint64(daysAgo) * 86400;
    filterstest::writeBytes(QStringLiteral("Filters"),
                            QByteArray("1\nfilter 1\nname E\nexpiry ") + expiryKeyword(expiry).toLatin1()
                                + "\ninterval "
                                + (interval == 1 ? "Days" : interval == 2 ? "Weeks" : interval == 3 ? "Months" : "")
                                + "\nage " + QByteArray::number(age) + "\nlastused "
                                + QByteArray::number(base) + "\ncreated " + QByteArray::number(base)
                                + "\nendfilter\nend\n");
    QVERIFY(readFilters(false));
    QCOMPARE(filterStore().filters().isEmpty(), removed);
    // Removing a filter during the read marks the store dirty, so that the next save drops it from
    // the file too. A read that removes nothing leaves the store clean.
    QCOMPARE(filterStore().isDirty(), removed);
}

void TestFiltersFile::searchBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("phrase then word") << "\"big deal\" now" << QStringList{"big deal", "now"};
    // The phrase runs from the first quote to the last, so the quotes between them stay inside the
    // single term.
    QTest::newRow("two phrases, greedy") << "\"a b\" mid \"c\"" << QStringList{"a b\" mid \"c"};
    QTest::newRow("empty quotes") << "\"\" x" << QStringList{"x"};
    QTest::newRow("words") << " one  two " << QStringList{"one", "two"};
}

void TestFiltersFile::searchBody()
{
    QFETCH(QString, body);
    QFETCH(QStringList, terms);
    QCOMPARE(searchBodyTerms(body), terms);
}

void TestFiltersFile::searchFormClauses()
{
    SearchForm form;
    form.from = QStringLiteral("ann");
    form.body = QStringLiteral("\"x y\" z");
    form.after = 1000;
    form.before = 3000000000LL;
    form.read = 2;
    form.flagged = 0;
    Filter filter(form);
    const FilterClauseList clauses = filter.criteria();
    // One clause for From, two for the body terms, one for each date and one for the flags: read
    // and flagged share a clause, which makes six.
    QCOMPARE(clauses.size(), 6);
    QCOMPARE(clauses.at(0).field, QStringLiteral("From"));
    QCOMPARE(clauses.at(1).value, QStringLiteral("x y"));
    QCOMPARE(clauses.at(2).value, QStringLiteral("z"));
    QCOMPARE(clauses.at(3).op, 8);
    // Past 2038 the seconds stay whole: cut to 32 signed bits they turned negative.
    QCOMPARE(clauses.at(4).value, QStringLiteral("3000000000"));
    // A read value of 2 asks for read mail and gives R; a flagged value of 0 asks for mail without
    // the flag and gives f.
    QCOMPARE(clauses.at(5).value, QStringLiteral("Rf"));
    QVERIFY(filterStore().filters().isEmpty());
}

QTEST_MAIN(TestFiltersFile)
#include "tst_filtersfile.moc"
