// The stepping search: form to filter, five messages a step, stopping and the owned filter.
#include "storetestsupport.h"
#include "../store/storeportfakes.h"

#include "filters/filterevents.h"
#include "filters/searchengine.h"

#include "message/message.h"
#include "store/groupindex.h"
#include "store/overview.h"
#include "store/overviewfile.h"
#include "store/textindex.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/logfile.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace maintenancefixture;
using namespace filterstoretest;

// Runs message searches against real stored groups and checks which messages a sink is handed. A
// SearchForm becomes a Filter, which is either applied directly to a group or given to a
// SearchEngine that works in steps from the event loop until it emits finished. Matches arrive
// through SearchSink::addMatch, whose false return ends the search, so the sinks here both record
// results and act as checks. The later tests compare the engine with a slower reference that looks
// at each message or summary whole. Fixtures are addressed by serials starting at 1, and their
// order fixes the expected results.
class TestSearch : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around each test function and
    // each of its data rows. A slot ending in _data is not a test itself: it supplies the rows for
    // the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void dayStartsAtStandardMidnight();
    void stepsOfFive();
    void summaryDecidedSearchReadsNoBodies();
    void engineOverGroups();
    void stopAndOwnedFilterDeletedOnce();
    void failedAdditionStops();
    void datesPast2038_data();
    void datesPast2038();
    void bodyWordOverStoredMessages_data();
    void bodyWordOverStoredMessages();
    void searchFindsWhatFullMatchingFinds_data();
    void searchFindsWhatFullMatchingFinds();
    void summarySearchFindsWhatWholeSummariesHold_data();
    void summarySearchFindsWhatWholeSummariesHold();
};

namespace {

// Keeps the group and number of each match and counts those that came with a summary. A match
// without a summary must bring a non-empty line; otherwise the sink refuses it, which makes the
// search under test fail rather than pass quietly.
struct RecordingSink : SearchSink
{
    QList<QPair<Group *, int>> matches;
    int summaries = 0;
    // Number of matches to accept before refusing; a negative value means no limit.
    int failAfter = -1;
    bool addMatch(Group *group, int number, Overview *summary, const QString &line) override
    {
        // Tested before the append, so with failAfter at 2 the third match is refused and exactly
        // two stay recorded.
        if (failAfter >= 0 && matches.size() >= failAfter)
            return false;
        matches.append({group, number});
        if (summary)
            ++summaries;
        else if (line.isEmpty())
            return false;
        return true;
    }
};

} // namespace

void TestSearch::initTestCase()
{
    // The day-start values expected below are for Berlin, so the zone is pinned, and tzset() makes
    // the C library reread TZ. Both are repeated after startProcess() so that Berlin holds
    // whatever that call leaves in the environment.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    startProcess();
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestSearch::init()
{
    startTest();
    installHooks();
}

void TestSearch::cleanup()
{
    // Filters added with addFilter(), such as "Named" in the stopping test, outlive the test
    // function, so they are removed here before the test's environment is taken down.
    deleteAllFilters();
    endTest();
}

void TestSearch::dayStartsAtStandardMidnight()
{
    // Summer in Berlin: the day starts at 23:00 UTC the day before, as standard time says.
    QCOMPARE(standardTimeDayStart(QDate(2026, 7, 1)), qint64(1782860400));
    // Winter time is standard time, so the day starts at local midnight, 23:00 UTC on 31 December.
    // The July value above is also one hour before UTC midnight, although clocks in Berlin then
    // run two hours ahead.
    QCOMPARE(standardTimeDayStart(QDate(2026, 1, 1)), qint64(1767222000));
    SearchForm form;
    // An invalid QDate leaves its side of the range at 0, which stands for no bound, so only after
    // is set.
    form = searchFormWithDays(form, QDate(2026, 7, 1), QDate());
    QCOMPARE(form.after, qint64(1782860400));
    QCOMPARE(form.before, qint64(0));
}

// Drives the stepping by hand. The caller owns the state between calls: done counts the messages
// handled and pending holds the numbers still to test.
void TestSearch::stepsOfFive()
{
    Group *group = keep(new Group(QStringLiteral("Twelve"), GroupType::Folder));
    for (int i = 0; i < 12; ++i)
        storeOn(group, 1, storefixture::mail("<m" + QByteArray::number(i) + "@x>", "Match " + QByteArray::number(i)));
    SearchForm form;
    form.body = QStringLiteral("Hello");
    Filter filter(form);
    RecordingSink sink;
    int done = 0;
    QList<int> pending;
    // With pending empty, the first call only collects the group's 12 numbers. It tests nothing
    // yet, which is why the sink is still empty afterwards.
    QVERIFY(filter.applyToGroupStep(group, &sink, done, pending));
    QCOMPARE(pending.size(), 12);
    QCOMPARE(sink.matches.size(), 0);
    QList<int> steps;
    // From here on pending shrinks with each call and being empty means the end. Calling once more
    // after that would look like a first call and collect the numbers again.
    while (!pending.isEmpty()) {
        const int before = done;
        QVERIFY(filter.applyToGroupStep(group, &sink, done, pending));
        // The growth of done is the size of the step: 12 messages give 5, 5 and a last partial
        // step of 2.
        steps << done - before;
    }
    QCOMPARE(steps, (QList<int>{5, 5, 2}));
    QCOMPARE(sink.matches.size(), 12);
    // A body search hands over no summary, so these matches came with a line of their own; an
    // empty one would have been refused by the sink and failed the loop above.
    QCOMPARE(sink.summaries, 0);
}

void TestSearch::summaryDecidedSearchReadsNoBodies()
{
    Group *group = keep(new Group(QStringLiteral("Summaries"), GroupType::Folder));
    storeOn(group, 1, storefixture::mail("<s1@x>", "Wanted"), true);
    storeOn(group, 1, storefixture::mail("<s2@x>", "Other"), true);
    storeOn(group, 1, storefixture::mail("<s3@x>", "Wanted too"));
    SearchForm form;
    form.subject = QStringLiteral("wanted");
    // Two subjects contain the word, s1 and s3, but they were stored with different read states.
    // This condition keeps one of them, so the single match below proves that both conditions were
    // applied.
    form.read = 2;
    Filter filter(form);
    QVERIFY(filter.isDecidableFromSummary());
    RecordingSink sink;
    QList<int> numbers = group->messageNumbers(nullptr);
    QVERIFY(filter.applyToMessages(group, &sink, 0, ListDisplayMode::GroupDefault, numbers));
    QCOMPARE(sink.matches.size(), 1);
    // The match arrived with its summary, the form in which a filter decided by summaries reports
    // what it finds.
    QCOMPARE(sink.summaries, 1);
}

void TestSearch::engineOverGroups()
{
    Group *first = keep(new Group(QStringLiteral("First"), GroupType::Folder));
    Group *second = keep(new Group(QStringLiteral("Second"), GroupType::Folder));
    // Serials 0, 2, 4 and 6 get the subject "even", so this group gives four matches and the
    // second group one, five together.
    for (int i = 0; i < 7; ++i)
        storeOn(first, 1, storefixture::mail("<e" + QByteArray::number(i) + "@x>", i % 2 ? "odd" : "even"));
    storeOn(second, 1, storefixture::mail("<f@x>", "even"));
    RecordingSink sink;
    SearchEngine engine(&sink);
    QSignalSpy finished(&engine, &SearchEngine::finished);
    SearchForm form;
    form.subject = QStringLiteral("even");
    // The last argument hands the filter over to the engine, which then deletes it; the test keeps
    // no pointer to it.
    QVERIFY(engine.start({first, second}, new Filter(form), true));
    QVERIFY(engine.isSearching());
    // wait() runs the event loop, and the engine's steps are carried out from there. Without it
    // the search would not get past start().
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(sink.matches.size(), 5);
    // The second group's match comes last because groups are searched in the order they were
    // given.
    QCOMPARE(sink.matches.last().first, second);
    QVERIFY(!engine.isSearching());
    // With no groups there is nothing to search, and start() says so by returning false.
    QVERIFY(!engine.start({}, new Filter(form), true));
}

// Checks both kinds of filter ownership. A filter given to the engine goes away exactly once,
// whether through stop() or the destructor, and a filter from the stored list survives both.
void TestSearch::stopAndOwnedFilterDeletedOnce()
{
    Group *group = keep(new Group(QStringLiteral("Stop"), GroupType::Folder));
    for (int i = 0; i < 20; ++i)
        storeOn(group, 1, storefixture::mail("<t" + QByteArray::number(i) + "@x>", "x"));
    int removed = 0;
    // Context object of the connection below. It is destroyed before removed is, which cuts the
    // connection, so filters deleted later in cleanup() cannot write to a counter that no longer
    // exists.
    QObject listening;
    connect(&filterEvents(), &FilterEvents::filterRemoved, &listening, [&removed] { ++removed; });
    RecordingSink sink;
    {
        SearchEngine engine(&sink);
        SearchForm form;
        form.body = QStringLiteral("Hello");
        QVERIFY(engine.start({group}, new Filter(form), true));
        // The first call collects the 20 numbers and the second tests the first five, hence five
        // matches when the search is stopped.
        engine.processNext();
        engine.processNext();
        engine.stop();
        QVERIFY(!engine.isSearching());
        // The owned filter is already deleted by stop(), not only when the engine goes out of
        // scope. The same count is checked after the scope to show that the destructor does not
        // delete it again.
        QCOMPARE(removed, 1);
        QCOMPARE(sink.matches.size(), 5);
        // Gives a step still queued when stop() was called the chance to run. The count must stay
        // at 5, so such a step has to do nothing.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(sink.matches.size(), 5);
    }
    QCOMPARE(removed, 1);

    Filter *stored = addFilter({clause("Subject", 3, "x")}, {}, 0, QStringLiteral("Named"));
    {
        SearchEngine engine(&sink);
        // Passing false leaves the filter with the stored list. Both stop() and the destructor run
        // before the lookup below, which must still return the same pointer.
        QVERIFY(engine.start({group}, findFilterByName(QStringLiteral("Named")), false));
        engine.stop();
    }
    QCOMPARE(findFilterById(stored->id()), stored);
}

// All four messages match, but the sink accepts only two. The refusal of the third must come back
// as false from applyToMessages() and keep the fourth from being offered.
void TestSearch::failedAdditionStops()
{
    Group *group = keep(new Group(QStringLiteral("Fail"), GroupType::Folder));
    for (int i = 0; i < 4; ++i)
        storeOn(group, 1, storefixture::mail("<u" + QByteArray::number(i) + "@x>", "x"));
    SearchForm form;
    form.body = QStringLiteral("Hello");
    Filter filter(form);
    RecordingSink sink;
    sink.failAfter = 2;
    QList<int> numbers = group->messageNumbers(nullptr);
    QVERIFY(!filter.applyToMessages(group, &sink, 0, ListDisplayMode::GroupDefault, numbers));
    QCOMPARE(sink.matches.size(), 2);
}

// Crosses the two sides of the date range with the two places a date can be read from, the summary
// or the message itself. Subjects are the years, so the expected lists read directly.
void TestSearch::datesPast2038_data()
{
    QTest::addColumn<bool>("after");
    QTest::addColumn<bool>("fromSummary");
    QTest::addColumn<QStringList>("expected");
    // 2040-01-01 lies past 2038-01-19, where 32 signed bits of seconds end.
    QTest::newRow("sent after 2040, summaries") << true << true << QStringList{"2041"};
    QTest::newRow("sent before 2040, summaries") << false << true << QStringList{"2010", "2026"};
    QTest::newRow("sent after 2040, messages") << true << false << QStringList{"2041"};
    QTest::newRow("sent before 2040, messages") << false << false << QStringList{"2010", "2026"};
}

void TestSearch::datesPast2038()
{
    QFETCH(bool, after);
    QFETCH(bool, fromSummary);
    QFETCH(QStringList, expected);
    Group *group = keep(new Group(QStringLiteral("Dates"), GroupType::Folder));
    const QByteArray dates[][2] = {{"2010", "Tue, 14 Dec 2010 05:15:28 +0000"},
                                   {"2026", "Tue, 15 Dec 2026 05:00:00 +0000"},
                                   {"2041", "Fri, 01 Mar 2041 12:00:00 +0000"}};
    for (const auto &date : dates) {
        QByteArray raw = storefixture::mail("<d" + date[0] + "@x>", date[0]);
        // Works only while the fixture mail holds exactly this date text. If it differed, nothing
        // would be replaced and the messages would all keep the same date. For "2010" the
        // replacement changes nothing.
        raw.replace("Tue, 14 Dec 2010 05:15:28 +0000", date[1]);
        storeOn(group, 0, raw);
    }
    SearchForm form;
    // Midnight UTC of that day is 2208988800 seconds; Berlin's standard time makes it 2208985200,
    // well above 2147483647. A bound cut to 32 signed bits would turn negative and select the
    // wrong years.
    const qint64 day2040 = standardTimeDayStart(QDate(2040, 1, 1));
    QVERIFY(day2040 > qint64(0x7FFFFFFF));
    (after ? form.after : form.before) = day2040;
    // A body word makes the filter read each message; the summary alone decides otherwise.
    if (!fromSummary)
        form.body = QStringLiteral("Hello");
    Filter filter(form);
    // Guards the row's purpose: if the filter chose the other route, the test could pass without
    // touching the code it is meant for.
    QCOMPARE(filter.isDecidableFromSummary(), fromSummary);
    RecordingSink sink;
    QList<int> numbers = group->messageNumbers(nullptr);
    QVERIFY(filter.applyToMessages(group, &sink, 0, ListDisplayMode::GroupDefault, numbers));
    QStringList found;
    for (const auto &match : std::as_const(sink.matches)) {
        // The caller owns the Overview returned here, so it is put into a unique_ptr at once.
        std::unique_ptr<Overview> summary(group->overview(match.second, false));
        found << summary->subject;
    }
    // Matches come in search order, while QCOMPARE on lists depends on order. The expected lists
    // must therefore be written in sorted order.
    found.sort();
    QCOMPARE(found, expected);
}


namespace {

// One stored group of messages in the encodings a search reads through, each named by its
// subject.
const QByteArray bodyFixture[][2] = {
    {"plain", "Content-Type: text/plain\n\nThe Quarterly figures\nare   in.\n"},
    {"quoted", "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
               "Quar=\nterly caf=C3=A9 menu\n"},
    {"base64", "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\nYnVkZ2V0IGZvciB0aGUgcXVhcnRlcg==\n"},
    {"alternative", "Content-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                    "agenda\tattached\n--b\nContent-Type: text/html\n\n<p>agenda <b>html</b></p>\n--b--\n"},
    {"attachment", "Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\nsee file\n"
                   "--m\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
                   "c2VjcmV0d29yZA==\n--m--\n"},
};

} // namespace

// Words are matched as substrings of the decoded text, without regard to case and with runs of
// blanks treated as one. The expected names must be in alphabetical order, since the test sorts
// what it finds.
void TestSearch::bodyWordOverStoredMessages_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("expected");
    // In "quoted" the word is split by a soft line break, "Quar=" and "terly", so it appears only
    // once the transfer encoding is undone.
    QTest::newRow("a word in two encodings") << "quarterly" << QStringList{"plain", "quoted"};
    QTest::newRow("upper case value") << "QUARTER" << QStringList{"base64", "plain", "quoted"};
    // In "plain" a line end follows "figures" and three spaces follow "are"; each run counts as a
    // single blank.
    QTest::newRow("blanks collapse") << "figures are in" << QStringList{"plain"};
    QTest::newRow("a tab between words") << "agenda attached" << QStringList{"alternative"};
    // The stored text has a small e with acute as two quoted-printable bytes, and the value has
    // the capital letter. A match needs the charset decoded and case folding beyond ASCII.
    QTest::newRow("decoded UTF-8") << u"CAF\u00c9 menu"_qs << QStringList{"quoted"};
    QTest::newRow("a line end is a blank") << "quarterly figures are" << QStringList{"plain"};
    QTest::newRow("not in an attachment") << "secretword" << QStringList{};
    // The words stand in the message headers and also in the part headers of the multipart
    // fixtures, so an empty result covers both.
    QTest::newRow("not in the header") << "Content-Type" << QStringList{};
}

// The engine over stored (compressed) messages: what each finds is what its text holds.
void TestSearch::bodyWordOverStoredMessages()
{
    QFETCH(QString, word);
    QFETCH(QStringList, expected);
    Group *group = keep(new Group(QStringLiteral("Bodies"), GroupType::Folder));
    for (const auto &entry : bodyFixture) {
        // The subject is the fixture's name, by which the matches are identified later. The header
        // is left open here: entry[1] continues it with its Content-Type line and brings the blank
        // line that ends it.
        QByteArray raw = "From: a@example.org\nSubject: " + entry[0] + "\nMessage-ID: <" + entry[0]
                         + "@x>\nMIME-Version: 1.0\n" + entry[1];
        storeOn(group, 0, raw);
    }
    RecordingSink sink;
    SearchEngine engine(&sink);
    QSignalSpy finished(&engine, &SearchEngine::finished);
    SearchForm form;
    form.body = word;
    QVERIFY(engine.start({group}, new Filter(form), true));
    QVERIFY(finished.wait(5000));
    QStringList found;
    for (const auto &match : std::as_const(sink.matches)) {
        std::unique_ptr<Overview> summary(group->overview(match.second, false));
        found << summary->subject;
    }
    found.sort();
    QCOMPARE(found, expected);
}

namespace {

// Stored messages of many shapes: plain and encoded texts, charsets, attachments and the
// characters the case folding takes for ASCII letters, so that the search's shortcuts meet
// each of them among the messages of one step.
QByteArray variedMessage(int serial)
{
    // Seeded from the serial alone, so a serial gives the same message in each run and a failure
    // can be repeated. Changing the number or order of the draws below changes the messages.
    QRandomGenerator random(quint32(serial) * 7919u + 3);
    // Some entries lack their first letter or hold half a word. Joined to a neighbour without a
    // blank they form a whole word: "quar" and "terly", or an odd piece followed by "uarterly".
    static const char *const words[] = {"quarterly", "QuarTerly", "quar", "terly", "uarterly", "kilo", "ilo",
                                        "sun", "un", "figures"};
    // Pieces that hide a letter from a search of the raw bytes or break a word. "=71" is a q in
    // quoted-printable and "&#113;" is a q in HTML, but both are plain characters in other shapes,
    // so the same text may match in one and not in another.
    static const char *const odd[] = {"\xe2\x84\xaa", "\xc5\xbf", "\xc3\xa9", "=", "=71", "=\n", "&#113;", "\n"};
    QByteArray text;
    // Between 2 and 11 pieces, about a third of them odd ones, with a blank after roughly half.
    // The missing blanks are what let pieces grow together into words.
    for (int i = 0, n = 2 + int(random.bounded(10)); i < n; ++i) {
        text += random.bounded(3) == 0 ? odd[random.bounded(8)] : words[random.bounded(10)];
        text += random.bounded(2) == 0 ? " " : "";
    }
    text += "\n";
    // %1 takes the text as it is and %2 takes it in base64. The number of shapes is repeated as
    // the bound of the random choice below, so the two must change together.
    static const char *const shapes[] = {
        "Content-Type: text/plain; charset=utf-8\n\n%1",
        "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n%1",
        "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\n%2",
        "Content-Type: text/plain; charset=utf-7\n\n+AHE-uarterly %1",
        "Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\nsee\n--m\n"
        "Content-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n%2--m--\n",
        "Content-Type: multipart/alternative; boundary=a\n\n--a\nContent-Type: text/plain\n\n%1--a\n"
        "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n<p>%1</p>\n--a--\n"};
    // The first ones hold each trap for certain.
    static const char *const traps[] = {"\xe2\x84\xaailo\n", "\xc5\xbfun\n", "quar=\nterly\n", "=71uarterly figures\n"};
    // Serials start at 1; a 0 would index before the array.
    if (serial <= 4)
        text = traps[serial - 1];
    // Serials 1 and 2 hold raw UTF-8 bytes and need the unencoded first shape. Serials 3 and 4 use
    // quoted-printable notation and need the second, where "quar=" and "terly" join and "=71"
    // turns into a letter.
    const QByteArray shape = shapes[serial <= 2 ? 0 : serial <= 4 ? 1 : random.bounded(6)];
    // The text holds no percent sign, so filling %1 cannot create a new %2. Both texts end with a
    // line end, which puts a following boundary at the start of its own line.
    const QByteArray body = QByteArray(shape).replace("%1", text).replace("%2", text.toBase64() + "\n");
    return "From: a@example.org\nSubject: m" + QByteArray::number(serial) + "\nMessage-ID: <v" + QByteArray::number(serial)
           + "@x>\nMIME-Version: 1.0\n" + body;
}

} // namespace

// The values aim at the traps of the first four messages: "KILO" and "sun" can match where a
// non-ASCII character folds to their first letter, and "quarterly" where encoding splits or hides
// it. The quoted value asks for its two words as one phrase.
void TestSearch::searchFindsWhatFullMatchingFinds_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("a word") << "quarterly";
    QTest::newRow("a k") << "KILO";
    QTest::newRow("an s") << "sun";
    QTest::newRow("two words") << "quarterly figures";
    QTest::newRow("a phrase") << "\"quar terly\"";
}

// The engine, with its shortcuts, against the filter matching each stored message whole.
void TestSearch::searchFindsWhatFullMatchingFinds()
{
    QFETCH(QString, value);
    Group *group = keep(new Group(QStringLiteral("Varied"), GroupType::Folder));
    // At five messages a step this makes 48 steps, so matching and non-matching shapes share steps
    // in many mixtures.
    for (int serial = 1; serial <= 240; ++serial)
        storeOn(group, 0, variedMessage(serial));
    SearchForm form;
    form.body = value;
    QList<int> expected;
    {
        // The reference result: consider() gets the complete message and no summary, one message
        // at a time, so nothing is skipped or shared between messages.
        Filter whole(form);
        for (const int number : group->messageNumbers(nullptr)) {
            Message message(group->messageData(number), group, number);
            if (whole.consider(message, nullptr))
                expected << number;
        }
    }
    // Two empty lists would compare equal, so a value that matches nothing would prove nothing.
    QVERIFY(!expected.isEmpty());
    RecordingSink sink;
    SearchEngine engine(&sink);
    QSignalSpy finished(&engine, &SearchEngine::finished);
    QVERIFY(engine.start({group}, new Filter(form), true));
    QVERIFY(finished.wait(20000));
    QList<int> found;
    for (const auto &match : std::as_const(sink.matches))
        found << match.second;
    // Only the set of messages is compared here, not the order in which the engine reports them.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(found, expected);
}

namespace {

// A mailing list whose tag "[list] " comes off its subjects.
class TaggedList final : public NoMailingLists
{
public:
    QString stripListSubject(const Group *, const QString &subject) override
    {
        // remove() edits in place, so it works on a copy of the const argument. It takes out the
        // tag wherever it stands, not only at the start.
        return QString(subject).remove(QStringLiteral("[list] "));
    }
};

// Subjects and senders in the shapes a summary's texts come in: encoded words, 8-bit bytes,
// list tags and reply prefixes that a message list strips, texts past the 256 characters a
// list shows, escapes, and a letter that folds to ASCII.
const QByteArray summaryFixture[][2] = {
    {"Invoice 1 for lunch", "Ann Example <ann@example.org>"},
    {"=?UTF-8?B?UmVjaG51bmcgZsO8ciBJbnZvaWNlIDI=?=", "=?UTF-8?Q?J=C3=BCrgen?= <j@example.org>"},
    {"=?ISO-8859-1?Q?Caf=E9_invoice_3?=", "Bob <bob@example.org>"},
    {"Caf\xc3\xa9 invoice 4", "Caf\xc3\xa9 Owner <cafe@example.org>"},
    {"Caf\xe9 INVOICE 5", "Bob <bob@example.org>"},
    {"[list] invoice 6", "List <list@example.org>"},
    {"Re: invoice 7", "Ann Example <ann@example.org>"},
    {"RE: Re: invoice 8", "Ann Example <ann@example.org>"},
    {"Long " + QByteArray(300, 'x') + " invoice 9", "Bob <bob@example.org>"},
    {"back\\slash invoice 10", "Bob <bob@example.org>"},
    {"\xe2\x84\xaa" "elvin invoice 11", "Bob <bob@example.org>"},
    {"Nothing here 12", "Ann Example <ann@example.org>"},
};
// Also the highest serial, since row i is stored as serial i + 1. Recipient, date and read state
// are computed from the serial, so a row inserted in the middle changes the expected lists of the
// later ones.
constexpr int summaryFixtureSize = int(sizeof summaryFixture / sizeof *summaryFixture);

// The summary texts a sink was handed, or the ones Group::overview(number, false) makes of
// the Overview file as read whole (of a number on several lines, the last).
QString summaryText(const Overview &summary)
{
    // The number comes first because the test reads it back from the first section to find the
    // serial. The other fields are included so that a summary with a wrong or missing text differs
    // even when the right message was found.
    return QStringList{QString::number(summary.number), summary.subject, summary.from, summary.to,
                       summary.messageId, summary.references, summary.newsgroups,
                       QString::number(summary.sent.toSecsSinceEpoch()), QString::number(summary.size)}
        .join(QLatin1Char('|'));
}

// The lines a logging filter writes to the global log.
struct CountingEcho : LogEcho
{
    // Set back to 0 between the engine's run and the reference run, so that each is counted by
    // itself.
    int lines = 0;
    void append(const QString &) override { ++lines; }
};

// Turns the summary into text inside the call, so nothing depends on how long the Overview lives.
// A match without a summary is refused, which cuts the search short and shows up as missing
// results.
struct SummarySink : SearchSink
{
    QStringList summaries;
    bool addMatch(Group *, int, Overview *summary, const QString &) override
    {
        if (!summary)
            return false;
        summaries << summaryText(*summary);
        return true;
    }
};

// The reference for the summary search: it parses each line completely, builds a full Overview and
// asks the filter about it. The filter must be decidable from summaries, because the Message made
// here carries state flags but no text.
QStringList wholeSummaries(Group *group, const Filter &filter)
{
    QStringList lines;
    OverviewFile(group->filePath(QStringLiteral("Overview"))).readLines(&lines);
    QHash<int, QString> byNumber;
    // insert() replaces an earlier entry, so a number that stands on several lines ends up with
    // its last line.
    for (const QString &line : std::as_const(lines))
        byNumber.insert(overviewLineNumber(line), line);
    QStringList found;
    for (const int number : group->messageNumbers(nullptr)) {
        const IndexRecord *record = indexRecord(group, number, true);
        const QString line = byNumber.value(number);
        // A message needs both an index record and an Overview line to be found; without either it
        // is passed over, not treated as an error.
        if (!record || line.isEmpty())
            continue;
        QString subject, from, messageId, references, to, newsgroups;
        parseOverviewLine(line, nullptr, &subject, &from, &messageId, &references, &to, &newsgroups, false);
        // The texts come from the Overview line, but the dates and the size come from the index
        // record. Damage to a line therefore changes the texts and leaves date conditions working.
        Overview summary(group, number, messageId, QDateTime::fromSecsSinceEpoch(record->sentDate, Qt::UTC), from,
                         subject, references, record->storedTime, record->receivedDate, to, newsgroups,
                         record->fullLength);
        Message message;
        message.group = group;
        message.number = number;
        message.setGroups({group});
        message.read = indexIsRead(group, number);
        message.replied = indexIsReplied(group, number);
        message.hasAttachments = indexHasAttachments(group, number);
        message.flagged = indexIsFlagged(group, number);
        if (filter.consider(message, &summary))
            found << summaryText(summary);
    }
    return found;
}

// The Overview file's bytes with the line of number changed by edit (empty: removed).
void editOverviewLine(Group *group, int number, const std::function<QByteArray(const QByteArray &)> &edit)
{
    QFile file(group->filePath(QStringLiteral("Overview")));
    // On failure QVERIFY and QCOMPARE return from this helper with a plain return, which is why it
    // has to be void.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QByteArray bytes;
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        // The TAB is part of the prefix so that number 1 does not also select 10 and 11. After an
        // edit that replaces the TABs, a line can no longer be found this way, so it has to be
        // edited in one go.
        const QByteArray changed = line.startsWith(QByteArray::number(number) + '\t') ? edit(line) : line;
        if (!changed.isEmpty())
            bytes += changed + '\n';
    }
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Expected values are serials in ascending order, not message numbers. "damage" names a change
// made to the Overview file, "openInList" searches while a message list holds the group, and
// "join" picks an Or filter or a logging one.
void TestSearch::summarySearchFindsWhatWholeSummariesHold_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("openInList");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("join");
    // Every row of the fixture except serial 12, whose subject lacks the word.
    const QList<int> invoices{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("subject word") << "subject" << "invoice" << "" << false << invoices << QString();
    QTest::newRow("decoded encoded word") << "subject" << u"f\u00fcr invoice"_qs << "" << false << QList<int>{2} << QString();
    // The same word reaches the summary as an encoded word (3), as raw UTF-8 (4) and as a raw
    // Latin-1 byte (5); serial 5 also has INVOICE in capitals.
    QTest::newRow("decoded Latin-1 word") << "subject" << u"caf\u00e9 invoice"_qs << "" << false
                                          << QList<int>{3, 4, 5} << QString();
    // In serial 9, "Long " and 300 letters come first, so " invoice 9" starts at position 305,
    // beyond what a list shows.
    QTest::newRow("past 256 characters") << "subject" << "x invoice 9" << "" << false << QList<int>{9} << QString();
    QTest::newRow("escaped backslash") << "subject" << "back\\slash" << "" << false << QList<int>{10} << QString();
    QTest::newRow("kelvin sign folds to k") << "subject" << "KELVIN" << "" << false << QList<int>{11} << QString();
    QTest::newRow("nothing") << "subject" << "missing" << "" << false << QList<int>{} << QString();
    QTest::newRow("encoded sender") << "from" << u"J\u00fcrgen"_qs << "" << false << QList<int>{2} << QString();
    QTest::newRow("8-bit sender") << "from" << u"caf\u00e9 owner"_qs << "" << false << QList<int>{4} << QString();
    // The recipient is the team address when the serial leaves 1 on division by 4: 1, 5 and 9.
    QTest::newRow("recipient") << "to" << "team@example" << "" << false << QList<int>{1, 5, 9} << QString();
    // Even serials are dated 2026 and odd ones 2010, and the bound lies at the start of 2020.
    // Serial 12 passes the date but not the subject.
    QTest::newRow("subject and date") << "subject+date" << "invoice" << "" << false << QList<int>{2, 4, 6, 8, 10} << QString();
    // Serials divisible by 3 are stored with the read argument false. Of 3, 6, 9 and 12, the last
    // fails on the subject.
    QTest::newRow("subject and read") << "subject+read" << "invoice" << "" << false << QList<int>{3, 6, 9} << QString();
    QTest::newRow("line missing") << "subject" << "invoice" << "missing" << false
                                  << QList<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11} << QString();
    // The appended line gives serial 12 a new subject. This row and the next show the last line
    // winning: the new text is found and the old one is not.
    QTest::newRow("line repeated later") << "subject" << "invoice again" << "repeated" << false
                                         << QList<int>{12} << QString();
    QTest::newRow("earlier line of a repeat") << "subject" << "nothing here" << "repeated" << false
                                              << QList<int>{} << QString();
    QTest::newRow("line cut short") << "subject" << "invoice" << "short" << false << invoices << QString();
    // The line of serial 3 is cut before its sender, so it drops out of the Bob messages 3, 5, 9,
    // 10 and 11 while its subject stays searchable in the row above.
    QTest::newRow("sender of a short line") << "from" << "bob" << "short" << false << QList<int>{5, 9, 10, 11} << QString();
    // "invoice 1" is also the beginning of "invoice 10" and "invoice 11". Serial 1 must still be
    // found although its separators are now a backslash and a t.
    QTest::newRow("escaped separators") << "subject" << "invoice 1" << "escaped" << false
                                        << QList<int>{1, 10, 11} << QString();
    QTest::newRow("sender behind escaped separators") << "from" << "ann" << "escaped" << false
                                                      << QList<int>{1, 7, 8, 12} << QString();
    // The broken sequence stops right before the TAB. The TAB must still end the subject rather
    // than be swallowed as part of the character.
    QTest::newRow("damaged UTF-8 before a TAB") << "subject" << "invoice 5" << "badutf8" << false
                                                << QList<int>{5} << QString();
    QTest::newRow("damaged UTF-8 inside the word") << "subject" << "invoice 4" << "badutf8" << false
                                                   << QList<int>{} << QString();
    QTest::newRow("no number") << "subject" << "invoice" << "nonumber" << false
                               << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << QString();
    QTest::newRow("file missing") << "subject" << "invoice" << "nofile" << false << QList<int>{} << QString();
    // The cached summaries of an open group have lost their prefixes, so finding "Re: " shows that
    // the search judges the stored text instead. Serial 8, "RE: Re: invoice 8", matches through
    // its second prefix.
    QTest::newRow("open: reply prefix kept") << "subject" << "Re: invoice" << "" << true << QList<int>{7, 8} << QString();
    QTest::newRow("open: list tag kept") << "subject" << "[list]" << "" << true << QList<int>{6} << QString();
    QTest::newRow("open: past 256 characters") << "subject" << "x invoice 9" << "" << true << QList<int>{9} << QString();
    QTest::newRow("open: stored since") << "subject" << "invoice" << "stored" << true
                                        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13} << QString();
    // No subject holds "missing", so these are found by sender alone. An And of the two clauses
    // would find nothing.
    QTest::newRow("or a sender") << "subject" << "missing" << "" << false << QList<int>{3, 5, 9, 10, 11}
                                 << "or from bob";
    QTest::newRow("or a sender, the subject found") << "subject" << "lunch" << "" << false
                                                    << QList<int>{1, 3, 5, 9, 10, 11} << "or from bob";
    QTest::newRow("logged") << "subject" << "invoice" << "" << false << invoices << "logged";
    QTest::newRow("logged, escaped") << "subject" << "back\\slash" << "" << false << QList<int>{10} << "logged";
}

// The search of a filter the summaries decide reads only the texts its clauses compare:
// what it finds, and the summaries it hands on, are those of each message's whole summary.
void TestSearch::summarySearchFindsWhatWholeSummariesHold()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, damage);
    QFETCH(bool, openInList);
    QFETCH(QList<int>, expected);
    QFETCH(QString, join);
    Group *group = keep(new Group(QStringLiteral("Summaries"), openInList ? GroupType::MailingListFolder
                                                                          : GroupType::Folder));
    // The 0 fills the first place, so that the message number of a serial stands at the index
    // equal to that serial.
    QList<int> numbers{0};
    for (int serial = 1; serial <= summaryFixtureSize; ++serial) {
        const QByteArray n = QByteArray::number(serial);
        const QByteArray raw = "From: " + summaryFixture[serial - 1][1] + "\nTo: "
                               + (serial % 4 == 1 ? "team@example.net" : "bob@example.net") + "\nSubject: "
                               + summaryFixture[serial - 1][0] + "\nDate: "
                               + (serial % 2 ? "Tue, 14 Dec 2010 05:15:28 +0000" : "Tue, 15 Dec 2026 05:00:00 +0000")
                               + "\nMessage-ID: <sum" + n + "@x>\nReferences: <r" + n + "@x>\n\nHello.\n";
        numbers << storeOn(group, 0, raw, serial % 3 != 0);
        QVERIFY(numbers.last() > 0);
    }
    // The lines must be in the file before they are damaged below, since the edits work on the
    // file itself and not through the group.
    QVERIFY(group->flush(true));
    // Captures the list by reference, so it uses the list as it stands at the time of the call.
    const auto lineOf = [&numbers](int serial) { return numbers.at(serial); };
    if (damage == QLatin1String("missing")) {
        editOverviewLine(group, lineOf(4), [](const QByteArray &) { return QByteArray(); });
    } else if (damage == QLatin1String("repeated")) {
        QFile file(group->filePath(QStringLiteral("Overview")));
        QVERIFY(file.open(QIODevice::Append));
        // Goes to the end of the file, behind the original line of the same number. The TABs at
        // the end leave the remaining fields empty.
        file.write(QByteArray::number(lineOf(12)) + "\tinvoice again\tAnn <ann@example.org>\t<sum12@x>\t\t\t\t\t\n");
    } else if (damage == QLatin1String("short")) {
        editOverviewLine(group, lineOf(3), [](const QByteArray &line) { return line.left(line.indexOf("\tBob")); });
    } else if (damage == QLatin1String("escaped")) {
        editOverviewLine(group, lineOf(1), [](const QByteArray &line) { return QByteArray(line).replace("\t", "\\t"); });
        editOverviewLine(group, lineOf(12), [](const QByteArray &line) { return QByteArray(line).replace("\t", "\\t"); });
    } else if (damage == QLatin1String("badutf8")) {
        editOverviewLine(group, lineOf(5), [](const QByteArray &line) {
            return QByteArray(line).replace(" 5\t", " 5\xe2\x82\t");
        });
        editOverviewLine(group, lineOf(4), [](const QByteArray &line) {
            return QByteArray(line).replace("invoice", "inv\xffoice");
        });
    } else if (damage == QLatin1String("nonumber")) {
        editOverviewLine(group, lineOf(1), [](const QByteArray &line) { return "x" + line; });
    } else if (damage == QLatin1String("nofile")) {
        QVERIFY(QFile::remove(group->filePath(QStringLiteral("Overview"))));
    }
    // Declared before lists and so destroyed after it, which keeps the object alive for as long as
    // the port made from it.
    TaggedList tagged;
    std::optional<InstalledPort<MailingListFolders>> lists;
    if (openInList) {
        // A message list holds the group: its cached summaries have the list tag and reply
        // prefixes taken off and their texts cut to 256 characters.
        Config::setBool(ConfigKey::StripRe, true);
        lists.emplace(mailingListFolders(), tagged);
        // Only the address is used, as a non-null mark for the list that holds the group. There is
        // no GroupViewer behind it, so it must not be dereferenced.
        static char viewer;
        QVERIFY(group->open(reinterpret_cast<GroupViewer *>(&viewer), ListDisplayMode::GroupDefault));
        // Makes sure the cache really holds the stripped form of "Re: invoice 7". Otherwise the
        // rows for open groups could pass without testing the difference between cached and stored
        // texts.
        QCOMPARE(group->overviews.byNumber.value(lineOf(7))->subject, QStringLiteral("invoice 7"));
        if (damage == QLatin1String("stored")) {
            // Stored after a summary was asked for (the lines read), with the handle of its
            // appended line closed before the search.
            QVERIFY(std::unique_ptr<Overview>(group->overview(lineOf(1), false)));
            // Becomes serial 13, the one extra result of the "stored" row. Its line reaches the
            // file after the lines were first read, so the search has to notice the addition.
            numbers << storeOn(group, 0, storefixture::mail("<sum13@x>", "Re: invoice 13"));
            QVERIFY(group->flush(true));
        }
    }

    SearchForm form;
    if (field.startsWith(QLatin1String("subject")))
        form.subject = value;
    else if (field == QLatin1String("from"))
        form.from = value;
    else
        form.to = value;
    if (field.endsWith(QLatin1String("+date")))
        form.after = standardTimeDayStart(QDate(2020, 1, 1));
    if (field.endsWith(QLatin1String("+read")))
        form.read = 0;
    // Clauses joined by Or, and a filter that logs its tests, are matched whole.
    const auto makeFilter = [&form, &join] {
        if (join == QLatin1String("or from bob")) {
            return new Filter(-1, QString(), 0, 0, 0, 0, 0, 0,
                              {clause("Subject", 1, form.subject), clause("From", 1, "bob", FilterConj::Or)}, {}, {},
                              0, QString());
        }
        auto *made = new Filter(form);
        made->setFlag(FilterFlag::Log, join == QLatin1String("logged"));
        return made;
    };
    // Turned on for each row. Only the "logged" rows set the filter's own flag, so the line counts
    // compared below matter mainly there.
    Config::setBool(ConfigKey::EnableLogging, true);
    CountingEcho log;
    setGlobalLogEcho(&log);
    // Clears the echo when the function is left, including the early return of a failed QVERIFY.
    // It is declared after log and so runs before log is destroyed.
    const auto noEcho = qScopeGuard([] { setGlobalLogEcho(nullptr); });
    SummarySink sink;
    SearchEngine engine(&sink);
    QSignalSpy finished(&engine, &SearchEngine::finished);
    QVERIFY(engine.start({group}, makeFilter(), true));
    QVERIFY(finished.wait(5000));
    const int searchLines = log.lines;
    log.lines = 0;

    // A second filter built the same way, because the first belongs to the engine, which deletes
    // it.
    const std::unique_ptr<Filter> made(makeFilter());
    const Filter &filter = *made;
    // wholeSummaries() relies on this, since its messages have no text to fall back on.
    QVERIFY(filter.isDecidableFromSummary());
    // Compares order as well as content: the engine must hand summaries on in the order of
    // messageNumbers().
    QCOMPARE(sink.summaries, wholeSummaries(group, filter));
    // A logging filter writes its lines for every message it tests, matched or not.
    QCOMPARE(searchLines, log.lines);
    QList<int> found;
    // Turns message numbers back into serials. An unknown number gives -1, which is in no expected
    // list.
    for (const QString &summary : std::as_const(sink.summaries))
        found << int(numbers.indexOf(summary.section(QLatin1Char('|'), 0, 0).toInt()));
    QCOMPARE(found, expected);
    if (openInList) {
        // Ends the open() above. The part below needs a group that nothing holds open, so these
        // rows stop here.
        group->close();
        return;
    }

    // The group closed: its Index and Overview lines are read where the files lie, no slot
    // is loaded, and the summaries handed on are the same. The text index's work on the
    // stored messages is settled first: it reads their records through a slot.
    settleTextIndexing();
    // Empties the slots so that the check after the search is meaningful: if the group's index is
    // held then, it was this search that loaded it.
    indexDropAllSlotsForTesting();
    SummarySink closedSink;
    SearchEngine closedEngine(&closedSink);
    QSignalSpy closedFinished(&closedEngine, &SearchEngine::finished);
    QVERIFY(closedEngine.start({group}, makeFilter(), true));
    QVERIFY(closedFinished.wait(5000));
    QVERIFY(!indexHeld(group));
    QCOMPARE(closedSink.summaries, sink.summaries);
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
