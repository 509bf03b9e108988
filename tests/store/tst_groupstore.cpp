/*
 * Checks how groups are registered in a GroupStore: which named slot a group type fills, and how
 * groups enter and leave the list and the id table. The slot tests share one set of rows; one
 * drives setSpecial() on a separate store with a marker, the other creates and deletes real
 * groups, which join and leave the global groupStore() by themselves. Because that store is
 * global, it is reset before and after each test. slotsHolding() asks every named slot, so a group
 * in a wrong or second slot is noticed as well.
 */
#include "groupfixture.h"
#include "testenvironment.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace groupfixture;

namespace {

// The std::function wraps a const getter of GroupStore, so the store is passed in as its argument.
struct NamedSlot
{
    const char *name;
    std::function<Group *(const GroupStore &)> get;
};

const NamedSlot namedSlots[] = {
    {"inbox", &GroupStore::inbox},
    {"outbox", &GroupStore::outbox},
    {"waste basket", &GroupStore::wasteBasket},
    {"drafts", &GroupStore::drafts},
    {"sent mail", &GroupStore::sentMail},
    {"sent news", &GroupStore::sentNews},
    {"junk", &GroupStore::junk},
};

// The named slots holding the group, by name.
QStringList slotsHolding(const GroupStore &store, const Group *group)
{
    QStringList names;
    for (const NamedSlot &slot : namedSlots) {
        // Passing a null group lists the empty slots; the tests below use that to check that all
        // of them are empty.
        if (slot.get(store) == group)
            names.append(QString::fromLatin1(slot.name));
    }
    return names;
}

} // namespace

class TestGroupStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void specialByType_data();
    void specialByType();
    void specialGroupJoinsAndLeaves_data();
    void specialGroupJoinsAndLeaves();
    void idKeptForTheGroupHoldingIt();

private:
    std::unique_ptr<TestEnvironment> environment;
};

void TestGroupStore::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    QVERIFY(createConfigDirectories());
}

void TestGroupStore::init()
{
    Config::resetToDefaults();
    resetStore();
}

void TestGroupStore::cleanup()
{
    resetStore();
}

// An empty slot name marks a type that fills no named slot. The types are plain numbers that go
// through groupTypeFromNumber(), so a number without a name, 200, can be tried too.
void TestGroupStore::specialByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("slot");
    QTest::newRow("inbox") << 1 << "inbox";
    QTest::newRow("outbox") << 17 << "outbox";
    QTest::newRow("sent mail") << 25 << "sent mail";
    QTest::newRow("sent news") << 26 << "sent news";
    QTest::newRow("waste basket") << 33 << "waste basket";
    QTest::newRow("drafts") << 49 << "drafts";
    QTest::newRow("junk") << 74 << "junk";
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("mailbox") << 2 << QString();
    QTest::newRow("folder") << 65 << QString();
    QTest::newRow("imap inbox") << 80 << QString();
    QTest::newRow("imap folder") << 81 << QString();
    QTest::newRow("mailing list") << 88 << QString();
    QTest::newRow("newsgroup") << 97 << QString();
    QTest::newRow("feed") << 113 << QString();
    QTest::newRow("unnamed number") << 200 << QString();
}

void TestGroupStore::specialByType()
{
    QFETCH(int, type);
    QFETCH(QString, slot);
    Group marker(QStringLiteral("Marker"), GroupType::Folder);
    GroupStore store;
    // The slot follows from the type passed here, not from the marker's own type, which is Folder
    // in every row.
    store.setSpecial(groupTypeFromNumber(type), &marker);
    QCOMPARE(slotsHolding(store, &marker), slot.isEmpty() ? QStringList() : QStringList{slot});
    // For a type without a slot, setSpecial() must have stored nothing, so special() answers null.
    QCOMPARE(store.special(groupTypeFromNumber(type)), slot.isEmpty() ? nullptr : &marker);

    store.setSpecial(groupTypeFromNumber(type), nullptr);
    QCOMPARE(slotsHolding(store, nullptr).size(), qsizetype(std::size(namedSlots)));
}

void TestGroupStore::specialGroupJoinsAndLeaves_data()
{
    specialByType_data();
}

void TestGroupStore::specialGroupJoinsAndLeaves()
{
    QFETCH(int, type);
    QFETCH(QString, slot);
    // The constructor alone puts the group into the store; no separate call adds it.
    auto *group = new Group(QStringLiteral("Special"), groupTypeFromNumber(type));
    QCOMPARE(slotsHolding(groupStore(), group), slot.isEmpty() ? QStringList() : QStringList{slot});
    QCOMPARE(groupStore().groups(), GroupPtrList{group});
    QCOMPARE(groupStore().byId(group->id), group);

    // The id is copied because the group can no longer be asked once it is deleted.
    const int id = group->id;
    delete group;
    QCOMPARE(slotsHolding(groupStore(), nullptr).size(), qsizetype(std::size(namedSlots)));
    QVERIFY(groupStore().groups().isEmpty());
    QCOMPARE(groupStore().byId(id), nullptr);
}

// A groups file may name one id twice; the id table then names the later group, and the
// earlier one going must leave it so.
void TestGroupStore::idKeptForTheGroupHoldingIt()
{
    auto *first = new Group(QStringLiteral("First"), GroupType::Folder, GroupSettings{.id = 5});
    auto *second = new Group(QStringLiteral("Second"), GroupType::Folder, GroupSettings{.id = 5});
    QCOMPARE(groupStore().byId(5), second);
    QCOMPARE(groupStore().groups(), (GroupPtrList{first, second}));

    // Removing by id alone would also drop the second group's entry here.
    delete first;
    QCOMPARE(groupStore().byId(5), second);
    QCOMPARE(groupStore().groups(), GroupPtrList{second});

    delete second;
    QCOMPARE(groupStore().byId(5), nullptr);
    QVERIFY(groupStore().groups().isEmpty());
}

QTEST_GUILESS_MAIN(TestGroupStore)
#include "tst_groupstore.moc"
