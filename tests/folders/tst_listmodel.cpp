// The message list's rows behind a model of its own: what the view holds by index (the
// current row, the selection, open threads) must stay with its rows when rows are sorted,
// arrive and go, and the model must answer as a model should throughout.
#include "listfixture.h"

#include "folders/messagelistmodel.h"

#include "toolkit/greyselectiondelegate.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

using namespace listfixture;

namespace {

struct Shown
{
    std::unique_ptr<MessageList> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    Group *group = nullptr;
};

// Threads 1 (2, 3 below it, 4 below 3), 5, 6 (7 below it), 8, 9, 10; received in number order.
QList<Mail> tenMails()
{
    return {mail(1, "Alpha"), mail(2, "Re: Alpha", ref(1)), mail(3, "Re: Alpha", ref(1)),
            mail(4, "Re: Alpha", ref(3)), mail(5, "Beta"), mail(6, "Gamma"),
            mail(7, "Re: Gamma", ref(6)), mail(8, "Delta"), mail(9, "Epsilon"), mail(10, "Zeta")};
}

// A list showing a new folder of the mails, the model watched by Qt's model tester from
// before the fill.
Shown show(const QList<Mail> &mails, const QString &sort, bool threads,
           const QString &grouping = QString(), const QString &columns = QStringLiteral("SFR"))
{
    Shown shown;
    shown.group = folderOf(mails);
    shown.group->columnString = columns;
    shown.group->sortString = sort;
    shown.group->grouping = grouping;
    shown.group->setFlag(GroupFlag::Threads, threads);
    shown.list = std::make_unique<MessageList>(nullptr);
    shown.tester = std::make_unique<QAbstractItemModelTester>(
        shown.list->rowModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    shown.list->setGroup(shown.group, ListDisplayMode::EveryMessage, true);
    return shown;
}

Overview *arrival(Group *group, int number, const QString &subject, qint64 received,
                  const QString &references = QString())
{
    auto *summary = new Overview(group, number, ref(number), QDateTime::fromSecsSinceEpoch(received),
                                 "Ann Example <ann@example.org>", subject, references, received,
                                 received, "bob@example.net", QString(), 10);
    summary->standalone = true;
    return summary;
}

QList<int> numbersOf(const QList<GroupViewerItem *> &rows)
{
    QList<int> numbers;
    for (const GroupViewerItem *row : rows)
        numbers << row->number();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QList<int> selectedNumbers(MessageList *list)
{
    return numbersOf(list->listView()->selectedItems());
}

int currentNumber(MessageList *list)
{
    const GroupViewerItem *row = list->listView()->currentItem();
    return row ? row->number() : 0;
}

// Selects the rows and makes the last one current, as ctrl-clicks leave them.
void choose(MessageList *list, const QList<int> &numbers)
{
    list->listView()->clearSelection();
    for (int n : numbers) {
        GroupViewerItem *row = list->findRow(list->group(), n);
        QVERIFY2(row, qPrintable(QString::number(n)));
        row->setSelected(true);
        list->listView()->selectionModel()->setCurrentIndex(list->listView()->indexFromItem(row),
                                                             QItemSelectionModel::NoUpdate);
    }
}

QList<int> openRows(MessageList *list)
{
    QList<GroupViewerItem *> open;
    forEachRow(list->listView(), [&open](GroupViewerItem *row) {
        if (row->childCount() > 0 && row->isExpanded())
            open << row;
    });
    return numbersOf(open);
}

} // namespace

class TestListModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void sortsKeepCurrentSelectionAndOpenThreads_data();
    void sortsKeepCurrentSelectionAndOpenThreads();
    void arrivalsAndRemovalsAboveTheCurrentRow_data();
    void arrivalsAndRemovalsAboveTheCurrentRow();
    void separateRowsGoInOneStepEachRun_data();
    void separateRowsGoInOneStepEachRun();
    void selectAllThenMarkRead_data();
    void selectAllThenMarkRead();
    void modelAnswersThroughChanges_data();
    void modelAnswersThroughChanges();
    void placesStayTrue_data();
    void placesStayTrue();
    void firstSelectedMessageBehindAHeader();
    void ownColourStaysOnTheSelectedRow();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestListModel::initTestCase()
{
    startTestProcess(environment, messages);
}

void TestListModel::init()
{
    resetAll();
}

void TestListModel::sortsKeepCurrentSelectionAndOpenThreads_data()
{
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("opened");

    QTest::newRow("flat") << false << QList<int>{0, 0, 1, 2, 2} << QList<int>{2, 5, 9, 4} << QList<int>{};
    QTest::newRow("threaded, a reply current")
        << true << QList<int>{0, 0, 2, 1, 2} << QList<int>{5, 7, 4} << QList<int>{1, 3, 6};
    QTest::newRow("threaded, one thread open") << true << QList<int>{2, 0, 0} << QList<int>{9, 2}
                                              << QList<int>{1};
}

void TestListModel::sortsKeepCurrentSelectionAndOpenThreads()
{
    QFETCH(bool, threads);
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, opened);
    Shown shown = show(tenMails(), "r", threads);
    MessageList *list = shown.list.get();
    for (int n : opened)
        list->findRow(shown.group, n)->setExpanded(true);
    choose(list, selected);
    QList<int> chosen = selected;
    std::sort(chosen.begin(), chosen.end());
    for (int column : std::as_const(clicks)) {
        list->headerClicked(column);
        QCOMPARE(outline(list->listView()),
                 outlineSortedByComparison(list->listView(), column, list->sortAscending()));
        QCOMPARE(currentNumber(list), selected.last());
        QCOMPARE(selectedNumbers(list), chosen);
        QCOMPARE(list->selectedCount(), int(selected.size()));
        QCOMPARE(openRows(list), opened);
    }
}

void TestListModel::arrivalsAndRemovalsAboveTheCurrentRow_data()
{
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QString>("sort");
    // Empty where rows tie on the key: the rows' own comparison then orders them by address.
    QTest::addColumn<QStringList>("shape");

    QTest::newRow("flat, newest first")
        << false << "r" << QStringList{"13", "12", "11", "10", "8", "7", "6", "5", "4", "2", "1"};
    QTest::newRow("flat, oldest first")
        << false << "R" << QStringList{"1", "2", "4", "5", "6", "7", "8", "10", "11", "12", "13"};
    QTest::newRow("flat, subject descending") << false << "s" << QStringList{};
    QTest::newRow("flat, store order") << false << "" << QStringList{};
    QTest::newRow("threaded, newest first")
        << true << "r" << QStringList{"11", "10", "8", "6", "  13", "  7", "5", "1", "  12", "  4", "  2"};
}

// Rows arrive and go above the current row: it, the selection and the open threads stay with
// their messages, and every row stands at its sorted place.
void TestListModel::arrivalsAndRemovalsAboveTheCurrentRow()
{
    QFETCH(bool, threads);
    QFETCH(QString, sort);
    QFETCH(QStringList, shape);
    Config::setBool(ConfigKey::ExpandThreadsByDefault, true);
    Shown shown = show(tenMails(), sort, threads);
    MessageList *list = shown.list.get();
    choose(list, {5, 2});
    // Arrivals newer than every message: one alone, one in the thread of 1 and one in that of
    // 6 (the same subject, no references).
    list->addMessage(arrival(shown.group, 11, "Omega", noon + 60), true);
    list->addMessage(arrival(shown.group, 12, "Alpha", noon + 120), true);
    list->addMessage(arrival(shown.group, 13, "Gamma", noon + 180), true);
    QCOMPARE(currentNumber(list), 2);
    QCOMPARE(selectedNumbers(list), QList<int>({2, 5}));
    // A reply with a reply of its own, and a message below the current row.
    QVERIFY(shown.group->deleteMessage(3, false, true, true));
    QVERIFY(shown.group->deleteMessage(9, false, true, true));
    QCOMPARE(currentNumber(list), 2);
    QCOMPARE(selectedNumbers(list), QList<int>({2, 5}));
    QCOMPARE(list->listedCount(), 11);
    if (threads) {
        QCOMPARE(list->findRow(shown.group, 4)->parent(), list->findRow(shown.group, 1));
        QCOMPARE(openRows(list), QList<int>({1, 6}));
    }
    if (!shape.isEmpty())
        QCOMPARE(outline(list->listView()).join(QLatin1Char('|')), shape.join(QLatin1Char('|')));
    if (!sort.isEmpty())
        QCOMPARE(outline(list->listView()),
                 outlineSortedByComparison(list->listView(), list->sortColumn(), list->sortAscending()));
}

void TestListModel::separateRowsGoInOneStepEachRun_data()
{
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("current");
    // Oldest first, flat: the rows are the numbers in order.
    QTest::newRow("three runs") << QList<int>{2, 4, 5, 9} << 3
                                << QStringList{"1", "3", "6", "7", "8", "10"} << 10;
    QTest::newRow("one run at the top") << QList<int>{1, 2, 3} << 1
                                        << QStringList{"4", "5", "6", "7", "8", "9", "10"} << 4;
    QTest::newRow("every other row") << QList<int>{1, 3, 5, 7, 9} << 5
                                     << QStringList{"2", "4", "6", "8", "10"} << 10;
    QTest::newRow("every row") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 1 << QStringList{} << 0;
}

// A delete of rows that are no neighbours: the model is told once for each run of
// neighbours, with the rows still in the model when told and out of it after.
void TestListModel::separateRowsGoInOneStepEachRun()
{
    QFETCH(QList<int>, deleted);
    QFETCH(int, steps);
    QFETCH(QStringList, left);
    QFETCH(int, current);
    Shown shown = show(tenMails(), "R", false);
    MessageList *list = shown.list.get();
    choose(list, deleted);
    QSignalSpy about(list->rowModel(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy removed(list->rowModel(), &QAbstractItemModel::rowsRemoved);
    list->deleteMessages(true, false);
    QCOMPARE(int(about.size()), steps);
    QCOMPARE(int(removed.size()), steps);
    int gone = 0;
    for (const QList<QVariant> &call : std::as_const(removed))
        gone += call.at(2).toInt() - call.at(1).toInt() + 1;
    QCOMPARE(gone, int(deleted.size()));
    QCOMPARE(outline(list->listView()), left);
    QCOMPARE(list->listedCount(), int(left.size()));
    for (int n : deleted)
        QVERIFY(!list->findRow(shown.group, n));
    // The row below the last one deleted is selected; with every row gone, none.
    QCOMPARE(currentNumber(list), current);
    QCOMPARE(selectedNumbers(list), current ? QList<int>{current} : QList<int>{});
}

void TestListModel::selectAllThenMarkRead_data()
{
    QTest::addColumn<bool>("threads");
    QTest::addColumn<bool>("expand");
    QTest::addColumn<int>("ranges");
    QTest::addColumn<QList<int>>("marked");

    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("flat") << false << false << 1 << all;
    // One range for the top level and one for each open row's replies.
    QTest::newRow("threaded, open") << true << true << 4 << all;
    // Replies in closed threads are not shown and so not selected.
    QTest::newRow("threaded, closed") << true << false << 1 << QList<int>{1, 5, 6, 8, 9, 10};
}

void TestListModel::selectAllThenMarkRead()
{
    QFETCH(bool, threads);
    QFETCH(bool, expand);
    QFETCH(int, ranges);
    QFETCH(QList<int>, marked);
    Config::setBool(ConfigKey::ExpandThreadsByDefault, expand);
    Shown shown = show(tenMails(), "r", threads);
    MessageList *list = shown.list.get();
    list->listView()->resize(600, 400);
    list->show();
    QCoreApplication::processEvents();
    list->selectAll(true);
    QCOMPARE(int(list->listView()->selectionModel()->selection().size()), ranges);
    QCOMPARE(list->selectedCount(), int(marked.size()));
    QVERIFY(list->canCopy());
    QSignalSpy changed(list->rowModel(), &QAbstractItemModel::dataChanged);
    QVERIFY(list->markRead(true));
    QCoreApplication::processEvents();
    for (int n = 1; n <= 10; ++n)
        QCOMPARE(indexIsRead(shown.group, n), marked.contains(n));
    for (int n : std::as_const(marked))
        QVERIFY(list->findRow(shown.group, n)->lastSeenRead());
    QCOMPARE(list->listedUnread(), 10 - int(marked.size()));
    // One refresh of the list for the whole command, not one for each row.
    QCOMPARE(int(changed.size()), 1);
    const QModelIndex top = changed.first().at(0).value<QModelIndex>();
    const QModelIndex bottom = changed.first().at(1).value<QModelIndex>();
    QCOMPARE(top.row(), 0);
    QCOMPARE(bottom.row(), list->listView()->topLevelItemCount() - 1);
    QCOMPARE(bottom.column(), list->listColumnCount() - 1);
    // A single change is told for its row (and, in a thread, the rows above it).
    QVERIFY(shown.group->setRead(1, false));
    QCoreApplication::processEvents();
    QCOMPARE(int(changed.size()), 2);
    QCOMPARE(list->listView()->itemFromIndex(changed.last().at(0).value<QModelIndex>())->number(), 1);
}

void TestListModel::modelAnswersThroughChanges_data()
{
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QString>("grouping");
    QTest::newRow("flat") << false << "";
    QTest::newRow("threaded") << true << "";
    QTest::newRow("by sender") << false << "F";
    QTest::newRow("by date") << false << "D";
}

// Qt's model tester checks every answer of the model after each change it is told of.
void TestListModel::modelAnswersThroughChanges()
{
    QFETCH(bool, threads);
    QFETCH(QString, grouping);
    Config::setBool(ConfigKey::ExpandThreadsByDefault, true);
    QList<Mail> mails = tenMails();
    mails[4].from = QStringLiteral("Bea Example <bea@example.org>");
    mails[7].received = noon - 40 * 86400;
    Shown shown = show(mails, "r", threads, grouping);
    MessageList *list = shown.list.get();
    for (int column : {0, 0, 1, 2})
        list->headerClicked(column);
    list->addMessage(arrival(shown.group, 11, "Re: Alpha", noon + 60, ref(3)), true);
    list->addMessage(arrival(shown.group, 12, "New", noon - 50 * 86400), true);
    QVERIFY(shown.group->deleteMessage(3, false, true, true));
    QVERIFY(shown.group->deleteMessage(5, false, true, true));
    choose(list, {1, 6, 8});
    list->deleteMessages(true, false);
    list->headerClicked(1);
    list->toggleExpandThreads();
    list->headerClicked(2);
    list->refresh();
    // What the store holds: the arrivals were never stored.
    QCOMPARE(list->listedCount(), 5);
    list->setGroup(nullptr, ListDisplayMode::EveryMessage, true);
    QCOMPARE(list->rowModel()->rowCount(), 0);
}

void TestListModel::placesStayTrue_data()
{
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QString>("sort");
    QTest::newRow("flat, newest first") << false << "r";
    QTest::newRow("flat, by subject") << false << "S";
    QTest::newRow("threaded, oldest first") << true << "R";
}

// Rows go one by one from all over a long list, and others arrive between them: every row's
// place, which the model's indexes are made from, stays its place in the list.
void TestListModel::placesStayTrue()
{
    QFETCH(bool, threads);
    QFETCH(QString, sort);
    QList<Mail> mails;
    for (int n = 1; n <= 400; ++n)
        mails << mail(n, QStringLiteral("Subject %1").arg((n * 37) % 101),
                      n > 10 && n % 3 == 0 ? ref(n - 7) : QString());
    Shown shown = show(mails, sort, threads);
    MessageList *list = shown.list.get();
    const auto check = [list] {
        bool right = true;
        forEachRow(list->listView(), [list, &right](GroupViewerItem *row) {
            const GroupViewerItem *above = row->parent() ? row->parent() : list->listView()->invisibleRootItem();
            const int place = row->place();
            right = right && above->child(place) == row
                && list->listView()->indexFromItem(row).row() == place;
        });
        return right;
    };
    int arrival = 1000;
    for (int n = 5; n <= 400; n += 7) {
        QVERIFY(shown.group->deleteMessage(n, false, true, true));
        QVERIFY2(check(), qPrintable(QString::number(n)));
        if (n % 3 == 0) {
            list->addMessage(::arrival(shown.group, ++arrival, QStringLiteral("Subject %1").arg(n % 101),
                                       noon - 3600 + n * 60 + 30), true);
            QVERIFY2(check(), qPrintable(QString::number(arrival)));
        }
    }
    QCOMPARE(list->listedCount(), 400 - 57 + 19);
}

// A command on the first selected message passes over a selected header row above it.
void TestListModel::firstSelectedMessageBehindAHeader()
{
    Shown shown = show(tenMails(), "R", false, "F");
    MessageList *list = shown.list.get();
    list->listView()->topLevelItem(0)->setSelected(true);
    list->findRow(shown.group, 4)->setSelected(true);
    list->findRow(shown.group, 7)->setSelected(true);
    const MessageRefList first = list->selectedMessages(true);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().number, 4);
    QCOMPARE(list->selectedMessages(false).size(), 2);
    QCOMPARE(list->firstSelectedRow(), list->listView()->topLevelItem(0));
}

// A message's own colour is the colour of its selected row too, while the list has the focus;
// without it the selection is grey like every other.
void TestListModel::ownColourStaysOnTheSelectedRow()
{
    Shown shown = show({mail(1, "x", QString(), readFlag), mail(2, "y", QString(), readFlag),
                        mail(3, "z", QString(), readFlag)}, "R", false);
    QVERIFY(indexSetColour(shown.group, 1, 0x123456));
    MessageList *list = shown.list.get();
    QWidget top;
    auto *layout = new QVBoxLayout(&top);
    auto *elsewhere = new QLineEdit(&top);
    layout->addWidget(elsewhere);
    layout->addWidget(list);
    top.resize(700, 300);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    top.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&top));
    GroupListView *view = list->listView();
    const auto sample = [view](int number) {
        GroupViewerItem *row = view->owner()->findRow(view->owner()->group(), number);
        const QPoint point(view->columnViewportPosition(0) + view->columnWidth(0) / 2,
                           view->visualItemRect(row).center().y());
        return view->viewport()->grab().toImage().pixelColor(point);
    };
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // The current row is drawn apart: it is neither of the two sampled.
    view->selectionModel()->setCurrentIndex(view->indexFromItem(list->findRow(shown.group, 3)),
                                            QItemSelectionModel::NoUpdate);
    list->findRow(shown.group, 1)->setSelected(true);
    list->findRow(shown.group, 2)->setSelected(true);
    QCOMPARE(sample(1), QColor(0x12, 0x34, 0x56));
    QCOMPARE(sample(2), view->palette().color(QPalette::Active, QPalette::Highlight));
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    QCOMPARE(sample(1), GreySelectionDelegate::unfocusedHighlight());
    QCOMPARE(sample(2), GreySelectionDelegate::unfocusedHighlight());
    list->setParent(nullptr);
}

QTEST_MAIN(TestListModel)
#include "tst_listmodel.moc"
