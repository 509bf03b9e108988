/*
 * Fills message lists from made-up folders and checks what they show: nesting, headers, order,
 * cell texts, icons, colours and counts. Most tests hand their mails to show, which makes the
 * folder, writes the display settings to it and attaches a list, and then compare the outline of
 * the view or the data of a row found with rowOf. Some go on to add overviews by hand, as live
 * arrivals do. Settings that steer the fill have to be in place before show is called, and init
 * resets the fixture before each test and each row of a table.
 */
#include "folderaccounts.h"
#include "listfixture.h"

#include "message/headerfields.h"
#include "store/overview.h"

#include <QHeaderView>
#include <QRandomGenerator>
#include <QTest>

using namespace listfixture;

// Lets a Mail travel through the QVariants of a test table, as addColumn<Mail> and QFETCH need.
// The macro has to stand outside any namespace, so it gives the type's full name.
Q_DECLARE_METATYPE(listfixture::Mail)

namespace {

// Flagged and unread at once. A test that wants a flagged message to be read adds the Read bit
// itself.
constexpr quint32 flaggedFlag = IndexFlag::Stored | IndexFlag::Flagged;

// Owns the list but not the group, which is there for tests that go on working with the folder.
// The list refers to the group, so this must be gone before the groups are reset.
struct Shown
{
    std::unique_ptr<MessageList> list;
    Group *group = nullptr;
};

// A list showing a new folder of the mails, every message listed.
Shown show(const QList<Mail> &mails, const QString &columns = QStringLiteral("SFR"),
           const QString &sort = QString(), bool threads = false, const QString &grouping = QString())
{
    Shown shown;
    shown.group = folderOf(mails);
    shown.group->columnString = columns;
    shown.group->sortString = sort;
    shown.group->grouping = grouping;
    shown.group->setFlag(GroupFlag::Threads, threads);
    shown.list = std::make_unique<MessageList>(nullptr);
    // The list is filled in this call, so the settings above have to be on the group already.
    // Forcing the mode keeps read messages in the list whatever the group's flags say.
    shown.list->setGroup(shown.group, ListDisplayMode::EveryMessage, true);
    return shown;
}

// Gives one row, although under some groupings a message has several. Tests that are not sure of
// finding the row check the result before they use it.
GroupViewerItem *rowOf(MessageList *list, int number)
{
    return list->findRow(list->group(), number);
}

} // namespace

// Where a test has a table, the _data slot stands directly before it. QtTest joins the two by
// name, so they have to be renamed together.
class TestMessageList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void threading_data();
    void threading();
    void subjectThreadHashAgreesWithScan();
    void grouping_data();
    void grouping();
    void closedHeaderOpensAgain();
    void fillOpensRowsAsAdded_data();
    void fillOpensRowsAsAdded();
    void displayMode_data();
    void displayMode();
    void sameGroupAgainChangesNothing();
    void sortKeySteps_data();
    void sortKeySteps();
    void sortStringReadsOnlyItsLength();
    void ordering_data();
    void ordering();
    void emptySortStringKeepsThreadOrder();
    void columnTexts_data();
    void columnTexts();
    void accountsByName();
    void statusIcons_data();
    void statusIcons();
    void noStatusColumnWithIconsOnly();
    void threadCountsAndFading();
    void ownColourIsNeverFaded();
    void searchListsAMessageOnce();
    void columnStringRoundTrip();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestMessageList::initTestCase()
{
    startTestProcess(environment, messages);
}

void TestMessageList::init()
{
    resetAll();
}

// In shape two blanks stand for one level of nesting. The last reference is the nearest parent:
// message 3, which names 1 and then 2, hangs under 2.
void TestMessageList::threading_data()
{
    QTest::addColumn<QList<Mail>>("mails");
    QTest::addColumn<bool>("subjectNewThread");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QStringList>("shape");

    QTest::newRow("parent chain")
        << QList<Mail>{mail(1, "Plan"), mail(2, "Re: Plan", ref(1)), mail(3, "Re: Plan", ref(1) + " " + ref(2))}
        << false << "" << QStringList{"1", "  2", "    3"};
    // No mail 99 exists, so the reference leads nowhere and the equal subject decides.
    QTest::newRow("reply to a missing parent goes under its subject")
        << QList<Mail>{mail(1, "Plan"), mail(2, "Plan", ref(99))}
        << false << "" << QStringList{"1", "  2"};
    // Case and surrounding blanks do not count when subjects are compared, so all three are one
    // thread. It is flat: 3 stands beside 2, not under it.
    QTest::newRow("reference-less run of one subject")
        << QList<Mail>{mail(1, "Lunch"), mail(2, "lunch"), mail(3, "  LUNCH ")}
        << false << "" << QStringList{"1", "  2", "  3"};
    QTest::newRow("changed subject stays with its parent")
        << QList<Mail>{mail(1, "Plan"), mail(2, "Budget", ref(1))}
        << false << "" << QStringList{"1", "  2"};
    // Row 2 stays behind 1 although Budget sorts before Plan. Without a sort string the list keeps
    // the store's order, in which 2 comes as a reply to 1.
    QTest::newRow("changed subject starts a thread")
        << QList<Mail>{mail(1, "Plan"), mail(2, "Budget", ref(1))}
        << true << "" << QStringList{"1", "2"};
    // Message 3 leaves the parent it names for message 2, which started a thread with the same
    // subject.
    QTest::newRow("changed subject joins the thread of its subject")
        << QList<Mail>{mail(1, "Plan"), mail(2, "Budget"), mail(3, "Budget", ref(1))}
        << true << "" << QStringList{"2", "  3", "1"};
    // Threads are on, so the grouping by sender is disregarded and no header appears.
    QTest::newRow("threading ignores grouping")
        << QList<Mail>{mail(1, "Plan"), mail(2, "Re: Plan", ref(1))}
        << false << "F" << QStringList{"1", "  2"};
}

void TestMessageList::threading()
{
    QFETCH(QList<Mail>, mails);
    QFETCH(bool, subjectNewThread);
    QFETCH(QString, grouping);
    QFETCH(QStringList, shape);
    Config::setBool(ConfigKey::SubjectNewThread, subjectNewThread);
    Shown shown = show(mails, "SFR", QString(), true, grouping);
    QCOMPARE(outline(shown.list->listView()), shape);
    // Replies count like roots, so the number listed equals the number of mails however they are
    // nested.
    QCOMPARE(shown.list->listedCount(), int(mails.size()));
}

void TestMessageList::subjectThreadHashAgreesWithScan()
{
    // Random groups of reference-less runs and replies, re-sorted, then live additions: the
    // hash must name the same row as a scan of the top level in list order.
    const QStringList subjects{"alpha", "Re: alpha", "beta", "RE:  Beta", "gamma", "Delta",
                               "re:delta", "", "epsilon"};
    // The fixed seed makes each run draw the same mails, so a failure can be repeated.
    QRandomGenerator random(22);
    for (int round = 0; round < 6; ++round) {
        resetAll();
        QList<Mail> mails;
        for (int n = 1; n <= 300; ++n) {
            Mail m = mail(n, subjects.at(random.bounded(int(subjects.size()))));
            // About a third of the mails are replies, and each names an earlier one. The upper
            // bound of bounded() is exclusive, so 1 + bounded(n - 1) gives 1 to n - 1. Mail 1 is
            // left out because there is nothing before it and the bound would be 0.
            if (n > 1 && random.bounded(3) == 0)
                m.references = ref(1 + random.bounded(n - 1));
            // The times are spread over a little more than the day before noon, so the order by
            // date has nothing to do with the order of the numbers.
            m.received = noon - random.bounded(100000);
            mails << m;
        }
        Shown shown = show(mails, "SFRM", "r", true);
        MessageList *list = shown.list.get();
        // Six rounds take each of the first three columns once with either value of the second
        // argument, since round % 3 and round % 2 do not repeat as a pair before round 6.
        list->sortOnColumn(round % 3, round % 2 == 0);
        for (int extra = 0; extra < 40; ++extra) {
            // These numbers start at 1000, clear of the 1 to 300 used by the fill.
            auto *summary = new Overview(shown.group, 1000 + extra, QStringLiteral("<x%1@test>").arg(extra),
                                         QDateTime::fromSecsSinceEpoch(noon), "Zed <z@example.org>",
                                         subjects.at(random.bounded(int(subjects.size()))), QString(),
                                         noon, noon, "bob@example.net", QString(), 10);
            summary->standalone = true;
            list->addMessage(summary, true);
            // Sorting again at every seventh addition moves the roots about. Where several share a
            // subject another one may then be first, and the hash has to follow.
            if (extra % 7 == 0)
                list->sortOnColumn(random.bounded(3), random.bounded(2) == 0);
            // All the subjects are looked up after each addition, not just the one that was added,
            // so an entry left stale by an earlier step is noticed.
            for (const QString &subject : subjects) {
                GroupViewerItem *scan = nullptr;
                // This is the plain answer the hash is measured against: the first top-level row
                // whose subject compares equal, or null when there is none. The loop ends at the
                // first match because the order of the list decides.
                for (int i = 0; i < list->listView()->topLevelItemCount() && !scan; ++i) {
                    GroupViewerItem *row = list->listView()->topLevelItem(i);
                    if (row->summary() && compareSubjects(row->summary()->subject, subject) == 0)
                        scan = row;
                }
                QCOMPARE(list->findSubjectThread(subject), scan);
            }
        }
    }
}

// shape shows rows and headers, while listed and unread count messages. The two differ as soon as
// a message stands under more than one header.
void TestMessageList::grouping_data()
{
    QTest::addColumn<QList<Mail>>("mails");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<bool>("promote");
    QTest::addColumn<QStringList>("shape");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("unread");

    // The quoted name contains a comma, so the recipients must not be split at every comma.
    // Message 1 gets three rows but counts once, which makes 2 listed; Notes is read, which leaves
    // 1 unread.
    Mail three = mail(1, "Meeting");
    three.to = "Bob <bob@example.net>, \"Carol, C.\" <carol@example.net>, dave@example.net";
    Mail other = mail(2, "Notes", QString(), readFlag);
    other.to = "Bob <bob@example.net>";
    QTest::newRow("three recipients, three rows, counted once")
        << QList<Mail>{three, other} << "T" << true
        << QStringList{"[Bob]", "  1", "  2", "[Carol, C.]", "  1", "[dave@example.net]", "  1"} << 2 << 1;

    Mail noSender = mail(1, "Anonymous");
    noSender.from.clear();
    Mail named = mail(2, "Hello");
    // In the shapes outline puts brackets round each header. The doubled ones below appear because
    // the placeholder, [no sender], has brackets of its own.
    QTest::newRow("missing sender")
        << QList<Mail>{noSender, named} << "F" << true
        << QStringList{"[Ann Example]", "  2", "[[no sender]]", "  1"} << 2 << 2;

    // Flagged and unread, so both rows that use it expect 2 unread messages, with or without
    // promotion.
    Mail flagged = mail(1, "Urgent", QString(), flaggedFlag);
    QTest::newRow("flagged only under the flagged header")
        << QList<Mail>{flagged, named} << "F" << true
        << QStringList{"[Flagged Messages]", "  1", "[Ann Example]", "  2"} << 2 << 2;
    // Without promotion the flag changes neither header nor place: under the sender, Hello (2)
    // comes before Urgent (1) by subject.
    QTest::newRow("flagged under its sender without promotion")
        << QList<Mail>{flagged, named} << "F" << false
        << QStringList{"[Ann Example]", "  2", "  1"} << 2 << 2;

    Mail news = mail(1, "Article");
    // Each newsgroup in the list gives the article a row of its own, so message 1 appears twice
    // while two messages are listed.
    news.newsgroups = "comp.lang.c++, alt.test";
    Mail noGroups = mail(2, "Other");
    QTest::newRow("newsgroups")
        << QList<Mail>{news, noGroups} << "N" << true
        << QStringList{"[[no newsgroups]]", "  2", "[alt.test]", "  1", "[comp.lang.c++]", "  1"} << 2 << 2;

    Mail today = mail(1, "Now");
    Mail lastWeek = mail(2, "Then");
    // Eight days fall into the bucket for last week, and the 90 days used below into the one for
    // more than two months.
    lastWeek.received = noon - 8 * 86400;
    Mail old = mail(3, "Long ago");
    old.received = noon - 90 * 86400;
    // The test sorts by subject, yet these headers go by age. By their captions Last Week would
    // come before Older Than Two Months.
    QTest::newRow("date buckets, oldest first")
        << QList<Mail>{today, lastWeek, old} << "D" << true
        << QStringList{"[Older Than Two Months]", "  3", "[Last Week]", "  2", "[Today]", "  1"} << 3 << 3;
}

// Threads are left off, since a threaded list would disregard the grouping. The promotion setting
// is written before show because it decides under which header a flagged message is filed.
void TestMessageList::grouping()
{
    QFETCH(QList<Mail>, mails);
    QFETCH(QString, grouping);
    QFETCH(bool, promote);
    QFETCH(QStringList, shape);
    QFETCH(int, listed);
    QFETCH(int, unread);
    Config::setBool(ConfigKey::PromoteFlagged, promote);
    Shown shown = show(mails, "SFR", "S", false, grouping);
    QCOMPARE(outline(shown.list->listView()), shape);
    QCOMPARE(shown.list->listedCount(), listed);
    QCOMPARE(shown.list->listedUnread(), unread);
}

// A message that arrives under a header the user has closed must not stay hidden, so the header
// opens. The new overview has the same sender as message 1 and joins the existing header, which
// then has two children.
void TestMessageList::closedHeaderOpensAgain()
{
    Shown shown = show({mail(1, "One")}, "SFR", "S", false, "F");
    GroupViewerItem *header = shown.list->listView()->topLevelItem(0);
    header->setExpanded(false);
    auto *summary = new Overview(shown.group, 7, "<7@test>", QDateTime::fromSecsSinceEpoch(noon),
                                 "Ann Example <ann@example.org>", "Two", QString(), noon, noon,
                                 "bob@example.net", QString(), 5);
    summary->standalone = true;
    shown.list->addMessage(summary, true);
    QVERIFY(header->isExpanded());
    QCOMPARE(header->childCount(), 2);
}

void TestMessageList::fillOpensRowsAsAdded_data()
{
    // A fill's rows reach the view together at its end: what each row asked of the view on
    // its way in (open, spanning the row) must hold once they are there.
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<bool>("expandByDefault");
    QTest::addColumn<QStringList>("shape");

    // The sort is by subject, so Elsewhere (4) comes before Plan (1). Message 3 has no replies and
    // is not marked open even when threads are expanded.
    QTest::newRow("threads closed") << true << "" << false
                                    << QStringList{"4", "1", "  2", "    3"};
    QTest::newRow("threads expanded") << true << "" << true
                                      << QStringList{"4", "1 open", "  2 open", "    3"};
    // Sender headers are open and span the row with either value of the setting.
    QTest::newRow("sender headers") << false << "F" << false
                                    << QStringList{"[Ann Example] open spanned", "  1", "  2", "  3",
                                                   "[Bea Example] open spanned", "  4"};
    QTest::newRow("sender headers, expanded") << false << "F" << true
                                              << QStringList{"[Ann Example] open spanned", "  1", "  2",
                                                             "  3", "[Bea Example] open spanned", "  4"};
}

void TestMessageList::fillOpensRowsAsAdded()
{
    QFETCH(bool, threads);
    QFETCH(QString, grouping);
    QFETCH(bool, expandByDefault);
    QFETCH(QStringList, shape);
    Config::setBool(ConfigKey::ExpandThreadsByDefault, expandByDefault);
    Mail other = mail(4, "Elsewhere");
    other.from = QStringLiteral("Bea Example <bea@example.org>");
    // Message 3 changes the subject to Plans but names 2 as its parent, so it makes a third level
    // in the threaded rows.
    Shown shown = show({mail(1, "Plan"), mail(2, "Re: Plan", ref(1)), mail(3, "Re: Plans", ref(2)), other},
                       "SFR", "S", threads, grouping);
    GroupListView *view = shown.list->listView();
    QStringList seen;
    const QStringList rows = outline(view);
    int i = 0;
    // The walk visits the rows in the order in which outline lists them. The counter relies on
    // that to pair each row with its line.
    forEachRow(view, [&](GroupViewerItem *row) {
        QString line = rows.at(i++);
        if (row->isExpanded())
            line += QStringLiteral(" open");
        if (row->isFirstColumnSpanned())
            line += QStringLiteral(" spanned");
        seen << line;
    });
    QCOMPARE(seen, shape);
    // A live arrival after the fill joins the rows the fill attached.
    auto *summary = new Overview(shown.group, 9, "<9@test>", QDateTime::fromSecsSinceEpoch(noon),
                                 "Bea Example <bea@example.org>", "Plan", QString(), noon, noon,
                                 "bob@example.net", QString(), 5);
    summary->standalone = true;
    shown.list->addMessage(summary, true);
    GroupViewerItem *added = rowOf(shown.list.get(), 9);
    QVERIFY(added);
    QVERIFY(added->parent());
    // The new mail has Bea as sender and Plan as subject. In threads the subject takes it to
    // message 1, and grouped by sender it goes under Bea's header, whose number is 0.
    QCOMPARE(static_cast<GroupViewerItem *>(added->parent())->number(), threads ? 1 : 0);
}

// The folder has one read message and a second one that is unread when unreadMessage is set. An
// unforced request is adjusted to the folder: the default turns into unread or flagged, and that
// turns into every message when nothing is unread or when the group's flag asks for read ones too.
// A forced request is kept as it is.
void TestMessageList::displayMode_data()
{
    QTest::addColumn<quint32>("groupFlags");
    QTest::addColumn<bool>("unreadMessage");
    QTest::addColumn<ListDisplayMode>("asked");
    QTest::addColumn<bool>("force");
    QTest::addColumn<ListDisplayMode>("mode");
    QTest::addColumn<int>("listed");
    using enum ListDisplayMode;
    QTest::newRow("default becomes unread or flagged")
        << 0u << true << GroupDefault << false << UnreadOrFlagged << 1;
    QTest::newRow("unread or flagged without unread becomes every message")
        << 0u << false << UnreadOrFlagged << false << EveryMessage << 2;
    QTest::newRow("show read and unread") << quint32(GroupFlag::ShowReadAndUnread) << true
                                          << UnreadOrFlagged << false << EveryMessage << 2;
    // The default mode, once kept, does not filter, so the read message is listed as well.
    QTest::newRow("forced default kept") << 0u << true << GroupDefault << true << GroupDefault << 2;
    QTest::newRow("forced every message for now kept")
        << 0u << true << EveryMessageForNow << true << EveryMessageForNow << 2;
    QTest::newRow("forced unread or flagged kept")
        << 0u << true << UnreadOrFlagged << true << UnreadOrFlagged << 1;
}

void TestMessageList::displayMode()
{
    QFETCH(quint32, groupFlags);
    QFETCH(bool, unreadMessage);
    QFETCH(ListDisplayMode, asked);
    QFETCH(bool, force);
    QFETCH(ListDisplayMode, mode);
    QFETCH(int, listed);
    QList<Mail> mails{mail(1, "Read", QString(), readFlag),
                      mail(2, "Other", QString(), unreadMessage ? IndexFlag::Stored : readFlag)};
    Group *group = folderOf(mails);
    // The flag is cleared first so that the table alone decides it, whatever the new folder came
    // with. The group's other flags stay as they are.
    group->flags = (group->flags & ~quint32(GroupFlag::ShowReadAndUnread)) | groupFlags;
    MessageList list(nullptr);
    QVERIFY(list.setGroup(group, asked, force));
    QCOMPARE(list.mode(), mode);
    QCOMPARE(list.listedCount(), listed);
}

// Asking without force for the group that is already shown succeeds but does nothing: the mode
// stays at every message, the read message stays listed, and the group is not opened a second
// time, so openCount remains 1.
void TestMessageList::sameGroupAgainChangesNothing()
{
    Group *group = folderOf({mail(1, "A"), mail(2, "B", QString(), readFlag)});
    MessageList list(nullptr);
    QVERIFY(list.setGroup(group, ListDisplayMode::EveryMessage, true));
    QVERIFY(list.setGroup(group, ListDisplayMode::UnreadOrFlagged, false));
    QCOMPARE(list.mode(), ListDisplayMode::EveryMessage);
    QCOMPARE(list.listedCount(), 2);
    QCOMPARE(group->openCount, 1);
}

// keys is the sort string after the clicks, most important key first, with upper case for
// ascending. A click on another column puts it in front of the present keys, and a click on the
// leading one reverses that key alone.
void TestMessageList::sortKeySteps_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("keys");
    // Columns S, F, R, D.
    QTest::newRow("from ascending") << "r" << QList<int>{1} << "Fr";
    QTest::newRow("from twice reverses only it") << "r" << QList<int>{1, 1} << "fr";
    QTest::newRow("then subject") << "r" << QList<int>{1, 1, 0} << "Sfr";
    // The clicks give Fr, fr, Sfr and then FS. A key fetched back from second place starts
    // ascending again, and the received key behind it is dropped.
    QTest::newRow("from again while second") << "r" << QList<int>{1, 1, 0, 1} << "FS";
    QTest::newRow("same primary reversed") << "R" << QList<int>{2} << "r";
}

void TestMessageList::sortKeySteps()
{
    QFETCH(QString, sort);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, keys);
    Shown shown = show({mail(1, "A"), mail(2, "B")}, "SFRD", sort);
    for (int column : clicks)
        shown.list->headerClicked(column);
    QCOMPARE(shown.list->sortString(), keys);
}

// A sort string replaces as many keys as it has letters. With SfR in force, reading "d" changes
// the first key and leaves the other two, which gives dfR.
void TestMessageList::sortStringReadsOnlyItsLength()
{
    Shown shown = show({mail(1, "A"), mail(2, "B")}, "SFRD", "SfR");
    QCOMPARE(shown.list->sortString(), QString("SfR"));
    shown.group->sortString = "d";
    shown.list->refresh();
    QCOMPARE(shown.list->sortString(), QString("dfR"));
}

void TestMessageList::ordering_data()
{
    QTest::addColumn<QList<Mail>>("mails");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QStringList>("order");

    // Message 2 is flagged and stays on top in both directions. Only the unflagged ones swap
    // places.
    QList<Mail> flaggedMix{mail(1, "b"), mail(2, "a", QString(), flaggedFlag), mail(3, "c")};
    QTest::newRow("flagged first ascending") << flaggedMix << "SFR" << "S" << "" << QStringList{"2", "1", "3"};
    QTest::newRow("flagged first descending") << flaggedMix << "SFR" << "s" << "" << QStringList{"2", "3", "1"};

    Mail a = mail(5, "x"), b = mail(3, "y"), c = mail(4, "z");
    // With equal times the message number decides, and it turns round with the direction. The
    // mails are handed over as 5, 3, 4, so neither result can come from keeping the input order.
    a.received = b.received = c.received = noon - 100;
    QTest::newRow("same second by number") << QList<Mail>{a, b, c} << "SFR" << "R" << ""
                                           << QStringList{"3", "4", "5"};
    QTest::newRow("same second reversed") << QList<Mail>{a, b, c} << "SFR" << "r" << ""
                                          << QStringList{"5", "4", "3"};

    // The reply prefix does not count at first, so apple and Re: apple stand together, and then
    // the original goes before the reply. The blanks before Banana are disregarded, and the empty
    // subject comes first.
    QList<Mail> subjects{mail(1, "Re: apple"), mail(2, "apple"), mail(3, "  Banana"), mail(4, "")};
    QTest::newRow("subjects, reply after, empty first") << subjects << "SFR" << "S" << ""
                                                        << QStringList{"4", "2", "1", "3"};

    Mail today = mail(1, "t", QString(), flaggedFlag);
    Mail old = mail(2, "o");
    old.received = noon - 90 * 86400;
    Mail week = mail(3, "w");
    week.received = noon - 9 * 86400;
    // The message of today is flagged and is filed under that header alone, so there is no header
    // for today. The flagged header keeps the first place while the date headers below it turn
    // round with the sort.
    QTest::newRow("flagged header first ascending")
        << QList<Mail>{today, old, week} << "SFR" << "R" << "D"
        << QStringList{"[Flagged Messages]", "[Older Than Two Months]", "[Last Week]"};
    QTest::newRow("flagged header first descending")
        << QList<Mail>{today, old, week} << "SFR" << "r" << "D"
        << QStringList{"[Flagged Messages]", "[Last Week]", "[Older Than Two Months]"};
}

void TestMessageList::ordering()
{
    QFETCH(QList<Mail>, mails);
    QFETCH(QString, columns);
    QFETCH(QString, sort);
    QFETCH(QString, grouping);
    QFETCH(QStringList, order);
    Shown shown = show(mails, columns, sort, false, grouping);
    QCOMPARE(topLevel(shown.list->listView()), order);
}

// By number the order would be 1, 2, 3; by subject, alpha, mid and zeta give 2, 3, 1.
void TestMessageList::emptySortStringKeepsThreadOrder()
{
    // The store delivers thread order: roots by subject, then date.
    Shown shown = show({mail(1, "zeta"), mail(2, "alpha"), mail(3, "mid")}, "SFR", QString());
    // -1 means that no column is the sort column.
    QCOMPARE(shown.list->sortColumn(), -1);
    QCOMPARE(topLevel(shown.list->listView()), QStringList({"2", "3", "1"}));
}

void TestMessageList::columnTexts_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<Mail>("message");
    QTest::addColumn<QStringList>("texts");
    // Runs of blanks shrink to one and those at the ends go, in the subject as well as in the
    // sender's name.
    Mail plain = mail(7, "  Two   words ");
    plain.size = 2048;
    plain.from = "\"Ann  Example\" <ann@example.org>";
    QTest::newRow("subject, from, number, size")
        << "SFMZ" << plain << QStringList{"Two words", "Ann Example", "7", "2 KB"};
    Mail bare = mail(3, "");
    // There is no name here, so the address itself is shown. In the To column names and bare
    // addresses may stand side by side.
    bare.from = "ann@example.org";
    bare.to = "Bob <bob@example.net>, carol@example.net";
    // 1000 is still shown in bytes, while the 2048 of the mail before comes out as 2 KB.
    bare.size = 1000;
    QTest::newRow("placeholders and lists")
        << "SFTZY" << bare << QStringList{"[no subject]", "ann@example.org", "Bob, carol@example.net",
                                          "1000 B", "ann@example.org"};
    // A name that holds an address is shown together with the real one, so it cannot pass for the
    // sender. The control character that reverses the writing direction is spelled out as
    // [U+202E]. A name that merely repeats its own address is shown once.
    Mail spoof = mail(5, "s");
    spoof.from = "\"Bank <support@bank.example>\" <attacker@evil.example>";
    spoof.to = QString::fromUtf8("\"Ann\u202Egro.elpmaxe\" <x@evil.example>, \"b@example.net\" <b@example.net>");
    QTest::newRow("names holding other addresses or bidi controls")
        << "FT" << spoof
        << QStringList{"Bank <support@bank.example> <attacker@evil.example>",
                       "Ann[U+202E]gro.elpmaxe, b@example.net"};
    Mail noFrom = mail(4, "x");
    noFrom.from.clear();
    QTest::newRow("no sender") << "F" << noFrom << QStringList{"[no sender]"};
}

void TestMessageList::columnTexts()
{
    QFETCH(QString, columns);
    QFETCH(Mail, message);
    QFETCH(QStringList, texts);
    Shown shown = show({message}, columns);
    GroupViewerItem *row = rowOf(shown.list.get(), message.number);
    QVERIFY(row);
    QStringList got;
    for (int i = 0; i < shown.list->listColumnCount(); ++i)
        got << row->data(i, Qt::DisplayRole).toString();
    QCOMPARE(got, texts);
}

// The account column and the grouping by account name the account a message came in by; one
// deleted since, or none, names nothing.
void TestMessageList::accountsByName()
{
    // The account is added by the constructor and taken away by the destructor, because a failing
    // QCOMPARE returns from the function at once and would skip a clean-up at its end. Declared
    // first, it also outlives both lists.
    struct Accounts
    {
        Accounts() { folderaccounts::addAccount(4, QStringLiteral("Work"), AccountType::POP3); }
        ~Accounts() { folderaccounts::removeAccounts(); }
    } accounts;
    Mail work = mail(1, "From work");
    work.account = 4;
    Mail gone = mail(2, "From a deleted account");
    // No account 9 is added in this test, so it stands for one that was deleted.
    gone.account = 9;
    Mail local = mail(3, "Written here");
    const QList<Mail> mails{work, gone, local};

    Shown shown = show(mails, "SA");
    QStringList names;
    for (int n = 1; n <= 3; ++n)
        names << rowOf(shown.list.get(), n)->data(1, Qt::DisplayRole).toString();
    QCOMPARE(names, (QStringList{"Work", "", ""}));

    // The deleted account and the missing one share one header, since neither has a name.
    Shown grouped = show(mails, "SA", "S", false, "A");
    QCOMPARE(outline(grouped.list->listView()),
             (QStringList{"[Work]", "  1", "[[no account]]", "  2", "  3"}));
}

void TestMessageList::statusIcons_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("icon");
    const quint32 s = IndexFlag::Stored;
    QTest::newRow("unread") << s << "message";
    QTest::newRow("read") << (s | IndexFlag::Read) << "messager";
    QTest::newRow("replied unread") << (s | IndexFlag::Replied) << "envelopereplied";
    QTest::newRow("attachment read") << (s | IndexFlag::Attachments | IndexFlag::Read) << "messagemr";
    QTest::newRow("flagged unread") << (s | IndexFlag::Flagged) << "flaggedenvelope";
    QTest::newRow("all read") << (s | IndexFlag::Flagged | IndexFlag::Attachments | IndexFlag::Replied | IndexFlag::Read)
                              << "letterattachmentflaggedreplied";
    QTest::newRow("flagged attachment unread") << (s | IndexFlag::Flagged | IndexFlag::Attachments)
                                               << "envelopeattachmentflagged";
    // A lock does not change the name of the icon. It is reported apart from it, through the
    // second argument of iconName.
    QTest::newRow("locked read") << (s | IndexFlag::Locked | IndexFlag::Read) << "messager";
    // Deletion overrides the other marks: the flag does not show in the icon, and the lock is not
    // reported either.
    QTest::newRow("deleted wins") << (s | IndexFlag::Deleted | IndexFlag::Flagged | IndexFlag::Locked)
                                  << "deletemessage";
}

void TestMessageList::statusIcons()
{
    QFETCH(quint32, flags);
    QFETCH(QString, icon);
    Shown shown = show({mail(1, "x", QString(), flags)}, "QSF");
    // Column 0 is the unread icon, so the status picture goes to the subject beside it.
    QCOMPARE(shown.list->statusColumn(), 1);
    GroupViewerItem *row = rowOf(shown.list.get(), 1);
    const bool deleted = flags & IndexFlag::Deleted;
    // statusIconName is told of flag, attachment, reply and read state but not of deletion, so for
    // a deleted message the expected name comes straight from the table.
    const QString expected = deleted ? icon
        : GroupViewerItem::statusIconName(flags & IndexFlag::Flagged, flags & IndexFlag::Attachments,
                                          flags & IndexFlag::Replied, flags & IndexFlag::Read);
    QCOMPARE(expected, icon);
    bool locked = false;
    QCOMPARE(row->iconName(1, &locked), icon);
    QCOMPARE(locked, bool(flags & IndexFlag::Locked) && !deleted);
    // The unread icon column shows its picture only for unread messages.
    QCOMPARE(row->iconName(0).isEmpty(), bool(flags & IndexFlag::Read));
}

// None of these three columns can carry the status picture, so there is no status column. The
// message is read and has no other mark, which leaves all three cells without an icon.
void TestMessageList::noStatusColumnWithIconsOnly()
{
    Shown shown = show({mail(1, "x", QString(), readFlag)}, "QLK");
    QCOMPARE(shown.list->statusColumn(), -1);
    GroupViewerItem *row = rowOf(shown.list.get(), 1);
    for (int column = 0; column < 3; ++column)
        QVERIFY(row->iconName(column).isEmpty());
}

// The root is read, message 2 is flagged and read, and message 3 is unread.
void TestMessageList::threadCountsAndFading()
{
    Shown shown = show({mail(1, "Plan", QString(), readFlag), mail(2, "Re: Plan", ref(1), flaggedFlag | IndexFlag::Read),
                        mail(3, "Re: Plan", ref(1))},
                       "SOF", QString(), true);
    GroupViewerItem *root = rowOf(shown.list.get(), 1);
    root->setExpanded(false);
    // Column kind 20 is the thread count. One of three messages is unread and one is flagged,
    // which gives 1/3 (1).
    QCOMPARE(root->columnText(20, true), QString("1/3 (1)"));
    // A closed thread with an unread reply paints its root unfaded.
    QCOMPARE(root->textColour(), QColor(Qt::black));
    // Once the thread is open its replies can be seen, so the count text is empty and the read
    // root is faded to grey.
    root->setExpanded(true);
    QCOMPARE(root->columnText(20, true), QString());
    QCOMPARE(root->textColour(), QColor(100, 100, 100));
    // The two settings take effect on the row that is already there: the chosen colour replaces
    // the grey without the list being filled again.
    Config::setBool(ConfigKey::FadeReadSpecific, true);
    Config::setInt(ConfigKey::ReadFadeColour, 0x00ff00);
    QCOMPARE(root->textColour(), QColor(0, 255, 0));
}

// The message is read and would be painted grey, but a colour of its own takes precedence. The
// value is red, green, blue from the high byte down, so 0x123456 gives 0x12, 0x34 and 0x56.
void TestMessageList::ownColourIsNeverFaded()
{
    Shown shown = show({mail(1, "x", QString(), readFlag)});
    // The colour is set after the list was filled, so the row has to pick it up without a refill.
    QVERIFY(indexSetColour(shown.group, 1, 0x123456));
    GroupViewerItem *row = rowOf(shown.list.get(), 1);
    QCOMPARE(row->textColour(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(row->data(0, GroupViewerItem::OwnColourRole).value<QColor>(), QColor(0x12, 0x34, 0x56));
}

// The message is offered twice, as may happen when a search finds it more than once. The second
// offer must add neither a row nor to the count.
void TestMessageList::searchListsAMessageOnce()
{
    Group *group = folderOf({mail(1, "x")});
    // A list for search results is given no group here. Its rows come in one by one through
    // addMessage.
    MessageList search(nullptr, {.contents = MessageListContents::SearchResults});
    for (int i = 0; i < 2; ++i) {
        Overview *summary = group->overview(1, true);
        QVERIFY(summary);
        summary->standalone = true;
        search.addMessage(summary, false);
    }
    QCOMPARE(search.listView()->topLevelItemCount(), 1);
    QCOMPARE(search.listedCount(), 1);
}

// The unknown W gets a column, number 1 of kind 0, but is left out when the string is written
// back. F had no width and returns as F150, its default, so the string written is not the one that
// was read.
void TestMessageList::columnStringRoundTrip()
{
    Shown shown = show({mail(1, "x")}, "S120, W F ,R80");
    QCOMPARE(shown.list->listColumnCount(), 4);
    QCOMPARE(shown.list->columnKind(1), 0);
    QCOMPARE(shown.list->columnString(), QString("S120F150R80"));
}

QTEST_MAIN(TestMessageList)
#include "tst_messagelist.moc"
