// The group's text index in front of the search's matcher: every search gives, row for
// row, what the scan over every message gives, whatever the store did to the group since
// the index was written and whatever became of the index's files.
#include "storetestsupport.h"

#include "filters/searchcandidates.h"
#include "filters/searchengine.h"

#include "message/message.h"
#include "store/binfile.h"
#include "store/groupindex.h"
#include "store/textindex.h"
#include "store/textsegment.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace maintenancefixture;
using namespace filterstoretest;

// Runs each search twice over the same store, once through the group's text index and once as a
// plain scan, and compares the rows as strings. fillGroup() stores the messages,
// settleTextIndexing() lets the index catch up, search() drives the filter step by step, and
// scan() does the same with the index files moved away. Between the two the tests change the
// store, damage files, drop staged texts or step in while a search is under way. The indexing
// switch is shared by the whole process, so init() sets it and the helpers put it back.
class TestSearchIndex : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls init() and cleanup() around every data row, not just once for each test, so
    // each row starts with a store of its own.
    void init();
    void cleanup();

    void indexAnswersAsTheScan_data();
    void indexAnswersAsTheScan();
    void storeChangesKeepTheScanAnswer_data();
    void storeChangesKeepTheScanAnswer();
    void damagedIndexFallsBackAndIsRebuilt_data();
    void damagedIndexFallsBackAndIsRebuilt();
    void indexTakenFromTheBinsAsTheScan_data();
    void indexTakenFromTheBinsAsTheScan();
    void stagedMessagesKeepTheScanAnswer_data();
    void stagedMessagesKeepTheScanAnswer();
    void deletedGroupsDirectoryStaysGone_data();
    void deletedGroupsDirectoryStaysGone();
    void changesBetweenStepsKeepTheScanAnswer_data();
    void changesBetweenStepsKeepTheScanAnswer();
};

namespace {

// The messages of the table: each shape a body or header word reaches the matcher through.
struct Shape
{
    // The name only labels the shape for a reader. The headers must end with a line end and
    // without the blank line, because shapedMessage() adds more fields after them.
    const char *name;
    QByteArray headers;
    QByteArray body;
};

QList<Shape> shapes()
{
    // The same few words come back in different forms: "zephyrine" in clear, over a soft break, in
    // HTML, in capitals, in an attachment and as a sender. A search for it thus tells shapes that
    // match from shapes that only look alike. The literal before "elvin" is closed early because
    // its "e" would otherwise be read as another digit of the hex escape.
    return {
        {"plain", "Subject: Plain words\nContent-Type: text/plain\n", "The zephyrine figures\nare   in, see package.\n"},
        {"soft break", "Subject: Soft break\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n",
         "A zephy=\nrine split over a soft break, caf=C3=A9 cr=C3=A8me.\n"},
        {"base64", "Subject: Base64\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n",
         QByteArray("inside base64: quokkabird and repackaged goods\n").toBase64() + "\n"},
        {"html only", "Subject: HTML\nContent-Type: text/html; charset=utf-8\n",
         "<html><body><p>An <b>html</b>-only zephyrine <i>package</i></p></body></html>\n"},
        {"alternative", "Subject: Alternative\nContent-Type: multipart/alternative; boundary=b\n",
         "--b\nContent-Type: text/plain\n\nplain side: lanternfish\n--b\nContent-Type: text/html\n\n"
         "<p>html side: lanternfish <em>packages</em></p>\n--b--\n"},
        {"attachment", "Subject: Attachment\nContent-Type: multipart/mixed; boundary=m\n",
         "--m\nContent-Type: text/plain\n\nsee the file\n--m\nContent-Type: application/octet-stream\n"
         "Content-Transfer-Encoding: base64\n\n" + QByteArray("hiddenword zephyrine").toBase64() + "\n--m--\n"},
        {"folded subject", "Subject: A subject folded\n over two lines with marmalade\nContent-Type: text/plain\n",
         "body of the folded one\n"},
        {"encoded subject", "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=\nContent-Type: text/plain\n", "plain body\n"},
        {"latin-1", "Subject: Latin\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: 8bit\n",
         "Caf\xe9 cr\xe8me and a zephyrine\n"},
        {"koi8-r", "Subject: Cyrillic\nContent-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n",
         "\xf0\xd2\xc9\xd7\xc5\xd4 \xcd\xc9\xd2\n"},
        {"case variants", "Subject: Cases\nContent-Type: text/plain; charset=utf-8\n",
         "ZEPHYRINE QuOkKaBiRd \xe2\x84\xaa" "elvin \xc5\xbf" "un\n"},
        {"short words", "Subject: Short\nContent-Type: text/plain\n", "a b ab ba x y\n"},
        {"uuencoded", "Subject: Uuencoded\nContent-Type: text/plain\n",
         "before\nbegin 644 file.txt\n#9F]O\n`\nend\nafter lanternfish\n"},
        {"sender", "From: Zephyrine Quill <zq@example.org>\nSubject: From a sender\nContent-Type: text/plain\n",
         "nothing in the body\n"},
    };
}

QByteArray fillerMessage(int serial)
{
    static const char *const words[] = {"meeting", "report", "budget", "lunch", "agenda", "package", "notes"};
    QByteArray body;
    // The index moves on by 3 among 7 words, and as the two share no factor, every word comes up.
    // Each filler thus holds "package" and none of the rare words, which makes "package" the
    // common search. A line end follows every ninth word.
    for (int i = 0; i < 40; ++i)
        body += QByteArray(words[(serial * 7 + i * 3) % 7]) + (i % 9 == 8 ? "\n" : " ");
    return "From: Filler <filler@example.org>\nTo: team@example.net\nSubject: Filler " + QByteArray::number(serial)
           + "\nMessage-ID: <filler" + QByteArray::number(serial) + "@x>\nContent-Type: text/plain\n\n" + body + "\n";
}

QByteArray shapedMessage(const Shape &shape, int serial)
{
    QByteArray headers = shape.headers;
    // Only a shape that tests the sender brings its own From line. A second one in front of it
    // would leave two senders in the message.
    if (!headers.startsWith("From:"))
        headers = "From: Ann Example <ann@example.org>\n" + headers;
    return headers + "To: bob@example.net\nMessage-ID: <shape" + QByteArray::number(serial)
           + "@x>\nMIME-Version: 1.0\n\n" + shape.body;
}

// One group of the shapes among filler messages.
Group *fillGroup(Group *group)
{
    // Six fillers precede each of the 14 shapes, 98 messages in all, so rare matches lie far apart
    // and an index has something to leave out. A shape reuses the serial of the filler before it;
    // the Message-IDs still differ, as "filler6" and "shape6" do.
    int serial = 0;
    for (const Shape &shape : shapes()) {
        for (int i = 0; i < 6; ++i)
            storeOn(group, 0, fillerMessage(++serial));
        storeOn(group, 0, shapedMessage(shape, serial));
    }
    return group;
}

// What the results list is handed, in order: each match's number and its line or summary.
struct RowSink : SearchSink
{
    QStringList rows;
    bool addMatch(Group *, int number, Overview *summary, const QString &line) override
    {
        // Message 7 handed over with a summary becomes "7|summary " and its subject, otherwise
        // "7|" and the line. Comparing lists of these checks number, content and order at once. A
        // later test also relies on the number standing first, closed by the bar.
        rows << QString::number(number) + QLatin1Char('|')
                    + (summary ? QStringLiteral("summary ") + summary->subject : line);
        return true;
    }
};

// The filter a row asks for: the search form's, or a stored filter's clauses.
std::unique_ptr<Filter> makeFilter(const QString &kind, const QString &value)
{
    SearchForm form;
    // The kind says how to read the value: all of it as the body, or "body|zephyrine" as the body
    // word "body" and the sender "zephyrine". Any other kind is taken as a list of clauses.
    if (kind == QLatin1String("body")) {
        form.body = value;
    } else if (kind == QLatin1String("body+from")) {
        form.body = value.section(QLatin1Char('|'), 0, 0);
        form.from = value.section(QLatin1Char('|'), 1);
    } else if (kind == QLatin1String("body+read")) {
        form.body = value;
        form.read = 0;
    } else {
        FilterClauseList clauses;
        // Clauses are divided by semicolons, and each is conjunction, field, operator number and
        // text. "and,Body,2,figures;and,Body,1,zephyrine" makes two clauses on the body. The text
        // itself can hold neither a comma nor a semicolon, and a clause with fewer than four
        // pieces would run past the end of the list.
        for (const QString &part : value.split(QLatin1Char(';'))) {
            const QStringList bits = part.split(QLatin1Char(','));
            // Anything but "or" and "and", such as the "xor" of one row, becomes 3, so the filter
            // gets a conjunction it does not know.
            const int conjunction = bits.at(0) == QLatin1String("or")    ? FilterConj::Or
                                    : bits.at(0) == QLatin1String("and") ? FilterConj::And
                                                                         : 3;
            clauses << clause(bits.at(1).toLatin1().constData(), bits.at(2).toInt(), bits.at(3), conjunction);
        }
        return std::make_unique<Filter>(-1, QString(), 0, 0, 0, 0, 0, 0, clauses, FilterActions{}, QList<int>{},
                                        0, QString());
    }
    return std::make_unique<Filter>(form);
}

// The search's steps over the group as the engine takes them; steps counts them.
QStringList search(Group *group, const Filter &filter, int *steps = nullptr)
{
    // The sink, the state, the count and the pending list belong to one search and go into every
    // step unchanged; a fresh one halfway would lose its place.
    RowSink sink;
    SearchGroupState state;
    int done = 0;
    QList<int> pending;
    int taken = 0;
    // This first call sets the search up and is not counted. If it leaves nothing pending, the
    // step count is 0. A failure gives the one row "failed", which no real row can equal, as those
    // begin with a number and a bar.
    if (!const_cast<Filter &>(filter).applyToGroupStep(group, &sink, done, pending, &state))
        return {QStringLiteral("failed")};
    while (!pending.isEmpty()) {
        ++taken;
        if (!const_cast<Filter &>(filter).applyToGroupStep(group, &sink, done, pending, &state))
            return {QStringLiteral("failed")};
    }
    if (steps)
        *steps = taken;
    return sink.rows;
}

// The scan: the same search with the index's files out of the group's directory.
QStringList scan(Group *group, const Filter &filter, int *steps = nullptr)
{
    const QString directory = group->directory();
    // A directory inside the group's own keeps the move a plain rename on one file system, and the
    // same files come back under their old names afterwards.
    const QString aside = directory + QStringLiteral("/aside");
    QDir().mkpath(aside);
    const QStringList files = textIndexFiles(group);
    for (const QString &path : files)
        QFile::rename(path, aside + QLatin1Char('/') + QFileInfo(path).fileName());
    // The earlier setting is kept and restored rather than simply set to true, because a caller
    // may have indexing switched off.
    const bool was = textIndexingEnabled();
    setTextIndexingEnabled(false);
    const QStringList rows = search(group, filter, steps);
    setTextIndexingEnabled(was);
    for (const QString &path : files)
        QFile::rename(aside + QLatin1Char('/') + QFileInfo(path).fileName(), path);
    // Comes after the files are moved back; the other way round it would delete the index with the
    // directory.
    QDir(aside).removeRecursively();
    return rows;
}

} // namespace

void TestSearchIndex::initTestCase()
{
    startProcess();
}

void TestSearchIndex::init()
{
    startTest();
    installHooks();
    // Set for every row, since a check that fails between switching indexing off and on again
    // leaves its test at once with the switch still off.
    setTextIndexingEnabled(true);
}

void TestSearchIndex::cleanup()
{
    // Lets outstanding index work finish before endTest() takes the fixture down, so none of it
    // runs on into the next test.
    settleTextIndexing();
    deleteAllFilters();
    endTest();
}

void TestSearchIndex::indexAnswersAsTheScan_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    // Whether the index leaves messages out of the matcher's tests.
    QTest::addColumn<bool>("narrowed");
    // For this and the following rows, narrowed is checked through the step counts: the indexed
    // search has to take fewer steps than the scan where it is true and must not where it is
    // false.
    QTest::newRow("rare word") << "body" << "zephyrine" << true;
    QTest::newRow("common word") << "body" << "package" << true;
    QTest::newRow("word of a longer word") << "body" << "packag" << true;
    QTest::newRow("split over a soft break") << "body" << "zephyrine split" << true;
    QTest::newRow("inside base64") << "body" << "quokkabird" << true;
    // The value runs across a closing tag, because the body clause matches the HTML source. The
    // index therefore has to know the text with its tags.
    QTest::newRow("inside html") << "body" << "html</b>-only" << true;
    // Narrowing and matching are separate matters: whatever candidates the index gives, the
    // matcher decides, and the rows have to equal those of the scan.
    QTest::newRow("only in an attachment") << "body" << "hiddenword" << true;
    QTest::newRow("decoded UTF-8") << "body" << u"CAF\u00c9 CR\u00c8ME"_qs << true;
    QTest::newRow("another charset") << "body" << u"\u043f\u0440\u0438\u0432\u0435\u0442"_qs << true;
    QTest::newRow("upper case value") << "body" << "QUOKKABIRD" << true;
    // The text has a Kelvin sign before "elvin", and the next row a long s before "un". The index
    // has to fold characters as the matcher does, or these messages would not even become
    // candidates.
    QTest::newRow("kelvin sign folds to k") << "body" << "kelvin" << true;
    QTest::newRow("long s folds to s") << "body" << "SUN" << true;
    // Values of one and two characters are not narrowed, while the three letters of "SUN" are.
    QTest::newRow("one character") << "body" << "x" << false;
    QTest::newRow("two characters") << "body" << "ab" << false;
    QTest::newRow("quoted phrase") << "body" << "\"figures are in\"" << true;
    // The phrase is longer than three characters, but each of its words has only one or two, and
    // the search is not narrowed.
    QTest::newRow("phrase of short words") << "body" << "\"a b ab\"" << false;
    QTest::newRow("after a uuencoded block") << "body" << "lanternfish" << true;
    QTest::newRow("nowhere") << "body" << "absentword" << true;
    QTest::newRow("two words") << "body" << "zephyrine figures" << true;
    QTest::newRow("body and sender") << "body+from" << "body|zephyrine" << true;
    QTest::newRow("body and read state") << "body+read" << "package" << true;
    QTest::newRow("folded subject and body")
        << "clauses" << "and,Subject,1,folded over;and,Body,1,folded" << true;
    QTest::newRow("encoded subject and body")
        << "clauses" << u"and,Subject,1,GR\u00dc\u00dfE;and,Body,1,plain"_qs << true;
    // A message matches here because it lacks the word, so the index has no list of candidates to
    // offer. In the next row a second clause that wants a word makes narrowing possible again.
    QTest::newRow("negation") << "clauses" << "and,Body,2,zephyrine" << false;
    QTest::newRow("negation and a word") << "clauses" << "and,Body,2,figures;and,Body,1,zephyrine" << true;
    QTest::newRow("either word") << "clauses" << "and,Body,1,quokkabird;or,Body,1,lanternfish" << true;
    // With "or" a message may match by its Organization header alone. Leaving out those without
    // the body word could lose it, so the whole group has to be tested. In the row before, both
    // sides are body words and the candidates of either will do.
    QTest::newRow("word or a header") << "clauses" << "and,Body,1,quokkabird;or,Organization,1,x" << false;
    QTest::newRow("header clause then word") << "clauses" << "and,Date,8,0;and,Body,1,zephyrine" << true;
    QTest::newRow("regular expression") << "clauses" << "and,Body,9,zeph.rine" << false;
    // If it is not known how two clauses combine, neither may be used to leave messages out.
    QTest::newRow("unknown conjunction")
        << "clauses" << "and,Body,1,zephyrine;xor,Body,1,figures" << false;
}

// Each search over one group, with its index and with the index's files removed: the two
// answers are identical, row for row.
void TestSearchIndex::indexAnswersAsTheScan()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(bool, narrowed);
    Group *group = fillGroup(keep(new Group(QStringLiteral("Table"), GroupType::Folder)));
    settleTextIndexing();
    // Without index files both searches would be scans and agree for no reason.
    QVERIFY(!textIndexFiles(group).isEmpty());
    const std::unique_ptr<Filter> filter = makeFilter(kind, value);
    int indexedSteps = 0;
    int scanSteps = 0;
    const QStringList indexed = search(group, *filter, &indexedSteps);
    const QStringList scanned = scan(group, *filter, &scanSteps);
    QCOMPARE(indexed, scanned);
    // A step count that is equal or higher counts as not narrowed. The check runs both ways: a
    // search that should use the index and does not fails as surely as one that narrows where it
    // must not.
    QCOMPARE(indexedSteps < scanSteps, narrowed);

    // The group closed: its Index is read where the file lies, and no slot is loaded.
    QVERIFY(group->flush(true));
    // The rows of the earlier scan still serve as the measure, since closing the group changes
    // none of its messages.
    indexDropAllSlotsForTesting();
    QCOMPARE(search(group, *filter), scanned);
    QVERIFY(!indexHeld(group));
}

void TestSearchIndex::storeChangesKeepTheScanAnswer_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("indexAgain");
    // Nine changes, each twice, make 18 rows: the first nine search with an index older than the
    // change, the others after it has caught up.
    for (const bool again : {false, true}) {
        const char *suffix = again ? ", indexed again" : "";
        for (const char *change : {"stored", "moved away", "moved in", "deleted", "compacted", "repaired",
                                   "renumbered", "body replaced", "emptied and filled"})
            QTest::newRow(qPrintable(QString::fromLatin1(change) + QLatin1String(suffix))) << change << again;
    }
}

// A message stored, moved, deleted, compacted, repaired, replaced or numbered anew after
// the index was written: the next search still gives the scan's answer.
void TestSearchIndex::storeChangesKeepTheScanAnswer()
{
    QFETCH(QString, change);
    QFETCH(bool, indexAgain);
    // With the waste basket off, a deletion removes the message instead of passing it on to
    // another group, so the changes stay within the two groups compared.
    Config::setBool(ConfigKey::UseWasteBasket, false);
    Group *group = fillGroup(keep(new Group(QStringLiteral("Changes"), GroupType::Folder)));
    Group *other = keep(new Group(QStringLiteral("Other"), GroupType::Folder));
    storeOn(other, 0, shapedMessage({"other", "Subject: Elsewhere\nContent-Type: text/plain\n",
                                     "a zephyrine from elsewhere\n"},
                                    900));
    settleTextIndexing();
    const QList<int> numbers = group->messageNumbers(nullptr);
    // Looks through the raw bytes, not decoded text: "Caf\xe9" finds the Latin-1 message and not
    // the one that writes the same word in quoted-printable. It gives the first match, or 0 if
    // there is none. The numbers are those from before the change, so it has to be called before
    // messages move.
    const auto numberWith = [group, &numbers](const char *word) {
        for (const int number : numbers) {
            if (group->messageData(number, true).contains(word))
                return number;
        }
        return 0;
    };
    if (change == QLatin1String("stored")) {
        storeOn(group, 0, shapedMessage({"new", "Subject: New\nContent-Type: text/plain\n", "a new zephyrine\n"}, 800));
    } else if (change == QLatin1String("moved away")) {
        QVERIFY(group->copyMessage(numberWith("The zephyrine"), other, true) > 0);
    } else if (change == QLatin1String("moved in")) {
        // The other group holds a single message, so its first number is the one with "zephyrine".
        // Afterwards that group is empty and this one has a new match.
        QVERIFY(other->copyMessage(other->messageNumbers(nullptr).first(), group, true) > 0);
    } else if (change == QLatin1String("deleted")) {
        QVERIFY(group->deleteMessage(numberWith("Caf\xe9"), false));
    } else if (change == QLatin1String("compacted")) {
        // Two messages near the start go, so the compaction has gaps to close and nearly all the
        // others change their place in the bin. The index must not answer from the old places.
        QVERIFY(group->deleteMessage(numbers.first(), false));
        QVERIFY(group->deleteMessage(numbers.at(3), false));
        QVERIFY(group->flush(true));
        QVERIFY(group->compact());
    } else if (change == QLatin1String("repaired") || change == QLatin1String("renumbered")) {
        if (change == QLatin1String("renumbered")) {
            // Two records of one number: the repair numbers one of them anew.
            IndexRecord record = *indexRecord(group, numbers.at(2), false);
            // The record is a copy; changing its number touches nothing until rewriteBinHeader()
            // writes it over the Base64 message's own header. That entry then claims the number of
            // the third message.
            IndexRecord twin = *indexRecord(group, numberWith("Subject: Base64"), false);
            twin.number = record.number;
            group->rewriteBinHeader(twin);
        }
        QVERIFY(group->flush(true));
        QVERIFY(group->repair(true, false));
    } else if (change == QLatin1String("body replaced")) {
        const int number = numberWith("html side: lanternfish");
        QByteArray raw = group->messageData(number, true);
        // Replaces the word in both alternatives. "zephyrine" is two bytes shorter than
        // "lanternfish", so the length changes too, and the message has to leave the results of
        // one search and enter those of the other under the same number.
        raw.replace("lanternfish", "zephyrine");
        QVERIFY(group->replaceMessage(number, raw, false));
    } else if (change == QLatin1String("emptied and filled")) {
        QVERIFY(group->clear(false));
        // Of 20 messages every third is a shape: i = 3, 6, 9, 12, 15, 18 picks entries 3, 1, 4, 2,
        // 0, 3, so each of the first five comes up. An index of the old contents would now point
        // at quite different messages.
        for (int i = 1; i <= 20; ++i)
            storeOn(group, 0, i % 3 ? fillerMessage(500 + i) : shapedMessage(shapes().at(i % 5), 500 + i));
    }
    // Without this the index files are still those from before the change, the harder case for the
    // search.
    if (indexAgain)
        settleTextIndexing();
    for (const QString &value : {QStringLiteral("zephyrine"), QStringLiteral("lanternfish"),
                                 QStringLiteral("package"), QStringLiteral("quokkabird")}) {
        const std::unique_ptr<Filter> filter = makeFilter(QStringLiteral("body"), value);
        // Both groups are searched for every word, as a move takes from one and gives to the
        // other.
        QCOMPARE(search(group, *filter), scan(group, *filter));
        QCOMPARE(search(other, *filter), scan(other, *filter));
    }
}

void TestSearchIndex::damagedIndexFallsBackAndIsRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short") << "cut";
    QTest::newRow("a posting changed") << "posting";
    QTest::newRow("an entry changed") << "entry";
    QTest::newRow("header of another version") << "version";
    QTest::newRow("not an index") << "garbage";
    QTest::newRow("empty file") << "empty";
}

// A damaged index file: the search answers from the scan, and the index is rebuilt.
void TestSearchIndex::damagedIndexFallsBackAndIsRebuilt()
{
    QFETCH(QString, damage);
    Group *group = fillGroup(keep(new Group(QStringLiteral("Damaged"), GroupType::Folder)));
    settleTextIndexing();
    const std::unique_ptr<Filter> filter = makeFilter(QStringLiteral("body"), QStringLiteral("zephyrine"));
    // Taken while the index is still whole, and by the scan, so the measure owes nothing to the
    // file about to be damaged. It must not be empty, or a search that finds nothing would pass.
    const QStringList expected = scan(group, *filter);
    QVERIFY(!expected.isEmpty());
    const QStringList files = textIndexFiles(group);
    // The damage goes to a single file, so it has to be the whole index; a second, intact file
    // could answer in its place.
    QCOMPARE(files.size(), 1);
    QFile file(files.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Only "cut" and "empty" change the length. "posting" alters the third byte from the end,
    // "entry" flips the lowest bit of byte 32 + 72 + 8 = 112, "version" adds one to byte 4, and
    // "garbage" keeps the size. In these four the contents alone can give the damage away.
    if (damage == QLatin1String("cut"))
        bytes.chop(7);
    else if (damage == QLatin1String("posting"))
        bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x5A);
    else if (damage == QLatin1String("entry"))
        bytes[32 + 24 * 3 + 8] = char(bytes[32 + 24 * 3 + 8] ^ 0x01);
    else if (damage == QLatin1String("version"))
        bytes[4] = char(bytes[4] + 1);
    else if (damage == QLatin1String("garbage"))
        bytes = QByteArray(bytes.size(), 'z');
    else
        bytes.clear();
    // Truncating matters for the shorter cases: without it the old tail would stay behind the new
    // bytes and the file would not be cut at all.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    // Asked before any rebuilding, with the damaged file still in place, so the right rows can
    // only come from noticing the damage.
    QCOMPARE(search(group, *filter), expected);
    settleTextIndexing();
    const std::unique_ptr<TextIndexSnapshot> rebuilt = openTextIndex(group, false);
    QVERIFY(rebuilt);
    // A rebuilt index has to know every message; one it misses would be right in the rows but
    // would cost the search its speed.
    for (const int number : group->messageNumbers(nullptr))
        QVERIFY2(rebuilt->knows(group, number), qPrintable(QString::number(number)));
    int steps = 0;
    QCOMPARE(search(group, *filter, &steps), expected);
    int scanSteps = 0;
    scan(group, *filter, &scanSteps);
    // Right rows alone could still come from a scan. Fewer steps show that the rebuilt index is
    // really in use.
    QVERIFY(steps < scanSteps);
}

void TestSearchIndex::indexTakenFromTheBinsAsTheScan_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("usual entries") << "none";
    QTest::newRow("a header naming another number") << "number";
    QTest::newRow("the last entry cut short") << "cut";
    QTest::newRow("a bin gone") << "bin";
}

// Messages stored while the index was off are taken from their bins afterwards. An entry
// that cannot be read whole is read the careful way, which marks the group for its
// repair; the message stays out of the index, and the search still gives the scan's answer.
void TestSearchIndex::indexTakenFromTheBinsAsTheScan()
{
    QFETCH(QString, damage);
    // Off while the group is filled, so no text is taken as a message is stored. Once it is on
    // again the bins are the only source, and the flush before that makes sure they hold
    // everything.
    setTextIndexingEnabled(false);
    Group *group = fillGroup(keep(new Group(QStringLiteral("FromBins"), GroupType::Folder)));
    QVERIFY(group->flush(true));
    setTextIndexingEnabled(true);
    QVERIFY(textIndexFiles(group).isEmpty());
    const QList<int> numbers = group->messageNumbers(nullptr);
    QList<int> lost;
    if (damage == QLatin1String("number")) {
        lost << numbers.at(3);
        const IndexRecord record = *indexRecord(group, lost.first(), false);
        QFile bin(group->binPath(record.bin));
        QVERIFY(bin.open(QIODevice::ReadWrite));
        // The bin's header now says the number plus 1000 while the group's own record keeps the
        // old one. The value is written as 32 bits in little-endian order at the number's place
        // behind the entry's magic bytes, and nothing else in the entry changes.
        const qint32 other = qToLittleEndian(record.number + 1000);
        QVERIFY(bin.seek(record.offset + binMagicSize + IndexRecordLayout::Number));
        QCOMPARE(bin.write(reinterpret_cast<const char *>(&other), sizeof other), qint64(sizeof other));
    } else if (damage == QLatin1String("cut")) {
        lost << numbers.last();
        const IndexRecord record = *indexRecord(group, lost.first(), false);
        QFile bin(group->binPath(record.bin));
        // Ends the file 5 bytes before the end of the last message's stored data. The newest
        // message is chosen because cutting an earlier entry would take all those after it along.
        QVERIFY(bin.resize(record.offset + binEntryHeaderSize + record.storedLength - 5));
    } else if (damage == QLatin1String("bin")) {
        const int gone = indexRecord(group, numbers.first(), false)->bin;
        // Every message in the missing bin is lost, not only the first. If the whole group lies in
        // that one bin, the lost list equals the full list and no index is expected at all.
        for (const int number : numbers) {
            if (indexRecord(group, number, false)->bin == gone)
                lost << number;
        }
        QVERIFY(QFile::remove(group->binPath(gone)));
    }
    const std::unique_ptr<Filter> filter = makeFilter(QStringLiteral("body"), QStringLiteral("zephyrine"));
    QVERIFY(!openTextIndex(group));
    settleTextIndexing();
    const std::unique_ptr<TextIndexSnapshot> snapshot = openTextIndex(group, false);
    // Some readable messages make an index and none make no index, so the snapshot exists exactly
    // when fewer messages are lost than there are.
    QCOMPARE(bool(snapshot), lost.size() < numbers.size());
    for (const int number : numbers) {
        // Checked both ways: a readable message must be known, and a lost one must not, since an
        // index that claims a message it could not read would keep it out of the matcher.
        QVERIFY2((snapshot && snapshot->knows(group, number)) == !lost.contains(number),
                 qPrintable(QString::number(number)));
    }
    // A missing bin is the repair's to find when the messages are read, not the index's.
    QCOMPARE(group->hasFlag(GroupFlag::NeedsRepair), damage == QLatin1String("number") || damage == QLatin1String("cut"));
    const QStringList scanned = scan(group, *filter);
    // With the bin gone there may be nothing left to find. In the other cases an empty scan would
    // make the last comparison worthless.
    QVERIFY(damage == QLatin1String("bin") || !scanned.isEmpty());
    QCOMPARE(search(group, *filter), scanned);
}

void TestSearchIndex::stagedMessagesKeepTheScanAnswer_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("killed before the write") << "killed";
    QTest::newRow("group closed") << "closed";
    QTest::newRow("compacted") << "compacted";
    QTest::newRow("written once the store is quiet") << "quiet";
    QTest::newRow("written when settled") << "settled";
}

// Messages stored after the index was written wait in memory for their segment. Whatever
// becomes of them (lost to a kill, written as the group closes or compacts, written in
// time), a search gives the scan's answer, and what was lost is indexed again.
void TestSearchIndex::stagedMessagesKeepTheScanAnswer()
{
    QFETCH(QString, then);
    Config::setBool(ConfigKey::UseWasteBasket, false);
    Group *group = fillGroup(keep(new Group(QStringLiteral("Staged"), GroupType::Folder)));
    settleTextIndexing();
    const QStringList written = textIndexFiles(group);
    QList<int> stored;
    // Messages 0, 2 and 4 hold "zephyrine" and 1, 3 and 5 are fillers, so three new matches are at
    // stake if the staged texts are forgotten.
    for (int i = 0; i < 6; ++i) {
        const Shape shape{"late", "Subject: Late\nContent-Type: text/plain\n", "a late zephyrine and a lanternfish\n"};
        stored << storeOn(group, 0, i % 2 ? fillerMessage(700 + i) : shapedMessage(shape, 700 + i));
    }
    // The store's thread takes their texts; their segment is not due yet.
    QTest::qWait(30);
    QCOMPARE(textIndexFiles(group), written);

    const std::unique_ptr<Filter> filter = makeFilter(QStringLiteral("body"), QStringLiteral("zephyrine"));
    // Read here because in the "closed" case the group object is gone when its files are looked
    // at.
    const QString directory = group->directory();
    if (then == QLatin1String("killed")) {
        // Drops the staged texts as a killed process would. The messages themselves are in the
        // store, so the search must still find them without any segment that knows them.
        abandonTextIndexing();
    } else if (then == QLatin1String("closed")) {
        delete group;
        // The newest segment holds the staged messages.
        QStringList files = QDir(directory).entryList({QStringLiteral("TextIndex.*")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), written.size() + 1);
        QFile file(directory + QLatin1Char('/') + files.last());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Declared before the segment and so destroyed after it: the bytes outlast whatever reads
        // them.
        const QByteArray bytes = file.readAll();
        TextSegment segment;
        QVERIFY(segment.open(bytes));
        for (const int number : std::as_const(stored))
            QVERIFY2(findTextEntry(segment.entries(), number), qPrintable(QString::number(number)));
        // The group no longer exists, so the searches below cannot run for this case.
        return;
    } else if (then == QLatin1String("compacted")) {
        // The deletion leaves a gap, which gives the compaction real work while texts are still
        // staged. Their messages move before their segment is written, so it has to describe the
        // new places.
        QVERIFY(group->deleteMessage(group->messageNumbers(nullptr).first(), false));
        QVERIFY(group->flush(true));
        QVERIFY(group->compact());
    } else if (then == QLatin1String("quiet")) {
        // No more messages come: the event loop alone writes them, no settling asked.
        QTRY_VERIFY_WITH_TIMEOUT(textIndexFiles(group).size() > written.size(), 15000);
        const std::unique_ptr<TextIndexSnapshot> snapshot = openTextIndex(group, false);
        QVERIFY(snapshot);
        for (const int number : std::as_const(stored))
            QVERIFY2(snapshot->knows(group, number), qPrintable(QString::number(number)));
    } else {
        settleTextIndexing();
    }
    // First the answer right after the event, when some messages may be in no segment, then again
    // after settling, when the index has to know every one.
    QCOMPARE(search(group, *filter), scan(group, *filter));
    settleTextIndexing();
    const std::unique_ptr<TextIndexSnapshot> snapshot = openTextIndex(group, false);
    QVERIFY(snapshot);
    for (const int number : group->messageNumbers(nullptr))
        QVERIFY2(snapshot->knows(group, number), qPrintable(QString::number(number)));
    QCOMPARE(search(group, *filter), scan(group, *filter));
}

void TestSearchIndex::changesBetweenStepsKeepTheScanAnswer_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("indexed");
    for (const bool indexed : {true, false}) {
        const char *suffix = indexed ? "" : ", the scan";
        for (const char *change : {"compacted", "stored", "compacted twice"})
            QTest::newRow(qPrintable(QString::fromLatin1(change) + QLatin1String(suffix)))
                << change << indexed;
    }
}

// The bins a search reads are changed while it is under way, between two of its steps (a
// compaction moves every message to a new file, a store grows the bin): its rows are still
// those of a search of the messages as they are, in the same order.
void TestSearchIndex::changesBetweenStepsKeepTheScanAnswer()
{
    QFETCH(QString, change);
    QFETCH(bool, indexed);
    Config::setBool(ConfigKey::UseWasteBasket, false);
    Group *group = fillGroup(keep(new Group(QStringLiteral("Between"), GroupType::Folder)));
    settleTextIndexing();
    // Gaps for the compaction to close: the messages after them move.
    const QList<int> numbers = group->messageNumbers(nullptr);
    // Both are fillers near the start, so their going shifts almost the whole group when it is
    // compacted. They are deleted before the expected rows are taken and so count in neither
    // result.
    QVERIFY(group->deleteMessage(numbers.at(1), false));
    QVERIFY(group->deleteMessage(numbers.at(8), false));
    QVERIFY(group->flush(true));
    const std::unique_ptr<Filter> filter = makeFilter(QStringLiteral("body"), QStringLiteral("package"));
    const QStringList expected = scan(group, *filter);
    // Enough matches that some are still to come when the first step is over; otherwise the
    // changes below would fall after the search instead of into it.
    QVERIFY(expected.size() > 10);

    const QString aside = group->directory() + QStringLiteral("/aside");
    const QStringList files = textIndexFiles(group);
    // The same move as in scan(), spelled out because the files have to stay away during the whole
    // loop, changes included.
    if (!indexed) {
        QDir().mkpath(aside);
        for (const QString &path : files)
            QFile::rename(path, aside + QLatin1Char('/') + QFileInfo(path).fileName());
    }
    const bool was = textIndexingEnabled();
    setTextIndexingEnabled(indexed);
    // search() runs to the end in one go, so the steps are taken here by hand to make room for the
    // changes between them.
    RowSink sink;
    SearchGroupState state;
    int done = 0;
    QList<int> pending;
    QVERIFY(filter->applyToGroupStep(group, &sink, done, pending, &state));
    int steps = 0;
    while (!pending.isEmpty()) {
        QVERIFY(filter->applyToGroupStep(group, &sink, done, pending, &state));
        ++steps;
        // The change falls after the first counted step. "compacted twice" acts again after the
        // second, so the places the search noted are out of date twice over.
        if (steps == 1 || (steps == 2 && change == QLatin1String("compacted twice"))) {
            // Rows already found and messages still pending show that the search really is
            // halfway. Without this the test could pass though nothing was interrupted.
            QVERIFY(!sink.rows.isEmpty() && !pending.isEmpty());
            if (change == QLatin1String("stored")) {
                // The new filler holds "package" as well, yet the expected rows stay as they were:
                // a message stored after the search began is not part of it.
                storeOn(group, 0, fillerMessage(900));
            } else {
                QVERIFY(group->flush(true));
                QVERIFY(group->compact());
                // The deletion comes after the first compaction and leaves a new gap for the
                // second one to close. Entry 20 is the Base64 message (three runs of seven,
                // counted from 0), whose text has "repackaged" in it, and it must still be pending
                // at this point for the expected rows to hold.
                if (steps == 1 && change == QLatin1String("compacted twice"))
                    QVERIFY(group->deleteMessage(numbers.at(20), false));
            }
        }
    }
    // Switch and files are put back before the final comparison, because a failing QCOMPARE
    // returns at once and would skip them.
    setTextIndexingEnabled(was);
    if (!indexed) {
        for (const QString &path : files)
            QFile::rename(aside + QLatin1Char('/') + QFileInfo(path).fileName(), path);
        QDir(aside).removeRecursively();
    }
    QStringList wanted = expected;
    // A message deleted while the search is under way is not found once it is gone.
    const QString gone = QString::number(numbers.at(20)) + QLatin1Char('|');
    if (change == QLatin1String("compacted twice"))
        wanted.removeIf([&gone](const QString &row) { return row.startsWith(gone); });
    QCOMPARE(sink.rows, wanted);
}

void TestSearchIndex::deletedGroupsDirectoryStaysGone_data()
{
    QTest::addColumn<bool>("deleteObject");
    QTest::newRow("group object deleted after its directory") << true;
    QTest::newRow("store left quiet with the directory gone") << false;
}

// A deletion takes the group's directory before the group object goes. Texts staged for it
// then must not make the directory afresh to hold their segment: a directory without its
// Group file comes back as a lost "Untitled" group at the next scan.
void TestSearchIndex::deletedGroupsDirectoryStaysGone()
{
    QFETCH(bool, deleteObject);
    // Not handed to keep(), since when this group is deleted is the very thing under test; each
    // path below deletes it once.
    Group *group = new Group(QStringLiteral("Going"), GroupType::Folder);
    for (int i = 0; i < 4; ++i)
        storeOn(group, 0, fillerMessage(900 + i));
    // Gives the store's thread time to take the texts, so that something is staged when the
    // directory goes. With nothing staged the test would prove nothing.
    QTest::qWait(30);
    const QString directory = group->directory();
    QVERIFY(QDir(directory).removeRecursively());
    // The two ways a staged segment gets written: by the group's closing, or by the store being
    // quiet for a while, for which 1500 ms are allowed here.
    if (deleteObject)
        delete group;
    else
        QTest::qWait(1500);
    QVERIFY2(!QFileInfo::exists(directory), qPrintable(directory));
    // Deleted only after the check, so that in this row a directory made by the waiting store is
    // not confused with one made by the closing group.
    if (!deleteObject)
        delete group;
}

QTEST_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
