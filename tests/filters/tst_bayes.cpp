// The Bayesian classifier: worked probabilities, pruning and the "Bayes" file.
#include "filterstestsupport.h"

#include "filters/junkfilter.h"
#include "filters/knownsenders.h"

#include "message/message.h"
#include "toolkit/util/safewrite.h"

#include <QDataStream>
#include <QDir>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>

// Checks the junk classifier from its arithmetic to the file it keeps on disk, against values and
// bytes worked out beforehand. The table behind junkState(), the dirty mark in junkData() and the
// Config settings are shared by the whole process, so init resets them and deletes the files
// before each test. A test then fills the table through setCounts and addToken, in that order
// because setCounts discards the tokens, and scores, walks, prunes or saves it. After
// saveJunkData(false) a test calls finishJunkSave(true) before it reads the file; after
// saveJunkData(true) it can read at once.
class TestBayes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void workedValues_data();
    void workedValues();
    void strongBoundary_data();
    void strongBoundary();
    void oneSideEmptyGivesZero();
    void fallbackToBareWordStampsIt();
    void scoringDoesNotGrowTheMap();
    void adjustedCounts();
    void prune_data();
    void prune();
    void goldenBytes();
    void tokenOrder_data();
    void tokenOrder();
    void walkSurvivesTraining();
    void versionOneFile();
    void truncatedStreamKeepsBackup();
    void leftoverCrashFileUsesBackup();
    void periodicSaveWritesElsewhere_data();
    void periodicSaveWritesElsewhere();
    void learningDuringASave();
    void failedSaveStaysDirty();
    void learnedTokensCapped();
    void saveOverTheLimitPrunes();

private:
    // Started once in initTestCase; failedSaveStaysDirty compares the message texts it collects.
    filterstest::Process process;
};

namespace {

const qint64 fixedNow = 1600000000;
// Whole days: 1600000000 / 86400 is 18518.5, cut to day 18518.
const quint32 today = quint32(fixedNow / 86400);
using TokenCounts = QList<QPair<int, int>>;

void setCounts(quint32 good, quint32 junk)
{
    // The correction counters go back to zero too, so a test sets them after this call.
    junkState() = JunkState();
    junkState().goodLearned = good;
    junkState().junkLearned = junk;
}

// The default day 0 is also what a version 1 file yields, and pruning removes such tokens first.
void addToken(const QString &token, quint32 good, quint32 junk, quint32 day = 0)
{
    junkState().tokens.insert(token, JunkToken{good, junk, day});
}

// Two tokens, version 2, counters 1..6: the bytes a writer must produce.
const char twoTokenHex[] =
    "00000002" "00000001" "00000002" "00000003" "00000004" "00000005" "00000006" "00000002"
    // "b": length 2, UTF-16BE 0062, good 7, junk 8, day 9
    "00000002" "0062" "00000007" "00000008" "00000009"
    // "a": length 2, 0061, good 1, junk 0, day 3
    "00000002" "0061" "00000001" "00000000" "00000003";

// The writer as it was before saves left the window's thread: the entries of the hash sorted
// by token, last first, streamed with the counters in front.
QByteArray referenceBytes(const JunkState &state)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream format is pinned so that the bytes do not follow the Qt version of the build: a
    // string is its length in bytes, then its UTF-16 units, high byte first.
    stream.setVersion(QDataStream::Qt_5_15);
    // Eight 32-bit values lead, the number of tokens last; the cast keeps that one four bytes wide
    // whatever type size() returns.
    stream << quint32(2) << state.goodLearned << state.junkLearned << state.correctedToJunk
           << state.correctedToGood << state.junkByAdaptive << state.junkByBasic << quint32(state.tokens.size());
    QStringList keys = state.tokens.keys();
    // A hash has no order to rely on, so the sort is what makes equal tables give equal bytes.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return b < a; });
    for (const QString &key : std::as_const(keys)) {
        const JunkToken entry = state.tokens.value(key);
        stream << key << entry.good << entry.junk << entry.day;
    }
    return bytes;
}

// A text message whose body holds count distinct words, "tw0000001" on, in that order.
QByteArray manyWordsMessage(int count, int first = 0)
{
    QByteArray raw = "From: a@example.org\nSubject: many\n\n";
    // A word takes ten bytes, two letters, seven digits and a separator, so eleven per word is
    // enough to append them without growing the buffer again.
    raw.reserve(raw.size() + qsizetype(count) * 11);
    // The padding makes the words equally long; a line ends after each eighth number, as after 7
    // and 15.
    for (int i = first; i < first + count; ++i)
        raw += "tw" + QByteArray::number(i).rightJustified(7, '0') + (i % 8 == 7 ? "\n" : " ");
    return raw + "\n";
}

} // namespace

void TestBayes::initTestCase()
{
    process.start();
    // Day stamps made by the classifier now equal today exactly, even when a run passes midnight.
    setClockForTesting([] { return fixedNow; });
}

void TestBayes::init()
{
    Config::resetToDefaults();
    junkState() = JunkState();
    // A test that ended with unsaved changes would otherwise hand its dirty mark to the next one.
    junkData().setDirty(false);
    for (const char *name : {"Bayes", "Bayes.backup", "Bayes.crash", "Senders", "Senders.backup"})
        filterstest::removeFile(QString::fromLatin1(name));
}

// Each pair is a good count, then a junk count, out of ten messages of each kind. For (1,5) the
// plain ratio is 5/6, about 83 percent, and 82 is expected; for (4,1) it is 1/5, and 21 is
// expected. Both results lie slightly nearer the middle than the ratio.
void TestBayes::workedValues_data()
{
    QTest::addColumn<TokenCounts>("counts");
    QTest::addColumn<bool>("strongOnly");
    QTest::addColumn<int>("percent");
    QTest::newRow("(1,5)") << TokenCounts{{1, 5}} << false << 82;
    // (1,5) is not strong, so nothing would be left to score; the weak token is then used after
    // all and the answer equals that of the row above.
    QTest::newRow("(1,5) strong only, all weak, rescored") << TokenCounts{{1, 5}} << true << 82;
    QTest::newRow("(0,3),(1,5),(0,0)") << TokenCounts{{0, 3}, {1, 5}, {0, 0}} << false << 93;
    // Leaving out the weak tokens lifts the result from 93 to 99.
    QTest::newRow("(0,3),(1,5),(0,0) strong only") << TokenCounts{{0, 3}, {1, 5}, {0, 0}} << true << 99;
    QTest::newRow("(4,1)") << TokenCounts{{4, 1}} << false << 21;
    QTest::newRow("(0,3),(3,0)") << TokenCounts{{0, 3}, {3, 0}} << false << 50;
    // Hundreds of small factors multiplied together can fall below the smallest double. The row
    // pins the outcome for that case: 58, although the junk tokens outnumber the good ones three
    // to one.
    TokenCounts underflow;
    for (int i = 0; i < 300; ++i)
        underflow.append({0, 5});
    for (int i = 0; i < 100; ++i)
        underflow.append({5, 0});
    QTest::newRow("underflow: 300 x (0,5), 100 x (5,0)") << underflow << false << 58;
}

void TestBayes::workedValues()
{
    QFETCH(TokenCounts, counts);
    QFETCH(bool, strongOnly);
    QFETCH(int, percent);
    setCounts(10, 10);
    QStringList tokens;
    for (qsizetype i = 0; i < counts.size(); ++i) {
        // Numbered names keep equal pairs apart as separate entries; the underflow row repeats one
        // pair 300 times.
        const QString token = QStringLiteral("t%1").arg(i);
        addToken(token, quint32(counts.at(i).first), quint32(counts.at(i).second));
        tokens.append(token);
    }
    QList<JunkTokenScore> list;
    QCOMPARE(junkProbabilityOfTokens(tokens, true, list, strongOnly), percent);
    // Scoring alone must not cause a save, even with the second argument true, with which
    // fallbackToBareWordStampsIt sees a token's day rewritten.
    QVERIFY(!junkData().isDirty());
}

// The boundaries themselves count as strong. One more good message makes the token's single good
// sighting rarer and pushes p up, so 585 lies beyond 0.93 and 583 falls short of it.
void TestBayes::strongBoundary_data()
{
    QTest::addColumn<quint32>("goodMessages");
    QTest::addColumn<quint32>("junkMessages");
    QTest::addColumn<quint32>("good");
    QTest::addColumn<quint32>("junk");
    QTest::addColumn<bool>("strong");
    // Counts whose p is the boundary exactly, and one message either side of it.
    QTest::newRow("p exactly 0.93") << 584u << 451u << 1u << 11u << true;
    QTest::newRow("p just inside 0.93") << 583u << 451u << 1u << 11u << false;
    QTest::newRow("p just outside 0.93") << 585u << 451u << 1u << 11u << true;
    // At the low end the same push works the other way: 1299 good messages lift p above 0.07 and
    // the token turns weak, while 1297 lower it further.
    QTest::newRow("p exactly 0.07") << 1298u << 1757u << 11u << 1u << true;
    QTest::newRow("p just inside 0.07") << 1299u << 1757u << 11u << 1u << false;
    QTest::newRow("p just outside 0.07") << 1297u << 1757u << 11u << 1u << true;
}

void TestBayes::strongBoundary()
{
    QFETCH(quint32, goodMessages);
    QFETCH(quint32, junkMessages);
    QFETCH(quint32, good);
    QFETCH(quint32, junk);
    QFETCH(bool, strong);
    setCounts(goodMessages, junkMessages);
    addToken(QStringLiteral("edge"), good, junk);
    // One sighting on each side puts this token near the middle, so its presence in the list tells
    // how "edge" was classed.
    addToken(QStringLiteral("weak"), 1, 1);
    QList<JunkTokenScore> list;
    junkProbabilityOfTokens({QStringLiteral("edge"), QStringLiteral("weak")}, true, list, true);
    // A strong token is scored alone; with none, both are scored again.
    QStringList used;
    for (const JunkTokenScore &score : list)
        used << score.token;
    const QStringList expected =
        strong ? QStringList{QStringLiteral("edge")} : QStringList{QStringLiteral("edge"), QStringLiteral("weak")};
    QCOMPARE(used, expected);
}

// Without messages on one side there is no rate to compare with, so the answer is 0 even for a
// token seen only in junk.
void TestBayes::oneSideEmptyGivesZero()
{
    setCounts(0, 10);
    addToken(QStringLiteral("w"), 0, 5);
    QList<JunkTokenScore> list;
    QCOMPARE(junkProbabilityOfTokens({QStringLiteral("w")}, false, list, false), 0);
    setCounts(3, 3);
    // Three good messages, all three corrected to junk, leave 3 - 3 = 0 good ones.
    junkState().correctedToJunk = 3;
    QCOMPARE(goodMessageCount(true), 0u);
    QCOMPARE(junkProbabilityOfTokens({QStringLiteral("w")}, false, list, false), 0);
}

// A header token the table lacks is looked up again as its bare word, here "cheap". The entry that
// answered gets its day moved from 5 to today, which keeps a word in use from being pruned as old,
// and the header token itself is not added.
void TestBayes::fallbackToBareWordStampsIt()
{
    setCounts(10, 10);
    addToken(QStringLiteral("cheap"), 0, 4, 5);
    QList<JunkTokenScore> list;
    QCOMPARE(junkProbabilityOfTokens({QStringLiteral("subject*cheap")}, true, list, false), 99);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().percent, 99);
    QCOMPARE(junkState().tokens.value(QStringLiteral("cheap")).day, today);
    QVERIFY(!junkState().tokens.contains(QStringLiteral("subject*cheap")));
}

void TestBayes::scoringDoesNotGrowTheMap()
{
    setCounts(10, 10);
    addToken(QStringLiteral("known"), 2, 2);
    QList<JunkTokenScore> list;
    junkProbabilityOfTokens({QStringLiteral("known"), QStringLiteral("from*new"), QStringLiteral("other")},
                            false, list, false);
    // Asking a hash for a missing key with operator[] inserts it, so a size above 1 would mean
    // that scoring stores words it merely looked up.
    QCOMPARE(junkState().tokens.size(), 1);
}

void TestBayes::adjustedCounts()
{
    setCounts(5, 7);
    junkState().correctedToJunk = 2;
    junkState().correctedToGood = 1;
    // 5 good messages, minus 2 corrected to junk, plus 1 corrected to good, make 4; the junk side
    // is 7 + 2 - 1 = 8.
    QCOMPARE(goodMessageCount(true), 4u);
    QCOMPARE(junkMessageCount(true), 8u);
    QCOMPARE(goodMessageCount(false), 5u);
}

// The limit is 100 and each row starts with 150 tokens. In the first, the 40 of day 0 go, leaving
// 110, then the 30 of the oldest day, leaving 80. In the second, the 40 go but the 60 of the next
// day stay, so pruning can end above the limit, at 110. In the third there is no day 0, and the
// oldest day goes whole although 50 tokens fewer would have done.
void TestBayes::prune_data()
{
    QTest::addColumn<int>("dayZero");
    QTest::addColumn<int>("oldest");
    QTest::addColumn<int>("later");
    QTest::addColumn<int>("remaining");
    QTest::newRow("40 / 30 / 80: day 0 and the oldest go") << 40 << 30 << 80 << 80;
    QTest::newRow("40 / 60 / 50: only day 0 goes") << 40 << 60 << 50 << 110;
    QTest::newRow("0 / 100 / 50: the crossing day goes alone") << 0 << 100 << 50 << 50;
}

void TestBayes::prune()
{
    QFETCH(int, dayZero);
    QFETCH(int, oldest);
    QFETCH(int, later);
    QFETCH(int, remaining);
    Config::setInt(ConfigKey::BayesMaxTokens, 100);
    junkState() = JunkState();
    int n = 0;
    for (int i = 0; i < dayZero; ++i)
        addToken(QStringLiteral("z%1").arg(n++), 1, 0, 0);
    for (int i = 0; i < oldest; ++i)
        addToken(QStringLiteral("o%1").arg(n++), 1, 0, today - 20);
    for (int i = 0; i < later; ++i)
        addToken(QStringLiteral("l%1").arg(n++), 1, 0, today - 5);
    pruneJunkTokens();
    QCOMPARE(junkState().tokens.size(), remaining);
    // The file still holds the removed tokens, so pruning has to ask for a save.
    QVERIFY(junkData().isDirty());
}

void TestBayes::goldenBytes()
{
    JunkState state;
    state.goodLearned = 1;
    state.junkLearned = 2;
    state.correctedToJunk = 3;
    state.correctedToGood = 4;
    state.junkByAdaptive = 5;
    state.junkByBasic = 6;
    // Inserted as "a" then "b", while the expected bytes have "b" first: the writer has to sort.
    state.tokens.insert(QStringLiteral("a"), JunkToken{1, 0, 3});
    state.tokens.insert(QStringLiteral("b"), JunkToken{7, 8, 9});
    const QByteArray expected = QByteArray::fromHex(twoTokenHex);
    QCOMPARE(bayesFileBytes(state), expected);
    JunkState read;
    QVERIFY(parseBayesBytes(expected, read));
    QCOMPARE(read.tokens.size(), 2);
    QCOMPARE(read.tokens.value(QStringLiteral("b")).junk, 8u);
    QCOMPARE(read.junkByBasic, 6u);

    junkState() = state;
    junkData().setDirty(true);
    // This call only starts the write; finishJunkSave waits for it and reports whether it
    // succeeded.
    QVERIFY(saveJunkData(false));
    QVERIFY(finishJunkSave(true));
    QCOMPARE(filterstest::readBytes(QStringLiteral("Bayes")), expected);
    // Emptied so that the two tokens counted below can only come from the file.
    junkState() = JunkState();
    QVERIFY(loadJunkData());
    QCOMPARE(junkState().tokens.size(), 2);
    // A load that succeeds makes the file it read the new backup.
    QCOMPARE(filterstest::readBytes(QStringLiteral("Bayes.backup")), expected);
    QVERIFY(!QFile::exists(filterstest::configFile(QStringLiteral("Bayes.crash"))));
}

void TestBayes::tokenOrder_data()
{
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QStringList>("ascending");
    // By UTF-16 code unit: upper case before lower, a prefix before its longer words,
    // "*" (0x2a) before letters, Latin-1 letters after ASCII.
    QTest::newRow("case, prefixes, header tokens, Latin-1")
        << QStringList{"subject*x", "ab", "B", "a", QString::fromUtf8("\u00e9t\u00e9"), "subject", "from*a"}
        << QStringList{"B", "a", "ab", "from*a", "subject", "subject*x", QString::fromUtf8("\u00e9t\u00e9")};
    // Text order is not number order here: "w10" comes before "w2".
    QStringList many;
    for (int i = 999; i >= 0; --i)
        many << QStringLiteral("w%1").arg(i);
    QStringList sorted = many;
    std::sort(sorted.begin(), sorted.end());
    QTest::newRow("a thousand words") << many << sorted;
}

void TestBayes::tokenOrder()
{
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, ascending);
    junkState() = JunkState();
    // The good count is the token's place in the input, so a count read back can be checked
    // against its own token.
    for (qsizetype i = 0; i < tokens.size(); ++i)
        addToken(tokens.at(i), quint32(i), 1, 2);
    // The file holds the entries in descending order.
    QDataStream stream(bayesFileBytes(junkState()));
    stream.setVersion(QDataStream::Qt_5_15);
    quint32 header[8];
    for (quint32 &value : header)
        stream >> value;
    QCOMPARE(header[7], quint32(tokens.size()));
    QStringList inFile;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        QString token;
        quint32 good, junk, day;
        stream >> token >> good >> junk >> day;
        QCOMPARE(good, quint32(tokens.indexOf(token)));
        // Prepending turns the file's descending order into an ascending list.
        inFile.prepend(token);
    }
    QVERIFY(stream.atEnd());
    QCOMPARE(inFile, ascending);
    // The walk goes up.
    QStringList walked;
    // An empty token starts the walk; each later step is given the token of the step before.
    bool more = false;
    QString token;
    int good = 0;
    int junk = 0;
    do {
        nextJunkToken(token, good, junk, more);
        // The step past the last entry brings no token, only more as false, so it must not be
        // recorded.
        if (more) {
            QCOMPARE(good, int(tokens.indexOf(token)));
            walked << token;
        }
    } while (more);
    QVERIFY(token.isEmpty());
    QCOMPARE(walked, ascending);
}

void TestBayes::walkSurvivesTraining()
{
    setCounts(1, 1);
    // The gaps matter: the "c" words added later sort between "b" and "d", right where the walk
    // stands.
    addToken(QStringLiteral("b"), 1, 0);
    addToken(QStringLiteral("d"), 0, 1);
    addToken(QStringLiteral("f"), 2, 2);
    QString token;
    int good = 0;
    int junk = 0;
    bool more = false;
    nextJunkToken(token, good, junk, more);
    QCOMPARE(token, QStringLiteral("b"));
    // Training between two steps adds many tokens (the table grows) and a reset between two
    // others removes them all: the walk neither sees the new ones nor trips over the gone.
    for (int i = 0; i < 2000; ++i)
        addToken(QStringLiteral("c%1").arg(i), 0, 1);
    // Counts are read when the step is made, so the walk returns this 5 and not the 1 that was
    // there when it began.
    junkState().tokens[QStringLiteral("d")].junk = 5;
    nextJunkToken(token, good, junk, more);
    QCOMPARE(token, QStringLiteral("d"));
    QCOMPARE(junk, 5);
    // "f" has not been visited yet; with the table empty the walk ends instead of returning it.
    resetJunkData();
    nextJunkToken(token, good, junk, more);
    QVERIFY(!more);
    QVERIFY(token.isEmpty());
}

// Entries of version 1 have no day. After the eight header values comes "hi" as four bytes, 0068
// 0069, then good 2 and junk 3, and the day is filled in as 0.
void TestBayes::versionOneFile()
{
    const QByteArray bytes = QByteArray::fromHex("00000001" "0000000a" "0000000b" "00000000" "00000000"
                                                 "00000000" "00000000" "00000001"
                                                 "00000004" "00680069" "00000002" "00000003");
    JunkState read;
    QVERIFY(parseBayesBytes(bytes, read));
    QCOMPARE(read.version, 1u);
    QCOMPARE(read.goodLearned, 10u);
    QCOMPARE(read.tokens.value(QStringLiteral("hi")).junk, 3u);
    QCOMPARE(read.tokens.value(QStringLiteral("hi")).day, 0u);
}

void TestBayes::truncatedStreamKeepsBackup()
{
    const QByteArray good = QByteArray::fromHex(twoTokenHex);
    filterstest::writeBytes(QStringLiteral("Bayes.backup"), good);
    // The whole file is 68 bytes, 32 of header and 18 for each token. Without the last 6, "b" is
    // complete but "a" breaks off inside its junk count, so a reader that just stopped there would
    // not have both tokens.
    filterstest::writeBytes(QStringLiteral("Bayes"), good.left(good.size() - 6));
    QVERIFY(loadJunkData());
    QCOMPARE(junkState().tokens.size(), 2);
    // The damaged file must not replace the good backup.
    QCOMPARE(filterstest::readBytes(QStringLiteral("Bayes.backup")), good);
    // The table came from the backup, so the main file has to be written anew.
    QVERIFY(junkData().isDirty());
}

// Only the leftover and the backup exist here. Loading takes the table from the backup, puts the
// main file back with the same bytes and removes the leftover.
void TestBayes::leftoverCrashFileUsesBackup()
{
    const QByteArray good = QByteArray::fromHex(twoTokenHex);
    filterstest::writeBytes(QStringLiteral("Bayes.crash"), "half");
    filterstest::writeBytes(QStringLiteral("Bayes.backup"), good);
    QVERIFY(loadJunkData());
    QCOMPARE(junkState().tokens.size(), 2);
    QCOMPARE(filterstest::readBytes(QStringLiteral("Bayes")), good);
    QVERIFY(!QFile::exists(filterstest::configFile(QStringLiteral("Bayes.crash"))));
}

void TestBayes::periodicSaveWritesElsewhere_data()
{
    QTest::addColumn<int>("tokens");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("empty table") << 0 << 1u;
    QTest::newRow("one token") << 1 << 2u;
    QTest::newRow("5,000 tokens: header words, digits, Latin-1 and beyond") << 5000 << 3u;
}

// The tick's save: the window's thread only starts it; the bytes are the old writer's.
void TestBayes::periodicSaveWritesElsewhere()
{
    QFETCH(int, tokens);
    QFETCH(quint32, seed);
    // A fixed seed for each row repeats the same draws on a rerun, so a failure can be looked
    // into.
    QRandomGenerator random(seed);
    setCounts(11, 22);
    junkState().correctedToJunk = 3;
    // The largest 32-bit value shows that a counter is written unsigned and in full.
    junkState().junkByBasic = 0xFFFFFFFFu;
    const QString alphabet = QString::fromUtf8("abcXYZ09*-$'\u00e9\u00df\u4e2d");
    // A random token may repeat and then replaces its entry, so the loop goes by the size of the
    // table and not by rounds.
    while (junkState().tokens.size() < tokens) {
        QString token = random.bounded(3) == 0 ? QStringLiteral("subject*") : QString();
        const int length = 3 + int(random.bounded(13));
        for (int i = 0; i < length; ++i)
            token += alphabet.at(int(random.bounded(alphabet.size())));
        addToken(token, random.bounded(1000u), random.bounded(1000u), today - random.bounded(30u));
    }
    // Taken before the save starts: this is the state the file has to hold.
    const QByteArray expected = referenceBytes(junkState());
    QThread *writer = nullptr;
    // The hook notes the thread that renames the finished file. It refers to the local writer, so
    // it has to be taken out before this function returns.
    setBeforeRenameHookForTesting([&writer](const QString &) { writer = QThread::currentThread(); });
    junkData().setDirty(true);
    QVERIFY(saveJunkData(false));
    // The mark is cleared when the save starts, not when it ends, so that a change made meanwhile
    // can set it again.
    QVERIFY(!junkData().isDirty());
    QVERIFY(finishJunkSave(true));
    setBeforeRenameHookForTesting({});
    QVERIFY(writer);
    QVERIFY(writer != QThread::currentThread());
    QCOMPARE(filterstest::readBytes(QStringLiteral("Bayes")), expected);
    // Saving must leave the table itself as it was.
    QCOMPARE(bayesFileBytes(junkState()), expected);
}

void TestBayes::learningDuringASave()
{
    setCounts(1, 1);
    addToken(QStringLiteral("before"), 1, 0, today);
    junkData().setDirty(true);
    QVERIFY(saveJunkData(false));
    Message message("From: a@example.org\nSubject: later\n\nafterwards\n");
    // Learned after the save took its state, so it belongs to the next file and not to the one
    // being written.
    junkLearn(message, true);
    QVERIFY(junkData().isDirty());
    QVERIFY(finishJunkSave(true));
    JunkState first;
    QVERIFY(parseBayesBytes(filterstest::readBytes(QStringLiteral("Bayes")), first));
    QVERIFY(first.tokens.contains(QStringLiteral("before")));
    QVERIFY(!first.tokens.contains(QStringLiteral("afterwards")));
    // What arrived while the file was written goes with the next save.
    QVERIFY(saveJunkData(true));
    JunkState second;
    QVERIFY(parseBayesBytes(filterstest::readBytes(QStringLiteral("Bayes")), second));
    QCOMPARE(second.tokens.value(QStringLiteral("afterwards")).junk, 1u);
    // One from setCounts and one from the message learned during the save.
    QCOMPARE(second.junkLearned, 2u);
}

void TestBayes::failedSaveStaysDirty()
{
    setCounts(1, 1);
    addToken(QStringLiteral("kept"), 1, 1, today);
    // A directory where the "~" file belongs: the write cannot open it.
    QVERIFY(QDir().mkpath(filterstest::configFile(QStringLiteral("Bayes~"))));
    // Earlier messages would spoil the exact comparison below.
    process.messages->clear();
    junkData().setDirty(true);
    // Starting succeeds although the write is bound to fail. The failure comes out in
    // finishJunkSave, after which the data is dirty again and a later save can retry.
    QVERIFY(saveJunkData(false));
    QVERIFY(!finishJunkSave(true));
    QVERIFY(junkData().isDirty());
    QCOMPARE(process.messages->texts(), QStringList{"Unable to write bayesian state data"});
    QVERIFY(!QFile::exists(filterstest::configFile(QStringLiteral("Bayes"))));
    // The directory has to go before the retry, and init does not delete it.
    QVERIFY(QDir(filterstest::configFile(QStringLiteral("Bayes~"))).removeRecursively());
    QVERIFY(saveJunkData(true));
    QVERIFY(!junkData().isDirty());
    QCOMPARE(filterstest::readBytes(QStringLiteral("Bayes")), referenceBytes(junkState()));
}

// One message of a million distinct words trains the table with its first words only, and
// taking it back out removes exactly those.
void TestBayes::learnedTokensCapped()
{
    setCounts(0, 0);
    Message huge(manyWordsMessage(1000000));
    junkLearn(huge, true);
    // A reference to the live table, so the checks after junkUnlearn see its changes.
    const QHash<QString, JunkToken> &tokens = junkState().tokens;
    // The header words come first, then the body's in order.
    QCOMPARE(tokens.size(), qsizetype(maxTokensLearnedPerMessage));
    QVERIFY(tokens.contains(QStringLiteral("subject*many")));
    QVERIFY(tokens.contains(QStringLiteral("tw0000000")));
    int lastBody = -1;
    // Follows the unbroken run of body words from "tw0000000"; a word trained beyond a gap would
    // make the size check below fail.
    for (int i = 0; i < 1000000 && tokens.contains(QStringLiteral("tw%1").arg(i, 7, 10, QLatin1Char('0'))); ++i)
        lastBody = i;
    // lastBody is an index, so one more is the number of body words; the other three tokens come
    // from the headers, "subject*many" among them.
    QCOMPARE(qsizetype(lastBody + 1) + 3, tokens.size());
    // The same text has to yield the same first tokens again, or some counts would not return to
    // zero.
    Message again(manyWordsMessage(1000000));
    junkUnlearn(again, true);
    QCOMPARE(junkState().junkLearned, 0u);
    for (const JunkToken &entry : tokens)
        QCOMPARE(entry.junk, 0u);
}

void TestBayes::saveOverTheLimitPrunes()
{
    // With 25,000 old tokens, the cap for one message has to be above 5,000 for the sum to pass
    // this limit, and at most 30,000 for today's tokens to fit once the old day is gone.
    Config::setInt(ConfigKey::BayesMaxTokens, 30000, false);
    setCounts(1, 1);
    // 25,000 tokens last used ten days ago, then a message of a million new words today.
    for (int i = 0; i < 25000; ++i)
        addToken(QStringLiteral("old%1").arg(i), 1, 0, today - 10);
    Message huge(manyWordsMessage(1000000));
    junkLearn(huge, false);
    // Learning does not prune by itself: the table may stand above the limit until a save.
    QCOMPARE(junkState().tokens.size(), qsizetype(25000 + maxTokensLearnedPerMessage));
    QVERIFY(saveJunkData(true));
    // The whole old day went; today's tokens could not, and they are within the limit.
    QCOMPARE(junkState().tokens.size(), qsizetype(maxTokensLearnedPerMessage));
    // Read back to show that pruning came before the bytes were made.
    JunkState written;
    QVERIFY(parseBayesBytes(filterstest::readBytes(QStringLiteral("Bayes")), written));
    QCOMPARE(written.tokens.size(), qsizetype(maxTokensLearnedPerMessage));
    QVERIFY(!written.tokens.contains(QStringLiteral("old0")));
}

// The Q_OBJECT class is declared in a .cpp file, so the moc output is included below to define its
// meta-object.
QTEST_MAIN(TestBayes)
#include "tst_bayes.moc"
