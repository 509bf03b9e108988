/*
 * Stores single messages and articles into groups made for one test and checks what arrives in the
 * index record, the bin, the Overview, the Message-ID table and the group's counters. Three ways
 * in are driven: the group's own store calls, storeFetchedMessage() for mail and
 * storeNewsArticle() for articles that may go to several newsgroups. Before each test init() sets
 * the clock, the settings and the account answers afresh and points the global recorded at a new
 * record, which the listeners and the fake junk filter write to. Fake filters and accounts are
 * installed as ports for the length of a scope.
 */
#include "keptconnectionfixture.h"
#include "maintenancefixture.h"
#include "scriptedprompts.h"
#include "storefixture.h"
#include "storeportfakes.h"
#include "testfiles.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/filesync.h"
#include "store/grouplist.h"
#include "store/messagecompression.h"
#include "store/messageidtable.h"
#include "store/overview.h"
#include "store/storeevents.h"
#include "store/storeports.h"
#include "store/storing.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

#include <ctime>
#include <memory>
#include <optional>

using namespace storefixture;

namespace {

// 2026-12-15 06:00:00 UTC.
constexpr qint64 fixedNow = 1797314400;

// What the listeners heard during one test. init() replaces it as a whole, so counts start at zero
// for each data row.
struct Recorded
{
    QStringList statuses;
    QList<QPair<int, QString>> arrivals; // number, "from|subject"
    // One entry per lesson given to the junk filter, true when the message was taught as junk.
    QList<bool> learned;
};

// Lambdas without captures and the fake junk filter reach the running test's record through this
// pointer. It is set by init() and null again after cleanup(), so it may be used only while a test
// runs.
Recorded *recorded = nullptr;

// Filters that move every fetched message to the junk folder with a score, the junk filter
// allowed to learn from it; anything but incoming mail they refuse.
class JunkChoosingFilters final : public NoFilters
{
public:
    bool applyFilters(Message &message, Group **target, bool sending, bool filterMail,
                      bool filterNews, bool *junkAllowed) override
    {
        // Returning false refuses the message, so a store that asked with other arguments than
        // those of incoming mail would fail instead of landing in the junk folder unnoticed.
        if (sending || !filterMail || filterNews)
            return false;
        // The score must show up in the index record, which proves that changes made by filters
        // reach the stored message and not just a copy.
        message.score = 40;
        *target = groupStore().junk();
        *junkAllowed = true;
        return true;
    }
};

// Filters that dispose of every message.
class DisposingFilters final : public NoFilters
{
public:
    bool applyFilters(Message &, Group **target, bool, bool, bool, bool *) override
    {
        *target = nullptr;
        // True together with a null target means handled, with nothing to store; false would be
        // reported as a failed store.
        return true;
    }
};

// Filters that read a message as their conditions do and then make one change to it:
// "add" a header, replace the "content", mark it "composed" or "headerOnly", change its
// "serverId", or add the header "X-Filtered" ("filtered").
class ChangingFilters final : public NoFilters
{
public:
    explicit ChangingFilters(const QString &change)
        : change(change)
    {
    }
    bool applyFilters(Message &message, Group **, bool, bool, bool, bool *) override
    {
        // Both values are asked for before the change, so anything the message remembers from
        // these calls dates from before it. The store must still see an added header.
        message.subject();
        message.isHighImportance();
        if (change == QLatin1String("add"))
            message.addHeaders("Importance: high");
        else if (change == QLatin1String("content"))
            message.setContent("Subject: Inner\nImportance: high\n\nInner text.\n");
        else if (change == QLatin1String("composed"))
            message.composed = true;
        else if (change == QLatin1String("headerOnly"))
            message.headerOnly = true;
        else if (change == QLatin1String("serverId"))
            message.serverId = 99;
        else if (change == QLatin1String("filtered"))
            message.addHeaders("X-Filtered: yes");
        // The target is left as it came, so the message stays in the folder it was fetched for. A
        // change that matches no branch, such as "none", leaves the message alone as well.
        return true;
    }

private:
    QString change;
};

// News filters that file what the news filters see into one group, and note the groups the
// article was posted to.
class NewsFilters final : public NoFilters
{
public:
    explicit NewsFilters(Group *chosen)
        : chosen(chosen)
    {
    }
    bool filterMessage(Message &message, Group **target, bool, bool, bool filterNews) override
    {
        // Overwritten on each call, so it shows the groups of the last message seen, noted whether
        // or not the target is changed.
        seenGroups = message.groups();
        if (filterNews)
            *target = chosen;
        return true;
    }
    QList<Group *> seenGroups;

private:
    Group *chosen;
};

// The junk filter's lessons, heard.
class RecordedJunkFilter final : public NoJunkFilter
{
public:
    // Writes to the shared record rather than to a member, so a test finds the lessons beside the
    // statuses and arrivals.
    void learn(Message &, bool junk) override { recorded->learned.append(junk); }
};

} // namespace

class TestStoring : public QObject, private maintenancefixture::LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void binOfTheDay_data();
    void binOfTheDay();
    void binOfTheDayInEveryZone_data();
    void binOfTheDayInEveryZone();
    void attachmentsRule_data();
    void attachmentsRule();
    void attachmentsMarkOnStore();
    void insertXrefPlaces_data();
    void insertXrefPlaces();
    void goldenBytesOfOneStore();
    void recordFields_data();
    void recordFields();
    void deadline_data();
    void deadline();
    void statusTextCountsMessages();
    void numberGivenOutIsNotReused();
    void summaryOfAMessageStoredAfterLinesWereRead();
    void failedFlushTakesTheMessageBack_data();
    void failedFlushTakesTheMessageBack();
    void overviewThatCannotOpen();
    void notifierAndNewArrivals_data();
    void notifierAndNewArrivals();
    void newsgroupDuplicates_data();
    void newsgroupDuplicates();
    void crossPostXrefAndServerIds();
    void crossPostStoredOnceWhenRepeated();
    void articleAlreadyStoredIsNotStoredAgain();
    void createNewsgroupPrompt_data();
    void createNewsgroupPrompt();
    void headerOnlyReplacement_data();
    void headerOnlyReplacement();
    void headerOnlyNewsReplacement();
    void importantMailFlagged_data();
    void importantMailFlagged();
    void filtersChooseTheTarget();
    void failingFilterStoresNothing();
    void storedAsTheFiltersLeftIt_data();
    void storedAsTheFiltersLeftIt();
    void compressedAheadStoresTheSameBytes_data();
    void compressedAheadStoresTheSameBytes();
    void givenNumberSkipsFilters();
    void newsFilterTarget();
    void appendMessageRoutes_data();
    void appendMessageRoutes();
    void flushClosesFilesWhenDue();
    void saveSyncsEachFileOnce();

private:
    Group *newGroup(const QString &name, GroupType type);

    Recorded record;
    // The clock installed by init() reads this member on each call, so a test moves time simply by
    // assigning to it or adding seconds.
    qint64 now = fixedNow;
    // Kept because the connection has no receiver object that could end it; cleanup() has to cut
    // it by hand.
    QMetaObject::Connection statuses;
};

// The tests make their groups through here, so that keep() learns of them. Newsgroups that the
// store creates itself do not pass this way, and createNewsgroupPrompt() adds those to made.
Group *TestStoring::newGroup(const QString &name, GroupType type)
{
    return keep(new Group(name, type));
}

void TestStoring::initTestCase()
{
    startProcess();
    // The junk folder has to exist before filtersChooseTheTarget() runs, which files into it and
    // reads its highest number.
    QVERIFY(groupStore().junk() && groupStore().inbox() && groupStore().wasteBasket());
}

void TestStoring::init()
{
    now = fixedNow;
    // The lambda captures this, so it must be replaced before the test object goes; cleanup() does
    // so after each test.
    setClockForTesting([this] { return now; });
    Config::resetToDefaults();
    record = Recorded();
    // Pointed at the fresh record before the status listener is connected, since the listener
    // follows the pointer without testing it.
    recorded = &record;
    installAccountAnswers(madeUpAccounts());
    statuses = connect(&storeEvents(), &StoreEvents::status,
                       [](const QString &text, bool, bool) { recorded->statuses.append(text); });
    // An answer of "Create All" outlives the store call that asked. Without this reset a data row
    // that follows one would get no prompt and its scripted buttons would go unused.
    resetCreateAllNewsgroupsForTesting();
    messages->clear();
}

void TestStoring::cleanup()
{
    // The listener is cut off first and the pointer cleared last: a status sent while endTest()
    // clears up would otherwise be written through a null pointer or into the record.
    disconnect(statuses);
    endTest();
    setClockForTesting({});
    recorded = nullptr;
}

void TestStoring::binOfTheDay_data()
{
    // The bin number is the day of the month, so the rows take the last second of one month and
    // the first of the next, one second apart, and a day in the middle.
    QTest::addColumn<qint64>("when");
    QTest::addColumn<int>("bin");
    QTest::newRow("31st") << qint64(1798761599) << 31;       // 2026-12-31 23:59:59
    QTest::newRow("1st") << qint64(1798761600) << 1;         // 2027-01-01 00:00:00
    QTest::newRow("15th") << fixedNow << 15;
}

void TestStoring::binOfTheDay()
{
    QFETCH(qint64, when);
    QFETCH(int, bin);
    now = when;
    Group *group = newGroup(QStringLiteral("Days"), GroupType::Folder);
    // The group is given the raw bytes with neutral details: complete rather than header-only, no
    // account, server number 0, not read and not flagged.
    const int number = group->storeMessageData(mail("<day@x>", "Day"), false, nullptr, 0, 0,
                                               false, false, false, 0, 0, false);
    QCOMPARE(number, 1);
    QCOMPARE(recordOf(group, number).bin, bin);
    QVERIFY(QFile::exists(group->binPath(bin)));
    // Bin 0 must not appear beside the bin of the day, which would mean that the message or a part
    // of it went to another file.
    QVERIFY(!QFile::exists(group->binPath(0)));
    QCOMPARE(storedBytes(group, number), mail("<day@x>", "Day"));
}

// A summary read once leaves the group's lines known; a message stored after it, its line's
// handle closed by a flush, must still have its own.
void TestStoring::summaryOfAMessageStoredAfterLinesWereRead()
{
    Group *group = newGroup(QStringLiteral("Later"), GroupType::Folder);
    const int first = group->storeMessageData(mail("<first@x>", "First"), false, nullptr, 0, 0,
                                              false, false, false, 0, 0, false);
    // The caller owns the summary. It is dropped at once because only the side effect matters: the
    // group now knows the lines as they stood before the second store.
    QVERIFY(std::unique_ptr<Overview>(group->overview(first, false)));
    const int later = group->storeMessageData(mail("<later@x>", "Later"), false, nullptr, 0, 0,
                                              false, false, false, 0, 0, false);
    // The forced flush closes the handle through which the second line was appended, so the
    // summary below has to find the line some other way.
    QVERIFY(group->flush(true));
    const std::unique_ptr<Overview> summary(group->overview(later, false));
    QVERIFY(summary);
    QCOMPARE(summary->subject, QStringLiteral("Later"));
}

// The bin of each second around a local midnight, in zones whose day starts off the hour
// or not at all (summer time beginning at midnight), asked in an order that goes back.
void TestStoring::binOfTheDayInEveryZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    // The second since the epoch at which the local day begins. For +05:45, 1797704100 plus 20700
    // is 1797724800, a whole number of days, so the local date turns from the 19th to the 20th
    // there.
    QTest::addColumn<qint64>("dayStarts");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("UTC") << QByteArray("UTC") << qint64(1798761600) << 31 << 1;
    QTest::newRow("+05:45") << QByteArray("Asia/Kathmandu") << qint64(1797704100) << 19 << 20;
    QTest::newRow("+13:45") << QByteArray("Pacific/Chatham") << qint64(1797675300) << 19 << 20;
    QTest::newRow("-03:30") << QByteArray("America/St_Johns") << qint64(1797737400) << 19 << 20;
    // An offset with seconds in it: the day starts 30 seconds off the minute, so rounding to
    // minutes or quarter hours would misplace the seconds around it.
    QTest::newRow("-00:44:30") << QByteArray("Africa/Monrovia") << qint64(44585070) << 31 << 1;
    // At 04:00 UTC the local clock jumps from midnight to 01:00, so 00:00 does not exist on the
    // 6th. The second before still belongs to the 5th.
    QTest::newRow("summer time at midnight") << QByteArray("America/Santiago") << qint64(1788667200) << 5 << 6;
    QTest::newRow("summer time at midnight, north")
        << QByteArray("America/Havana") << qint64(1772946000) << 7 << 8;
}

void TestStoring::binOfTheDayInEveryZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, dayStarts);
    QFETCH(int, before);
    QFETCH(int, after);
    const QByteArray previous = qgetenv("TZ");
    // A failed comparison returns from the function at once, so the zone is put back by a guard.
    // Later tests name bins by the day and would otherwise run in the wrong zone.
    const auto restore = qScopeGuard([&] {
        qputenv("TZ", previous);
        tzset();
    });
    qputenv("TZ", zone);
    // The C library keeps the zone it read earlier until tzset() is called; changing the variable
    // alone may leave the old one in force.
    tzset();
    // The list goes back over midnight several times, from 2 to -1, from 900 to -1 and from 0 to
    // -901, so a day remembered from the call before must be dropped in both directions. 899 and
    // 900 lie on either side of a quarter hour.
    const qint64 offsets[] = {-900, -2, -1, 0, 1, 2, -1, 899, 900, -1, 0, -901, 3600};
    for (const qint64 offset : offsets) {
        const qint64 when = dayStarts + offset;
        const int expected = offset < 0 ? before : after;
        QCOMPARE(binForStoringAt(when), expected);
        // The seconds-based function must agree with the one that takes a local QDateTime, so
        // neither can drift from the other unnoticed.
        QCOMPARE(binForStoringAt(when), binForStoring(QDateTime::fromSecsSinceEpoch(when)));
    }
}

void TestStoring::attachmentsRule_data()
{
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("expected");
    const QByteArray head = "Subject: s\n\n";
    QTest::newRow("plain text") << "text/plain" << head + "Just text.\n" << false;
    // An empty content type is treated like text: the body is searched for encoded blocks instead
    // of being called an attachment outright.
    QTest::newRow("no content type") << "" << head + "Just text.\n" << false;
    QTest::newRow("multipart") << "multipart/mixed; boundary=x" << head + "--x\n" << true;
    // The comparison is case-sensitive. Capitals fail to match text, so the message counts as
    // having attachments although its body is plain.
    QTest::newRow("capitals are not text") << "TEXT/PLAIN" << head + "Just text.\n" << true;
    QTest::newRow("html is text") << "text/html" << head + "<p>x</p>\n" << false;
    QTest::newRow("uuencoded block")
        << "text/plain" << head + "See:\nbegin 644 a.txt\nM86)C\n`\nend\n" << true;
    // Both markers are there, but the first "end" line comes before the first "begin", so they do
    // not enclose anything.
    QTest::newRow("end before begin")
        << "text/plain" << head + "The\nend\nand then\nbegin again\n" << false;
    QTest::newRow("begin without end") << "" << head + "x\nbegin 644 a\nM86)C\n" << false;
    // A marker counts only after a line end, so "begin" in the first bytes is not found.
    QTest::newRow("begin at the very start") << "" << QByteArray("begin 644 a\nend\n") << false;
    QTest::newRow("yEnc block")
        << "" << head + "x\n=ybegin line=128 size=3 name=a\nabc\n=yend\n" << true;
    QTest::newRow("yEnc end first") << "" << head + "x\n=yend\n=ybegin line=1\n" << false;
    // Only the first of each marker counts.
    QTest::newRow("end first, then a whole block")
        << "" << head + "x\nend\nbegin 644 a\nM86)C\nend\n" << false;
    QTest::newRow("yEnc end first, then a whole block")
        << "" << head + "x\n=yend\n=ybegin line=1\nabc\n=yend\n" << false;
    // The closing marker includes the line end after it. A block cut off right behind "end"
    // therefore does not count.
    QTest::newRow("end without its line end") << "" << head + "x\nbegin 644 a\nM\nend" << false;
    // One line feed may serve twice, as the end of the "begin " line and as the start of the "end"
    // line, so the search for the second marker must not skip past it.
    QTest::newRow("markers sharing a line end") << "" << head + "x\nbegin \nend\n" << true;
    // The two encodings are judged apart: a stray yEnc end does not spoil a whole uuencoded block
    // after it.
    QTest::newRow("uuencoded block after a yEnc end")
        << "" << head + "x\n=yend\nbegin 644 a\nend\n" << true;
}

void TestStoring::attachmentsRule()
{
    QFETCH(QString, contentType);
    QFETCH(QByteArray, raw);
    QFETCH(bool, expected);
    // Checked on the bare function, apart from any store; attachmentsMarkOnStore() then shows that
    // storing applies the same rule to the message's own Content-Type header.
    QCOMPARE(hasAttachments(contentType, raw), expected);
}

void TestStoring::attachmentsMarkOnStore()
{
    Group *group = newGroup(QStringLiteral("Attach"), GroupType::Folder);
    // The content type alone would say no here, so the mark can come only from the encoded block
    // found in the body.
    const int uu = group->storeMessageData(
        mail("<uu@x>", "uu", "Here:\nbegin 644 f\nM86)C\n`\nend\n", "Content-Type: text/plain\n"),
        false, nullptr, 0, 0, false, false, false, 0, 0, false);
    const int capitals = group->storeMessageData(
        mail("<caps@x>", "caps", "x\n", "Content-Type: TEXT/PLAIN\n"), false, nullptr, 0, 0,
        false, false, false, 0, 0, false);
    const int plain = group->storeMessageData(mail("<plain@x>", "plain"), false, nullptr, 0, 0,
                                              false, false, false, 0, 0, false);
    QVERIFY(indexHasAttachments(group, uu));
    // "x" holds no marker, so this mark comes from the content type in capitals, as in the rule's
    // table.
    QVERIFY(indexHasAttachments(group, capitals));
    QVERIFY(!indexHasAttachments(group, plain));
}

void TestStoring::insertXrefPlaces_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray line = "Xref: orvane a.b:3";
    // Without an old record the line goes in just before the empty line that ends the headers,
    // which keeps it inside the header block and behind the last header.
    QTest::newRow("no xref: last header")
        << QByteArray("Subject: s\nFrom: f\n\nbody\n")
        << QByteArray("Subject: s\nFrom: f\nXref: orvane a.b:3\n\nbody\n");
    // An existing record is replaced where it stands, so From stays behind it and the order of the
    // headers does not change.
    QTest::newRow("server xref replaced")
        << QByteArray("Subject: s\nXref: news.example a.b:17 c.d:9\nFrom: f\n\nbody\n")
        << QByteArray("Subject: s\nXref: orvane a.b:3\nFrom: f\n\nbody\n");
    QTest::newRow("xref first line, any case")
        << QByteArray("XREF: old a.b:1\nSubject: s\n\nbody\n")
        << QByteArray("Xref: orvane a.b:3\nSubject: s\n\nbody\n");
    // Lines that begin with a space or a tab continue the header above. Left behind, they would
    // become a continuation of the new line and add old numbers to it.
    QTest::newRow("continuation lines go too")
        << QByteArray("Subject: s\nxref: old a.b:1\n c.d:2\n\te.f:3\nFrom: f\n\nbody\n")
        << QByteArray("Subject: s\nXref: orvane a.b:3\nFrom: f\n\nbody\n");
    // The search stops at the first empty line. A quoted header in the text is body and stays byte
    // for byte.
    QTest::newRow("xref in the body does not count")
        << QByteArray("Subject: s\n\nQuoted:\nXref: x y:1\n")
        << QByteArray("Subject: s\nXref: orvane a.b:3\n\nQuoted:\nXref: x y:1\n");
    // With no empty line there is no end of headers to insert before, so the line goes to the very
    // start and the old Xref further down is left alone.
    QTest::newRow("no header block: first line")
        << QByteArray("Subject: s\nXref: old a:1\n")
        << QByteArray("Xref: orvane a.b:3\nSubject: s\nXref: old a:1\n");
    QTest::newRow("empty message") << QByteArray() << QByteArray("Xref: orvane a.b:3\n");
    // The name must begin its line. A search for "Xref:" anywhere would hit the tail of "X-Xref:"
    // and overwrite a foreign header.
    QTest::newRow("X-Xref is another header")
        << QByteArray("X-Xref: keep\n\nb\n")
        << QByteArray("X-Xref: keep\nXref: orvane a.b:3\n\nb\n");
    Q_UNUSED(line);
}

void TestStoring::insertXrefPlaces()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, expected);
    // Changes the bytes in place. The line is passed without a line end, which insertXref() adds,
    // as the expected bytes show.
    insertXref(raw, "Xref: orvane a.b:3");
    QCOMPARE(raw, expected);
}

void TestStoring::goldenBytesOfOneStore()
{
    Config::setInt(ConfigKey::CompressionThreshold, 0);
    Group *group = newGroup(QStringLiteral("Golden"), GroupType::Folder);
    // Body bytes that zlib cannot shrink, so the same bytes would be stored at any threshold.
    const QByteArray body("\x8f\x01\xe3\x5a\x77\xc2\x10\x9d\n", 9);
    const QByteArray raw = "From: Ann <ann@example.org>\n"
                           "To: bob@example.net\n"
                           "Subject: Golden\n"
                           "Date: Tue, 14 Dec 2010 05:15:28 +0000\n"
                           "Message-ID: <golden@example.org>\n"
                           "\n" + body;
    // Guards the table below, where 145 stands twice as 0x91. A change to the headers or the body
    // fails here with a plain number instead of in a long hex comparison.
    QCOMPARE(raw.size(), 145);
    const int number = group->storeMessageData(raw, false, account(2), 0, 0, true, false, false,
                                               0, 0, false);
    QCOMPARE(number, 1);
    // The files are read directly below, so what is still held in open handles or in memory has to
    // be written out first.
    QVERIFY(group->flush(true));

    // The 80-byte record as the Index and the bin header both carry it.
    const unsigned char recordBytes[80] = {
        0x01, 0x00, 0x00, 0x00,  //  0 number 1
        0x00, 0x21, 0x00, 0x00,  //  4 flags Stored | Read
        0x0F, 0x00, 0x00, 0x00,  //  8 bin 15 (the 15th)
        0x00, 0x00, 0x00, 0x00,  // 12 offset 0
        0x91, 0x00, 0x00, 0x00,  // 16 storedLength 145
        0x91, 0x00, 0x00, 0x00,  // 20 fullLength 145
        0x60, 0xD7, 0x20, 0x6B,  // 24 storedTime 2026-12-15 06:00:00
        0x70, 0xFD, 0x06, 0x4D,  // 28 sentDate 2010-12-14 05:15:28
        0x70, 0xFD, 0x06, 0x4D,  // 32 receivedDate: no Received header, so the sent date
        0x02, 0x00, 0x00, 0x00,  // 36 accountId 2
        0x00, 0x00, 0x00, 0x00,  // 40 serverId
        0x00, 0x00, 0x00, 0x00,  // 44 parent (not yet threaded)
        0x00, 0x00, 0x00, 0x00,  // 48 score
        0x00, 0x00, 0x00, 0x00,  // 52 colour
        0x00, 0x00, 0x00, 0x00,  // 56 originalGroupId
        0x00, 0x00, 0x00, 0x00,  // 60 deadline none
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 64 reserved
    };
    // Numbers are stored with the lowest byte first: 60 D7 20 6B is 0x6B20D760, which is
    // 1797314400, the fixed time. A field that moves or changes its width alters these bytes, and
    // stores already on disk would no longer be read correctly.
    const QByteArray record(reinterpret_cast<const char *>(recordBytes), 80);
    QCOMPARE(fileBytes(group->filePath(QStringLiteral("Index"))).toHex(' '), record.toHex(' '));
    // The bin entry is the four-byte mark, the same 80-byte record and the message, 4 + 80 + 145 =
    // 229 bytes. With nothing before it, the record's offset is 0.
    QCOMPARE(fileBytes(group->binPath(15)).toHex(' '), (QByteArray("MSGD") + record + raw).toHex(' '));
    // One line per message, its fields divided by tabs. Fields without a value, such as the
    // references here, keep their tab, so the position of a field tells which it is.
    QCOMPARE(fileBytes(group->filePath(QStringLiteral("Overview"))),
             QByteArray("1\tGolden\tAnn <ann@example.org>\t<golden@example.org>\t\t\t"
                        "bob@example.net\t\t\n"));
    // Reads back through the group after the handles were closed, so offset and length in the
    // record must lead to the right bytes.
    QCOMPARE(storedBytes(group, 1), raw);
}

void TestStoring::recordFields_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("replied");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<bool>("junk");
    QTest::addColumn<bool>("headerOnly");
    QTest::addColumn<bool>("composed");
    QTest::addColumn<quint32>("flags");
    // Stored belongs to each row's expectation, so a record without any mark set is still not
    // zero.
    const quint32 stored = IndexFlag::Stored;
    QTest::newRow("nothing") << QByteArray() << false << false << false << false << false << false
                             << stored;
    QTest::newRow("read replied flagged")
        << QByteArray() << true << true << true << false << false << false
        << (stored | IndexFlag::Read | IndexFlag::Replied | IndexFlag::Flagged);
    QTest::newRow("junk header-only")
        << QByteArray() << false << false << false << true << true << false
        << (stored | IndexFlag::Junk | IndexFlag::HeaderOnly);
    // Composing a message is not stored as such; for a composed message without a sent copy the
    // record gets NoSentCopy instead.
    QTest::newRow("composed: no sent copy")
        << QByteArray() << true << false << false << false << false << true
        << (stored | IndexFlag::Read | IndexFlag::NoSentCopy);
    // The importance is taken from the header, not from a field of the message, and the capital in
    // "High" must not matter.
    QTest::newRow("high importance")
        << QByteArray("Importance: High\n") << false << false << false << false << false << false
        << (stored | IndexFlag::HighImportance);
    QTest::newRow("low importance")
        << QByteArray("Importance: low\n") << false << false << false << false << false << false
        << (stored | IndexFlag::LowImportance);
}

void TestStoring::recordFields()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, read);
    QFETCH(bool, replied);
    QFETCH(bool, flagged);
    QFETCH(bool, junk);
    QFETCH(bool, headerOnly);
    QFETCH(bool, composed);
    QFETCH(quint32, flags);
    Group *group = newGroup(QStringLiteral("Fields"), GroupType::Folder);
    // The Received header gives the message an arrival date that differs from its Date header, so
    // the two date fields below cannot be mixed up without a failure.
    Message message(mail("<fields@x>", "Fields", "b\n",
                         extra + "Received: from a by b; Wed, 15 Dec 2010 10:00:00 +0000\n"));
    message.read = read;
    message.replied = replied;
    message.flagged = flagged;
    message.junk = junk;
    message.headerOnly = headerOnly;
    message.composed = composed;
    message.account = account(3);
    message.serverId = 4711;
    message.score = -5;
    message.colour = 0x336699;
    // This way in takes the details from the message object, where storeMessageData() takes them
    // as arguments.
    const int number = group->storeMessage(message, 0);
    QCOMPARE(number, 1);
    const IndexRecord stored = recordOf(group, number);
    QCOMPARE(stored.flags, flags);
    QCOMPARE(stored.accountId, 3);
    QCOMPARE(stored.serverId, 4711);
    QCOMPARE(stored.score, -5);
    QCOMPARE(stored.colour, 0x336699);
    QCOMPARE(stored.sentDate, quint32(1292303728));
    // 15 December 2010, 10:00:00 UTC, from the Received header. Without such a header the field
    // repeats the sent date, as the golden record shows.
    QCOMPARE(stored.receivedDate, quint32(1292407200));
    QCOMPARE(stored.storedTime, quint32(fixedNow));
    // Storing does not thread the message; the parent stays 0 even though the other fields are
    // filled in.
    QCOMPARE(stored.parent, 0);
    QCOMPARE(stored.originalGroupId, 0);
    QCOMPARE(group->messageCount, 1);
    // The counters follow the same marks as the record. If they drifted apart, the group would
    // show totals that its own index does not bear out.
    QCOMPARE(group->unreadCount, read ? 0 : 1);
    QCOMPARE(group->flaggedCount, flagged ? 1 : 0);
    StoredCopyList copies;
    // The table must know the message by number as well, since duplicates and header-only copies
    // are found through it and not by reading the group.
    QVERIFY(messageIdTable().lookupMessageId(QStringLiteral("<fields@x>"), copies));
    QVERIFY(copies.contains(StoredCopy{group->id, number}));
}

void TestStoring::deadline_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint32>("deadline");
    // The group's offset is added to the time of storing, not to the message's own date. An offset
    // of 0 means no deadline and is stored as 0 rather than as the present time.
    QTest::newRow("one day") << 86400 << quint32(fixedNow + 86400);
    QTest::newRow("none") << 0 << quint32(0);
}

void TestStoring::deadline()
{
    QFETCH(int, offset);
    QFETCH(quint32, deadline);
    Group *group = newGroup(QStringLiteral("Tasks"), GroupType::Folder);
    group->deadlineOffset = offset;
    const int number = group->storeMessageData(mail("<task@x>", "Task"), false, nullptr, 0, 0,
                                               false, false, false, 0, 0, false);
    QCOMPARE(indexDeadline(group, number), deadline);
}

void TestStoring::statusTextCountsMessages()
{
    Group *group = newGroup(QStringLiteral("Twelve"), GroupType::Folder);
    // Starting at 100 pulls number and count apart: the twelfth message gets number 112 while the
    // group holds 12, so the status text shows which of them it uses.
    group->highestNumber = 100;
    int number = 0;
    for (int i = 1; i <= 12; ++i) {
        number = group->storeMessageData(mail("<s" + QByteArray::number(i) + "@x>", "s"), false,
                                         nullptr, 0, 0, false, false, false, 0, 0, false);
    }
    QCOMPARE(number, 112);
    QCOMPARE(group->highestNumber, 112);
    QCOMPARE(record.statuses.size(), 12);
    QCOMPARE(record.statuses.last(), QStringLiteral("Stored Twelve:12"));
}

void TestStoring::numberGivenOutIsNotReused()
{
    Group *group = newGroup(QStringLiteral("NoBin"), GroupType::Folder);
    // A directory where the bin file should be makes the open fail.
    QVERIFY(QDir().mkpath(group->binPath(15)));
    // 0 reports a failed store. Number 1 has been given out by then and stays used up, although no
    // message carries it.
    QCOMPARE(group->storeMessageData(mail("<nobin@x>", "x"), false, nullptr, 0, 0, false, false,
                                     false, 0, 0, false),
             0);
    QVERIFY(messages->texts().contains(QStringLiteral("Unable to open message bin file")));
    QCOMPARE(group->messageCount, 0);
    // A failed store leaves neither record nor table entry nor count. A record without bytes
    // behind it would show a message that cannot be opened.
    QVERIFY(!indexRecord(group, 1, false));
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("<nobin@x>")).isEmpty());

    QVERIFY(QDir(group->binPath(15)).removeRecursively());
    // The next message gets 2, not 1, so a number handed out once can never come to mean another
    // message.
    QCOMPARE(group->storeMessageData(mail("<nobin2@x>", "x"), false, nullptr, 0, 0, false,
                                     false, false, 0, 0, false),
             2);
}

void TestStoring::failedFlushTakesTheMessageBack_data()
{
    QTest::addColumn<bool>("filed");
    QTest::newRow("stored where the fetch put it") << false;
    QTest::newRow("filed by a filter into another folder") << true;
}

// A fetched message counts as stored only once it is saved in the folder it was filed
// into. When the save fails there (the disk filled between the write and the fsync), the
// fetch takes it back out, and nothing of it comes back later.
void TestStoring::failedFlushTakesTheMessageBack()
{
    QFETCH(bool, filed);
    Config::setBool(ConfigKey::FlushMail, true);
    Group *inbox = newGroup(QStringLiteral("Fetched"), GroupType::Folder);
    // Without the filter both names mean the same folder, so the checks on target below hold for
    // both rows.
    Group *target = filed ? newGroup(QStringLiteral("Filed"), GroupType::Folder) : inbox;
    // The filter that files every message into the other folder, for this test only.
    FilingFilters filing(target);
    // The optional lets one row install the filter and the other do without; the port is given
    // back when the test leaves this scope.
    std::optional<InstalledPort<MessageFiltering>> filter;
    if (filed)
        filter.emplace(messageFiltering(), filing);
    // The fetch is addressed to the first folder in both rows, and where tells the group and
    // number the message really ended up with. Saving has to use these, not the folder asked for.
    const auto fetch = [inbox](const QByteArray &raw, StoredMessage *where) {
        FetchedMessage fetched;
        fetched.target = inbox;
        fetched.raw = raw;
        fetched.filterMail = true;
        return storeFetchedMessage(fetched, where);
    };
    const QByteArray first = mail("<first@x>", "First");
    const QByteArray second = mail("<second@x>", "Second", maintenancefixture::compressible(50));
    StoredMessage where;
    // What a fetch's batch does: the save, and when it fails, the message taken back.
    const auto save = [](const StoredMessage &stored) {
        if (stored.group->saveStored())
            return true;
        // Undone through the group and number of the stored message, so a message filed elsewhere
        // is taken out of the folder that holds it.
        stored.group->withdrawStoredMessage(stored.number);
        return false;
    };
    QVERIFY(fetch(first, &where));
    QCOMPARE(where.group.data(), target);
    QVERIFY(save(where));
    const QString overview = target->filePath(QStringLiteral("Overview"));
    // Taken after the first message was saved, as the state the failed store has to restore: the
    // Overview byte for byte and the bin by its length.
    const QByteArray overviewBefore = fileBytes(overview);
    const qint64 binBefore = QFileInfo(target->binPath(15)).size();

    bool failing = true;
    // Returning false makes a sync fail. Only files below the target's directory are hit, so the
    // shared Message-ID log still syncs.
    setSyncHookForTesting([&](const QFile &file) {
        return !failing || !file.fileName().startsWith(target->directory());
    });
    // Storing itself succeeds, since nothing is synced until the save. The failure must therefore
    // be found, and undone, by the caller that saves.
    QVERIFY(fetch(second, &where));
    const int taken = where.number;
    QCOMPARE(taken, 2);
    messages->clear();
    QVERIFY(!save(where));
    failing = false;
    // The hook refers to local variables, so it has to go before the function ends.
    setSyncHookForTesting({});
    QCOMPARE(messages->texts(),
             QStringList{QStringLiteral("Unable to save group '%1'").arg(target->rawName)});
    QCOMPARE(indexNumbers(target), QList<int>{1});
    QCOMPARE(target->messageCount, 1);
    QCOMPARE(fileBytes(overview), overviewBefore);
    // The bin has shrunk back to its former length. Bytes left at its end would be found by a
    // repair, which could bring the message back.
    QCOMPARE(QFileInfo(target->binPath(15)).size(), binBefore);

    // The next fetch stores it once, under a number of its own.
    QVERIFY(fetch(second, &where));
    QVERIFY(save(where));
    // The withdrawn number 2 is not used again; the same message now gets 3.
    QCOMPARE(where.number, taken + 1);
    // With the index dropped from memory, the repair has to work from the files, so any trace of
    // number 2 left on disk would surface in the list below.
    indexDropAllSlotsForTesting();
    QVERIFY(target->repair(true, false));
    QCOMPARE(indexNumbers(target), (QList<int>{1, taken + 1}));
    QCOMPARE(storedBytes(target, taken + 1), second);
}

void TestStoring::overviewThatCannotOpen()
{
    Group *group = newGroup(QStringLiteral("NoOverview"), GroupType::Folder);
    // A directory in the place of the Overview file makes opening it fail, as with the bin in
    // numberGivenOutIsNotReused().
    QVERIFY(QDir().mkpath(group->filePath(QStringLiteral("Overview"))));
    QCOMPARE(group->storeMessageData(mail("<noov@x>", "x"), false, nullptr, 0, 0, false, false,
                                     false, 0, 0, false),
             0);
    QVERIFY(messages->texts().contains(QStringLiteral("Unable to open overview file")));
    QCOMPARE(group->messageCount, 0);
    // The store fails as a whole when one of its files cannot be written: no record, no count and
    // no table entry may remain for the message.
    QVERIFY(!indexRecord(group, 1, false));
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("<noov@x>")).isEmpty());
}

void TestStoring::notifierAndNewArrivals_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<bool>("told");
    QTest::addColumn<bool>("newArrivals");
    // The notifier is told only of unread mail in a group that asks for it. The mark for new
    // arrivals does not depend on that wish: it is set for an unread message and also for a read
    // one that is flagged.
    QTest::newRow("unread, notify") << true << false << false << true << true;
    QTest::newRow("unread, no notify") << false << false << false << false << true;
    QTest::newRow("read, notify") << true << true << false << false << false;
    QTest::newRow("read flagged") << true << true << true << false << true;
}

void TestStoring::notifierAndNewArrivals()
{
    QFETCH(bool, notify);
    QFETCH(bool, read);
    QFETCH(bool, flagged);
    QFETCH(bool, told);
    QFETCH(bool, newArrivals);
    // The connection is tied to this local object and ends with it, so the listener does not go on
    // into later tests.
    QObject listening;
    connect(&storeEvents(), &StoreEvents::messageArrived, &listening,
            [](Group *, int number, const QString &from, const QString &subject) {
                recorded->arrivals.append({number, from + QLatin1Char('|') + subject});
            });
    Group *group = newGroup(QStringLiteral("Notified"), GroupType::Folder);
    group->setFlag(GroupFlag::Notify, notify);
    // Cleared before the store, so that a mark found afterwards was set by the store.
    group->setFlag(GroupFlag::NewArrivals, false);
    QSignalSpy added(group, qOverload<Group *, int>(&Group::messageAdded));
    const int number = group->storeMessageData(mail("<n@x>", "Ping"), false, nullptr, 0, 0,
                                               read, false, flagged, 0, 0, false);
    QCOMPARE(number, 1);
    // The signal comes once in each row, for a read message too: views have to add the line
    // whether or not the user is notified.
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(1).toInt(), 1);
    QCOMPARE(record.arrivals.size(), told ? 1 : 0);
    if (told)
        QCOMPARE(record.arrivals.at(0).second, QStringLiteral("Ann Example <ann@example.org>|Ping"));
    QCOMPARE(group->hasFlag(GroupFlag::NewArrivals), newArrivals);
}

void TestStoring::newsgroupDuplicates_data()
{
    QTest::addColumn<QByteArray>("messageId");
    QTest::addColumn<bool>("firstHeaderOnly");
    QTest::addColumn<bool>("secondHeaderOnly");
    QTest::addColumn<int>("second");
    // -1 means the article was there already, unlike 0, which means failure. Only a complete
    // article after a header-only copy brings something new and is stored as number 2.
    QTest::newRow("same article again") << QByteArray("<dup@news>") << false << false << -1;
    QTest::newRow("header-only after complete") << QByteArray("<dup2@news>") << false << true << -1;
    QTest::newRow("complete after header-only") << QByteArray("<dup3@news>") << true << false << 2;
    QTest::newRow("header-only after header-only") << QByteArray("<dup4@news>") << true << true << -1;
    // Every article without a Message-ID would count as stored already and vanish.
    QTest::newRow("no Message-ID") << QByteArray() << false << false << 2;
}

void TestStoring::newsgroupDuplicates()
{
    QFETCH(QByteArray, messageId);
    QFETCH(bool, firstHeaderOnly);
    QFETCH(bool, secondHeaderOnly);
    QFETCH(int, second);
    Group *group = newGroup(QStringLiteral("news.dup"), GroupType::Newsgroup);
    // The same bytes are stored twice, so a duplicate can be known only by its Message-ID.
    const QByteArray article = mail(messageId, "Article", "b\n", "Newsgroups: news.dup\n");
    QCOMPARE(group->storeMessageData(article, firstHeaderOnly, nullptr, 5, 0, false, false, false,
                                     0, 0, false),
             1);
    QCOMPARE(group->storeMessageData(article, secondHeaderOnly, nullptr, 6, 0, false, false,
                                     false, 0, 0, false),
             second);
    QCOMPARE(group->messageCount, second == -1 ? 1 : 2);
    // A refused duplicate uses up no number, in contrast to a store that fails at its files.
    QCOMPARE(group->highestNumber, second == -1 ? 1 : 2);
}

void TestStoring::crossPostXrefAndServerIds()
{
    Group *a = newGroup(QStringLiteral("comp.lang.a"), GroupType::Newsgroup);
    Group *b = newGroup(QStringLiteral("comp.lang.b"), GroupType::Newsgroup);
    // Gives the two newsgroups different next numbers, 1 and 42, so a number written for the wrong
    // group would show.
    b->highestNumber = 41;
    const QByteArray article =
        mail("<cross@news>", "Cross", "Body.\n",
             "Newsgroups: comp.lang.a, comp.lang.missing,comp.lang.b\n"
             "Xref: news.example.net comp.lang.a:1001 comp.lang.b:2002\n");
    // The fifth argument, false here, is what createNewsgroupPrompt() passes as true. Without it a
    // newsgroup that does not exist is passed over in silence, and the others still get their
    // copy.
    QVERIFY(storeNewsArticle(article, false, account(4), 99, false, false, false));
    QCOMPARE(a->messageCount, 1);
    QCOMPARE(b->messageCount, 1);
    QVERIFY(!findGroup(QStringLiteral("comp.lang.missing"), GroupType::Newsgroup));

    const QByteArray expected =
        mail("<cross@news>", "Cross", "Body.\n",
             "Newsgroups: comp.lang.a, comp.lang.missing,comp.lang.b\n"
             "Xref: orvane comp.lang.a:1 comp.lang.b:42\n");
    // Both copies are the same bytes and name both places. The number in each group must therefore
    // be settled before the first copy is written.
    QCOMPARE(storedBytes(a, 1), expected);
    QCOMPARE(storedBytes(b, 42), expected);
    // The server's Xref tells the article's number in each of its groups, which takes precedence
    // over the 99 passed in. That number is valid for the group it was fetched from only.
    QCOMPARE(recordOf(a, 1).serverId, 1001);
    QCOMPARE(recordOf(b, 42).serverId, 2002);
    QCOMPARE(recordOf(a, 1).accountId, 4);
    const StoredCopyList copies = messageIdTable().findMessagesById(QStringLiteral("<cross@news>"));
    QVERIFY(copies.contains(StoredCopy{a->id, 1}));
    QVERIFY(copies.contains(StoredCopy{b->id, 42}));

    // Without a server Xref every copy keeps the article number it was fetched with.
    const QByteArray plain = mail("<cross2@news>", "Cross", "Body.\n",
                                  "Newsgroups: comp.lang.b,comp.lang.a\n");
    QVERIFY(storeNewsArticle(plain, false, account(4), 99, false, false, false));
    QCOMPARE(recordOf(a, 2).serverId, 99);
    QCOMPARE(recordOf(b, 43).serverId, 99);
    // The record lists the groups in the order of the Newsgroups header, here with comp.lang.b
    // first, and not by number or by name.
    QVERIFY(storedBytes(a, 2).contains("\nXref: orvane comp.lang.b:43 comp.lang.a:2\n\n"));
}

void TestStoring::crossPostStoredOnceWhenRepeated()
{
    Group *a = newGroup(QStringLiteral("alt.repeat"), GroupType::Newsgroup);
    // The name stands there three times, once after a space. It has to be trimmed and counted
    // once, or the group would be named several times in the Xref.
    const QByteArray article = mail("<rep@news>", "Rep", "b\n",
                                    "Newsgroups: alt.repeat,alt.repeat, alt.repeat\n");
    QVERIFY(storeNewsArticle(article, false, nullptr, 1, false, false, false));
    QCOMPARE(a->messageCount, 1);
    QCOMPARE(indexNumbers(a), QList<int>{1});
    QVERIFY(storedBytes(a, 1).contains("\nXref: orvane alt.repeat:1\n"));
}

void TestStoring::articleAlreadyStoredIsNotStoredAgain()
{
    Group *a = newGroup(QStringLiteral("alt.again"), GroupType::Newsgroup);
    const QByteArray article = mail("<again@news>", "Again", "b\n", "Newsgroups: alt.again\n");
    QVERIFY(storeNewsArticle(article, false, nullptr, 1, false, false, false));
    const QByteArray overview = fileBytes(a->filePath(QStringLiteral("Overview")));
    // The second call reports success although it stores nothing: for a fetch, an article already
    // held is done with, not failed.
    QVERIFY(storeNewsArticle(article, false, nullptr, 1, false, false, false));
    QCOMPARE(a->messageCount, 1);
    QCOMPARE(a->highestNumber, 1);
    // The unchanged file proves that no line was appended and taken back in the counters only.
    QCOMPARE(fileBytes(a->filePath(QStringLiteral("Overview"))), overview);

    // A copy in Sent news is not a stored article: the fetched one is filed.
    const QByteArray posted = mail("<posted@news>", "Posted", "b\n", "Newsgroups: alt.again\n");
    QVERIFY(groupStore().sentNews());
    // The user's own posting is put into Sent news first, so its Message-ID is known to the table
    // when the article comes in from the server.
    const int sent = groupStore().sentNews()->storeMessageData(posted, false, nullptr, 0, 0, true, false,
                                                               false, 0, 0, false);
    QVERIFY(sent > 0);
    QVERIFY(storeNewsArticle(posted, false, nullptr, 2, false, false, false));
    QCOMPARE(a->messageCount, 2);
}

void TestStoring::createNewsgroupPrompt_data()
{
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<QStringList>("created");
    // How many questions a later article for a further newsgroup must raise: none once "Create
    // All" was chosen, one otherwise.
    QTest::addColumn<int>("laterPrompts");
    QTest::newRow("Create All") << QList<int>{2} << QStringList{"x.one", "x.two", "x.three"} << 0;
    // The scripted numbers are the buttons in their order, counted from 1, and 0 is Escape. Escape
    // leaves the newsgroup uncreated, just as "Don't Create" does.
    QTest::newRow("Create, Don't, Escape") << QList<int>{1, 3, 0} << QStringList{"x.one"} << 1;
    QTest::newRow("Create, Create All") << QList<int>{1, 2} << QStringList{"x.one", "x.two", "x.three"}
                                        << 0;
}

void TestStoring::createNewsgroupPrompt()
{
    QFETCH(QList<int>, buttons);
    QFETCH(QStringList, created);
    QFETCH(int, laterPrompts);
    ScriptedPrompts prompts;
    for (int button : buttons)
        prompts.button(button);
    // The number of buttons differs in each row (1, 3 and 2), which gives each its own Message-ID.
    // With a shared one, a later row could be taken for an article already stored.
    const QByteArray article = mail("<create" + QByteArray::number(buttons.size()) + "@news>",
                                    "New", "b\n", "Newsgroups: x.one,x.two,x.three\n");
    QVERIFY(storeNewsArticle(article, false, nullptr, 7, true, false, false));
    const QStringList names{"x.one", "x.two", "x.three"};
    for (const QString &name : names) {
        // These newsgroups were made by the store, not by newGroup(), so they are added to the
        // list by hand. This comes before the first check that could end the test early.
        if (Group *group = findGroup(name, GroupType::Newsgroup))
            made.append(group);
    }
    const QList<PromptRequest> asked = prompts.requests(PromptKind::MsgBox);
    // One question per scripted button: after "Create All" the remaining newsgroups of the same
    // article are made without asking.
    QCOMPARE(asked.size(), buttons.size());
    QCOMPARE(asked.at(0).text, QStringLiteral("The newsgroup 'x.one' doesn't exist.\n"
                                              "Do you want to create (and subscribe) to it?"));
    QCOMPARE(asked.at(0).buttons,
             (QStringList{"&Create", "Create &All", "&Don't Create"}));
    QCOMPARE(asked.at(0).defaultButton, 1);
    QCOMPARE(asked.at(0).icon, QMessageBox::Information);

    QString xref = "Xref: orvane";
    for (const QString &name : names) {
        Group *group = findGroup(name, GroupType::Newsgroup);
        // Groups that were declined must not exist at all, not even empty; the Xref line built
        // here therefore names the created ones only.
        QCOMPARE(group != nullptr, created.contains(name));
        if (!group)
            continue;
        QCOMPARE(group->messageCount, 1);
        // A new newsgroup's defaults; the store has added NewArrivals since.
        QCOMPARE(group->flags, quint32(GroupFlag::Threads | GroupFlag::NewArrivals));
        QCOMPARE(group->tidyDays, 14);
        xref += QStringLiteral(" %1:1").arg(name);
    }
    QVERIFY(storedBytes(findGroup("x.one", GroupType::Newsgroup), 1).contains(xref.toUtf8() + "\n"));

    // After "Create &All" a further missing newsgroup is made without asking.
    prompts.clear();
    for (int i = 0; i < laterPrompts; ++i)
        prompts.button(3);
    QVERIFY(storeNewsArticle(mail("<later" + QByteArray::number(buttons.size()) + "@news>", "L",
                                  "b\n", "Newsgroups: x.four\n"),
                             false, nullptr, 8, true, false, false));
    Group *four = findGroup(QStringLiteral("x.four"), GroupType::Newsgroup);
    if (four)
        made.append(four);
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), laterPrompts);
    QCOMPARE(four != nullptr, laterPrompts == 0);
    // No question came up beyond those scripted, which the counts of requests alone would not
    // tell.
    QCOMPARE(prompts.unscripted(), 0);
}

void TestStoring::headerOnlyReplacement_data()
{
    QTest::addColumn<int>("copyAccount");
    QTest::addColumn<int>("copyServerId");
    QTest::addColumn<GroupType>("copyType");
    QTest::addColumn<bool>("staleRef");
    QTest::addColumn<int>("fetchAccount");
    QTest::addColumn<int>("fetchServerId");
    QTest::addColumn<bool>("replaced");
    // The complete message takes the place of a header-only copy when the account and a nonzero
    // server number agree. The rows after this one break one condition at a time.
    QTest::newRow("same account and server id") << 1 << 500 << GroupType::Inbox << false << 1 << 500 << true;
    QTest::newRow("other account") << 2 << 500 << GroupType::Inbox << false << 1 << 500 << false;
    QTest::newRow("other server id") << 1 << 501 << GroupType::Inbox << false << 1 << 500 << false;
    // The numbers agree, but 0 means that no server number is known, so two messages without one
    // must not be matched by it.
    QTest::newRow("no server id") << 1 << 0 << GroupType::Inbox << false << 1 << 0 << false;
    // The table leads to a message that carries another ID. Trusting the entry would delete an
    // unrelated message, so the copy itself has to be compared.
    QTest::newRow("stale table ref") << 1 << 500 << GroupType::Inbox << true << 1 << 500 << false;
    QTest::newRow("IMAP copy stays") << 1 << 500 << GroupType::IMAPFolder << false << 1 << 500 << false;
}

void TestStoring::headerOnlyReplacement()
{
    QFETCH(int, copyAccount);
    QFETCH(int, copyServerId);
    QFETCH(GroupType, copyType);
    QFETCH(bool, staleRef);
    QFETCH(int, fetchAccount);
    QFETCH(int, fetchServerId);
    QFETCH(bool, replaced);
    // Built from the row's name in hex, which gives each row its own ID without characters that
    // have a meaning in a header.
    const QByteArray id = "<full" + QByteArray(QTest::currentDataTag()).toHex() + "@x>";
    // In the table the inbox type stands for a local group. The test holds the copy in an ordinary
    // folder instead of making a second inbox.
    const GroupType groupType = copyType == GroupType::Inbox ? GroupType::Folder : copyType;
    Group *local = newGroup(QStringLiteral("Holding"), groupType);
    const QByteArray headers = mail(staleRef ? "<other@x>" : id, "Big", QByteArray());
    const int copy = local->storeMessageData(headers, true, account(copyAccount), copyServerId, 0,
                                             false, false, false, 0, 0, false);
    QVERIFY(copy > 0);
    if (staleRef)
        QVERIFY(messageIdTable().addMessageId(QString::fromLatin1(id), local->id, copy, true));

    Group *target = newGroup(QStringLiteral("Arrivals"), GroupType::Folder);
    FetchedMessage fetched;
    fetched.target = target;
    fetched.raw = mail(id, "Big", "The whole body.\n");
    fetched.account = account(fetchAccount);
    fetched.serverId = fetchServerId;
    QVERIFY(storeFetchedMessage(fetched));
    // The new message is stored in each row; the conditions decide only whether the old copy goes.
    QCOMPARE(target->messageCount, 1);
    QCOMPARE(storedBytes(target, 1), fetched.raw);
    QCOMPARE(indexRecord(local, copy, false) == nullptr, replaced);
    QCOMPARE(local->messageCount, replaced ? 0 : 1);
}

void TestStoring::headerOnlyNewsReplacement()
{
    Group *group = newGroup(QStringLiteral("alt.bodies"), GroupType::Newsgroup);
    const QByteArray head = mail("<body@news>", "B", QByteArray(), "Newsgroups: alt.bodies\n");
    QVERIFY(storeNewsArticle(head, true, account(1), 10, false, false, false));
    QCOMPARE(group->messageCount, 1);
    // The same article in full from another account's server is stored beside it.
    const QByteArray full = mail("<body@news>", "B", "Text.\n", "Newsgroups: alt.bodies\n");
    // Server number and account together name an article. From account 2 the header-only copy of
    // account 1 is not the same entry, so both remain.
    QVERIFY(storeNewsArticle(full, false, account(2), 11, false, false, false));
    QCOMPARE(group->messageCount, 2);
    QVERIFY(indexRecord(group, 1, false));
    // From its own account it replaces the header-only copy.
    Group *other = newGroup(QStringLiteral("alt.bodies2"), GroupType::Newsgroup);
    const QByteArray head2 = mail("<body2@news>", "B", QByteArray(), "Newsgroups: alt.bodies2\n");
    QVERIFY(storeNewsArticle(head2, true, account(1), 12, false, false, false));
    const QByteArray full2 = mail("<body2@news>", "B", "Text.\n", "Newsgroups: alt.bodies2\n");
    // Same account and number: the complete article is stored as 2 and the header-only copy 1 is
    // removed, which leaves one message and a gap in the numbers.
    QVERIFY(storeNewsArticle(full2, false, account(1), 12, false, false, false));
    QVERIFY(!indexRecord(other, 1, false));
    QCOMPARE(other->messageCount, 1);
    QVERIFY(!indexIsHeaderOnly(other, 2));
    QVERIFY(storedBytes(other, 2).contains("Text.\n"));
}

void TestStoring::importantMailFlagged_data()
{
    QTest::addColumn<bool>("setting");
    QTest::addColumn<int>("accountNumber");
    QTest::addColumn<QByteArray>("importance");
    QTest::addColumn<bool>("flagged");
    // The flag needs all of this at once: the setting, high importance and an account that is not
    // online IMAP. Each further row takes one of them away.
    QTest::newRow("high, POP3 account") << true << 1 << QByteArray("high") << true;
    QTest::newRow("high, setting off") << false << 1 << QByteArray("high") << false;
    QTest::newRow("high, no account") << true << 0 << QByteArray("high") << false;
    QTest::newRow("high, online IMAP") << true << 7 << QByteArray("high") << false;
    QTest::newRow("normal") << true << 1 << QByteArray("normal") << false;
}

void TestStoring::importantMailFlagged()
{
    QFETCH(bool, setting);
    QFETCH(int, accountNumber);
    QFETCH(QByteArray, importance);
    QFETCH(bool, flagged);
    Config::setBool(ConfigKey::FlagImportantMessages, setting);
    Group *group = newGroup(QStringLiteral("Important"), GroupType::Folder);
    FetchedMessage fetched;
    fetched.target = group;
    fetched.raw = mail("<imp@x>", "Imp", "b\n", "Importance: " + importance + "\n");
    // Number 0 gives no account, and 7 is the online IMAP one, as the row names say.
    fetched.account = account(accountNumber);
    QVERIFY(storeFetchedMessage(fetched));
    QCOMPARE(indexIsFlagged(group, 1), flagged);
    QCOMPARE(group->flaggedCount, flagged ? 1 : 0);
}

void TestStoring::filtersChooseTheTarget()
{
    Group *first = newGroup(QStringLiteral("Filtered"), GroupType::Folder);
    JunkChoosingFilters junkChoosing;
    // Held in an optional so that the filters can be exchanged below. emplace() destroys the first
    // port before it installs the second, so the two never overlap.
    std::optional<InstalledPort<MessageFiltering>> filters(std::in_place, messageFiltering(), junkChoosing);
    RecordedJunkFilter junkFilter;
    InstalledPort<JunkLearning> learning(junkLearning(), junkFilter);
    // The junk folder belongs to the store and is shared by the tests, so the expected number is
    // counted from where it stands.
    const int before = groupStore().junk()->highestNumber;
    FetchedMessage fetched;
    fetched.target = first;
    fetched.raw = mail("<spam@x>", "Spam");
    fetched.filterMail = true;
    QVERIFY(storeFetchedMessage(fetched));
    QCOMPARE(first->messageCount, 0);
    const int number = before + 1;
    QCOMPARE(groupStore().junk()->highestNumber, number);
    // The record keeps the folder the message was meant for, so it is still known after the filter
    // has moved it.
    QCOMPARE(indexOriginalGroup(groupStore().junk(), number), first);
    QCOMPARE(indexScore(groupStore().junk(), number), 40);
    // Exactly one lesson, as junk, given because the filter allowed it through junkAllowed.
    QCOMPARE(record.learned, QList<bool>{true});

    // Filters that dispose of the message leave nothing stored and report success.
    DisposingFilters disposing;
    filters.emplace(messageFiltering(), disposing);
    fetched.raw = mail("<gone@x>", "Gone");
    // A message thrown away by a filter is a success for the fetch. Reported as a failure, it
    // would look like a message that still has to be stored.
    QVERIFY(storeFetchedMessage(fetched));
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("<gone@x>")).isEmpty());
}

void TestStoring::failingFilterStoresNothing()
{
    Group *group = newGroup(QStringLiteral("Refused"), GroupType::Folder);
    RefusingFilters refusing;
    InstalledPort<MessageFiltering> filters(messageFiltering(), refusing);
    FetchedMessage fetched;
    fetched.target = group;
    fetched.raw = mail("<refused@x>", "No");
    QVERIFY(!storeFetchedMessage(fetched));
    QCOMPARE(group->messageCount, 0);
    // The refusal comes before a number is given out, so none is used up, and before the group's
    // files are created.
    QCOMPARE(group->highestNumber, 0);
    QVERIFY(!QFile::exists(group->filePath(QStringLiteral("Overview"))));
}

// A fetched message is stored from what the filters left of it: the header they added is
// read, a text they replaced is not (the bytes are stored), nor a field the fetch sets.
void TestStoring::storedAsTheFiltersLeftIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<int>("serverId");
    const quint32 stored = IndexFlag::Stored;
    QTest::newRow("left alone") << "none" << stored << QByteArray("Outer") << 7;
    // The only change that reaches the record: the added header becomes part of the bytes, and the
    // importance is read from those.
    QTest::newRow("header added") << "add" << (stored | IndexFlag::HighImportance) << QByteArray("Outer") << 7;
    // The replacement text has a subject and an importance of its own. Neither may appear in the
    // record or the Overview, since the bytes on disk are still the outer message.
    QTest::newRow("text replaced") << "content" << stored << QByteArray("Outer") << 7;
    QTest::newRow("marked composed") << "composed" << stored << QByteArray("Outer") << 7;
    QTest::newRow("header-only set") << "headerOnly" << stored << QByteArray("Outer") << 7;
    // The server number belongs to the fetch. Stored as the filter's 99, it would no longer lead
    // to the message on the server.
    QTest::newRow("server id changed") << "serverId" << stored << QByteArray("Outer") << 7;
}

void TestStoring::storedAsTheFiltersLeftIt()
{
    QFETCH(QString, change);
    QFETCH(quint32, flags);
    QFETCH(QByteArray, subject);
    QFETCH(int, serverId);
    ChangingFilters changing(change);
    InstalledPort<MessageFiltering> filters(messageFiltering(), changing);
    Group *group = newGroup(QStringLiteral("Left"), GroupType::Folder);
    FetchedMessage fetched;
    fetched.target = group;
    fetched.raw = mail("<left@x>", "Outer");
    fetched.serverId = 7;
    fetched.filterMail = true;
    QVERIFY(storeFetchedMessage(fetched));
    const int number = group->messageNumbers(nullptr).value(0);
    QCOMPARE(number, 1);
    const IndexRecord record = recordOf(group, number);
    // The record may be waiting to be written, since nothing was flushed, so the Dirty mark is
    // left out of the comparison.
    QCOMPARE(record.flags & ~IndexFlag::Dirty, flags);
    QCOMPARE(record.serverId, serverId);
    QCOMPARE(record.sentDate, quint32(1292303728)); // the Date of the stored bytes
    QVERIFY(fileBytes(group->filePath(QStringLiteral("Overview"))).startsWith("1\t" + subject + "\t"));
    // The added header must be in the stored bytes too, behind the other headers; otherwise the
    // record would state an importance the message does not have.
    const QByteArray expected = change == QLatin1String("add")
                                    ? mail("<left@x>", "Outer", "Hello.\n", "Importance: high\n")
                                    : mail("<left@x>", "Outer");
    QCOMPARE(storedBytes(group, number), expected);
}

void TestStoring::compressedAheadStoresTheSameBytes_data()
{
    QTest::addColumn<bool>("filterAddsHeader");
    QTest::newRow("bytes as fetched") << false;
    QTest::newRow("a filter added a header") << true;
}

// A fetch hands over the compressed form it made on the worker: the bin must hold the same
// entry as a store that compressed itself, also when a filter changed the bytes after.
void TestStoring::compressedAheadStoresTheSameBytes()
{
    QFETCH(bool, filterAddsHeader);
    ChangingFilters adding(QStringLiteral("filtered"));
    std::optional<InstalledPort<MessageFiltering>> filters;
    if (filterAddsHeader)
        filters.emplace(messageFiltering(), adding);
    // Lines that differ only in a number, up to a little over 20,000 bytes, so that compression
    // pays and the entry is stored compressed.
    QByteArray body;
    while (body.size() < 20000)
        body += "a line of text that compresses well, number " + QByteArray::number(body.size()) + "\n";
    const QByteArray raw = mail("<ahead@x>", "Ahead", body);
    QByteArray bins[2];
    // The first pass lets the store compress for itself and gives the pattern, the second hands
    // over the compressed form. The bool also serves as the index into bins.
    for (const bool ahead : {false, true}) {
        Group *group = newGroup(ahead ? QStringLiteral("Ahead") : QStringLiteral("Here"),
                                GroupType::Folder);
        FetchedMessage fetched;
        fetched.target = group;
        fetched.raw = raw;
        fetched.filterMail = true;
        if (ahead)
            fetched.compressedRaw = compressMessageAhead(raw).get();
        QVERIFY(storeFetchedMessage(fetched));
        const int number = group->messageNumbers(nullptr).value(0);
        QVERIFY(number > 0);
        QVERIFY(indexRecord(group, number, false)->has(IndexFlag::Compressed));
        const QByteArray stored = storedBytes(group, number);
        QCOMPARE(stored.contains("X-Filtered: yes\n"), filterAddsHeader);
        // "X-Filtered: yes" and its line feed are 16 bytes, so the message has grown by the one
        // header and nothing else.
        QCOMPARE(stored.size(), raw.size() + (filterAddsHeader ? 16 : 0));
        QVERIFY(group->flush(true));
        // Each message is the first in its group and the clock stands still, so number, offset and
        // times agree and the whole bin files can be compared.
        bins[ahead] = fileBytes(group->binPath(indexRecord(group, number, false)->bin));
    }
    QCOMPARE(bins[true].toHex(), bins[false].toHex());
}

void TestStoring::givenNumberSkipsFilters()
{
    Group *group = newGroup(QStringLiteral("Numbered"), GroupType::Folder);
    group->highestNumber = 9;
    RefusingFilters refusing;
    InstalledPort<MessageFiltering> filters(messageFiltering(), refusing);
    FetchedMessage fetched;
    fetched.target = group;
    fetched.raw = mail("<numbered@x>", "N");
    // A number from the caller means that the place of the message is settled. The refusing
    // filters would make the store fail if they were asked.
    fetched.number = 20;
    fetched.read = true;
    QVERIFY(storeFetchedMessage(fetched));
    QVERIFY(indexRecord(group, 20, false));
    QVERIFY(indexIsRead(group, 20));
    // The highest number moves up from 9 to the given 20, so the next message cannot be stored
    // over this one.
    QCOMPARE(group->highestNumber, 20);
}

void TestStoring::newsFilterTarget()
{
    Group *named = newGroup(QStringLiteral("alt.filtered"), GroupType::Newsgroup);
    Group *chosen = newGroup(QStringLiteral("Kept news"), GroupType::Folder);
    NewsFilters news(chosen);
    InstalledPort<MessageFiltering> filters(messageFiltering(), news);
    const QByteArray article = mail("<filtered@news>", "F", "b\n", "Newsgroups: alt.filtered\n");
    // The last argument switches the news filters on. They are asked before the article is filed,
    // with the target still the newsgroup from its header.
    QVERIFY(storeNewsArticle(article, false, nullptr, 3, false, false, true));
    QCOMPARE(news.seenGroups, QList<Group *>{named});
    QCOMPARE(named->messageCount, 0);
    QCOMPARE(chosen->messageCount, 1);
    // The folder is not a newsgroup of the article, so its copy gets no record of places; the
    // article's own headers name none here either.
    QVERIFY(!storedBytes(chosen, 1).contains("Xref: orvane"));
}

void TestStoring::appendMessageRoutes_data()
{
    QTest::addColumn<int>("accountNumber");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("queued");
    QTest::newRow("kept connection queues") << keptfixture::imapAccount << true << false << true;
    QTest::newRow("connection refuses") << keptfixture::imapAccount << true << true << false;
    // Without a kept connection the append is given up: the folder neither stores the message
    // itself nor reports success.
    QTest::newRow("no kept connection") << keptfixture::imapAccount << false << false << false;
    QTest::newRow("no account") << 0 << true << false << false;
}

void TestStoring::appendMessageRoutes()
{
    QFETCH(int, accountNumber);
    QFETCH(bool, connected);
    QFETCH(bool, refuse);
    QFETCH(bool, queued);
    Group *local = newGroup(QStringLiteral("Local"), GroupType::Folder);
    Message message(mail("<append@x>", "A"));
    message.read = true;
    // For an ordinary folder appending is a local store that takes the marks from the message
    // object.
    QVERIFY(local->appendMessage(message));
    QVERIFY(indexIsRead(local, 1));

    // An IMAP folder appends on the server, dated now; nothing is stored locally.
    keptfixture::RecordingConnection connection;
    connection.refuse = refuse;
    keptfixture::ConnectedAccounts accounts(&connection, &connected);
    InstalledAccounts installed(accounts, &accounts);
    Group *imap = newGroup(QStringLiteral("INBOX.Folder"), GroupType::IMAPFolder);
    imap->accountId = accountNumber;
    message.flagged = true;
    // The result tells whether the connection took the message into its queue, so a refusal comes
    // back to the caller instead of being lost.
    QCOMPARE(imap->appendMessage(message), queued);
    QCOMPARE(imap->messageCount, 0);
    // A connection that refuses was still asked; with no account or no kept connection there is
    // nobody to ask, and the list of calls must stay empty.
    const bool asked = accountNumber != 0 && connected;
    // The marks go along as seen and flagged, since read and flagged are set on the message. The
    // date is the present time, not the message's own.
    const QString call = QStringLiteral("append to INBOX.Folder seen 1 answered 0 flagged 1 "
                                        "date %1 from 0")
                             .arg(fixedNow);
    QCOMPARE(connection.calls,
             asked ? QStringList{refuse ? call + QStringLiteral(" refused") : call}
                   : QStringList());
    QCOMPARE(connection.appended,
             asked ? QList<QByteArray>{mail("<append@x>", "A")} : QList<QByteArray>());
}

void TestStoring::flushClosesFilesWhenDue()
{
    Group *group = newGroup(QStringLiteral("Flushing"), GroupType::Folder);
    QVERIFY(group->storeMessageData(mail("<f1@x>", "F"), false, nullptr, 0, 0, false, false,
                                    false, 0, 0, false)
            > 0);
    QVERIFY(group->openBinFile && group->overviewFile->isOpenForAppending());
    // After five seconds an unforced flush leaves the files open, so stores that follow each other
    // closely need not open them again; with the sixth second they are closed.
    now += 5;
    QVERIFY(group->flush(false));
    QVERIFY(group->openBinFile);
    now += 1;
    QVERIFY(group->flush(false));
    QVERIFY(!group->openBinFile);
    QVERIFY(!group->overviewFile->isOpenForAppending());

    QVERIFY(group->storeMessageData(mail("<f2@x>", "F"), false, nullptr, 0, 0, false, false,
                                    false, 0, 0, false)
            > 0);
    // A forced flush closes the files at once, without any time having passed since the store.
    QVERIFY(group->flush(true));
    QVERIFY(!group->openBinFile);
    // Two records of 80 bytes, so the second store after the closing was appended and did not
    // overwrite the first.
    QCOMPARE(fileBytes(group->filePath(QStringLiteral("Index"))).size(), 160);
    QCOMPARE(storedBytes(group, 2), mail("<f2@x>", "F"));
}

// A batch of stores saved at once: the bin, the Overview, the Message-ID log and the Index
// each reach the disk once, in that order, and the files stay open for the next store.
void TestStoring::saveSyncsEachFileOnce()
{
    Group *group = newGroup(QStringLiteral("Batch"), GroupType::Folder);
    QVERIFY(group->storeMessageData(mail("<b0@x>", "B"), false, nullptr, 0, 0, false, false,
                                    false, 0, 0, false)
            > 0);
    // Saves a first message before the hook is set, so the list below shows the ten later stores
    // and nothing left over from making the group.
    QVERIFY(group->saveStored());
    QStringList synced;
    setSyncHookForTesting([&](const QFile &file) {
        synced << QFileInfo(file.fileName()).fileName();
        return true;
    });
    // The hook writes to the local list, so it must be gone when the function ends, even through a
    // failed check.
    auto restore = qScopeGuard([] { setSyncHookForTesting({}); });
    for (int i = 1; i <= 10; ++i)
        QVERIFY(group->storeMessageData(mail("<b" + QByteArray::number(i) + "@x>", "B"), false,
                                        nullptr, 0, 0, false, false, false, 0, 0, false)
                > 0);
    // Storing alone syncs nothing. That makes a batch cheap, and it means a message counts as kept
    // only once saveStored() has succeeded.
    QVERIFY(synced.isEmpty());
    QVERIFY(group->saveStored());
    // With the Index last, a record reaches the disk only after the bytes and the line it belongs
    // to. The other way round, a crash in between could leave records that point at nothing.
    QCOMPARE(synced, (QStringList{"Bin15", "Overview", "MsgIDs", "Index"}));
    QVERIFY(group->openBinFile && group->overviewFile->isOpenForAppending());
    // The first message and the ten of the batch, at 80 bytes a record.
    QCOMPARE(fileBytes(group->filePath(QStringLiteral("Index"))).size(), 11 * 80);
    // Nothing new: nothing synced.
    synced.clear();
    // A save without new messages still succeeds and costs no disk access for syncing, so callers
    // may save without first asking whether it is needed.
    QVERIFY(group->saveStored());
    QVERIFY(synced.isEmpty());
}

// The repair shows a wait cursor, which needs the GUI application.
QTEST_MAIN(TestStoring)
#include "tst_storing.moc"
