// What each action does, and how the filters run on arrivals, sendings and stored groups.
#include "filterportfakes.h"
#include "storetestsupport.h"

#include "filters/filtersfile_p.h"
#include "filters/junkfilter.h"
#include "filters/knownsenders.h"
#include "store/storing.h"
#include "toolkit/platform/soundplayback.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace maintenancefixture;
using namespace filterstoretest;

// Runs filters directly with runActions(), over arrivals and sendings with applyFilters(), and
// over stored groups with the group passes. folder is the group a message is headed for or stored
// in, and second is another place to move or copy to.
class TestActions : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void score_data();
    void score();
    void targets_data();
    void targets();
    void copyBeforeDelete();
    void stateActions();
    void addHeaderAndAppendFile();
    void extractAttachments();
    void outsideActionsThroughHooks();
    void automaticReplyNotToAutomaticMail_data();
    void automaticReplyNotToAutomaticMail();
    void lastUsedMovesOnEveryRun();
    void occasions_data();
    void occasions();
    void chainingAndJunkPermission_data();
    void chainingAndJunkPermission();
    void junkStepIgnoresDelete();
    void nextFilterSeesAddedHeader_data();
    void nextFilterSeesAddedHeader();
    void storedGroupPass();
    void learnedOnce();
    void openPassDisplayMode();
    void tidyPassCutoff();

private:
    // An optional, so that init() can build a new fake for each data row and cleanup() can destroy
    // it. The list of calls therefore starts empty every time.
    std::optional<FakeFilterPorts> recorded;
    Group *folder = nullptr;
    Group *second = nullptr;
};

namespace {

// extra must be whole header lines, each ending in a newline, because the blank line that closes
// the headers is added straight after it. Without that last newline the header would run into the
// body.
QByteArray arriving(const QByteArray &extra = {}, const QByteArray &body = "Hello.\n")
{
    return "From: Ann Example <ann@example.org>\n"
           "To: bob@example.net\n"
           "Subject: Offer\n"
           "Date: Tue, 14 Dec 2010 05:15:28 +0000\n"
           "Message-ID: <a1@example.org>\n"
           + extra + "\n" + body;
}

} // namespace

void TestActions::initTestCase()
{
    // Both special groups must exist, because later tests compare a target with them. If junk()
    // were null, a target nulled by Delete would compare equal to it and look like mail sent to
    // junk.
    startProcess();
    QVERIFY(groupStore().wasteBasket() && groupStore().junk());
}

// Runs before every data row, after the matching _data function. Groups made here are therefore
// not yet available while the rows are being written.
void TestActions::init()
{
    startTest();
    installHooks();
    folder = keep(new Group(QStringLiteral("Folder"), GroupType::Folder));
    second = keep(new Group(QStringLiteral("Second"), GroupType::Folder));
    recorded.emplace();
    recorded->templates << QStringLiteral("Thanks");
    // The lambda looks up recorded when a sound is played, not when it is installed. The player
    // must be taken off again before the fake is destroyed.
    setSamplePlayerForTesting([this](const QString &path) { recorded->calls << "sound " + path; });
    // Learned counts and tokens are shared by the whole process. Without a new state,
    // learnedOnce() would count on top of what earlier tests left.
    junkState() = JunkState();
}

void TestActions::cleanup()
{
    // Undoes init() from the outside in: the filters go first, then the player that uses the fake,
    // then the fake itself, and the store fixture last.
    deleteAllFilters();
    setSamplePlayerForTesting({});
    recorded.reset();
    endTest();
}

void TestActions::score_data()
{
    QTest::addColumn<FilterActionType>("type");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("score");
    // Whole-number division drops the fraction, so 7 / 2 gives 3 and -7 / 2 gives -3, not -4. A
    // divisor of 0, or text that is no number, leaves the score as it was.
    QTest::newRow("7 / 2") << FilterActionType::DivideBy << "2" << 7 << 3;
    QTest::newRow("-7 / 2 truncates toward zero") << FilterActionType::DivideBy << "2" << -7 << -3;
    QTest::newRow("7 / 0 unchanged") << FilterActionType::DivideBy << "0" << 7 << 7;
    QTest::newRow("7 / x unchanged") << FilterActionType::DivideBy << "x" << 7 << 7;
    QTest::newRow("increase") << FilterActionType::IncreaseBy << "5" << 7 << 12;
    QTest::newRow("decrease") << FilterActionType::DecreaseBy << "10" << 7 << -3;
    QTest::newRow("multiply") << FilterActionType::MultiplyBy << "-2" << 7 << -14;
    // Multiplying has no such exception: text that is no number counts as 0, so 7 * 0 gives 0.
    QTest::newRow("multiply by no number") << FilterActionType::MultiplyBy << "many" << 7 << 0;
    QTest::newRow("set") << FilterActionType::SetTo << "40" << 7 << 40;
}

void TestActions::score()
{
    QFETCH(FilterActionType, type);
    QFETCH(QString, argument);
    QFETCH(int, start);
    QFETCH(int, score);
    // A local filter, run directly without applyFilters(). Its empty criteria and zero flags don't
    // matter, because runActions() performs the actions without asking whether the filter matches
    // or is due.
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {}, {action(type, argument)}, {}, 0, QString());
    Message message(arriving());
    message.score = start;
    Group *target = folder;
    filter.runActions(message, &target, false);
    QCOMPARE(message.score, score);
}

// The target is where the message will end up, and null means nowhere. A later step replaces an
// earlier one, so a move after Delete brings the message back. A move to a group that doesn't
// exist changes nothing, and with keepTarget no step changes the target.
void TestActions::targets_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("keepTarget");
    QTest::addColumn<QString>("expected");
    QTest::newRow("junk") << QStringList{"Junk"} << false << "waste";
    QTest::newRow("delete") << QStringList{"Delete"} << false << "none";
    QTest::newRow("junk then move") << QStringList{"Junk", "MoveTo second"} << false << "second";
    QTest::newRow("delete then move") << QStringList{"Delete", "MoveTo second"} << false << "second";
    QTest::newRow("move to a missing group") << QStringList{"MoveTo missing"} << false << "folder";
    QTest::newRow("missing then existing") << QStringList{"MoveTo missing", "MoveTo second"} << false << "second";
    QTest::newRow("kept target (IMAP)") << QStringList{"Delete", "MoveTo second", "Junk"} << true << "folder";
}

void TestActions::targets()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, keepTarget);
    QFETCH(QString, expected);
    FilterActions actions;
    for (const QString &step : steps) {
        const QStringList words = step.split(' ');
        QString argument;
        // The rows name the group by a word because init() creates it only after they are written,
        // so its id is looked up here. Any other word becomes 999999, an id that stands for no
        // group.
        if (words.size() > 1)
            argument = words.at(1) == QLatin1String("second") ? QString::number(second->id) : QStringLiteral("999999");
        actions.append(action(actionFromKeyword(words.first()), argument));
    }
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {}, actions, {}, 0, QString());
    Message message(arriving());
    Group *target = folder;
    filter.runActions(message, &target, keepTarget);
    // Turns the pointer into a word so that a failing row shows which group was reached. Null is
    // tested first, and "other" catches a group no row expects.
    const QString got = target == nullptr                      ? "none"
                        : target == groupStore().wasteBasket() ? "waste"
                        : target == second                     ? "second"
                        : target == folder                     ? "folder"
                                                               : "other";
    QCOMPARE(got, expected);
}

void TestActions::copyBeforeDelete()
{
    // The order matters: the copy is made when its turn comes, so it carries the flag set before
    // it and isn't undone by the Delete after it.
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {},
                  {action(FilterActionType::MarkFlagged), action(FilterActionType::CopyTo, QString::number(second->id)),
                   action(FilterActionType::Delete)},
                  {}, 0, QString());
    Message message(arriving());
    Group *target = folder;
    filter.runActions(message, &target, false);
    QCOMPARE(target, nullptr);
    const QList<int> numbers = second->messageNumbers(nullptr);
    QCOMPARE(numbers.size(), 1);
    QVERIFY(indexIsFlagged(second, numbers.first()));

    // With keepTarget set, the same actions neither copy nor delete. second still holds the one
    // message from the first run, and the target is still folder.
    Group *kept = folder;
    filter.runActions(message, &kept, true);
    QCOMPARE(second->messageNumbers(nullptr).size(), 1);
    QCOMPARE(kept, folder);
}

void TestActions::stateActions()
{
    // These actions change the message and not its target, so they work with keepTarget set.
    // Flagging and then unflagging leaves the flag off, because the later action wins. The colour
    // is given in decimal: 16711935 is 255 * 65536 + 255, or 0xff00ff.
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {},
                  {action(FilterActionType::MarkRead), action(FilterActionType::MarkReplied),
                   action(FilterActionType::MarkFlagged), action(FilterActionType::MarkUnflagged),
                   action(FilterActionType::Colour, "16711935")},
                  {}, 0, QString());
    Message message(arriving());
    Group *target = folder;
    filter.runActions(message, &target, true);
    QVERIFY(message.read);
    QVERIFY(message.replied);
    QVERIFY(!message.flagged);
    QCOMPARE(message.colour, 0xff00ff);
}

void TestActions::addHeaderAndAppendFile()
{
    QTemporaryDir dir;
    const QString mbox = dir.filePath("out.mbox");
    // AddHeader stands before AppendFile so that the file receives the message with the new header
    // already in it.
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {},
                  {action(FilterActionType::AddHeader, "X-Filed: yes"), action(FilterActionType::AppendFile, mbox)},
                  {}, 0, QString());
    Message message(arriving());
    Group *target = folder;
    filter.runActions(message, &target, false);
    // The new header goes at the end of the header block, directly before the blank line. One
    // placed after the blank line would be part of the body.
    QVERIFY(message.rawData().contains("X-Filed: yes\n\nHello."));
    QFile file(mbox);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // An mbox file starts each message with a "From " line, which is separate from the message's
    // own From: header.
    QVERIFY(written.startsWith("From "));
    QVERIFY(written.contains("X-Filed: yes"));
}

void TestActions::extractAttachments()
{
    QTemporaryDir outer;
    const QString dir = outer.filePath("parts");
    QVERIFY(QDir().mkpath(dir));
    // Occupies a name that one of the attachments also uses. The old content must survive, so that
    // attachment has to be stored under another name.
    QFile existing(dir + "/taken.txt");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    QByteArray body = "--b\nContent-Type: text/plain\n\nText.\n";
    // Names that climb out of the directory, are absolute, contain a backslash, are only dots, are
    // empty, or are already taken. The four backslashes are two in the message, which a quoted
    // header value reads as one.
    for (const char *name : {"../x", "/tmp/x", "a\\\\b", "..", "", "taken.txt"}) {
        body += QByteArray("--b\nContent-Type: application/octet-stream; name=\"") + name
                + "\"\nContent-Disposition: attachment; filename=\"" + name
                + "\"\nContent-Transfer-Encoding: base64\n\naGk=\n";
    }
    body += "--b--\n";
    Message message(arriving("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n", body));
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {}, {action(FilterActionType::ExtractAttachments, dir)},
                  {}, 0, QString());
    Group *target = folder;
    filter.runActions(message, &target, false);
    QVERIFY(!QFile::exists(outer.filePath("x")));
    QFile kept(dir + "/taken.txt");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
    // Hidden files are listed too, so a name starting with a dot would still be counted. The seven
    // files are taken.txt and one for each of the six attachments; the text part isn't extracted.
    const QStringList saved = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(saved.size(), 7);
    QDir outerDir(outer.path());
    // Only files are listed, so the parts directory itself doesn't show. The list is empty when no
    // attachment was written one level up.
    QCOMPARE(outerDir.entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestActions::outsideActionsThroughHooks()
{
    // Ten actions lead to eight calls. PlaySample, Forward and Bounce do nothing without an
    // argument. A reply with a known template makes two calls, the expansion and the compose,
    // while "none" expands to nothing and stops after the first.
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {},
                  {action(FilterActionType::PlaySample, "/s/ding.wav"), action(FilterActionType::PlaySample),
                   action(FilterActionType::AddToAddressBook, "From"), action(FilterActionType::Reply, "Thanks"),
                   action(FilterActionType::Reply, "none"), action(FilterActionType::Forward, "carol@example.net"),
                   action(FilterActionType::Forward), action(FilterActionType::ForwardAttachment, "dave@example.net"),
                   action(FilterActionType::Bounce, "eve@example.net"), action(FilterActionType::Bounce)},
                  {}, 0, QString());
    Message message(arriving());
    Group *target = folder;
    filter.runActions(message, &target, false);
    // The two spaces after "compose 5" enclose an empty recipient argument: the reply takes its To
    // from the expanded template, which names Ann. The forwards pass their recipient separately
    // and hand over the arriving message, whose To is still Bob.
    QCOMPARE(recorded->calls,
             (QStringList{"sound /s/ding.wav", "contacts Ann Example <ann@example.org>", "template Thanks",
                          "compose 5  Ann Example <ann@example.org>", "template none",
                          "compose 11 carol@example.net bob@example.net",
                          "compose 12 dave@example.net bob@example.net", "bounce eve@example.net"}));
}

void TestActions::automaticReplyNotToAutomaticMail_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("answered");
    QTest::newRow("plain") << QByteArray() << true;
    // The header alone doesn't make mail automatic, since "no" is the value for mail sent by a
    // person. "List" with a capital shows that the Precedence value is compared without regard to
    // case.
    QTest::newRow("Auto-Submitted: no") << QByteArray("Auto-Submitted: no\n") << true;
    QTest::newRow("Auto-Submitted: auto-replied") << QByteArray("Auto-Submitted: auto-replied\n") << false;
    QTest::newRow("Precedence: bulk") << QByteArray("Precedence: bulk\n") << false;
    QTest::newRow("Precedence: List") << QByteArray("Precedence: List\n") << false;
    QTest::newRow("Precedence: junk") << QByteArray("Precedence: junk\n") << false;
}

void TestActions::automaticReplyNotToAutomaticMail()
{
    QFETCH(QByteArray, headers);
    QFETCH(bool, answered);
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {}, {action(FilterActionType::Reply, "Thanks")}, {}, 0,
                  QString());
    Message message(arriving(headers));
    Group *target = folder;
    filter.runActions(message, &target, false);
    // Only compose calls are counted, so the result doesn't depend on whether the template was
    // expanded before the reply was dropped.
    QCOMPARE(recorded->calls.filter("compose").size(), answered ? 1 : 0);
}

void TestActions::lastUsedMovesOnEveryRun()
{
    Filter *filter = addFilter({}, {action(FilterActionType::PlaySample)}, FilterFlag::ReceivingMail);
    filter->setLastUsed(1000);
    // Saved after setLastUsed(), so that the unsaved change checked at the end comes from the run.
    // The action has no sample to play, which shows that the time moves even when a run has no
    // other effect.
    QVERIFY(writeFilters());
    Message message(arriving());
    Group *target = folder;
    filter->runActions(message, &target, false);
    QCOMPARE(filter->lastUsed(), currentTimeSeconds());
    QVERIFY(filterStore().isDirty());
}

// The flags pair a direction with a kind: 0x004 receives mail, 0x040 sends mail, 0x008 receives
// news and 0x080 sends news. 0x200 disables the filter, so 0x204 never runs. 0x0cc has all four
// occasions set, yet nothing runs when the message is neither mail nor news.
void TestActions::occasions_data()
{
    QTest::addColumn<uint>("flags");
    QTest::addColumn<bool>("sending");
    QTest::addColumn<bool>("mail");
    QTest::addColumn<bool>("news");
    QTest::addColumn<bool>("runs");
    QTest::newRow("receiving mail on arrival") << uint(0x004) << false << true << false << true;
    QTest::newRow("receiving mail never on sending") << uint(0x004) << true << true << false << false;
    QTest::newRow("sending mail on sending") << uint(0x040) << true << true << false << true;
    QTest::newRow("sending mail never on arrival") << uint(0x040) << false << true << false << false;
    QTest::newRow("receiving news") << uint(0x008) << false << false << true << true;
    QTest::newRow("receiving news, mail arrives") << uint(0x008) << false << true << false << false;
    QTest::newRow("sending news") << uint(0x080) << true << false << true << true;
    QTest::newRow("disabled") << uint(0x204) << false << true << false << false;
    QTest::newRow("neither mail nor news: nothing") << uint(0x0cc) << false << false << false << false;
}

void TestActions::occasions()
{
    QFETCH(uint, flags);
    QFETCH(bool, sending);
    QFETCH(bool, mail);
    QFETCH(bool, news);
    QFETCH(bool, runs);
    addFilter({}, {action(FilterActionType::SetTo, "9")}, flags);
    Message message(arriving());
    Group *target = folder;
    bool junkAllowed = true;
    // applyFilters() returns true whether or not a filter was due, so the result can't tell the
    // two apart. The score of 9 does.
    QVERIFY(applyFilters(message, &target, sending, mail, news, &junkAllowed));
    QCOMPARE(message.score == 9, runs);
}

// 0x020 lets the walk go on to the next filter and 0x400 permits junk. The first filter adds 1 and
// the second 2, so a score of 1 means the walk stopped and 3 means both ran. Junk needs the
// permission of every filter that ran: 0x024 with 0x404 scores 3 but stays out of junk.
void TestActions::chainingAndJunkPermission_data()
{
    QTest::addColumn<uint>("firstFlags");
    QTest::addColumn<uint>("secondFlags");
    QTest::addColumn<int>("score");
    QTest::addColumn<bool>("toJunk");
    QTest::newRow("first stops the walk") << uint(0x004) << uint(0x404) << 1 << false;
    QTest::newRow("chained, both run") << uint(0x024) << uint(0x004) << 3 << false;
    QTest::newRow("first forbids junk, second allows") << uint(0x024) << uint(0x404) << 3 << false;
    QTest::newRow("both allow junk") << uint(0x424) << uint(0x404) << 3 << true;
}

void TestActions::chainingAndJunkPermission()
{
    QFETCH(uint, firstFlags);
    QFETCH(uint, secondFlags);
    QFETCH(int, score);
    QFETCH(bool, toJunk);
    Config::setBool(ConfigKey::FilterSpam, true);
    addFilter({}, {action(FilterActionType::IncreaseBy, "1")}, firstFlags);
    addFilter({}, {action(FilterActionType::IncreaseBy, "2")}, secondFlags);
    Message message(arriving());
    Group *target = folder;
    // Starts as false, so a true afterwards must have been set by applyFilters().
    bool junkAllowed = false;
    QVERIFY(applyFilters(message, &target, false, true, false, &junkAllowed));
    QCOMPARE(message.score, score);
    QCOMPARE(junkAllowed, toJunk);
    QCOMPARE(target == groupStore().junk(), toJunk);
    // The junk step changes the target but records the group the message was headed for in
    // message.group.
    if (toJunk)
        QCOMPARE(message.group, folder);
}

void TestActions::nextFilterSeesAddedHeader_data()
{
    QTest::addColumn<QString>("added");
    QTest::addColumn<int>("score");
    // Both filters run here, giving 1 + 2 = 3. If the second still saw the message without the
    // header, the score would stop at 1, which is the right answer only for the other row.
    QTest::newRow("the value the next filter tests") << "X-Added: yes" << 3;
    QTest::newRow("another value") << "X-Added: other" << 1;
}

// A chained filter that adds a header hands the next filter a message that has it.
void TestActions::nextFilterSeesAddedHeader()
{
    QFETCH(QString, added);
    QFETCH(int, score);
    // The first filter reads the header before adding it, so a stale answer would be empty.
    addFilter({clause("X-Added", 2, QStringLiteral("yes"))},
              {action(FilterActionType::AddHeader, added), action(FilterActionType::IncreaseBy, "1")},
              0x024);
    addFilter({clause("X-Added", 1, "yes")}, {action(FilterActionType::IncreaseBy, "2")}, 0x004);
    Message message(arriving());
    Group *target = folder;
    bool junkAllowed = false;
    QVERIFY(applyFilters(message, &target, false, true, false, &junkAllowed));
    QCOMPARE(message.score, score);
}

void TestActions::junkStepIgnoresDelete()
{
    Config::setBool(ConfigKey::FilterSpam, true);
    // Delete clears the target, but 0x400 also permits junk, so the later junk step still sends
    // the message there. spam.group is null because that was the target when the junk step took
    // over.
    addFilter({}, {action(FilterActionType::Delete)}, 0x404);
    Message spam(arriving());
    Group *target = folder;
    bool junkAllowed = false;
    applyFilters(spam, &target, false, true, false, &junkAllowed);
    QCOMPARE(target, groupStore().junk());
    QCOMPARE(spam.group, nullptr);

    Message list(arriving("X-Loop: list@example.org\n"));
    // The first call changed the target, so it is set again. Mail with an X-Loop header is left
    // alone by the junk step, and the null from Delete stands.
    target = folder;
    applyFilters(list, &target, false, true, false, &junkAllowed);
    QCOMPARE(target, nullptr);
}

void TestActions::storedGroupPass()
{
    const int offer = storeOn(folder, 1, arriving());
    const int other = storeOn(folder, 1, storefixture::mail("<b@x>", "Other"));
    const int gone = storeOn(folder, 1, storefixture::mail("<c@x>", "Offer to delete"));
    // Operator 3 needs the whole subject to match, so "Offer" is moved and "Offer to delete"
    // stays. The mark and the score are set before the move, and the message must still have them
    // in the new group.
    Filter *move = addFilter({clause("Subject", 3, "Offer")},
                             {action(FilterActionType::MarkRead), action(FilterActionType::SetTo, "5"),
                              action(FilterActionType::MoveTo, QString::number(second->id))},
                             FilterFlag::Open);
    QVERIFY(move->applyToGroup(folder, 0, ListDisplayMode::GroupDefault));
    QCOMPARE(folder->messageNumbers(nullptr), QList<int>{other} << gone);
    const QList<int> moved = second->messageNumbers(nullptr);
    QCOMPARE(moved.size(), 1);
    QVERIFY(indexIsRead(second, moved.first()));
    QCOMPARE(indexScore(second, moved.first()), 5);
    Q_UNUSED(offer);

    // Operator 1 finds the text anywhere in the subject. The flags are 0 because applyToGroup()
    // called directly on a filter doesn't need an occasion to be set.
    Filter *remove = addFilter({clause("Subject", 1, "delete")}, {action(FilterActionType::Delete)}, 0);
    QVERIFY(remove->applyToGroup(folder, 0, ListDisplayMode::GroupDefault));
    QCOMPARE(folder->messageNumbers(nullptr), QList<int>{other});
}

void TestActions::learnedOnce()
{
    const int number = storeOn(folder, 1, arriving("", "Cheap pills now.\n"));
    // Built with its group and number so that learning can mark the stored message as learned.
    // That mark makes the second junkLearn() do nothing, and the counts stay at 1.
    Message stored(folder->messageData(number, true), folder, number);
    junkLearn(stored, true);
    junkLearn(stored, true);
    QCOMPARE(junkState().junkLearned, 1u);
    QVERIFY(indexIsLearned(folder, number));
    const quint32 pills = junkState().tokens.value(QStringLiteral("pills")).junk;
    QCOMPARE(pills, 1u);
    // A correction moves the tokens across instead of adding to both sides: "pills" goes from junk
    // 1, good 0 to junk 0, good 1.
    junkCorrect(stored, false);
    QCOMPARE(junkState().correctedToGood, 1u);
    QCOMPARE(junkState().tokens.value(QStringLiteral("pills")).good, 1u);
    QCOMPARE(junkState().tokens.value(QStringLiteral("pills")).junk, 0u);
    junkUnlearn(stored, true);
    // The first call clears the learned mark, so the second has nothing left to take back and the
    // count stays at 0.
    junkUnlearn(stored, true);
    QCOMPARE(junkState().junkLearned, 0u);
    QVERIFY(!indexIsLearned(folder, number));
    // The message is no longer learned, so there is nothing to correct. It is learned as new junk,
    // which raises junkLearned to 1 and leaves correctedToJunk at 0.
    junkCorrect(stored, true);
    QCOMPARE(junkState().junkLearned, 1u);
    QCOMPARE(junkState().correctedToJunk, 0u);
}

void TestActions::openPassDisplayMode()
{
    const int read = storeOn(folder, 1, storefixture::mail("<r@x>", "Read"), true);
    const int readFlagged = storeOn(folder, 1, storefixture::mail("<f@x>", "Flagged"), true, true);
    const int unread = storeOn(folder, 1, storefixture::mail("<u@x>", "Unread"));
    Filter *other = addFilter({}, {action(FilterActionType::SetTo, "1")}, FilterFlag::Open);
    addFilter({}, {action(FilterActionType::SetTo, "7")}, FilterFlag::Open);
    // Limits this filter to second, so it must not touch folder. Each filter sets a different
    // score, which shows which one acted: 1 for this one, 7 for the unrestricted one, 8 for the
    // disabled one.
    other->setOpenGroups({second});
    addFilter({}, {action(FilterActionType::SetTo, "8")}, FilterFlag::Open | FilterFlag::Disabled);
    QVERIFY(applyOpenFilters(folder, ListDisplayMode::UnreadOrFlagged));
    // The display mode also decides which messages the pass visits. Read mail without a flag is
    // left out and keeps 0, while read but flagged mail is included.
    QCOMPARE(indexScore(folder, read), 0);
    QCOMPARE(indexScore(folder, readFlagged), 7);
    QCOMPARE(indexScore(folder, unread), 7);
}

void TestActions::tidyPassCutoff()
{
    const int old = storeOn(folder, 10, storefixture::mail("<o@x>", "Old"));
    const int oldRead = storeOn(folder, 10, storefixture::mail("<or@x>", "Old read"), true);
    const int fresh = storeOn(folder, 1, storefixture::mail("<n@x>", "New"));
    addFilter({}, {action(FilterActionType::SetTo, "3")}, FilterFlag::Tidy);
    folder->setFlag(GroupFlag::TidyOnlyRead, true);
    // The cutoff lies five days back. With TidyOnlyRead set, a message must be both older than
    // that and read, and only oldRead is: it gets 3, and the others keep 0.
    QVERIFY(applyTidyFilters(folder, currentTimeSeconds() - 5 * day));
    QCOMPARE(indexScore(folder, old), 0);
    QCOMPARE(indexScore(folder, oldRead), 3);
    QCOMPARE(indexScore(folder, fresh), 0);
}

// Supplies main(). The moc output has to be included below because the Q_OBJECT class is declared
// in this source file and not in a header.
QTEST_MAIN(TestActions)
#include "tst_actions.moc"
