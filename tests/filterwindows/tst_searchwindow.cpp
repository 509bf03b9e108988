// The "Search For Messages" window: the form and the filter it gives, its refusals, a search
// over stored groups against a plain scan of the same messages, stopping and closing, and
// the results list.
#include "windowfixture.h"

#include "filterwindows/search.h"

#include "filters/searchengine.h"
#include "filterwindows/modelwatch_p.h"
#include "folders/groupedit.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelist.h"
#include "message/message.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "toolkit/addressedit.h"
#include "toolkit/dateedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>

using namespace windowfixture;
using namespace maintenancefixture;

using RowSet = QSet<QPair<Group *, int>>;

// Follows a search from the form to the results list, including interruptions on the way. The form
// or a stored filter supplies the filter, and the Search button starts work that advances from the
// event loop. Tests therefore look at isSearching() right after the click and then wait with
// QTRY_VERIFY or call processEvents(). fillGroups() makes the mail and sets first and second, so
// it has to run before a test uses them. listed() reduces the results to pairs of group and
// message number, which can be compared with a scan of the groups.
class TestSearchWindow : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { startWindowTest(); }
    void cleanup() { endWindowTest(); }

    void clausesFromForm_data();
    void clausesFromForm();
    void refusals_data();
    void refusals();
    void filterChoiceAndCriteria();
    void datesKeepTheirOrder();
    void searchMatchesPlainScan_data();
    void searchMatchesPlainScan();
    void storedFilterSearch();
    void resultsKeptUntilCleared();
    void stopAndClose_data();
    void stopAndClose();
    void storedFilterRemovedMidSearch();
    void searchedGroupDeletedMidSearch();
    void openedWithGroup();

private:
    // Two folders of generated mail, the words of each message's body chosen at random.
    void fillGroups(int perGroup);
    static QList<QPair<Group *, int>> listed(Search *window);
    static QStringList clauseTexts(const FilterClauseList &clauses);

    Group *first = nullptr;
    Group *second = nullptr;
};

void TestSearchWindow::initTestCase()
{
    startWindowProcess();
    // The day limits are local standard time: summer in Berlin shows the difference.
    qputenv("TZ", "Europe/Berlin");
    // qputenv() changes just the environment; tzset() makes the C library take up the new zone.
    tzset();
}

void TestSearchWindow::fillGroups(int perGroup)
{
    first = keep(new Group(QStringLiteral("First"), GroupType::Folder));
    second = keep(new Group(QStringLiteral("Second"), GroupType::Folder));
    const char *const words[] = {"alpha", "beta", "gamma", "delta", "report", "lunch", "draft", "final"};
    // The fixed seed makes the generated mail repeatable, so a failing search can be run again on
    // the same messages.
    QRandomGenerator random(38);
    for (Group *group : {first, second}) {
        for (int i = 0; i < perGroup; ++i) {
            QByteArray body;
            for (int w = 0; w < 6; ++w)
                body += QByteArray(words[random.bounded(8)]) + ' ';
            const QByteArray subject = QByteArray(words[random.bounded(8)]) + " notes";
            // The number and the group's name together keep the ids apart across both groups, as
            // in <0.First@x> and <0.Second@x>.
            const QByteArray id = "<" + QByteArray::number(i) + "." + group->name(false).toLatin1() + "@x>";
            // C++ leaves the order in which these arguments are evaluated open, so the random
            // values may be dealt out differently by another compiler. Expected results should be
            // worked out from the stored messages and not written down as constants.
            storeOn(group, random.bounded(10), storefixture::mail(id, subject, body + "\n"), random.bounded(2) == 0,
                    random.bounded(3) == 0);
        }
    }
}

// Returns the rows as a list and not as a set, so that a caller can notice a message that is
// listed twice.
QList<QPair<Group *, int>> TestSearchWindow::listed(Search *window)
{
    QList<QPair<Group *, int>> rows;
    GroupListView *view = window->results()->listView();
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        GroupViewerItem *row = view->topLevelItem(i);
        rows.append({row->group(), row->number()});
    }
    return rows;
}

QStringList TestSearchWindow::clauseTexts(const FilterClauseList &clauses)
{
    QStringList texts;
    for (const FilterClause &c : clauses)
        texts << QStringLiteral("%1 %2 %3 %4").arg(c.conjunction).arg(c.field).arg(c.op).arg(c.value);
    return texts;
}

void TestSearchWindow::clausesFromForm_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QDate>("after");
    QTest::addColumn<QDate>("before");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QStringList>("clauses");
    const int on = Qt::Checked, off = Qt::Unchecked, any = Qt::PartiallyChecked;
    // The quoted phrase comes ahead of the single words in the body clauses. Even in July the
    // dates are midnight at UTC+1: 1782860400 is 23:00 UTC on 30 June, where summer time would
    // give 1782856800, and the second date is 86400 seconds later. The flags value has a capital
    // letter for a state that is on and a small one for a state that is off, in the order of the
    // boxes, so on, any, off, any gives "Rf".
    QTest::newRow("everything") << "ann@example.org" << "Minutes" << "report \"first draft\" final"
        << QDate(2026, 7, 1) << QDate(2026, 7, 2) << QList<int>{on, any, off, any}
        << QStringList{"1 From 1 ann@example.org", "1 Subject 1 Minutes", "1 Body 1 first draft",
                       "1 Body 1 report", "1 Body 1 final", "1 Date 8 1782860400", "1 Date 5 1782946800",
                       "1 X-Orvane-Flags 3 Rf"};
    // The stretch runs from the first quote to the last, so the inner quotes and the word between
    // them become part of one value.
    QTest::newRow("two quoted phrases are one stretch") << "" << "" << "\"big deal\" or \"small print\""
        << QDate() << QDate() << QList<int>{any, any, any, any}
        << QStringList{"1 Body 1 big deal\" or \"small print"};
    // Midnight UTC on this day is 1767225600; at UTC+1 it comes 3600 seconds earlier, which gives
    // 1767222000.
    QTest::newRow("a winter day") << "" << "" << "" << QDate(2026, 1, 1) << QDate() << QList<int>{any, any, any, any}
        << QStringList{"1 Date 8 1767222000"};
    // off, on, any, on gives r, A, nothing and T: the undecided box adds no letter.
    QTest::newRow("states alone") << "" << "" << "" << QDate() << QDate() << QList<int>{off, on, any, on}
        << QStringList{"1 X-Orvane-Flags 3 rAT"};
}

void TestSearchWindow::clausesFromForm()
{
    QFETCH(QString, from);
    QFETCH(QString, subject);
    QFETCH(QString, message);
    QFETCH(QDate, after);
    QFETCH(QDate, before);
    QFETCH(QList<int>, states);
    QFETCH(QStringList, clauses);
    Search window(nullptr, nullptr);
    window.fromEdit()->lineEdit()->setText(from);
    window.subjectEdit()->setText(subject);
    window.messageEdit()->setText(message);
    // Entering text ticks the field's box, while setting a field to empty text must leave it
    // unticked.
    QCOMPARE(window.fromBox()->isChecked(), !from.isEmpty());
    QCOMPARE(window.messageBox()->isChecked(), !message.isEmpty());
    if (before.isValid())
        window.beforeDate()->setDate(before);
    if (after.isValid())
        window.afterDate()->setDate(after);
    // Setting one date may move the other, as datesKeepTheirOrder() shows, but must not tick its
    // box. Otherwise a row with one date would gain a second Date clause.
    QCOMPARE(window.afterBox()->isChecked(), after.isValid());
    QCOMPARE(window.beforeBox()->isChecked(), before.isValid());
    for (int i = 0; i < Search::StateCount; ++i)
        window.stateBox(i)->setCheckState(Qt::CheckState(states.at(i)));
    // The caller owns this filter and has to delete it. Unlike the filters that other tests make
    // with an id of 0, it has the id -1 and stays out of filterStore().
    std::unique_ptr<Filter> filter(window.filterFromForm());
    QCOMPARE(filter->id(), -1);
    QVERIFY(!filterStore().filters().contains(filter.get()));
    QCOMPARE(clauseTexts(filter->criteria()), clauses);
}

void TestSearchWindow::refusals_data()
{
    QTest::addColumn<bool>("criterion");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("message");
    // Each row supplies the half that the other one lacks, so the two refusals cannot be confused.
    QTest::newRow("nothing to look for") << false << true << "You have not specified what to look for";
    QTest::newRow("nowhere to look") << true << false << "You have not specified any groups to search";
}

void TestSearchWindow::refusals()
{
    QFETCH(bool, criterion);
    QFETCH(bool, group);
    QFETCH(QString, message);
    Group *folder = keep(new Group(QStringLiteral("Folder"), GroupType::Folder));
    Search window(group ? folder : nullptr, nullptr);
    if (criterion)
        window.subjectEdit()->setText(QStringLiteral("x"));
    // A refusal has to leave the window as it was: nothing running, the results still hidden and
    // the button still offering a search.
    window.searchButton()->click();
    QCOMPARE(reports(), QStringList{message});
    QVERIFY(!window.isSearching());
    QVERIFY(window.results()->isHidden());
    QCOMPARE(window.searchButton()->text(), QStringLiteral("Search"));
}

void TestSearchWindow::filterChoiceAndCriteria()
{
    new Filter(0, QStringLiteral("Stored"), FilterExpiry::Never, 0, 0, 0, 0, 0, {}, {}, {}, 0, QString());
    Search window(nullptr, nullptr);
    // Constructing the filter entered it in the store, and the choice lists it from there.
    QCOMPARE(window.filterChoice()->count(), 1);
    window.subjectEdit()->setText(QStringLiteral("Minutes"));
    window.stateBox(Search::ReadState)->setCheckState(Qt::Checked);
    window.filterChoice()->setCurrentIndex(0);
    // QComboBox emits activated() for a pick by the user and not for setCurrentIndex(), so the
    // test emits it.
    emit window.filterChoice()->activated(0);
    QVERIFY(window.useFilterBox()->isChecked());
    QVERIFY(!window.subjectBox()->isChecked());
    // Partially checked means that the state does not matter, so choosing a stored filter takes
    // this condition out of the form.
    QCOMPARE(window.stateBox(Search::ReadState)->checkState(), Qt::PartiallyChecked);
    // The text stays; ticking its criterion again turns the filter off.
    QCOMPARE(window.subjectEdit()->text(), QStringLiteral("Minutes"));
    window.subjectBox()->setChecked(true);
    QVERIFY(!window.useFilterBox()->isChecked());
    window.useFilterBox()->setChecked(true);
    // Changing a state counts as using the form, just as ticking a criterion does, and turns the
    // stored filter off as well.
    window.stateBox(Search::FlaggedState)->setCheckState(Qt::Unchecked);
    QVERIFY(!window.useFilterBox()->isChecked());
}

void TestSearchWindow::datesKeepTheirOrder()
{
    Search window(nullptr, nullptr);
    window.beforeDate()->setDate(QDate(2026, 3, 1));
    // Setting the date has ticked the box. It is cleared to show that a date moved by its
    // neighbour does not tick it again.
    window.beforeBox()->setChecked(false);
    // 1 April is later than the 1 March set above, so the before date moves up to 1 April.
    window.afterDate()->setDate(QDate(2026, 4, 1));
    QCOMPARE(window.beforeDate()->date(), QDate(2026, 4, 1));
    QVERIFY(window.afterBox()->isChecked());
    QVERIFY(!window.beforeBox()->isChecked());
    // The other direction: 1 February is earlier than 1 April, so the after date is pulled back to
    // 1 February.
    window.beforeDate()->setDate(QDate(2026, 2, 1));
    QCOMPARE(window.afterDate()->date(), QDate(2026, 2, 1));
    QVERIFY(window.beforeBox()->isChecked());
}

void TestSearchWindow::searchMatchesPlainScan_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("read");
    QTest::newRow("one word") << "alpha" << "" << int(Qt::PartiallyChecked);
    QTest::newRow("two words") << "beta delta" << "" << int(Qt::PartiallyChecked);
    QTest::newRow("a phrase") << "\"draft final\"" << "" << int(Qt::PartiallyChecked);
    QTest::newRow("subject and unread") << "" << "lunch" << int(Qt::Unchecked);
    // With no text at all, a read state is enough of a criterion to start a search.
    QTest::newRow("read only") << "" << "" << int(Qt::Checked);
}

// The window finds exactly what reading every message of both groups finds.
void TestSearchWindow::searchMatchesPlainScan()
{
    QFETCH(QString, message);
    QFETCH(QString, subject);
    QFETCH(int, read);
    fillGroups(40);
    Search window(first, nullptr);
    window.groupEdit()->setGroupList({first, second});
    window.messageEdit()->setText(message);
    window.subjectEdit()->setText(subject);
    window.stateBox(Search::ReadState)->setCheckState(Qt::CheckState(read));
    // isVisible() is false for a child of a window that is not shown, so the progress bar checks
    // need the window on screen.
    window.show();
    window.searchButton()->click();
    QVERIFY(window.isSearching());
    QCOMPARE(window.searchButton()->text(), QStringLiteral("Stop"));
    QVERIFY(window.progressBar()->isVisible());
    // The macro runs the event loop while it waits, which is what lets the search advance. The
    // limit is 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isSearching(), 20000);
    QCOMPARE(window.searchButton()->text(), QStringLiteral("Search"));
    QVERIFY(!window.progressBar()->isVisible());

    RowSet expected;
    const QStringList terms = searchBodyTerms(message);
    for (Group *group : {first, second}) {
        for (int number : indexNumbers(group)) {
            const Message stored(group->messageData(number), group, number);
            const QString body = QString::fromLatin1(stored.bodyBytes());
            // Every term has to occur in the body, in any case of letters. With no message text
            // there are no terms to fail.
            bool match = true;
            for (const QString &term : terms)
                match = match && body.contains(term, Qt::CaseInsensitive);
            if (!subject.isEmpty())
                match = match && stored.subject().contains(subject, Qt::CaseInsensitive);
            // Partially checked accepts both states; unchecked asks for unread messages and does
            // not mean that the state is ignored.
            if (read != Qt::PartiallyChecked)
                match = match && indexIsRead(group, number) == (read == Qt::Checked);
            if (match)
                expected.insert({group, number});
        }
    }
    const QList<QPair<Group *, int>> rows = listed(&window);
    // Compared as sets, because the order of the rows is not what is tested here.
    QCOMPARE(RowSet(rows.begin(), rows.end()), expected);
    // A set hides duplicates, so the sizes are compared to show that no message is listed twice.
    QCOMPARE(rows.size(), expected.size());
    // Without this, a search that finds nothing would agree with an expectation that is empty as
    // well.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(window.clearButton()->isEnabled(), true);
}

void TestSearchWindow::storedFilterSearch()
{
    fillGroups(10);
    // The filter carries a Delete action so that running it would show: the group would then hold
    // fewer messages than the number taken below.
    new Filter(0, QStringLiteral("Gamma"), FilterExpiry::Never, 0, 0, 0, 0, 0,
               {FilterClause{1, QStringLiteral("Body"), 1, QStringLiteral("gamma")}},
               {FilterAction{FilterActionType::Delete, {QString()}}}, {}, FilterFlag::ReceivingMail, QString());
    const int before = int(indexNumbers(first).size());
    Search window(first, nullptr);
    window.filterChoice()->setCurrentIndex(0);
    emit window.filterChoice()->activated(0);
    window.searchButton()->click();
    QTRY_VERIFY(!window.isSearching());
    QVERIFY(!listed(&window).isEmpty());
    // The search lists what the filter matches; its actions are not run.
    QCOMPARE(int(indexNumbers(first).size()), before);
    QCOMPARE(filterStore().filters().size(), qsizetype(1));
}

void TestSearchWindow::resultsKeptUntilCleared()
{
    fillGroups(10);
    Search window(first, nullptr);
    window.messageEdit()->setText(QStringLiteral("alpha"));
    window.searchButton()->click();
    QTRY_VERIFY(!window.isSearching());
    const QList<QPair<Group *, int>> alpha = listed(&window);
    QVERIFY(!alpha.isEmpty());
    window.messageEdit()->setText(QStringLiteral("beta"));
    window.searchButton()->click();
    QTRY_VERIFY(!window.isSearching());
    const QList<QPair<Group *, int>> both = listed(&window);
    // The second search adds its finds to the rows of the first. The generated mail needs at least
    // one message with beta and without alpha for the list to grow.
    QVERIFY(both.size() > alpha.size());
    for (const auto &row : alpha)
        QVERIFY(both.contains(row));
    // A message with both words matches both searches, yet it must keep a single row.
    QCOMPARE(RowSet(both.begin(), both.end()).size(), both.size());
    window.clearButton()->click();
    QCOMPARE(window.results()->listView()->topLevelItemCount(), 0);
    QVERIFY(!window.clearButton()->isEnabled());
}

void TestSearchWindow::stopAndClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("Close button") << "close";
    QTest::newRow("window closed") << "closeEvent";
    QTest::newRow("Escape") << "escape";
}

// Stopping ends the search between steps; closing stops it first; the filter made from the
// form is deleted once, when the search ends.
void TestSearchWindow::stopAndClose()
{
    QFETCH(QString, how);
    fillGroups(40);
    // Three of the four ways end with the window deleting itself, and the QPointer then shows that
    // as null.
    QPointer<Search> window = new Search(first, nullptr);
    window->show();
    window->groupEdit()->setGroupList({first, second});
    window->messageEdit()->setText(QStringLiteral("alpha"));
    QList<Filter *> gone;
    // Declared after gone and so destroyed before it. That ends the connection while the list the
    // lambda writes to still exists.
    QObject listening;
    connect(&ModelWatch::instance(), &ModelWatch::filterDestroyed, &listening, [&gone](Filter *f) { gone << f; });
    window->searchButton()->click();
    QVERIFY(window->isSearching());
    // Gives the search a chance to take a step, so that it is interrupted under way.
    QCoreApplication::processEvents();
    if (how == QLatin1String("stop"))
        window->searchButton()->click();
    else if (how == QLatin1String("close"))
        window->closeButton()->click();
    else if (how == QLatin1String("closeEvent"))
        window->close();
    else
        QTest::keyClick(window, Qt::Key_Escape);
    // Checked before events are handled again: the filter has to be deleted by the stop itself, in
    // all four ways.
    QCOMPARE(gone.size(), 1);
    if (how == QLatin1String("stop")) {
        QVERIFY(window);
        QVERIFY(!window->isSearching());
        QCOMPARE(window->searchButton()->text(), QStringLiteral("Search"));
        // Two groups of 40 messages make 80, so a list that long would mean the search had run to
        // its end.
        QVERIFY(listed(window).size() < 80);
        delete window.data();
    } else {
        // A closed window is deleted later from the event loop, hence the wait. After Stop it
        // stays, and the test deletes it.
        QTRY_VERIFY(!window);
    }
    // Destroying the window must not delete the filter a second time.
    QCOMPARE(gone.size(), 1);
    QVERIFY(Search::windows().isEmpty());
}

void TestSearchWindow::storedFilterRemovedMidSearch()
{
    fillGroups(40);
    Filter *stored = new Filter(0, QStringLiteral("Alpha"), FilterExpiry::Never, 0, 0, 0, 0, 0,
                                {FilterClause{1, QStringLiteral("Body"), 1, QStringLiteral("alpha")}}, {}, {},
                                FilterFlag::ReceivingMail, QString());
    Search window(first, nullptr);
    window.groupEdit()->setGroupList({first, second});
    // The box is ticked directly here, so the test has no need to emit activated() as
    // filterChoiceAndCriteria() does.
    window.useFilterBox()->setChecked(true);
    window.filterChoice()->setCurrentIndex(0);
    window.searchButton()->click();
    QVERIFY(window.isSearching());
    QCoreApplication::processEvents();
    // The window has to give up the filter during this delete, since the next check comes before
    // any event is handled.
    delete stored;
    QVERIFY(!window.isSearching());
    // A step that is still queued gets its chance to run here and must not touch the deleted
    // filter.
    QCoreApplication::processEvents();
    QCOMPARE(window.searchButton()->text(), QStringLiteral("Search"));
}

void TestSearchWindow::searchedGroupDeletedMidSearch()
{
    fillGroups(40);
    Search window(first, nullptr);
    window.groupEdit()->setGroupList({first, second});
    window.messageEdit()->setText(QStringLiteral("alpha"));
    window.searchButton()->click();
    QCoreApplication::processEvents();
    QVERIFY(window.isSearching());
    // Losing one of the searched groups ends the whole search, even though the other group still
    // exists.
    delete second;
    QVERIFY(!window.isSearching());
    // As with the filter, handles what is still queued, which must not reach into the deleted
    // group.
    QCoreApplication::processEvents();
}

void TestSearchWindow::openedWithGroup()
{
    Group *folder = keep(new Group(QStringLiteral("Folder"), GroupType::Folder));
    filterCommands()->openSearch(folder, nullptr);
    // A second call opens another window and does not reuse the first. With a null group its group
    // field stays empty.
    filterCommands()->openSearch(nullptr, nullptr);
    const QList<Search *> windows = Search::windows();
    QCOMPARE(windows.size(), qsizetype(2));
    // windows() keeps the order of opening, so index 0 is the window that was given the folder.
    QCOMPARE(windows.at(0)->groupEdit()->groups(), QList<Group *>{folder});
    QVERIFY(windows.at(1)->groupEdit()->groups().isEmpty());
    QCOMPARE(windows.at(0)->windowTitle(), QStringLiteral("Search For Messages"));
    QVERIFY(windows.at(0)->results()->isHidden());
    QVERIFY(windows.at(0)->progressBar()->isHidden());
    QVERIFY(!windows.at(0)->clearButton()->isEnabled());
}

QTEST_MAIN(TestSearchWindow)
#include "tst_searchwindow.moc"
