/*
 * Checks the history of viewed messages, kept for the whole process behind static functions,
 * against the dialog that lists it. Each test builds folders, feeds message numbers to the history
 * and compares the recorded entries, oldest first, or the rows of a dialog. Entries and an open
 * dialog both outlive the test that made them, so cleanup() has to remove them before the next
 * test runs.
 */
#include "listfixture.h"

#include "folders/historyviewer.h"

#include <QPointer>
#include <QTest>

using namespace listfixture;

namespace {

QList<int> historyNumbers()
{
    QList<int> numbers;
    for (const HistoryViewer::Entry &entry : HistoryViewer::entries())
        numbers << entry.number;
    return numbers;
}

// Numbers run from 1 without gaps, so a test can name a mail by its position; number 0 is free to
// stand for no mail.
QList<Mail> mails(int count)
{
    QList<Mail> all;
    for (int n = 1; n <= count; ++n) {
        Mail m;
        m.number = n;
        m.subject = QStringLiteral("Mail %1").arg(n);
        all << m;
    }
    return all;
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keepsTheLastHundred();
    void repeatKeepsItsPlace();
    void deletedMessageNotListed();
    void deletedGroupDropped();
    void clearEmptiesBoth();
    void openDialogFollows();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestHistory::initTestCase()
{
    startTestProcess(environment, messages);
}

void TestHistory::init()
{
    resetAll();
}

void TestHistory::cleanup()
{
    // A test may leave the dialog of showHistory() open; with none open this deletes null, which
    // does nothing. The entries are then emptied through a temporary dialog.
    delete HistoryViewer::current();
    HistoryViewer dialog(nullptr);
    dialog.slotClear();
}

void TestHistory::keepsTheLastHundred()
{
    // One more than is kept: adding 1 to 101 pushes out number 1 and leaves 2 to 101.
    Group *group = folderOf(mails(101));
    for (int n = 1; n <= 101; ++n)
        HistoryViewer::addMessage(group, n);
    const QList<int> numbers = historyNumbers();
    QCOMPARE(numbers.size(), 100);
    QCOMPARE(numbers.first(), 2);
    QCOMPARE(numbers.last(), 101);
}

void TestHistory::repeatKeepsItsPlace()
{
    Group *group = folderOf(mails(3));
    // The second 1 and the second 2 neither add an entry nor move the old one; moving them to the
    // end would give 1, 3, 2.
    for (int n : {1, 2, 1, 3, 2})
        HistoryViewer::addMessage(group, n);
    QCOMPARE(historyNumbers(), QList<int>({1, 2, 3}));
}

void TestHistory::deletedMessageNotListed()
{
    Group *group = folderOf(mails(3));
    for (int n : {1, 2, 3})
        HistoryViewer::addMessage(group, n);
    QVERIFY(group->deleteMessage(2, false, true, true));
    HistoryViewer dialog(nullptr);
    QCOMPARE(outline(dialog.list()->listView()).size(), 2);
    QVERIFY(!dialog.list()->findRow(group, 2));
    // The entry stays in the history.
    QCOMPARE(historyNumbers(), QList<int>({1, 2, 3}));
}

void TestHistory::deletedGroupDropped()
{
    // The pointer turns null once the group object is destroyed, which the check after
    // deleteGroup() relies on.
    QPointer<Group> gone = folderOf(mails(2), "Gone");
    Group *kept = folderOf(mails(1), "Kept");
    HistoryViewer::addMessage(gone, 1);
    HistoryViewer::addMessage(kept, 1);
    HistoryViewer::addMessage(gone, 2);
    QVERIFY(gone->deleteGroup(false, true));
    QVERIFY(!gone);
    QCOMPARE(HistoryViewer::entries().size(), 1);
    HistoryViewer dialog(nullptr);
    QCOMPARE(dialog.list()->listView()->topLevelItemCount(), 1);
    QVERIFY(dialog.list()->findRow(kept, 1));
}

void TestHistory::clearEmptiesBoth()
{
    Group *group = folderOf(mails(2));
    HistoryViewer::addMessage(group, 1);
    HistoryViewer::addMessage(group, 2);
    HistoryViewer::showHistory(nullptr);
    QPointer<HistoryViewer> dialog = HistoryViewer::current();
    QVERIFY(dialog);
    QCOMPARE(dialog->list()->listView()->topLevelItemCount(), 2);
    QCOMPARE(dialog->windowTitle(), QString("Viewed Message History"));
    dialog->slotClear();
    QCOMPARE(dialog->list()->listView()->topLevelItemCount(), 0);
    QVERIFY(HistoryViewer::entries().isEmpty());
    dialog->close();
    // No event loop runs between these lines, so the deletion that close() leaves pending is
    // carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    QVERIFY(!HistoryViewer::current());
    HistoryViewer::showHistory(nullptr);
    QCOMPARE(HistoryViewer::current()->list()->listView()->topLevelItemCount(), 0);
}

void TestHistory::openDialogFollows()
{
    Group *group = folderOf(mails(2));
    HistoryViewer::showHistory(nullptr);
    HistoryViewer::addMessage(group, 2);
    // No mail has number 0, so this call must add no row: the open dialog shows message 2 alone.
    HistoryViewer::addMessage(group, 0);
    QCOMPARE(HistoryViewer::current()->list()->listView()->topLevelItemCount(), 1);
    QCOMPARE(HistoryViewer::current()->list()->listColumnCount(), 4);
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
