// Sorting many rows: a fill sorts its rows before the model holds them, and a header click
// reorders them in the model; either order must be the one a sort by the rows' own comparison
// gives.
#include "listfixture.h"

#include <QHeaderView>
#include <QRandomGenerator>
#include <QTest>

using namespace listfixture;

namespace {

// Seeded mails with ties on every key: few subjects (replies, blanks, case), senders,
// sizes and seconds; some read, flagged or replied; about half reply to an earlier one.
QList<Mail> manyMails(int count)
{
    // The fixed seed gives the same mails on every run, so a failing order can be reproduced.
    QRandomGenerator random(47);
    const QStringList subjects{"Topic a", "Re: Topic a", "topic A", "  Topic b ", "", "Re: Re: c",
                               "Zeta", "alpha", "Älpha", "Topic b"};
    QList<Mail> mails;
    for (int n = 1; n <= count; ++n) {
        // A parent is always an earlier number, so replies can't form a loop: for n = 5,
        // bounded(4) gives 0 to 3 and the parent is 1 to 4. Zero means no parent. Mail 1 stops at
        // the first test, before a range of zero could be asked for.
        const int parent = n > 1 && random.bounded(2) == 0 ? 1 + int(random.bounded(n - 1)) : 0;
        Mail m = mail(n, subjects.at(int(random.bounded(subjects.size()))), parent ? ref(parent) : QString());
        m.from = QStringLiteral("Sender %1 <s%1@example.org>").arg(random.bounded(6));
        // Times fall on a grid of 10 minutes with 12000 places, from 70 days before noon to about
        // 13 days after it. The sent time is then 0, 60 or 120 seconds earlier, so the order by
        // sent can differ from the order by received.
        m.received = noon - 86400 * 70 + 600 * random.bounded(12000);
        m.sent = m.received - random.bounded(3) * 60;
        m.size = 100 * int(1 + random.bounded(5));
        quint32 flags = IndexFlag::Stored;
        if (random.bounded(10) < 6)
            flags |= IndexFlag::Read;
        if (random.bounded(10) == 0)
            flags |= IndexFlag::Flagged;
        if (random.bounded(10) == 0)
            flags |= IndexFlag::Replied;
        m.flags = flags;
        mails << m;
    }
    return mails;
}

} // namespace

class TestLargeFill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void sortedAsTheViewSorts_data();
    void sortedAsTheViewSorts();
    void headerClicksSortAsTheViewSorts_data();
    void headerClicksSortAsTheViewSorts();
    void threadThousandsDeep();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestLargeFill::initTestCase()
{
    startTestProcess(environment, messages);
}

void TestLargeFill::init()
{
    resetAll();
}

void TestLargeFill::sortedAsTheViewSorts_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<bool>("promote");

    // A capital letter in the sort string sorts ascending, a small one descending: "R" puts the
    // oldest first, "r" the newest. Further letters settle ties, so "Sr" goes by subject and then
    // by newest received.
    QTest::newRow("flat, newest received") << "SFR" << "r" << false << "" << true;
    QTest::newRow("flat, oldest received") << "SFR" << "R" << false << "" << true;
    QTest::newRow("flat, subject then newest") << "SFR" << "Sr" << false << "" << true;
    QTest::newRow("flat, subject descending") << "SFR" << "s" << false << "" << true;
    QTest::newRow("flat, sender, no promotion") << "SFR" << "F" << false << "" << false;
    QTest::newRow("flat, size then sent then subject") << "SFZD" << "zDS" << false << "" << true;
    QTest::newRow("flat, unread column") << "QSFR" << "q" << false << "" << true;
    // The sort names a column that isn't among those shown; the test still expects the list to
    // report a valid sort column.
    QTest::newRow("flat, sort letter not shown") << "SF" << "Z" << false << "" << true;
    QTest::newRow("threaded, newest received") << "SFR" << "r" << true << "" << true;
    QTest::newRow("threaded, subject") << "SFR" << "S" << true << "" << true;
    QTest::newRow("threaded, sent descending, no promotion") << "SFD" << "d" << true << "" << false;
    QTest::newRow("by date, newest") << "SFR" << "r" << false << "D" << true;
    QTest::newRow("by sender, subject") << "SFR" << "S" << false << "F" << true;
    QTest::newRow("by sender, descending, no promotion") << "SFR" << "f" << false << "F" << false;
}

void TestLargeFill::sortedAsTheViewSorts()
{
    QFETCH(QString, columns);
    QFETCH(QString, sort);
    QFETCH(bool, threads);
    QFETCH(QString, grouping);
    QFETCH(bool, promote);
    Config::setBool(ConfigKey::PromoteFlagged, promote);
    Group *group = folderOf(manyMails(300));
    group->columnString = columns;
    group->sortString = sort;
    group->grouping = grouping;
    group->setFlag(GroupFlag::Threads, threads);
    MessageList list(nullptr);
    QVERIFY(list.setGroup(group, ListDisplayMode::EveryMessage, true));
    GroupListView *view = list.listView();
    // The order the fill produced is kept aside here, as the reference that the second sort at the
    // end has to reproduce.
    const QStringList filled = outline(view);
    // Only a lower bound: it shows that no mail was lost while leaving room for lines that aren't
    // mails, as when the rows are grouped.
    QCOMPARE(filled.size() >= 300, true);
    QVERIFY(list.sortColumn() >= 0);
    // The arrow in the header has to agree with the column and direction the list itself reports,
    // since the comparison below takes both from the list.
    QCOMPARE(view->header()->sortIndicatorSection(), list.sortColumn());
    QCOMPARE(view->header()->sortIndicatorOrder(),
             list.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // A sort by the rows' own comparison changes nothing.
    QCOMPARE(outlineSortedByComparison(view, list.sortColumn(), list.sortAscending()), filled);
}

void TestLargeFill::headerClicksSortAsTheViewSorts_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QList<int>>("clicks");

    // Numbers are positions in the column string, so 3 is "Z" here. A column given twice in a row
    // is clicked while the list is already sorted by it.
    QTest::newRow("flat") << "SFRZ" << false << "" << QList<int>{0, 0, 1, 3, 2, 2};
    QTest::newRow("threaded") << "SFR" << true << "" << QList<int>{0, 2, 2, 1};
    QTest::newRow("by sender") << "SFR" << false << "F" << QList<int>{1, 1, 0, 2};
    QTest::newRow("by date") << "SFR" << false << "D" << QList<int>{2, 2, 0};
}

void TestLargeFill::headerClicksSortAsTheViewSorts()
{
    QFETCH(QString, columns);
    QFETCH(bool, threads);
    QFETCH(QString, grouping);
    QFETCH(QList<int>, clicks);
    Group *group = folderOf(manyMails(300));
    group->columnString = columns;
    group->sortString = QStringLiteral("r");
    group->grouping = grouping;
    group->setFlag(GroupFlag::Threads, threads);
    MessageList list(nullptr);
    QVERIFY(list.setGroup(group, ListDisplayMode::EveryMessage, true));
    GroupListView *view = list.listView();
    // Message 150 is tracked through the clicks: after every reordering it must still be the
    // current row and the only selected one, wherever it has moved.
    list.selectRow(list.findRow(group, 150));
    // All clicks go to the same list, so each sort starts from the order the last one left. The
    // direction is read back from the list after the click and not assumed.
    for (int column : std::as_const(clicks)) {
        list.headerClicked(column);
        const QStringList sorted = outline(view);
        QCOMPARE(sorted.size() >= 300, true);
        QCOMPARE(view->currentItem()->number(), 150);
        QCOMPARE(list.selectedMessages(false).size(), 1);
        QCOMPARE(outlineSortedByComparison(view, column, list.sortAscending()), sorted);
    }
}

// A thread can be a chain of thousands of replies: it is filled, sorted, shown and cleared
// without a stack frame for each level.
void TestLargeFill::threadThousandsDeep()
{
    const int depth = 20000;
    QList<Mail> chain;
    for (int n = 1; n <= depth; ++n) {
        Mail m = mail(n, QStringLiteral("Re: chain"), n > 1 ? ref(n - 1) : QString());
        // Times rise by one second along the chain: mail 1 gets noon - 19999 and mail 20000 gets
        // noon itself.
        m.received = noon - depth + n;
        m.sent = m.received;
        chain << m;
    }
    Group *group = folderOf(chain);
    group->columnString = QStringLiteral("SFR");
    group->sortString = QStringLiteral("r");
    group->setFlag(GroupFlag::Threads, true);
    auto list = std::make_unique<MessageList>(nullptr);
    QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
    GroupListView *view = list->listView();
    QCOMPARE(view->topLevelItemCount(), 1);
    // Column 2 is "R", by which the list is already sorted, so the click makes the model sort the
    // whole chain again.
    list->headerClicked(2);
    GroupViewerItem *row = view->topLevelItem(0);
    int levels = 1;
    // Walks down in a loop, as recursion here would need the very stack depth the test is about.
    // It ends at the first row without exactly one child, so reaching the full depth proves that
    // the chain has no gap and no branch.
    while (row->childCount() == 1) {
        row = row->child(0);
        ++levels;
    }
    QCOMPARE(levels, depth);
    QCOMPARE(row->number(), depth);
    // The rows go with the folder shown no more, then with the list.
    QVERIFY(list->setGroup(folderOf(manyMails(3)), ListDisplayMode::EveryMessage, true));
    // The chain is shown once more so that the list is destroyed while it holds the deep thread;
    // the call above covered replacing it by another folder.
    QVERIFY(list->setGroup(group, ListDisplayMode::EveryMessage, true));
    list.reset();
}

QTEST_MAIN(TestLargeFill)
#include "tst_largefill.moc"
