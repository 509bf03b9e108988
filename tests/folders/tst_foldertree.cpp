/*
 * Checks the folder tree against groups and accounts built in memory: its row texts and order,
 * which groups it lists, opening and closing of branches, colours, rebuilds, the walk to the next
 * unread group, drops and deletions. A test first creates its groups with the wanted counts and
 * flags, then builds a tree over them and looks rows up by group or account. Later changes are
 * made by setting a group's fields and emitting its signal by hand, because the fields alone tell
 * the tree nothing. Every test starts from a reset state in which read groups are listed, and
 * accounts are removed after it.
 */
#include "folderaccounts.h"
#include "listfixture.h"

#include "folders/foldertree.h"

#include "store/storeports.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace listfixture;

namespace {

// Accounts 4 and 5 are online IMAP accounts ("Work" and "Home"); 5 is disabled.
void installAccounts()
{
    // The port has to be installed for the store to find accounts; tests without account roots
    // leave this call out. The accounts go away again in cleanup().
    storeAccounts().install(accountsForStore());
    folderaccounts::addAccount(4, QStringLiteral("Work"), AccountType::OnlineIMAP);
    folderaccounts::addAccount(5, QStringLiteral("Home"), AccountType::OnlineIMAP, true);
}

// Creates a group whose counts are set directly, with no messages behind them. Callers that need
// an account set accountId on the result before they build the tree.
Group *groupWith(const QString &name, GroupType type, int messages, int unread, int flagged,
                 quint32 flags = 0, Group *parent = nullptr)
{
    auto *group = new Group(name, type, parent);
    group->messageCount = messages;
    group->unreadCount = unread;
    group->flaggedCount = flagged;
    // These four flags change whether a group is listed or how its count looks, so they are
    // cleared first and then hold just what the caller passes. Whatever else the constructor set
    // stays as it is.
    group->flags = (group->flags & ~quint32(GroupFlag::ListIfAllRead | GroupFlag::HideIfEmpty
                                            | GroupFlag::CountChildren | GroupFlag::NewArrivals))
        | flags;
    return group;
}

// Flattens the tree to one line per row, parents before their children, with two spaces for each
// level. A single list comparison then covers order, nesting and names.
QStringList rowTexts(QTreeWidget *view, bool withCounts)
{
    QStringList lines;
    // The iterator also visits rows in closed branches, so the result does not depend on what is
    // expanded.
    for (QTreeWidgetItemIterator it(view); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        QString line = QString(depth * 2, QLatin1Char(' ')) + (*it)->data(0, Qt::DisplayRole).toString();
        if (withCounts && !(*it)->data(1, Qt::DisplayRole).toString().isEmpty())
            line += QLatin1Char(' ') + (*it)->data(1, Qt::DisplayRole).toString();
        lines << line;
    }
    return lines;
}

// The tree of the main window, as opposed to the pickers, which are built from a list of types and
// options. Call it after the groups exist, since the tests expect their rows right after
// construction.
std::unique_ptr<FolderTree> mainTree()
{
    return std::make_unique<FolderTree>(nullptr, nullptr);
}

} // namespace

class TestFolderTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void countTexts_data();
    void countTexts();
    void countChildrenSums();
    void rootOrder();
    void hideReadGroups_data();
    void hideReadGroups();
    void lastUnreadReadRemovesRow();
    void autoOpenAndClose();
    void fading();
    void typeChangeRebuildsCoalesced();
    void nextGroup_data();
    void nextGroup();
    void pickerRestrictedToLocalTypes();
    void dropsOnOutboxRefused();
    void deletedGroupLeavesTree();
    void deletedAccountLeavesTree();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestFolderTree::initTestCase()
{
    startTestProcess(environment, messages);
}

void TestFolderTree::init()
{
    resetAll();
    // The baseline for every test: groups without unread messages are listed. Tests about hiding
    // switch it on themselves before they build a tree.
    Config::setBool(ConfigKey::HideReadGroups, false);
}

void TestFolderTree::cleanup()
{
    folderaccounts::removeAccounts();
}

void TestFolderTree::countTexts_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("flagged");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("text");
    // The text is unread/messages, so a folder of 7 read messages gives 0/7.
    QTest::newRow("plain") << 7 << 0 << 0 << 0u << "0/7";
    QTest::newRow("unread") << 120 << 3 << 0 << 0u << "3/120";
    // Square brackets mark new arrivals, and a flagged count above zero follows in parentheses
    // outside them.
    QTest::newRow("new arrivals and flagged") << 7 << 0 << 2 << quint32(GroupFlag::NewArrivals) << "[0/7] (2)";
    // A new subscription shows no count at all, even with an unread message.
    QTest::newRow("new subscription") << 7 << 1 << 0 << quint32(GroupFlag::NewSubscription) << "";
}

void TestFolderTree::countTexts()
{
    QFETCH(int, messages);
    QFETCH(int, unread);
    QFETCH(int, flagged);
    QFETCH(quint32, flags);
    QFETCH(QString, text);
    Group *group = groupWith("Folder", GroupType::Folder, messages, unread, flagged, flags);
    auto tree = mainTree();
    GroupListItem *row = tree->rowOf(group);
    QVERIFY(row);
    QCOMPARE(row->data(1, Qt::DisplayRole).toString(), text);
}

void TestFolderTree::countChildrenSums()
{
    // Only the top group asks for child totals, yet the sum goes through every level: unread 1+3+1
    // = 5, messages 10+20+10 = 40, flagged 0+1+0 = 1. The star marks a total that includes
    // children.
    Group *top = groupWith("Projects", GroupType::Folder, 10, 1, 0, GroupFlag::CountChildren);
    Group *a = groupWith("A", GroupType::Folder, 20, 3, 1, 0, top);
    groupWith("B", GroupType::Folder, 10, 1, 0, 0, a);
    auto tree = mainTree();
    QCOMPARE(tree->rowOf(top)->data(1, Qt::DisplayRole).toString(), QString("5/40 (1)*"));
}

void TestFolderTree::rootOrder()
{
    installAccounts();
    // The groups are created in an order unlike the expected one, so the result can only come from
    // the tree's sorting: local folders, then each account, then newsgroups, with Inbox and Outbox
    // ahead of the folders sorted by name.
    groupWith("news.answers", GroupType::Newsgroup, 1, 0, 0);
    groupWith("Zebra", GroupType::Folder, 1, 0, 0);
    groupWith("Apple", GroupType::Folder, 1, 0, 0);
    groupWith("Outbox", GroupType::Outbox, 1, 0, 0);
    groupWith("Inbox", GroupType::Inbox, 1, 0, 0);
    Group *imapInbox = groupWith("INBOX", GroupType::IMAPInbox, 1, 0, 0);
    // The account id decides under which root the group hangs, so it is set before the tree is
    // built.
    imapInbox->accountId = 4;
    Group *imapFolder = groupWith("Archive", GroupType::IMAPFolder, 1, 0, 0);
    imapFolder->accountId = 4;
    auto tree = mainTree();
    // INBOX is shown as "Inbox", and the disabled account keeps a root although it has no folders,
    // with "(offline)" after its name.
    QCOMPARE(rowTexts(tree->view(), false),
             QStringList({"Local folders", "  Inbox", "  Outbox", "  Apple", "  Zebra",
                          "Folders on Work", "  Inbox", "  Archive", "Folders on Home (offline)",
                          "Newsgroups", "  news.answers"}));
}

void TestFolderTree::hideReadGroups_data()
{
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("flagged");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("listed");
    QTest::newRow("unread") << 5 << 1 << 0 << 0u << true;
    QTest::newRow("flagged") << 5 << 0 << 1 << 0u << true;
    QTest::newRow("all read") << 5 << 0 << 0 << 0u << false;
    QTest::newRow("list if all read") << 5 << 0 << 0 << quint32(GroupFlag::ListIfAllRead) << true;
    // With no messages at all, the hide-if-empty flag wins over the list-if-all-read flag.
    QTest::newRow("list if all read, hidden when empty")
        << 0 << 0 << 0 << quint32(GroupFlag::ListIfAllRead | GroupFlag::HideIfEmpty) << false;
    // The same two flags with 3 read messages: the group is not empty, so the list flag keeps it
    // visible.
    QTest::newRow("list if all read, not empty")
        << 3 << 0 << 0 << quint32(GroupFlag::ListIfAllRead | GroupFlag::HideIfEmpty) << true;
}

void TestFolderTree::hideReadGroups()
{
    QFETCH(int, messages);
    QFETCH(int, unread);
    QFETCH(int, flagged);
    QFETCH(quint32, flags);
    QFETCH(bool, listed);
    // Set before the tree is built, because the tree is expected to start in the matching mode.
    Config::setBool(ConfigKey::HideReadGroups, true);
    Group *group = groupWith("Folder", GroupType::Folder, messages, unread, flagged, flags);
    auto tree = mainTree();
    QCOMPARE(tree->mode(), FolderListMode::UnreadOnly);
    QCOMPARE(tree->rowOf(group) != nullptr, listed);
    // In the other mode the group has a row whatever its counts and flags are, so this holds for
    // all the data rows.
    tree->toggleListMode();
    QCOMPARE(tree->mode(), FolderListMode::All);
    QVERIFY(tree->rowOf(group));
}

void TestFolderTree::lastUnreadReadRemovesRow()
{
    // A row goes when its group's last unread message is read, with two exceptions checked here: a
    // parent whose child is still listed, and a group that a message list is showing.
    Config::setBool(ConfigKey::HideReadGroups, true);
    Group *parent = groupWith("Parent", GroupType::Folder, 5, 1, 0);
    Group *child = groupWith("Child", GroupType::Folder, 5, 1, 0, 0, parent);
    Group *alone = groupWith("Alone", GroupType::Folder, 5, 1, 0);
    Group *shownOne = groupWith("Shown", GroupType::Folder, 5, 1, 0);
    auto tree = mainTree();
    QVERIFY(tree->rowOf(alone) && tree->rowOf(parent) && tree->rowOf(child) && tree->rowOf(shownOne));
    // This list must live until the end of the test: its showing the group is the reason that the
    // row stays.
    MessageList list(nullptr);
    list.setGroup(shownOne, ListDisplayMode::EveryMessage, true);

    // The child is left out on purpose. Its unread message is what keeps the parent's row.
    for (Group *g : {alone, parent, shownOne}) {
        g->unreadCount = 0;
        // The new count reaches the tree only through this signal. The checks below run without an
        // event loop in between, so the rows must change during the emit.
        emit g->groupUpdated(g, 0);
    }
    QVERIFY(!tree->rowOf(alone));
    QVERIFY2(tree->rowOf(parent), "a child with content keeps its parent");
    QVERIFY2(tree->rowOf(shownOne), "a group a list shows stays");
    alone->unreadCount = 2;
    // Hiding is not final: new unread messages bring the row back.
    emit alone->groupUpdated(alone, 0);
    QVERIFY(tree->rowOf(alone));
}

void TestFolderTree::autoOpenAndClose()
{
    Group *parent = groupWith("Parent", GroupType::Folder, 1, 0, 0);
    Group *child = groupWith("Child", GroupType::Folder, 1, 0, 0, 0, parent);
    Group *userOpened = groupWith("Open", GroupType::Folder, 1, 0, 0);
    Group *grandChild = groupWith("Deep", GroupType::Folder, 1, 0, 0, 0, userOpened);
    folderOf({[] { Mail m; m.number = 1; m.subject = "new"; return m; }()}, "Seed");
    auto tree = mainTree();
    // The row pointer is used until the end of the test, which holds only as long as nothing
    // rebuilds the tree in between.
    QTreeWidgetItem *parentRow = tree->rowOf(parent);
    QVERIFY(!parentRow->isExpanded());
    // Opened by hand before any message comes, so the tree must not treat this branch as its own
    // to close.
    tree->rowOf(userOpened)->setExpanded(true);

    // A new unread message in the closed branch opens it.
    QVERIFY(indexAppend(child, groupfixture::record(1, IndexFlag::Stored)));
    // The index record and the unread count are in place before the signal, so whatever the tree
    // looks up while handling it already includes the message.
    child->unreadCount = 1;
    emit child->messageAdded(child, 1);
    QVERIFY(parentRow->isExpanded());
    QVERIFY(indexAppend(grandChild, groupfixture::record(1, IndexFlag::Stored)));
    grandChild->unreadCount = 1;
    emit grandChild->messageAdded(grandChild, 1);

    // Reading it closes only what was opened that way.
    child->unreadCount = 0;
    // Unread falls from 1 to 0, and the branch that the arrival opened closes again.
    emit child->groupUpdated(child, 1);
    QVERIFY(!parentRow->isExpanded());
    grandChild->unreadCount = 0;
    emit grandChild->groupUpdated(grandChild, 1);
    // The same arrival and reading went on below this row, but it was already open, so it stays
    // open.
    QVERIFY(tree->rowOf(userOpened)->isExpanded());
}

void TestFolderTree::fading()
{
    Group *read = groupWith("Read", GroupType::Folder, 4, 0, 0);
    Group *unread = groupWith("Unread", GroupType::Folder, 4, 1, 0);
    auto tree = mainTree();
    // The test does not set FadeRead first, so grey here relies on fading being on after the
    // reset.
    QCOMPARE(tree->rowOf(read)->textColour(), QColor(100, 100, 100));
    QCOMPARE(tree->rowOf(unread)->textColour(), QColor(Qt::black));
    // An empty list of types restricts nothing, so the read group has a row here too; pickers show
    // it in black.
    FolderTree picker(QList<GroupType>{}, {.singleSelection = true}, nullptr);
    QCOMPARE(picker.rowOf(read)->textColour(), QColor(Qt::black));
    // The tree is not rebuilt after this: the colour has to follow the setting at the moment it is
    // asked for.
    Config::setBool(ConfigKey::FadeRead, false);
    QCOMPARE(tree->rowOf(read)->textColour(), QColor(Qt::black));
}

void TestFolderTree::typeChangeRebuildsCoalesced()
{
    Group *group = groupWith("Box", GroupType::Mailbox, 1, 0, 0);
    auto tree = mainTree();
    // A rebuild resets the view's model, so counting resets counts rebuilds.
    QSignalSpy resets(tree->view()->model(), &QAbstractItemModel::modelReset);
    group->setType(GroupType::Folder);
    QCoreApplication::processEvents();
    QCOMPARE(resets.size(), 1);
    QVERIFY(tree->rowOf(group));

    resets.clear();
    group->setType(GroupType::Mailbox);
    group->setType(GroupType::Folder);
    QCoreApplication::processEvents();
    // Two changes before the event loop runs may share one rebuild; one or two resets are both
    // accepted, but not none and not more.
    QVERIFY(resets.size() >= 1 && resets.size() <= 2);

    resets.clear();
    group->setType(GroupType::Mailbox);
    QCoreApplication::processEvents();
    group->setType(GroupType::Folder);
    QCoreApplication::processEvents();
    // With the event loop run after each change there is nothing to merge, so exactly one rebuild
    // per change is due.
    QCOMPARE(resets.size(), 2);
}

void TestFolderTree::nextGroup_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("skipCurrent");
    QTest::addColumn<QString>("next");
    QTest::newRow("unread stays") << "B" << false << "B";
    QTest::newRow("read moves on") << "A" << false << "B";
    // Leaving B passes over C, whose 3 unread messages belong to a new subscription, and stops at
    // D.
    QTest::newRow("skip current") << "B" << true << "D";
    // Nothing unread follows E, so the search goes on from the top, passes A and finds B.
    QTest::newRow("wraps round") << "E" << false << "B";
    // No group is stored under the empty name, so the lookup gives a null pointer and the search
    // starts with no current group.
    QTest::newRow("from nothing") << "" << false << "B";
}

void TestFolderTree::nextGroup()
{
    QFETCH(QString, current);
    QFETCH(bool, skipCurrent);
    QFETCH(QString, next);
    QHash<QString, Group *> groups;
    groups.insert("A", groupWith("A", GroupType::Folder, 3, 0, 0));
    groups.insert("B", groupWith("B", GroupType::Folder, 3, 2, 0));
    groups.insert("C", groupWith("C", GroupType::Folder, 3, 0, 0, GroupFlag::NewSubscription));
    // C gets unread messages so that only its flag, not a lack of unread messages, can explain why
    // it is skipped.
    groups["C"]->unreadCount = 3;
    groups.insert("D", groupWith("D", GroupType::Folder, 3, 1, 0));
    groups.insert("E", groupWith("E", GroupType::Folder, 3, 0, 0));
    // Drafts are never read on.
    groupWith("Drafts", GroupType::Drafts, 3, 3, 0);
    auto tree = mainTree();
    Group *found = tree->nextGroup(groups.value(current), true, skipCurrent);
    QVERIFY(found);
    QCOMPARE(found->name(), next);
    // Finding a group also selects it in the tree; the return value alone is not the whole effect.
    QCOMPARE(tree->selectedGroup(false), found);
}

void TestFolderTree::pickerRestrictedToLocalTypes()
{
    installAccounts();
    Group *folder = groupWith("Folder", GroupType::Folder, 1, 0, 0);
    // Two levels below Folder, so the check further down has several ancestors to climb through.
    Group *deep = groupWith("Deep", GroupType::Folder, 1, 0, 0, 0, groupWith("Mid", GroupType::Folder, 1, 0, 0, 0, folder));
    Group *imap = groupWith("Archive", GroupType::IMAPFolder, 1, 0, 0);
    imap->accountId = 4;
    // Neither IMAP folders nor newsgroups are in the list, so the account roots that could only
    // hold such groups must be missing as well.
    FolderTree picker(QList<GroupType>{GroupType::Folder, GroupType::Inbox}, {.singleSelection = true},
                      nullptr);
    QVERIFY(!picker.rowOf(imap));
    QVERIFY(!picker.rowOf(folderaccounts::account(4)));
    QVERIFY(picker.rowOf(deep));
    // A picker opens every branch on the way, up to and including the root row, so the deep folder
    // is visible at once.
    for (QTreeWidgetItem *p = picker.rowOf(deep)->parent(); p; p = p->parent())
        QVERIFY(p->isExpanded());
}

void TestFolderTree::dropsOnOutboxRefused()
{
    Group *outbox = groupWith("Outbox", GroupType::Outbox, 0, 0, 0);
    Group *folder = groupWith("Folder", GroupType::Folder, 0, 0, 0);
    auto tree = mainTree();
    QMimeData data;
    data.setData("x-orvane/message-list", QByteArray(4, '\0'));
    // The event only points to the data, so the QMimeData has to outlive it. The same event is
    // used for the next three checks; the answers differ by target row alone.
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!tree->view()->acceptsDrop(&drop, tree->rowOf(outbox)));
    QVERIFY(tree->view()->acceptsDrop(&drop, tree->rowOf(folder)));
    // No target row means that the drop landed beside the rows, and messages have nowhere to go
    // there.
    QVERIFY(!tree->view()->acceptsDrop(&drop, nullptr));
    QMimeData groups;
    groups.setData("x-orvane/grouplist", QByteArray());
    QDropEvent groupDrop(QPointF(1, 1), Qt::MoveAction, &groups, Qt::LeftButton, Qt::NoModifier);
    // Groups, unlike messages, may be dropped on the root of the local folders.
    QVERIFY(tree->view()->acceptsDrop(&groupDrop, tree->localRootRow()));
}

void TestFolderTree::deletedGroupLeavesTree()
{
    // The guarded pointers turn null when the groups are destroyed, which is how the test sees
    // that deleting the parent also deleted its child.
    QPointer<Group> parent = groupWith("Parent", GroupType::Folder, 1, 0, 0);
    QPointer<Group> child = groupWith("Child", GroupType::Folder, 1, 0, 0, 0, parent);
    Group *sibling = groupWith("Sibling", GroupType::Folder, 1, 0, 0);
    auto tree = mainTree();
    QVERIFY(parent->deleteGroup(false, true));
    QVERIFY(!parent && !child);
    QCOMPARE(rowTexts(tree->view(), false), QStringList({"Local folders", "  Sibling"}));
    QVERIFY(tree->rowOf(sibling));

    // A row whose group is announced deleted while a child remains: the child finds its
    // place again and the dying group's row does not come back.
    Group *top = groupWith("Top", GroupType::Folder, 1, 0, 0);
    Group *kept = groupWith("Kept", GroupType::Folder, 1, 0, 0, 0, top);
    tree = mainTree();
    // Only the announcement is sent. The object stays alive with Kept still below it, the state a
    // listener sees in the middle of a deletion.
    emit top->groupDeleted(top);
    QVERIFY(!tree->rowOf(top));
    QVERIFY(tree->rowOf(kept));
    // Its parent no longer has a row, so the child hangs directly under the local root.
    QCOMPARE(tree->rowOf(kept)->parent(), tree->localRootRow());
}

void TestFolderTree::deletedAccountLeavesTree()
{
    installAccounts();
    auto tree = mainTree();
    Account *work = folderaccounts::account(4);
    QVERIFY(tree->rowOf(work));
    // Destroying the account object is the only trigger here, and the row must be gone without the
    // event loop running.
    delete work;
    QVERIFY(!tree->rowOf(work));
    QVERIFY(tree->rowOf(folderaccounts::account(5)));
}

QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
