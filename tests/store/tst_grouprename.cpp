// Renaming groups with their IMAP children, IMAP parents from names, a new UIDVALIDITY and
// the groups of a removed account.
#include "maintenancefixture.h"
#include "testfiles.h"

#include "store/grouplist.h"
#include "store/grouptree.h"
#include "store/keptconnection.h"
#include "toolkit/settings/config.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

// Stands for an account's kept IMAP connection: records each rename and delete and
// answers with the queueing result it was told to give.
class RecordingConnection : public KeptConnection
{
public:
    // The request is recorded before the answer is given, so a refused rename still shows up in
    // renames. That lets a test tell a connection that said no from one that was not asked.
    bool renameFolder(Group *group, const QString &oldName, const QString &newName) override
    {
        renames.append({group, oldName, newName});
        return accept;
    }
    // Keeps just the raw name, since the one test that looks at deletes checks that the list is
    // empty.
    bool deleteFolder(Group *group, const QString &rawName) override
    {
        deletes.append(rawName);
        Q_UNUSED(group);
        return accept;
    }

    struct Rename
    {
        Group *group;
        QString oldName;
        QString newName;
    };
    QList<Rename> renames;
    QStringList deletes;
    // Queues by default; a test sets it to false before the rename to play a connection that
    // refuses.
    bool accept = true;
};

// Returns a reference to the static pointer, so init() and cleanup() can assign through it and
// RenameAccounts reads the same variable. The pointer owns nothing; the test object's unique_ptr
// does.
RecordingConnection *&currentConnection()
{
    static RecordingConnection *connection = nullptr;
    return connection;
}

// Account number 0 stands for no account in these tests, and 5 and 6 are used as accounts the
// hooks below do not know.
constexpr int imapAccount = 3;
constexpr int otherImapAccount = 4;

// Both IMAP accounts name their levels with "."; the first keeps the current connection.
class RenameAccounts final : public MadeUpAccounts, public KeptConnections
{
public:
    // Any account other than the two gets an empty delimiter, which is what the "no delimiter" row
    // of reparentFromNames relies on with account 5.
    QString accountDelimiter(const Account *a) override
    {
        return accountNumber(a) == imapAccount || accountNumber(a) == otherImapAccount
            ? QStringLiteral(".")
            : QString();
    }
    // otherImapAccount has a delimiter but gets a null connection, so a rename there has nobody to
    // ask. The session kind must match as well as the account.
    KeptConnection *keptConnection(Account *a, Group *, KeptSession kind) override
    {
        return accountNumber(a) == imapAccount && kind == KeptSession::Imap ? currentConnection()
                                                                            : nullptr;
    }
};

} // namespace

// Every test function runs between init() and cleanup(), so it starts with an empty
// RecordingConnection that accepts. Rows from a _data() function each get their own init() and
// cleanup() too.
class TestGroupRename : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void renameToTakenNameRefused_data();
    void renameToTakenNameRefused();
    void localRenameWritesGroupFile();
    void imapRenameWaitsForServer_data();
    void imapRenameWaitsForServer();
    void imapRenameAnswerRenamesChildren();
    void reparentFromNames_data();
    void reparentFromNames();
    void newUidValidityEmptiesGroup();
    void accountGroupsDeleted();

private:
    Group *newGroup(const QString &name, GroupType type, int accountNumber = 0);

    std::unique_ptr<RecordingConnection> connection;
    // One object serves as both the account hooks and the connection hooks, which is why
    // startTest() is given it twice.
    RenameAccounts renameAccounts;
};

void TestGroupRename::initTestCase()
{
    startProcess();
}

// The shared pointer is set before startTest() hands over the hooks, so a call into
// keptConnection() from then on finds this test's connection and not a null one.
void TestGroupRename::init()
{
    connection = std::make_unique<RecordingConnection>();
    currentConnection() = connection.get();
    startTest(renameAccounts, true, &renameAccounts);
}

// The order matters: endTest() runs while the connection is still alive, and the shared pointer is
// cleared before the object goes, so keptConnection() cannot hand out a dangling pointer.
void TestGroupRename::cleanup()
{
    endTest();
    currentConnection() = nullptr;
    connection.reset();
}

Group *TestGroupRename::newGroup(const QString &name, GroupType type, int accountNumber)
{
    auto *group = new Group(name, type, {.account = account(accountNumber)});
    return keep(group);
}

// A name is taken only by a group of the same kind in these rows: a folder blocks the new name for
// a folder, a mailbox does not.
void TestGroupRename::renameToTakenNameRefused_data()
{
    QTest::addColumn<GroupType>("otherType");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("folder of the same name") << GroupType::Folder << false;
    QTest::newRow("mailbox of the same name") << GroupType::Mailbox << true;
}

void TestGroupRename::renameToTakenNameRefused()
{
    QFETCH(GroupType, otherType);
    QFETCH(bool, renamed);
    Group *taken = newGroup(QStringLiteral("Projects"), otherType);
    Group *group = newGroup(QStringLiteral("Plans"), GroupType::Folder);
    // Read before the rename, so that a refusal can be shown to leave the file byte for byte as it
    // was, not just the name in memory.
    const QByteArray groupFile = fileBytes(group->filePath(QStringLiteral("Group")));
    QCOMPARE(group->rename(QStringLiteral("Projects"), false, true), renamed);
    QCOMPARE(group->rawName, renamed ? QStringLiteral("Projects") : QStringLiteral("Plans"));
    QCOMPARE(taken->rawName, QStringLiteral("Projects"));
    if (!renamed)
        QCOMPARE(fileBytes(group->filePath(QStringLiteral("Group"))), groupFile);
}

void TestGroupRename::localRenameWritesGroupFile()
{
    Group *group = newGroup(QStringLiteral("Old name"), GroupType::Folder);
    // Creating the group may have marked the store dirty; clearing it here means the check below
    // can only be met by the rename.
    groupStore().setDirty(false);
    QSignalSpy updated(group, &Group::groupUpdated);
    QVERIFY(group->rename(QStringLiteral("New\tname"), false, false));
    QCOMPARE(group->rawName, QStringLiteral("New\tname"));
    QVERIFY(groupStore().isDirty());
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated.at(0).at(1).toInt(), 0);
    // The Group file's first line is the escaped name, so a TAB cannot split the line.
    const QByteArray groupFile = fileBytes(group->filePath(QStringLiteral("Group")));
    // The literal is a backslash and a "t", not a TAB, while rawName above keeps the real TAB. The
    // "\n" straight after the name proves that nothing else follows on the first line.
    QVERIFY(groupFile.startsWith("New\\tname\n"));
}

// In the last two rows accept stays true, so the expected false can come only from there being no
// connection to ask, not from a refusal.
void TestGroupRename::imapRenameWaitsForServer_data()
{
    QTest::addColumn<int>("accountNumber");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("queued");
    QTest::newRow("connection queues") << imapAccount << true << true;
    QTest::newRow("connection refuses") << imapAccount << false << false;
    QTest::newRow("no connection") << otherImapAccount << true << false;
    QTest::newRow("no account") << 0 << true << false;
}

// For an IMAP folder, rename() with false as its second argument only passes the request on, and
// its result says whether the request was queued.
void TestGroupRename::imapRenameWaitsForServer()
{
    QFETCH(int, accountNumber);
    QFETCH(bool, accept);
    QFETCH(bool, queued);
    connection->accept = accept;
    Group *work = newGroup(QStringLiteral("Work"), GroupType::IMAPFolder, accountNumber);
    // A child by name, there to show that the children too keep their names while the answer is
    // awaited.
    Group *old = newGroup(QStringLiteral("Work.Old"), GroupType::IMAPFolder, accountNumber);
    QCOMPARE(work->rename(QStringLiteral("Jobs"), false, true), queued);
    // Nothing changes locally before the server has answered.
    QCOMPARE(work->rawName, QStringLiteral("Work"));
    QCOMPARE(old->rawName, QStringLiteral("Work.Old"));
    // This depends on the account, not on queued: the "connection refuses" row expects false from
    // rename() and yet one recorded request, while the two rows without a connection expect none.
    const bool asked = accountNumber == imapAccount;
    QCOMPARE(connection->renames.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(connection->renames.at(0).group, work);
        QCOMPARE(connection->renames.at(0).oldName, QStringLiteral("Work"));
        QCOMPARE(connection->renames.at(0).newName, QStringLiteral("Jobs"));
    }
}

// Only names that begin with the old name plus the delimiter, in the same account and the same
// letter case, follow the rename. "Work.Old.2019" becomes "Jobs.Old.2019", but "Workshop" lacks
// the ".", "work.Notes" differs in case, and the second "Work.Old" belongs to another account.
void TestGroupRename::imapRenameAnswerRenamesChildren()
{
    Group *work = newGroup(QStringLiteral("Work"), GroupType::IMAPFolder, imapAccount);
    Group *old = newGroup(QStringLiteral("Work.Old"), GroupType::IMAPFolder, imapAccount);
    Group *older = newGroup(QStringLiteral("Work.Old.2019"), GroupType::IMAPFolder, imapAccount);
    Group *workshop = newGroup(QStringLiteral("Workshop"), GroupType::IMAPFolder, imapAccount);
    Group *lower = newGroup(QStringLiteral("work.Notes"), GroupType::IMAPFolder, imapAccount);
    Group *elsewhere =
        newGroup(QStringLiteral("Work.Old"), GroupType::IMAPFolder, otherImapAccount);
    // Gives the children their parents from the names first, so the test starts from a tree that
    // the rename could break.
    reparentIMAPGroups(false);
    QCOMPARE(old->parentId, work->id);

    // This call just queues the request; the next one, with true as its second argument, is the
    // one that changes the names.
    QVERIFY(work->rename(QStringLiteral("Jobs"), false, true));
    // The server's answer: the client renames locally with children, then re-derives parents.
    QVERIFY(work->rename(QStringLiteral("Jobs"), true, true));
    reparentIMAPGroups(true);

    QCOMPARE(work->rawName, QStringLiteral("Jobs"));
    QCOMPARE(old->rawName, QStringLiteral("Jobs.Old"));
    QCOMPARE(older->rawName, QStringLiteral("Jobs.Old.2019"));
    QCOMPARE(workshop->rawName, QStringLiteral("Workshop"));
    QCOMPARE(lower->rawName, QStringLiteral("work.Notes"));
    QCOMPARE(elsewhere->rawName, QStringLiteral("Work.Old"));
    // A rename leaves the ids alone, so after the second reparentIMAPGroups() the same parent
    // links must come out of the new names: "Jobs.Old" lies under "Jobs" and "Jobs.Old.2019" under
    // "Jobs.Old".
    QCOMPARE(old->parentId, work->id);
    QCOMPARE(older->parentId, old->id);
    // The child's own Group file must carry the new name as well, or the old name would still be
    // on disk after a rename that looked complete in memory.
    QVERIFY(fileBytes(old->filePath(QStringLiteral("Group"))).startsWith("Jobs.Old\n"));
}

// An empty expectedParent means a top level group. With "Lists.Gone.Deep" there is no group
// "Lists.Gone", so the nearest level that exists, "Lists", becomes the parent.
void TestGroupRename::reparentFromNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("accountNumber");
    QTest::addColumn<QString>("expectedParent");
    QTest::newRow("direct parent") << "Lists.Qt" << imapAccount << "Lists";
    QTest::newRow("skips a missing level") << "Lists.Gone.Deep" << imapAccount << "Lists";
    QTest::newRow("below the server's inbox") << "INBOX.Receipts" << imapAccount << "INBOX";
    QTest::newRow("no such prefix") << "Other.Thing" << imapAccount << "";
    QTest::newRow("top level name") << "Lists" << imapAccount << "";
    // The group "Lists" exists, but in imapAccount, so it must not adopt a group of the other
    // account.
    QTest::newRow("prefix of another account") << "Lists.Qt" << otherImapAccount << "";
    QTest::newRow("no delimiter") << "Lists.Qt" << 5 << "";
    QTest::newRow("no account") << "Lists.Qt" << 0 << "";
}

void TestGroupRename::reparentFromNames()
{
    QFETCH(QString, name);
    QFETCH(int, accountNumber);
    QFETCH(QString, expectedParent);
    Group *lists = newGroup(QStringLiteral("Lists"), GroupType::IMAPFolder, imapAccount);
    Group *inbox = newGroup(QStringLiteral("INBOX"), GroupType::IMAPInbox, imapAccount);
    // Serves twice: as the stale parent set below, and as a local folder whose name matches the
    // prefix of "Other.Thing", which must still end up without a parent.
    Group *local = newGroup(QStringLiteral("Other"), GroupType::Folder);
    Group *group = newGroup(name, GroupType::IMAPFolder, accountNumber);
    // A stale parent from the groups file is replaced or dropped.
    group->parentId = local->id;
    // The stale parent was written straight into the field, so the spy counts only what
    // reparentIMAPGroups() announces.
    QSignalSpy reparented(group, &Group::groupReparented);
    groupStore().setDirty(false);
    reparentIMAPGroups(true);
    const Group *expected = expectedParent == QLatin1String("Lists") ? lists
        : expectedParent == QLatin1String("INBOX")                   ? inbox
                                                                     : nullptr;
    // A parent id of 0 stands for no parent.
    QCOMPARE(group->parentId, expected ? expected->id : 0);
    // Holds in every row, because the stale local parent is wrong for each of them and so
    // something always changes.
    QVERIFY(groupStore().isDirty());
    QCOMPARE(reparented.size(), 1);
    // The signal's second argument carries the new parent, and a null pointer when the group moves
    // to the top level.
    QCOMPARE(reparented.at(0).at(1).value<Group *>(), expected);

    // Run again, nothing changes and nothing is told.
    groupStore().setDirty(false);
    reparentIMAPGroups(true);
    QVERIFY(!groupStore().isDirty());
    QCOMPARE(reparented.size(), 1);
}

// A UIDVALIDITY that differs from the stored one makes the known UIDs meaningless in IMAP, so the
// group has to drop its messages and start over with a highest UID of 0.
void TestGroupRename::newUidValidityEmptiesGroup()
{
    Group *group = newGroup(QStringLiteral("Synced"), GroupType::IMAPFolder, imapAccount);
    group->uidValidity = 1000;
    group->setHighestUid(77);
    storeOn(group, 0, mail("<uid1@x>", "One"));
    storeOn(group, 0, mail("<uid2@x>", "Two"));
    group->setUidValidity(2000);
    QCOMPARE(group->uidValidity, quint32(2000));
    QCOMPARE(group->highestUid, quint32(0));
    QCOMPARE(group->messageCount, 0);
    // The id table is asked without the angle brackets that the mail itself has around the id.
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("uid1@x")).isEmpty());
    // The answer is 1 and not 3: numbering starts again from the beginning after the group was
    // emptied, and the new message can be read back under that number.
    QCOMPARE(storeOn(group, 0, mail("<uid3@x>", "Three")), 1);
    QCOMPARE(storedBytes(group, 1), mail("<uid3@x>", "Three"));
    // Emptying removes the messages, not the group, so its Group file has to be there afterwards.
    QVERIFY(QFileInfo::exists(group->filePath(QStringLiteral("Group"))));
}

void TestGroupRename::accountGroupsDeleted()
{
    // With the waste basket switched off, the check that nothing was moved there would prove
    // nothing.
    Config::setBool(ConfigKey::UseWasteBasket, true);
    // A QPointer turns null when its object is destroyed, so the checks after the deletion can ask
    // whether a group still exists without touching freed memory.
    QPointer<Group> parent = newGroup(QStringLiteral("Top"), GroupType::IMAPFolder, imapAccount);
    QPointer<Group> child =
        newGroup(QStringLiteral("Top.Child"), GroupType::IMAPFolder, imapAccount);
    QPointer<Group> other = newGroup(QStringLiteral("Kept"), GroupType::IMAPFolder,
                                     otherImapAccount);
    QPointer<Group> local = newGroup(QStringLiteral("Local"), GroupType::Folder);
    // Links "Top.Child" under "Top", so the deletion has to cope with a parent and a child that
    // both belong to the account.
    reparentIMAPGroups(false);
    storeOn(child, 0, mail("<acc@x>", "Account"));
    // Copied while the child still exists; afterwards there is no group left to ask for its
    // directory.
    const QString childDirectory = child->directory();

    deleteAccountGroups(account(imapAccount));
    QVERIFY(!parent);
    QVERIFY(!child);
    QVERIFY(other);
    QVERIFY(local);
    QVERIFY(!QFileInfo::exists(childDirectory + QStringLiteral("/Group")));
    QVERIFY(!QFileInfo::exists(childDirectory + QStringLiteral("/Bin15")));
    // A directory left behind would come back as a lost group at the next scan.
    QVERIFY(!QFileInfo::exists(childDirectory));
    // No server was asked, and nothing went into the waste basket.
    QVERIFY(connection->deletes.isEmpty());
    QVERIFY(!isInWasteBasket(other));

    // An account the hooks cannot name matches no group, least of all the local ones.
    deleteAccountGroups(account(6));
    QVERIFY(local);
    QVERIFY(other);
}

QTEST_MAIN(TestGroupRename)
#include "tst_grouprename.moc"
