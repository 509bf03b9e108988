// The contact store: names, sending addresses, look-ups, links, deletion and the sort order.
#include "contactsfixture.h"

#include "contacts/contact.h"
#include "contacts/contactstore.h"

#include <QTest>

using namespace contactsfixture;

// A Contact joins the store just by being constructed, which is why many tests drop the pointer
// from new at once. The constructor's argument decides the kind: a lone string makes a folder, an
// id makes a link to that contact, and ContactFields restores a stored one.
class TestContactStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    // Runs before every data row as well. Some tests rely on ids starting again at 1 after it,
    // such as those that look for the address "1".
    void init() { cleanSlate(); }
    void cleanup() { forgetContacts(); }

    void nameSplitting_data();
    void nameSplitting();
    void sendingAddress_data();
    void sendingAddress();
    void registration();
    void lookUpsByAddress_data();
    void lookUpsByAddress();
    void lookUpsFollowChanges();
    void firstInListOrderWins();
    void linkPromotionAndRetargeting();
    void allDigitAddressIsNoLink();
    void deletingFolders();
    void parentOntoItself();
    void birthdays_data();
    void birthdays();
    void sortOrder_data();
    void sortOrder();
    void automaticContacts();
};

// The split is at the last space: "Mary Ann Smith" gives "Mary Ann" and "Smith". Without a space
// the whole text is the surname, even when it is an address.
void TestContactStore::nameSplitting_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("surname");
    QTest::newRow("three words") << "Mary Ann Smith" << "Mary Ann" << "Smith";
    QTest::newRow("two words") << "Ann Smith" << "Ann" << "Smith";
    QTest::newRow("one word is a surname") << "Smith" << "" << "Smith";
    QTest::newRow("an address alone") << "ann@example.org" << "" << "ann@example.org";
    QTest::newRow("empty") << "" << "" << "";
}

void TestContactStore::nameSplitting()
{
    QFETCH(QString, fullName);
    QFETCH(QString, firstName);
    QFETCH(QString, surname);
    // The final true is what sets the Automatic flag checked below; the contact starts at the top
    // level, parent 0.
    auto *c = new Contact(fullName, QStringLiteral("x@example.org"), QString(), true);
    QCOMPARE(c->firstName(), firstName);
    QCOMPARE(c->surname(), surname);
    QVERIFY(c->hasFlag(ContactFlag::Automatic));
    QCOMPARE(c->parentId(), 0u);
}

void TestContactStore::sendingAddress_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("address");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain name") << "Ann" << "Smith" << "ann@example.org" << 0u << ""
                                << "Ann Smith <ann@example.org>";
    // A full stop or comma has a meaning of its own in an address header, so a name holding one
    // must be quoted or the header would be misread.
    QTest::newRow("full stop quoted") << "J." << "Smith" << "js@example.org" << 0u << ""
                                      << "\"J. Smith\" <js@example.org>";
    QTest::newRow("comma quoted") << "Smith," << "Ann" << "a@example.org" << 0u << ""
                                  << "\"Smith, Ann\" <a@example.org>";
    // Without the C++ escapes, the name A"B C\D becomes "A\"B C\\D": inside the quotes, both the
    // quote and the backslash get a backslash in front.
    QTest::newRow("quote and backslash escaped")
        << "A\"B" << "C\\D" << "q@example.org" << 0u << "" << "\"A\\\"B C\\\\D\" <q@example.org>";
    QTest::newRow("no name") << "" << "" << "bare@example.org" << 0u << "" << "bare@example.org";
    // A name that merely repeats the address is left out, so the result is the bare address and
    // not the same text twice.
    QTest::newRow("name equal to the address")
        << "" << "same@example.org" << "same@example.org" << 0u << "" << "same@example.org";
    // A name alone can't be sent to, so the result is empty and not "Ann Smith".
    QTest::newRow("no address") << "Ann" << "Smith" << "" << 0u << "" << "";
    // A distribution list holds a file path where others hold an address. The path must not reach
    // a header, so the alias stands in for it.
    QTest::newRow("distribution list gives its alias")
        << "Team" << "" << "/lists/team.txt" << quint32(ContactFlag::DistributionList) << "team"
        << "team";
}

void TestContactStore::sendingAddress()
{
    QFETCH(QString, first);
    QFETCH(QString, surname);
    QFETCH(QString, address);
    QFETCH(quint32, flags);
    QFETCH(QString, alias);
    QFETCH(QString, expected);
    Contact *c = person(first, surname, address, flags);
    c->setAlias(alias);
    QCOMPARE(c->sendingAddress(false), expected);
}

void TestContactStore::registration()
{
    // New contacts take the last id plus one, so starting from 4 gives 5 and 6.
    contactStore().setLastId(4);
    Contact *a = person(QStringLiteral("A"), QString(), QStringLiteral("a@x"));
    Contact *b = person(QStringLiteral("B"), QString(), QStringLiteral("b@x"));
    QCOMPARE(a->id(), 5u);
    QCOMPARE(b->id(), 6u);
    QCOMPARE(contactStore().lastId(), 6u);
    QVERIFY(contactStore().isDirty());

    // Making the two new contacts marked the store as changed. Clearing that here lets the later
    // check show that restoring a stored contact doesn't count as a change.
    contactStore().setDirty(false);
    ContactFields stored;
    // A stored contact keeps its own id, 40, and lifts the store's last id to it, so the next new
    // contact gets 41 and not 7.
    stored.id = 40;
    stored.firstName = QStringLiteral("Stored");
    auto *c = new Contact(stored);
    QCOMPARE(c->id(), 40u);
    QVERIFY(!contactStore().isDirty());
    // Ids never repeat: the next new contact comes after the stored one.
    QCOMPARE(person(QStringLiteral("D"), QString(), QString())->id(), 41u);
    QCOMPARE(listIds(), (QList<quint32>{5, 6, 40, 41}));
}

void TestContactStore::lookUpsByAddress_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("found"); // first name of the contact found, empty for none
    QTest::newRow("exact") << "ann@example.org" << "Ann";
    QTest::newRow("case-blind") << "ANN@Example.ORG" << "Ann";
    QTest::newRow("empty finds nothing") << "" << "";
    // The look-up compares the text as given apart from case, so callers must trim an address
    // themselves.
    QTest::newRow("no trimming") << " ann@example.org" << "";
    QTest::newRow("distribution list has no address") << "/lists/team.txt" << "";
    QTest::newRow("folder never matched") << "folder@example.org" << "";
    // A link keeps its target's id as text in its address field. Ann is the first contact made, so
    // the link's address is "1", and asking for "1" must not find it.
    QTest::newRow("link's id is no address") << "1" << "";
    QTest::newRow("unknown") << "nobody@example.org" << "";
}

void TestContactStore::lookUpsByAddress()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);
    // Ann has to be made first, as the row that asks for "1" counts on her having that id.
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@example.org"));
    person(QStringLiteral("Team"), QString(), QStringLiteral("/lists/team.txt"),
           ContactFlag::DistributionList);
    person(QStringLiteral("Folder"), QString(), QStringLiteral("folder@example.org"),
           ContactFlag::Folder);
    new Contact(ann->id());
    const Contact *c = findContactByAddress(asked);
    // No match gives a null pointer, turned here into an empty string so that it compares equal to
    // the empty "found" column.
    QCOMPARE(c ? c->firstName() : QString(), found);
}

void TestContactStore::lookUpsFollowChanges()
{
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@example.org"));
    // Looking up before each change matters: if results were kept from an earlier look-up, the
    // checks after the change would show a stale one.
    QCOMPARE(findContactByAddress(QStringLiteral("ann@example.org")), ann);
    ann->setAddress(QStringLiteral("ann@new.example"));
    QVERIFY(!findContactByAddress(QStringLiteral("ann@example.org")));
    QCOMPARE(findContactByAddress(QStringLiteral("ann@new.example")), ann);
    // Only the flag changes here, not the address, and that alone must take the contact out of
    // address look-ups.
    ann->setFlag(ContactFlag::DistributionList, true);
    QVERIFY(!findContactByAddress(QStringLiteral("ann@new.example")));
    ann->setFlag(ContactFlag::DistributionList, false);
    // The id is read before the deletion so that the checks after it don't go through the ann
    // pointer.
    const quint32 id = ann->id();
    QCOMPARE(findContactById(id), ann);
    deleteContact(ann);
    QVERIFY(!findContactById(id));
    QVERIFY(!findContactByAddress(QStringLiteral("ann@new.example")));
    // Id 0 means no contact, as in parentId(), where it stands for the top level, so it must not
    // match anything.
    QVERIFY(!findContactById(0));
}

void TestContactStore::firstInListOrderWins()
{
    ContactFields fields;
    fields.id = 7;
    fields.firstName = QStringLiteral("First");
    fields.address = QStringLiteral("dup@example.org");
    auto *first = new Contact(fields);
    // The id is left at 7 on purpose, so both contacts share an id, and their addresses differ
    // only in case. Both look-ups must then pick the one made first.
    fields.firstName = QStringLiteral("Second");
    fields.address = QStringLiteral("DUP@example.org");
    auto *second = new Contact(fields);
    QCOMPARE(findContactById(7), first);
    QCOMPARE(findContactByAddress(QStringLiteral("dup@example.org")), first);
    // A plain delete must also take the contact out of the look-ups. The second one, hidden until
    // now, is then found under the same id and address.
    delete first;
    QCOMPARE(findContactById(7), second);
    QCOMPARE(findContactByAddress(QStringLiteral("dup@example.org")), second);
}

void TestContactStore::linkPromotionAndRetargeting()
{
    Contact *folder = new Contact(QStringLiteral("Friends"));
    Contact *ann = person(QStringLiteral("Ann"), QStringLiteral("Smith"),
                          QStringLiteral("ann@example.org"), ContactFlag::Sign);
    // Notes and a birthday are set so that the test covers more than name and address when the
    // details move to a link.
    ann->setNotes(QStringLiteral("two\nlines"));
    ann->setBirthday(QDate(1980, 5, 17));
    auto *firstLink = new Contact(ann->id());
    firstLink->setParent(folder, false);
    auto *secondLink = new Contact(ann->id());
    QCOMPARE(ann->firstLink(), firstLink);
    QVERIFY(ann->isShared());
    // Ids are noted before the deletion to show that taking over Ann's details doesn't change a
    // link's identity.
    const quint32 firstId = firstLink->id();
    const quint32 secondId = secondLink->id();

    // Deleting a contact that has links hands its details to the first link, which keeps its own
    // id and folder. The other links are then pointed at that one. With the ids 1 for the folder,
    // 2 for Ann and 3 and 4 for the links, the second link's address goes from "2" to "3".
    deleteContact(ann);
    QCOMPARE(firstLink->id(), firstId);
    QCOMPARE(firstLink->parentId(), folder->id());
    QCOMPARE(firstLink->fullName(false), QStringLiteral("Ann Smith"));
    QCOMPARE(firstLink->emailAddress(), QStringLiteral("ann@example.org"));
    // Comparing the whole value, not just testing for Sign, shows that no flag from its time as a
    // link is left on the promoted contact.
    QCOMPARE(firstLink->flags(), quint32(ContactFlag::Sign));
    QCOMPARE(firstLink->notes(), QStringLiteral("two\nlines"));
    QCOMPARE(firstLink->birthday(), QDate(1980, 5, 17));
    QCOMPARE(secondLink->id(), secondId);
    QCOMPARE(secondLink->address(), QString::number(firstId));
    QCOMPARE(resolveLink(secondLink), firstLink);
    QCOMPARE(findContactByAddress(QStringLiteral("ann@example.org")), firstLink);
}

// A contact whose address is a number is no link: deleting the contact of that id must not
// hand it the details, nor rewrite its address.
void TestContactStore::allDigitAddressIsNoLink()
{
    Contact *target = person(QStringLiteral("Target"), QString(), QStringLiteral("t@example.org"));
    // This address has the same text as a link to target would have, "1". Only the kind of contact
    // tells the two apart, so code that looks for links must not go by the address alone.
    Contact *digits = person(QStringLiteral("Pager"), QString(), QString::number(target->id()));
    auto *link = new Contact(target->id());
    QCOMPARE(target->firstLink(), link);
    // With the real link gone, target must count as unshared, although the pager contact still
    // holds its id as an address.
    delete link;
    QVERIFY(!target->firstLink());
    QVERIFY(!target->isShared());

    deleteContact(target);
    QCOMPARE(digits->firstName(), QStringLiteral("Pager"));
    // The number is written out because target is deleted by now; as the first contact made, it
    // had id 1.
    QCOMPARE(digits->address(), QStringLiteral("1"));
    QCOMPARE(digits->flags(), 0u);

    // Retargeting leaves it alone too.
    Contact *other = person(QStringLiteral("Other"), QString(), QStringLiteral("o@example.org"));
    Contact *numbered = person(QStringLiteral("Numbered"), QString(), QString::number(other->id()));
    auto *realLink = new Contact(other->id());
    // Both numbered and realLink hold "4", the id of other, but only the real link may change to
    // "99". No contact with id 99 is needed for this.
    retargetLinks(other->id(), 99);
    QCOMPARE(numbered->address(), QString::number(other->id()));
    QCOMPARE(realLink->address(), QStringLiteral("99"));
}

void TestContactStore::deletingFolders()
{
    Contact *outer = new Contact(QStringLiteral("Outer"));
    Contact *inner = new Contact(QStringLiteral("Inner"));
    // The tree is Outer holding Inner and Auto, with Ann inside Inner. Deleting Outer moves its
    // direct children to the top level, while Ann stays in Inner because her own folder still
    // exists.
    inner->setParent(outer, false);
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@example.org"));
    ann->setParent(inner, false);
    Contact *automatic = person(QStringLiteral("Auto"), QString(), QStringLiteral("auto@x"),
                                ContactFlag::Automatic, outer->id());
    deleteContact(outer);
    QCOMPARE(inner->parentId(), 0u);
    QCOMPARE(ann->parentId(), inner->id());
    // A child that reaches the top keeps its place among the automatic contacts.
    QCOMPARE(automatic->parentId(), 0u);
    QVERIFY(automatic->hasFlag(ContactFlag::Automatic));
    // Inner was not automatic before, and reaching the top must not make it so.
    QVERIFY(!inner->hasFlag(ContactFlag::Automatic));
}

void TestContactStore::parentOntoItself()
{
    Contact *folder = new Contact(QStringLiteral("Folder"));
    // Making the folder marked the store as changed, so the flag is cleared to test setParent
    // alone.
    contactStore().setDirty(false);
    // A folder inside itself would be a loop that a walk up the parents could not leave. The call
    // must therefore do nothing at all: same parent, same flags, store still unchanged.
    folder->setParent(folder, true);
    QCOMPARE(folder->parentId(), 0u);
    QVERIFY(!folder->hasFlag(ContactFlag::Automatic));
    QVERIFY(!contactStore().isDirty());
}

void TestContactStore::birthdays_data()
{
    QTest::addColumn<QDate>("asked");
    QTest::addColumn<QStringList>("found");
    // The year is ignored: 17 May 2031 finds birthdays from 1980 and 1999. The names come in the
    // order the contacts were made.
    QTest::newRow("day and month, any year") << QDate(2031, 5, 17) << QStringList{"Ann", "Cat"};
    QTest::newRow("29 February only then") << QDate(2024, 2, 29) << QStringList{"Leap"};
    // 2023 has no 29 February, and the birthday is not moved to the next day in such years.
    QTest::newRow("not on 1 March") << QDate(2023, 3, 1) << QStringList();
}

void TestContactStore::birthdays()
{
    QFETCH(QDate, asked);
    QFETCH(QStringList, found);
    person(QStringLiteral("Ann"), QString(), QString())->setBirthday(QDate(1980, 5, 17));
    // Bob has no birthday and must not turn up for any date asked.
    person(QStringLiteral("Bob"), QString(), QString());
    person(QStringLiteral("Leap"), QString(), QString())->setBirthday(QDate(2000, 2, 29));
    person(QStringLiteral("Cat"), QString(), QString())->setBirthday(QDate(1999, 5, 17));
    QStringList names;
    for (const Contact *c : contactsWithBirthday(asked))
        names << c->firstName();
    QCOMPARE(names, found);
}

void TestContactStore::sortOrder_data()
{
    QTest::addColumn<bool>("byFirstName");
    // This list and the next two run in parallel: entry i of each belongs to the same contact, so
    // they must have equal lengths.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("surname");
    QTest::addColumn<QStringList>("organisation");
    QTest::addColumn<QStringList>("sorted");
    // Able comes before Zed, so Zoe leads. The row with the setting on uses the same people and
    // gets the reverse.
    QTest::newRow("surname first")
        << false << QStringList{"Zoe", "Adam"} << QStringList{"Able", "Zed"} << QStringList{"", ""}
        << QStringList{"Zoe", "Adam"};
    // With no surname, the last word of the first name is the sort key: "Zeta" comes after
    // "Young". Sorting by "Mary" would put her first.
    QTest::newRow("two words in the first name sort by the second")
        << false << QStringList{"Mary Zeta", "Bob"} << QStringList{"", "Young"}
        << QStringList{"", ""} << QStringList{"Bob", "Mary Zeta"};
    // A contact without any name sorts by its organisation, "Acme" before "Mills". It appears as
    // an empty string in the result because only first names are listed.
    QTest::newRow("organisation only")
        << false << QStringList{"", "Bob"} << QStringList{"", "Mills"}
        << QStringList{"Acme", ""} << QStringList{"", "Bob"};
    QTest::newRow("first names decide when asked")
        << true << QStringList{"Zoe", "Adam"} << QStringList{"Able", "Zed"} << QStringList{"", ""}
        << QStringList{"Adam", "Zoe"};
    QTest::newRow("case-blind") << false << QStringList{"x", "y"} << QStringList{"beta", "Alpha"}
                                << QStringList{"", ""} << QStringList{"y", "x"};
}

void TestContactStore::sortOrder()
{
    QFETCH(bool, byFirstName);
    QFETCH(QStringList, first);
    QFETCH(QStringList, surname);
    QFETCH(QStringList, organisation);
    QFETCH(QStringList, sorted);
    // compareContacts is given just the two contacts, so the setting must be in place before the
    // sort starts.
    Config::setBool(ConfigKey::SortByFirstName, byFirstName);
    QList<Contact *> contacts;
    for (int i = 0; i < first.size(); ++i) {
        Contact *c = person(first.at(i), surname.at(i), QString());
        c->setOrganisation(organisation.at(i));
        contacts << c;
    }
    // std::sort needs a strict order, so the comparison is "< 0": two equal contacts must give
    // false both ways round.
    std::sort(contacts.begin(), contacts.end(),
              [](Contact *a, Contact *b) { return compareContacts(a, b) < 0; });
    QStringList names;
    for (const Contact *c : std::as_const(contacts))
        names << c->firstName();
    QCOMPARE(names, sorted);

    // A link sorts as its target; a link to nothing sorts first.
    auto *link = new Contact(contacts.last()->id());
    // The link has no name of its own; a result of 0 shows that its target's details were
    // compared.
    QCOMPARE(compareContacts(link, contacts.last()), 0);
    // No contact has the id 9999, so this link leads nowhere. It is compared with the first of the
    // sorted contacts, so coming before that one means coming before them all.
    auto *dangling = new Contact(quint32(9999));
    QVERIFY(compareContacts(dangling, contacts.first()) < 0);
}

void TestContactStore::automaticContacts()
{
    person(QStringLiteral("Known"), QString(), QStringLiteral("known@example.org"));
    // Differs from the stored address only in case, so nothing is added and the existing contact
    // stays as it is.
    addAutomaticContact(QStringLiteral("Known Again"), QStringLiteral("KNOWN@example.org"));
    addAutomaticContact(QStringLiteral("New Person"), QStringLiteral("new@example.org"));
    addAutomaticContact(QStringLiteral("Nobody"), QString());
    // Of the three calls only New Person adds a contact. The one without an address is ignored,
    // which leaves two in the store.
    QCOMPARE(contactStore().contacts().size(), 2);
    const Contact *made = findContactByAddress(QStringLiteral("new@example.org"));
    // QVERIFY leaves the test on a null pointer, before the lines below would use it.
    QVERIFY(made);
    QCOMPARE(made->fullName(false), QStringLiteral("New Person"));
    QVERIFY(made->hasFlag(ContactFlag::Automatic));
}

QTEST_MAIN(TestContactStore)
#include "tst_contactstore.moc"
