// A list showing a group that opens in slices from the event loop: it must end with the rows a
// whole open gives, whatever happens to the list or the group while it waits.
#include "listfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

#include "store/groupindex.h"
#include "store/groupopening.h"

using namespace listfixture;

namespace {

// Threads 1 (2, 3 below it, 4 below 3), 5, 6 (7 below it), 8, 9; received in number order.
// Levels of odd sizes leave a run without a partner in the sort's merges.
QList<Mail> nineMails()
{
    return {mail(1, "Alpha"), mail(2, "Re: Alpha", ref(1)), mail(3, "Re: Alpha", ref(1)),
            mail(4, "Re: Alpha", ref(3)), mail(5, "Beta", QString(), readFlag),
            mail(6, "Gamma"), mail(7, "Re: Gamma", ref(6)), mail(8, "Delta", QString(), readFlag),
            mail(9, "Epsilon")};
}

Group *shownAs(Group *group, const QString &sort, bool threads = false,
               const QString &grouping = QString())
{
    group->columnString = QStringLiteral("SFR");
    group->sortString = sort;
    group->grouping = grouping;
    group->setFlag(GroupFlag::Threads, threads);
    return group;
}

Group *folderShownAs(const QString &name, const QString &sort, bool threads,
                     const QString &grouping = QString())
{
    return shownAs(folderOf(nineMails(), name), sort, threads, grouping);
}

// Until the group's open and the list's sort of its rows are over.
void settle(Group *group, const MessageList *list = nullptr)
{
    QElapsedTimer waited;
    waited.start();
    while ((group->isOpening() || (list && list->isWaitingForRows())) && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

// A moment of an open: so many turns of the event loop into the store's open, or into the
// list's sort of the rows once the store has handed them.
struct Point
{
    bool intoSort = false;
    int turns = 0;
    QString name() const
    {
        return QStringLiteral("%1 turns into the %2").arg(turns).arg(intoSort ? "sort" : "open");
    }
};

// Enough turns to reach every stage of an open of the small folders here, and every slice of
// the list's sort of them (a row at a time), and past their ends.
QList<Point> everyPoint()
{
    QList<Point> points;
    for (int turns = 0; turns < 40; ++turns)
        points.append({false, turns});
    for (int turns = 0; turns < 60; ++turns)
        points.append({true, turns});
    return points;
}

void advance(Group *group, const MessageList *list, const Point &point)
{
    if (point.intoSort) {
        while (group->isOpening())
            QCoreApplication::processEvents();
    }
    for (int i = 0; i < point.turns && list->isWaitingForRows(); ++i)
        QCoreApplication::processEvents();
}

std::unique_ptr<MessageList> newList()
{
    return std::make_unique<MessageList>(nullptr);
}

// More mails than a first screen shows: dates repeat every seven numbers and sizes every
// five (equal ones go by number), every fifth is flagged, every third read, every eleventh
// deleted.
QList<Mail> manyMails()
{
    QList<Mail> mails;
    for (int n = 1; n <= 400; ++n) {
        quint32 flags = IndexFlag::Stored;
        if (n % 5 == 0)
            flags |= IndexFlag::Flagged;
        if (n % 3 == 0)
            flags |= IndexFlag::Read;
        if (n % 11 == 0)
            flags |= IndexFlag::Deleted;
        Mail m = mail(n, QStringLiteral("Topic %1").arg(n % 13), QString(), flags);
        m.received = noon - 3600 + (n % 7) * 60;
        m.sent = m.received;
        m.size = 100 + n % 5;
        mails.append(m);
    }
    return mails;
}

// Turns of the event loop until the list shows rows or the group is open.
QStringList firstRowsShown(Group *group, MessageList *list)
{
    QStringList rows;
    while (group->isOpening() && rows.isEmpty()) {
        QCoreApplication::processEvents();
        rows = outline(list->listView());
    }
    return rows;
}

void slicedOpens(bool on)
{
    GroupOpening::setSlicingForTesting(on ? 0 : -1, on ? 1 : 0);
}


} // namespace

class TestSlicedOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void endsWithTheRowsOfAWholeOpen_data();
    void endsWithTheRowsOfAWholeOpen();
    void messageStoredMeanwhileIsShownOnce();
    void messageDeletedMeanwhileIsGone();
    void groupClearedMeanwhileShowsLaterArrivals();
    void groupDeletedMeanwhileLeavesListEmpty();
    void listGoneMidOpenLeavesGroupClosed();
    void otherGroupChosenMidOpen();
    void regroupedMidOpenShowsEachRowOnce();
    void headerClickedMidOpenSortsByTheClick();
    void damagedGroupIsRepairedAndShown();
    void firstScreenIsTheHeadOfTheFill_data();
    void firstScreenIsTheHeadOfTheFill();
    void firstScreenSelectionStaysWithItsMessage();
    void listJoiningTheOpenShowsTheFirstScreenToo();
    void threadedFirstScreenIsTheHeadsOfTheFill_data();
    void threadedFirstScreenIsTheHeadsOfTheFill();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestSlicedOpen::initTestCase()
{
    startTestProcess(environment, messages);
}

void TestSlicedOpen::init()
{
    resetAll();
    messages->clear();
    slicedOpens(true);
    MessageList::setFillSortSliceForTesting(1);
}

void TestSlicedOpen::cleanup()
{
    slicedOpens(false);
    MessageList::setFillSortSliceForTesting(0);
}

void TestSlicedOpen::endsWithTheRowsOfAWholeOpen_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<ListDisplayMode>("mode");
    // Whether the list shows its rows while the store still opens the group: flat, by date or
    // number alone, the first screen is every row of these small folders; threaded, every
    // thread's head.
    QTest::addColumn<bool>("firstScreen");
    using enum ListDisplayMode;
    QTest::newRow("flat by subject") << "s" << false << "" << EveryMessage << false;
    QTest::newRow("flat by date, newest first") << "R" << false << "" << EveryMessage << true;
    QTest::newRow("threaded") << "r" << true << "" << EveryMessage << true;
    QTest::newRow("grouped by sender") << "r" << false << "F" << EveryMessage << false;
    QTest::newRow("unread only") << "r" << false << "" << UnreadOrFlagged << true;
    QTest::newRow("flat by sent date") << "d" << false << "" << EveryMessage << true;
    QTest::newRow("flat by sender") << "f" << false << "" << EveryMessage << false;
}

void TestSlicedOpen::endsWithTheRowsOfAWholeOpen()
{
    QFETCH(QString, sort);
    QFETCH(bool, threads);
    QFETCH(QString, grouping);
    QFETCH(ListDisplayMode, mode);
    QFETCH(bool, firstScreen);

    slicedOpens(false);
    Group *whole = folderShownAs(QStringLiteral("Whole"), sort, threads, grouping);
    auto wholeList = newList();
    QVERIFY(wholeList->setGroup(whole, mode, true));
    QVERIFY(!whole->isOpening());
    const QStringList expected = outline(wholeList->listView());
    QVERIFY(!expected.isEmpty());

    slicedOpens(true);
    Group *sliced = folderShownAs(QStringLiteral("Sliced"), sort, threads, grouping);
    auto list = newList();
    QVERIFY(list->setGroup(sliced, mode, true));
    QVERIFY(sliced->isOpening());
    QVERIFY(outline(list->listView()).isEmpty());
    while (sliced->isOpening())
        QCoreApplication::processEvents();
    // The store's part is over; the list's sort of the rows takes turns of its own.
    QVERIFY(list->isWaitingForRows());
    // A threaded list's first screen is the heads of its threads, their replies still to come.
    if (threads && firstScreen)
        QCOMPARE(outline(list->listView()), topLevel(wholeList->listView()));
    else
        QCOMPARE(outline(list->listView()), firstScreen ? expected : QStringList());
    settle(sliced, list.get());
    QCOMPARE(outline(list->listView()), expected);
    QCOMPARE(list->group(), sliced);
}

void TestSlicedOpen::messageStoredMeanwhileIsShownOnce()
{
    for (const Point &point : everyPoint()) {
        const QString when = point.name();
        Group *group = folderShownAs(QStringLiteral("Arrival %1").arg(when), "r", true);
        auto list = newList();
        QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
        advance(group, list.get(), point);
        const int stored = group->storeMessageData(
            "Message-ID: <10@test>\r\nSubject: Re: Gamma\r\nReferences: <6@test>\r\n\r\nbody\r\n",
            false, nullptr, 0, 0, false, false, false, 0, 0, false);
        QCOMPARE(stored, 10);
        settle(group, list.get());
        const QStringList rows = outline(list->listView());
        QVERIFY2(rows.count(QStringLiteral("  10")) == 1, qPrintable(when + ": " + rows.join('|')));
        QCOMPARE(rows.size(), 10);
        // The arrival joined its thread under Gamma.
        const qsizetype gamma = rows.indexOf(QStringLiteral("6"));
        QVERIFY2(gamma >= 0 && rows.mid(gamma + 1, 2).contains(QStringLiteral("  10")),
                 qPrintable(when + ": " + rows.join('|')));
    }
}

void TestSlicedOpen::messageDeletedMeanwhileIsGone()
{
    for (const Point &point : everyPoint()) {
        const QString when = point.name();
        Group *group = folderShownAs(QStringLiteral("Deletion %1").arg(when), "r", false);
        auto list = newList();
        QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
        advance(group, list.get(), point);
        QVERIFY(group->deleteMessage(3, false));
        settle(group, list.get());
        const QStringList rows = outline(list->listView());
        QVERIFY2(rows == (QStringList{"9", "8", "7", "6", "5", "4", "2", "1"}),
                 qPrintable(when + ": " + rows.join('|')));
    }
}

void TestSlicedOpen::groupClearedMeanwhileShowsLaterArrivals()
{
    for (const Point &point : everyPoint()) {
        const QString when = point.name();
        Group *group = folderShownAs(QStringLiteral("Cleared %1").arg(when), "r", false);
        auto list = newList();
        QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
        advance(group, list.get(), point);
        QVERIFY(group->clear(false));
        settle(group, list.get());
        QVERIFY2(!list->isWaitingForRows(), qPrintable(when));
        QVERIFY2(outline(list->listView()).isEmpty(), qPrintable(when));
        // What arrives after the clear is shown, not held back in a fill that never ends.
        QVERIFY(group->storeMessageData("Message-ID: <new@test>\r\nSubject: New\r\n\r\nbody\r\n",
                                        false, nullptr, 0, 0, false, false, false, 0, 0, false)
                > 0);
        settle(group, list.get());
        QVERIFY2(outline(list->listView()).size() == 1,
                 qPrintable(when + ": " + outline(list->listView()).join('|')));
    }
}

void TestSlicedOpen::groupDeletedMeanwhileLeavesListEmpty()
{
    for (const Point &point : everyPoint()) {
        const QString when = point.name();
        QPointer<Group> group = folderShownAs(QStringLiteral("Deleted %1").arg(when), "r", true);
        auto list = newList();
        QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
        advance(group, list.get(), point);
        QVERIFY(group->deleteGroup(false, true));
        QElapsedTimer waited;
        waited.start();
        while (list->isWaitingForRows() && waited.elapsed() < 5000)
            QCoreApplication::processEvents();
        QVERIFY2(!list->isWaitingForRows(), qPrintable(when));
        QCOMPARE(list->group(), nullptr);
        QVERIFY2(outline(list->listView()).isEmpty(), qPrintable(when));
    }
}

void TestSlicedOpen::listGoneMidOpenLeavesGroupClosed()
{
    for (const Point &point : everyPoint()) {
        const QString when = point.name();
        Group *group = folderShownAs(QStringLiteral("Gone %1").arg(when), "r", true);
        auto list = newList();
        QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
        advance(group, list.get(), point);
        list.reset();
        settle(group);
        QVERIFY(!group->isOpening());
        QCOMPARE(group->openCount, 0);
        QVERIFY(group->threadOrder.isEmpty());
    }
}

void TestSlicedOpen::otherGroupChosenMidOpen()
{
    for (const Point &point : everyPoint()) {
        const QString when = point.name();
        Group *first = folderShownAs(QStringLiteral("First %1").arg(when), "r", false);
        slicedOpens(false);
        Group *second = folderOf({mail(20, "Other"), mail(21, "Another")},
                                 QStringLiteral("Second %1").arg(when));
        second->columnString = QStringLiteral("SFR");
        second->sortString = QStringLiteral("r");
        slicedOpens(true);
        auto list = newList();
        QVERIFY(list->setGroup(first, ListDisplayMode::EveryMessage, true));
        advance(first, list.get(), point);
        QVERIFY(list->setGroup(second, ListDisplayMode::EveryMessage, true));
        settle(first);
        settle(second, list.get());
        QVERIFY2(outline(list->listView()) == (QStringList{"21", "20"}),
                 qPrintable(when + ": " + outline(list->listView()).join('|')));
        QCOMPARE(first->openCount, 0);
        QVERIFY(!first->isOpening());
        // Back to the first: it opens again and shows all of it.
        QVERIFY(list->setGroup(first, ListDisplayMode::EveryMessage, true));
        settle(first, list.get());
        QCOMPARE(outline(list->listView()).size(), 9);
        QCOMPARE(first->openCount, 1);
    }
}

void TestSlicedOpen::regroupedMidOpenShowsEachRowOnce()
{
    slicedOpens(false);
    Group *whole = folderShownAs(QStringLiteral("Whole"), "r", true);
    auto wholeList = newList();
    QVERIFY(wholeList->setGroup(whole, ListDisplayMode::EveryMessage, true));
    const QStringList expected = outline(wholeList->listView());

    slicedOpens(true);
    for (const Point &point : everyPoint()) {
        const QString when = point.name();
        Group *group = folderShownAs(QStringLiteral("Regrouped %1").arg(when), "r", false);
        auto list = newList();
        QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
        advance(group, list.get(), point);
        list->setThreaded(true);
        settle(group, list.get());
        QCOMPARE(outline(list->listView()), expected);
        QCOMPARE(group->openCount, 1);
        // What the list still wants of the group after it ends: new rows arrive live.
        const int stored = group->storeMessageData(
            "Message-ID: <10@test>\r\nSubject: Zeta\r\n\r\nbody\r\n", false, nullptr, 0, 0,
            false, false, false, 0, 0, false);
        QCOMPARE(stored, 10);
        QCOMPARE(outline(list->listView()).count(QStringLiteral("10")), 1);
    }
}

void TestSlicedOpen::headerClickedMidOpenSortsByTheClick()
{
    for (const Point &point : everyPoint()) {
        const QString when = point.name();
        Group *group = folderShownAs(QStringLiteral("Clicked %1").arg(when), "r", true);
        auto list = newList();
        QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
        advance(group, list.get(), point);
        // By subject, the first column. Clicked while the store opens, the group's own order
        // still comes at the end of the fill; clicked while the list sorts, the click's order
        // does. Either way the rows stand in the order the header shows.
        list->headerClicked(0);
        settle(group, list.get());
        const QStringList rows = outline(list->listView());
        QCOMPARE(rows.size(), 9);
        if (point.intoSort)
            QCOMPARE(list->sortColumn(), 0);
        QVERIFY2(outlineSortedByComparison(list->listView(), list->sortColumn(),
                                           list->sortAscending())
                     == rows,
                 qPrintable(when + ": " + rows.join('|')));
    }
}

void TestSlicedOpen::damagedGroupIsRepairedAndShown()
{
    // Stored messages, so that the repair has their bin files to read them back from.
    Group *group = folderOf({}, QStringLiteral("Damaged"));
    group->columnString = QStringLiteral("SFR");
    group->sortString = QStringLiteral("r");
    for (int n = 1; n <= 8; ++n) {
        const QByteArray data = QStringLiteral("Message-ID: <%1@test>\r\nSubject: Topic %1\r\n\r\n"
                                               "body\r\n").arg(n).toLatin1();
        QCOMPARE(group->storeMessageData(data, false, nullptr, 0, 0, false, false, false, 0, 0,
                                         false),
                 n);
    }
    QVERIFY(group->flush(true));
    // Lines out of order are found by the open's scan, after the list has been handed back.
    const QString overviewPath = group->filePath(QStringLiteral("Overview"));
    QList<QByteArray> lines = fileBytes(overviewPath).split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    QCOMPARE(lines.size(), 8);
    std::swap(lines[0], lines[1]);
    putFile(overviewPath, lines.join('\n') + '\n');

    auto list = newList();
    QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
    QVERIFY(group->isOpening());
    settle(group, list.get());
    // The repair opens the group again, in slices too.
    settle(group, list.get());
    QVERIFY(messages->texts().contains(QStringLiteral("Repair initiated for group 'Damaged'")));
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    QCOMPARE(list->group(), group);
    QCOMPARE(group->openCount, 1);
    QStringList rows = outline(list->listView());
    std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
        return a.toInt() < b.toInt();
    });
    QCOMPARE(rows, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

void TestSlicedOpen::firstScreenIsTheHeadOfTheFill_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<ListDisplayMode>("mode");
    QTest::addColumn<bool>("hideDeleted");
    QTest::addColumn<bool>("promoteFlagged");
    QTest::addColumn<bool>("shown");
    using enum ListDisplayMode;
    QTest::newRow("newest first") << "r" << EveryMessage << false << true << true;
    QTest::newRow("oldest first") << "R" << EveryMessage << false << true << true;
    QTest::newRow("by number, highest first") << "m" << EveryMessage << false << true << true;
    QTest::newRow("by number") << "M" << EveryMessage << false << true << true;
    QTest::newRow("unread or flagged only") << "r" << UnreadOrFlagged << false << true << true;
    QTest::newRow("deleted hidden") << "r" << EveryMessage << true << true << true;
    QTest::newRow("flagged not promoted") << "R" << EveryMessage << false << false << true;
    QTest::newRow("sent, newest first") << "d" << EveryMessage << false << true << true;
    QTest::newRow("largest first") << "z" << EveryMessage << false << true << true;
    QTest::newRow("smallest first, unread or flagged")
        << "Z" << UnreadOrFlagged << false << true << true;
    QTest::newRow("received, then subject") << "rs" << EveryMessage << false << true << true;
    // Equal sent dates go by subject here, which only the summaries tell.
    QTest::newRow("sent, then subject") << "ds" << EveryMessage << false << true << false;
    QTest::newRow("by subject") << "s" << EveryMessage << false << true << false;
}

void TestSlicedOpen::firstScreenIsTheHeadOfTheFill()
{
    QFETCH(QString, sort);
    QFETCH(ListDisplayMode, mode);
    QFETCH(bool, hideDeleted);
    QFETCH(bool, promoteFlagged);
    QFETCH(bool, shown);
    Config::setBool(ConfigKey::PromoteFlagged, promoteFlagged);
    Group *group = shownAs(folderOf(manyMails(), QStringLiteral("Many")), sort);
    group->setFlag(GroupFlag::HideDeleted, hideDeleted);
    auto list = newList();
    list->resize(600, 400);
    QVERIFY(list->setGroup(group, mode, true));
    const QStringList first = firstRowsShown(group, list.get());
    if (!shown) {
        QVERIFY(first.isEmpty());
        settle(group, list.get());
        QCOMPARE(outline(list->listView()).size(), list->listedCount());
        return;
    }
    QVERIFY2(group->isOpening(), "no rows before the open's end");
    QVERIFY(list->isWaitingForRows());
    settle(group, list.get());
    const QStringList rows = outline(list->listView());
    QVERIFY2(first.size() < rows.size(), qPrintable(QString::number(first.size())));
    QCOMPARE(first, rows.mid(0, first.size()));
    QCOMPARE(list->listedCount(), rows.size());
}

void TestSlicedOpen::firstScreenSelectionStaysWithItsMessage()
{
    Group *group = shownAs(folderOf(manyMails(), QStringLiteral("Selected")), QStringLiteral("r"));
    auto list = newList();
    QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
    const QStringList first = firstRowsShown(group, list.get());
    QVERIFY(first.size() > 3);
    GroupViewerItem *chosen = list->listView()->topLevelItem(2);
    const int number = chosen->number();
    list->selectRow(chosen);
    // Read and then gone while the open runs: the row goes at once, the fill never has it.
    const int gone = list->listView()->topLevelItem(0)->number();
    QVERIFY(group->deleteMessage(gone, false));
    QCOMPARE(outline(list->listView()).value(0), first.value(1));
    settle(group, list.get());
    const MessageRefList selected = list->selectedMessages(false);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().number, number);
    QCOMPARE(list->listView()->currentItem()->number(), number);
    QVERIFY(!outline(list->listView()).contains(QString::number(gone)));
}

void TestSlicedOpen::listJoiningTheOpenShowsTheFirstScreenToo()
{
    // Highest number first: a message stored now would head the list.
    Group *group = shownAs(folderOf(manyMails(), QStringLiteral("Joined")), QStringLiteral("m"));
    auto first = newList();
    QVERIFY(first->setGroup(group, ListDisplayMode::EveryMessage, true));
    const QStringList rows = firstRowsShown(group, first.get());
    QVERIFY(!rows.isEmpty());
    auto second = newList();
    QVERIFY(second->setGroup(group, ListDisplayMode::EveryMessage, true));
    QVERIFY(group->isOpening());
    // A message stored meanwhile comes with the fill, not on the first screen.
    const int stored = group->storeMessageData("Message-ID: <arrived@test>\r\nSubject: Late\r\n\r\nbody\r\n",
                                               false, nullptr, 0, 0, false, false, false, 0, 0, false);
    QVERIFY(stored > 400);
    QCOMPARE(firstRowsShown(group, second.get()), rows);
    QVERIFY(group->isOpening());
    settle(group, first.get());
    settle(group, second.get());
    QCOMPARE(outline(second->listView()), outline(first->listView()));
    QVERIFY(outline(second->listView()).contains(QString::number(stored)));
}

// A mail sent (and received) so many minutes after the first ones.
Mail mailAt(int number, const QString &subject, const QString &references, int minutes,
            quint32 flags = IndexFlag::Stored)
{
    Mail m = mail(number, subject, references, flags);
    m.received = noon + minutes * 60;
    m.sent = m.received;
    return m;
}

using StoredParents = QList<QPair<int, int>>;
Q_DECLARE_METATYPE(QList<Mail>)

void TestSlicedOpen::threadedFirstScreenIsTheHeadsOfTheFill_data()
{
    QTest::addColumn<QList<Mail>>("mails");
    // Parent numbers the index holds from an earlier threading (-1: none).
    QTest::addColumn<StoredParents>("stored");
    QTest::addColumn<bool>("hideDeleted");
    QTest::addColumn<bool>("shown");
    // The stored parents written to the Index file and its slot let go before the open: the
    // heads' search reads the file itself, beside the open's read of it.
    QTest::addColumn<bool>("written");
    // A mailing list's folder: its subjects lose the list's prefix on the window's thread.
    QTest::addColumn<bool>("mailingList");
    // Subjects of their own: only the links put a reply under its parent.
    const QList<Mail> replies{mail(1, "Alpha"), mail(2, "Aside", ref(1)), mail(3, "Further", ref(2)),
                              mail(4, "Beta"), mail(5, "Gamma"), mail(6, "Detail", ref(5))};
    QTest::newRow("replies by their references")
        << replies << StoredParents() << false << true << false << false;
    QTest::newRow("replies by stored parents")
        << replies << StoredParents{{1, -1}, {2, 1}, {3, 2}, {4, -1}, {5, -1}, {6, 5}} << false << true
        << false << false;
    // The stored number wins over the references, and "none" stored keeps a reply on top.
    QTest::newRow("stored parents before references")
        << replies << StoredParents{{2, 4}, {6, -1}} << false << true << false << false;
    QTest::newRow("stored parent gone, references decide")
        << QList<Mail>{mail(1, "Alpha"), mail(3, "Aside", ref(1)), mail(4, "Beta")}
        << StoredParents{{3, 2}} << false << true << false << false;
    QTest::newRow("parent arriving after its children")
        << QList<Mail>{mail(1, "First answer", ref(4)), mail(2, "Second answer", ref(1)),
                       mail(3, "Other"), mail(4, "Late")}
        << StoredParents() << false << true << false << false;
    QTest::newRow("nearest held reference")
        << QList<Mail>{mail(1, "Root"), mail(2, "Answer", "<1@test> <absent@test>"),
                       mail(3, "Solo", "<absent@test>")}
        << StoredParents() << false << true << false << false;
    QTest::newRow("references naming only itself")
        << QList<Mail>{mail(1, "Self", ref(1)), mail(2, "Self too", ref(2) + QLatin1Char(' ') + ref(2))}
        << StoredParents{{1, 2}} << false << true << false << false;
    const QList<Mail> deletedParents{mail(1, "Root"), mail(2, "Middle", ref(1), IndexFlag::Stored | IndexFlag::Deleted),
                                     mail(3, "Leaf", ref(1) + QLatin1Char(' ') + ref(2)),
                                     mail(4, "Gone", QString(), IndexFlag::Stored | IndexFlag::Deleted),
                                     mail(5, "Orphan", ref(4)), mail(6, "Beta")};
    QTest::newRow("deleted parents hidden")
        << deletedParents << StoredParents() << true << true << false << false;
    QTest::newRow("deleted parents hidden, stored numbers climb past them")
        << deletedParents << StoredParents{{2, 1}, {3, 2}, {4, -1}, {5, 4}} << true << true << false
        << false;
    QTest::newRow("deleted parents shown")
        << deletedParents << StoredParents() << false << true << false << false;
    // Roots of one subject go under the first of them: no "Re:" first, then the earliest.
    QTest::newRow("roots of one subject")
        << QList<Mail>{mailAt(1, "Topic", QString(), 5), mailAt(2, "Re: topic", QString(), 1),
                       mailAt(3, "  TOPIC ", QString(), 9), mailAt(4, "Re: Other", QString(), 2),
                       mailAt(5, "Re: Other", QString(), 2), mailAt(6, "Topic", QString(), 9)}
        << StoredParents() << false << true << false << false;
    // A loop of stored numbers is broken by the open's threading alone.
    QTest::newRow("stored parents in a loop")
        << QList<Mail>{mail(1, "Ring", ref(2)), mail(2, "Rung", ref(1)), mail(3, "Plain")}
        << StoredParents{{1, 2}, {2, 1}} << false << false << false << false;
    QTest::newRow("replies by stored parents, written out")
        << replies << StoredParents{{1, -1}, {2, 1}, {3, 2}, {4, -1}, {5, -1}, {6, 5}} << false << true
        << true << false;
    QTest::newRow("stored parents before references, written out")
        << replies << StoredParents{{2, 4}, {6, -1}} << false << true << true << false;
    QTest::newRow("deleted parents hidden, stored numbers climb past them, written out")
        << deletedParents << StoredParents{{2, 1}, {3, 2}, {4, -1}, {5, 4}} << true << true << true
        << false;
    QTest::newRow("stored parents in a loop, written out")
        << QList<Mail>{mail(1, "Ring", ref(2)), mail(2, "Rung", ref(1)), mail(3, "Plain")}
        << StoredParents{{1, 2}, {2, 1}} << false << false << true << false;
    QTest::newRow("a mailing list's roots of one subject")
        << QList<Mail>{mailAt(1, "[dev] Topic", QString(), 5),
                       mailAt(2, "Re: [dev] topic", QString(), 1), mailAt(3, "Other", QString(), 3),
                       mailAt(4, "Re: Other", QString(), 2), mailAt(5, "Reply", ref(3), 4)}
        << StoredParents() << false << true << false << true;
}

void TestSlicedOpen::threadedFirstScreenIsTheHeadsOfTheFill()
{
    QFETCH(QList<Mail>, mails);
    QFETCH(StoredParents, stored);
    QFETCH(bool, hideDeleted);
    QFETCH(bool, shown);
    QFETCH(bool, written);
    QFETCH(bool, mailingList);
    Group *group = shownAs(folderOf(mails, QStringLiteral("Threads"),
                                    mailingList ? GroupType::MailingListFolder : GroupType::Folder),
                           QStringLiteral("R"), true);
    group->setFlag(GroupFlag::HideDeleted, hideDeleted);
    for (const auto &[number, parent] : std::as_const(stored))
        indexSetParent(group, number, parent);
    if (written) {
        QVERIFY(flushIndex(group, true));
        indexForget(group);
        QVERIFY(!indexHeld(group));
    }
    auto list = newList();
    list->resize(600, 400);
    QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
    QStringList first;
    QStringList firstExpandable;
    // Whether the rows came before the summaries were made.
    bool early = false;
    while (group->isOpening() && first.isEmpty()) {
        QCoreApplication::processEvents();
        first = topLevel(list->listView());
        early = !group->summaries;
        for (int i = 0; i < list->listView()->topLevelItemCount(); ++i)
            if (list->listView()->topLevelItem(i)->isExpandable())
                firstExpandable << first.at(i);
    }
    settle(group, list.get());
    const QStringList heads = topLevel(list->listView());
    QStringList expandable;
    for (int i = 0; i < list->listView()->topLevelItemCount(); ++i)
        if (list->listView()->topLevelItem(i)->isExpandable())
            expandable << heads.at(i);
    QCOMPARE(early, shown);
    if (!shown)
        return;
    QCOMPARE(first, heads);
    QCOMPARE(firstExpandable, expandable);
}

QTEST_MAIN(TestSlicedOpen)
#include "tst_slicedopen.moc"
