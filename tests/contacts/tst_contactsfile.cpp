// The "Contacts" file and the older "AddressBook": golden bytes, the fall-back chain, ids,
// repairs of damaged parents, birthdays across locales and a failed write.
#include "contactsfixture.h"

#include "contacts/contactlistview_p.h"
#include "contacts/contactsfile_p.h"

#include <QTest>

using namespace contactsfixture;

namespace {

// The three names the reader can fall back on, in the directory the test process uses for its
// settings. A backup is the file's own name with ".backup" after it.
QString contactsPath() { return configFile(QStringLiteral("Contacts")); }
QString backupPath() { return contactsPath() + QStringLiteral(".backup"); }
QString addressBookPath() { return configFile(QStringLiteral("AddressBook")); }

// Hand-written from the file's description: the counter, a folder, a contact in it with
// every kind of escape, and the end line.
const QByteArray golden =
    "7\n"
    "contact 3\n"
    "flags 2\n"
    "parent 0\n"
    "name Friends\n"
    "endcontact\n"
    "contact 5\n"
    "flags 80\n"
    "parent 3\n"
    "birthdate Fri May 17 1985\n"
    "alias annie\n"
    "title Dr\n"
    "name Ann\n"
    "surname Smith\n"
    "address ann@example.org\n"
    "org Acme\n"
    "homeaddress 1 High St\n"
    "hometown Bath\n"
    "workurl http://acme.example/\n"
    "department  Sales \n"
    "notes line one\\nline\\ttwo \\\\ back\\r\n"
    "endcontact\n"
    "end\n";

// Fills the store so that writing it must give the golden bytes. Fields left empty, such as the
// folder's surname, get no line in the file. The order of the assignments is free, as the writer
// sets the order of the lines.
void buildGoldenStore()
{
    ContactFields folder;
    folder.id = 3;
    folder.firstName = QStringLiteral("Friends");
    folder.flags = ContactFlag::Folder;
    new Contact(folder);
    ContactFields ann;
    ann.id = 5;
    // Two flags joined, written as the single number on the "flags 80" line.
    ann.flags = ContactFlag::Sign | ContactFlag::Encrypt;
    ann.parentId = 3;
    ann.birthday = QDate(1985, 5, 17);
    ann.alias = QStringLiteral("annie");
    ann.title = QStringLiteral("Dr");
    ann.firstName = QStringLiteral("Ann");
    ann.surname = QStringLiteral("Smith");
    ann.address = QStringLiteral("ann@example.org");
    ann.organisation = QStringLiteral("Acme");
    ann.home.address = QStringLiteral("1 High St");
    ann.home.town = QStringLiteral("Bath");
    ann.work.url = QStringLiteral("http://acme.example/");
    // The outer spaces must survive. In the file one space parts the key from the value, so
    // "department" is followed by two.
    ann.department = QStringLiteral(" Sales ");
    // Holds each character that needs an escape. A real line break in a value would end the line
    // and spoil the file, so it is stored as a backslash and a letter, and a backslash itself is
    // doubled.
    ann.notes = QStringLiteral("line one\nline\ttwo \\ back\r");
    new Contact(ann);
    // Higher than the greatest id in use, which is 5, to show that the first line holds the
    // counter of ids given out and not the highest one present.
    contactStore().setLastId(7);
    // Set so that the check after writing proves that a successful write clears it.
    contactStore().setDirty(true);
}

// One line per contact: id, parent, flags, names and address.
QStringList summaries()
{
    // An example is "1 p0 f0 Ann||a@x". For a link the last part is the id it points to, as in "5
    // p0 f8 ||2".
    QStringList out;
    // The three texts go in with one arg() call, so a percent sign in a name is not taken for a
    // place to fill.
    for (const Contact *c : std::as_const(contactStore().contacts()))
        out << QStringLiteral("%1 p%2 f%3 %4|%5|%6")
                   .arg(c->id())
                   .arg(c->parentId())
                   .arg(c->flags())
                   .arg(c->firstName(), c->surname(), c->address());
    return out;
}

} // namespace

class TestContactsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }
    void cleanup() { forgetContacts(); }

    void goldenBytesAndRoundTrip();
    void fallBacks_data();
    void fallBacks();
    void idsBelowTheFirstLine();
    void parentCycles_data();
    void parentCycles();
    void birthdates_data();
    void birthdates();
    void failedWriteKeepsEverything();
};

// Writes, reads and writes again. The bytes are compared with hand-written ones, since a round
// trip alone would pass if writer and reader shared the same mistake.
void TestContactsFile::goldenBytesAndRoundTrip()
{
    buildGoldenStore();
    QVERIFY(writeContacts());
    QVERIFY(!contactStore().isDirty());
    QCOMPARE(fileBytes(contactsPath()), golden);
    // The fields are copied out now because forgetContacts() is about to drop the contacts
    // themselves.
    const QList<ContactFields> before = [] {
        QList<ContactFields> all;
        for (const Contact *c : std::as_const(contactStore().contacts()))
            all << c->fields();
        return all;
    }();

    forgetContacts();
    QVERIFY(readContacts(false));
    // A different size ends the test here, so the indexing below stays in range.
    QCOMPARE(contactStore().contacts().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        const ContactFields read = contactStore().contacts().at(i)->fields();
        const ContactFields &want = before.at(i);
        QCOMPARE(read.id, want.id);
        QCOMPARE(read.flags, want.flags);
        QCOMPARE(read.parentId, want.parentId);
        QCOMPARE(read.birthday, want.birthday);
        QCOMPARE(read.notes, want.notes);
        QCOMPARE(read.department, want.department);
        QVERIFY(read.home == want.home);
        QVERIFY(read.work == want.work);
        QCOMPARE(read.alias, want.alias);
        QCOMPARE(read.title, want.title);
    }
    // The counter comes back from the first line as 7, although the highest id read is 5.
    QCOMPARE(contactStore().lastId(), 7u);
    QVERIFY(!contactStore().isDirty());
    // Reading a complete file also copies it to the backup, byte for byte.
    QCOMPARE(fileBytes(backupPath()), golden);
    // Marks the store as changed, so that the second write is a real save of what was read.
    contactStore().setDirty(true);
    QVERIFY(writeContacts());
    QCOMPARE(fileBytes(contactsPath()), golden);
    QVERIFY(reportTexts().isEmpty());
}

// The reader tries "Contacts", its backup, "AddressBook" and then that file's backup. The "end"
// line tells a complete file from one cut short. The last column says whether reading left
// something that needs saving.
void TestContactsFile::fallBacks_data()
{
    QTest::addColumn<QByteArray>("contacts");    // null: no file
    QTest::addColumn<QByteArray>("backup");      // null: no file
    QTest::addColumn<QByteArray>("addressBook"); // null: no file
    QTest::addColumn<QByteArray>("addressBookBackup");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("dirty");
    // A null array means that the file is not made at all, which differs from an empty file.
    const QByteArray none;
    QTest::newRow("good file")
        << QByteArray("2\ncontact 1\nflags 0\nparent 0\nname Ann\naddress a@x\nendcontact\nend\n")
        << none << none << none << QStringList{"1 p0 f0 Ann||a@x"} << false;
    QTest::newRow("CR LF lines")
        << QByteArray("2\r\ncontact 1\r\nflags 0\r\nparent 0\r\nname Ann\r\nendcontact\r\nend\r\n")
        << none << none << none << QStringList{"1 p0 f0 Ann||"} << false;
    // Both files hold id 1, so the name shows which one was read.
    QTest::newRow("end lost: the backup")
        << QByteArray("2\ncontact 1\nname Damaged\nendcontact\n")
        << QByteArray("2\ncontact 1\nname Backup\nendcontact\nend\n") << none << none
        << QStringList{"1 p0 f0 Backup||"} << false;
    // With no further copy to turn to, the backup needs no "end" line. Even its last block counts,
    // though "endcontact" is missing: Two is kept.
    QTest::newRow("backup without end taken as far as it goes")
        << QByteArray("2\ncontact 1\nname Damaged\n")
        << QByteArray("3\ncontact 1\nname One\nendcontact\ncontact 2\nname Two\n") << none << none
        << QStringList{"1 p0 f0 One||", "2 p0 f0 Two||"} << false;
    QTest::newRow("old key url is the work web address")
        << QByteArray("1\ncontact 1\nname Old\nurl http://old.example/\nendcontact\nend\n")
        << none << none << none << QStringList{"1 p0 f0 Old||"} << false;
    // The counter is 4, so the contact gets 5. That id is not in the file yet, which leaves the
    // store dirty.
    QTest::newRow("block without contact line gets a fresh id")
        << QByteArray("4\nname Nameless\nendcontact\nend\n") << none << none << none
        << QStringList{"5 p0 f0 Nameless||"} << true;
    // Flag 8 marks a link and its address is the target's id. Pointing to itself it could never be
    // resolved, so it gets id 5 and keeps pointing to 2, which no contact has any more.
    QTest::newRow("link naming itself gets a fresh id")
        << QByteArray("4\ncontact 2\nflags 8\naddress 2\nendcontact\nend\n") << none << none
        << none << QStringList{"5 p0 f8 ||2"} << false;
    QTest::newRow("missing parent goes to the top")
        << QByteArray("4\ncontact 2\nparent 9\nname Orphan\nendcontact\nend\n") << none << none
        << none << QStringList{"2 p0 f0 Orphan||"} << false;
    // The main file has no "end" line, so the backup is read, and there parents are taken as they
    // stand: 9 is kept though no such contact exists.
    QTest::newRow("missing parent kept when the backup was read")
        << QByteArray("4\n") << QByteArray("4\ncontact 2\nparent 9\nname Orphan\nendcontact\n")
        << none << none << QStringList{"2 p9 f0 Orphan||"} << false;
    // An id that is no number counts as missing, so the counter's 1 leads to id 2. Unreadable
    // flags become 0, and a line with an unknown key is passed over.
    QTest::newRow("unknown keys and bad numbers")
        << QByteArray("1\ncontact x\nflags y\nsomething else\nname Odd\nendcontact\nend\n")
        << none << none << none << QStringList{"2 p0 f0 Odd||"} << true;
    // Tabs part the fields here: id, name, address, organisation and alias by position, then
    // fields marked by a first letter, F for flags and S for the sound. An unknown letter is
    // ignored. The whole name goes into the first name, and a line with nothing but an id makes no
    // contact.
    QTest::newRow("address book when no contacts file")
        << none << none
        << QByteArray("5\n3\tAnn Smith\tann@x\tAcme\tannie\tF4\tSding.wav\tXignored\n"
                      "4\tNo Address\n7\nend\n")
        << none << QStringList{"3 p0 f4 Ann Smith||ann@x", "4 p0 f0 No Address||"} << false;
    QTest::newRow("address book without end: its backup")
        << none << none << QByteArray("5\n3\tDamaged\n")
        << QByteArray("5\n6\tFrom Backup\tb@x\n") << QStringList{"6 p0 f0 From Backup||b@x"}
        << false;
    // A first start without any file is a success with an empty store, not an error.
    QTest::newRow("nothing at all") << none << none << none << none << QStringList() << false;
}

void TestContactsFile::fallBacks()
{
    QFETCH(QByteArray, contacts);
    QFETCH(QByteArray, backup);
    QFETCH(QByteArray, addressBook);
    QFETCH(QByteArray, addressBookBackup);
    QFETCH(QStringList, expected);
    QFETCH(bool, dirty);
    QDir().mkpath(configDirectory());
    if (!contacts.isNull())
        putFile(contactsPath(), contacts);
    if (!backup.isNull())
        putFile(backupPath(), backup);
    if (!addressBook.isNull())
        putFile(addressBookPath(), addressBook);
    if (!addressBookBackup.isNull())
        putFile(addressBookPath() + QStringLiteral(".backup"), addressBookBackup);

    // Reading succeeds in every row, even from damaged files, and the user is told nothing.
    QVERIFY(readContacts(false));
    QCOMPARE(summaries(), expected);
    QCOMPARE(contactStore().isDirty(), dirty);
    QVERIFY(reportTexts().isEmpty());
    // Compared as a QByteArray, because the tag is a plain char pointer and two pointers would be
    // compared by address.
    if (QTest::currentDataTag() == QByteArray("old key url is the work web address"))
        QCOMPARE(contactStore().contacts().first()->workAddress().url,
                 QStringLiteral("http://old.example/"));
    if (QTest::currentDataTag() == QByteArray("address book when no contacts file")) {
        QCOMPARE(contactStore().contacts().first()->organisation(), QStringLiteral("Acme"));
        QCOMPARE(contactStore().contacts().first()->alias(), QStringLiteral("annie"));
        QCOMPARE(contactStore().contacts().first()->sample(), QStringLiteral("ding.wav"));
        // The older file gets its own backup when it is read.
        QCOMPARE(fileBytes(addressBookPath() + QStringLiteral(".backup")), addressBook);
        // Never written: the next save goes to "Contacts".
        QVERIFY(!QFile::exists(contactsPath()));
    }
    // Applies to rows whose main file is complete. The line breaks around "end" keep "endcontact"
    // from matching.
    if (!contacts.isNull() && (contacts.contains("\nend\n") || contacts.contains("\nend\r\n")))
        QCOMPARE(fileBytes(backupPath()), contacts);
}

// The counter on the first line may be lower than the ids below it: new contacts must still
// get ids nobody has.
void TestContactsFile::idsBelowTheFirstLine()
{
    QDir().mkpath(configDirectory());
    // The counter says 2 while ids 5 and 9 follow. The first block has no id, and taking the next
    // number at once would give 3; the expected 10 shows that the ids below are taken into
    // account.
    putFile(contactsPath(), "2\nname First New\nendcontact\ncontact 5\nname Five\nendcontact\n"
                            "contact 9\nname Nine\nendcontact\nend\n");
    QVERIFY(readContacts(false));
    // File order is kept, so the contact with the fresh id stays first.
    QCOMPARE(listIds(), (QList<quint32>{10, 5, 9}));
    QCOMPARE(person(QStringLiteral("Later"), QString(), QString())->id(), 11u);
    QCOMPARE(contactStore().lastId(), 11u);
    QVERIFY(writeContacts());
    // The raised counter is what gets saved, so the next start does not fall back to 2.
    QVERIFY(fileBytes(contactsPath()).startsWith("11\n"));
}

// A cycle is broken by moving one contact to the top level: the first of its members in the file.
// The others keep their parents, so as much of the tree as possible is saved.
void TestContactsFile::parentCycles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("fromBackup");
    QTest::addColumn<QStringList>("parents"); // id:parent after reading
    QTest::newRow("self") << QByteArray("9\ncontact 1\nflags 2\nparent 1\nname Self\nendcontact\nend\n")
                          << false << QStringList{"1:0"};
    // Contact 2 comes first in the file, so it is moved to the top, and 1 stays inside it.
    QTest::newRow("pair") << QByteArray("9\ncontact 2\nflags 2\nparent 1\nname B\nendcontact\n"
                                        "contact 1\nflags 2\nparent 2\nname A\nendcontact\nend\n")
                          << false << QStringList{"2:0", "1:2"};
    // Contact 4 leads into the cycle but is not part of it, so it keeps parent 3 although it comes
    // first. Contact 1 is the first real member and is the one cut loose.
    QTest::newRow("three, entered from outside")
        << QByteArray("9\ncontact 4\nparent 3\nname Inside\nendcontact\n"
                      "contact 1\nflags 2\nparent 3\nname A\nendcontact\n"
                      "contact 2\nflags 2\nparent 1\nname B\nendcontact\n"
                      "contact 3\nflags 2\nparent 2\nname C\nendcontact\nend\n")
        << false << QStringList{"4:3", "1:0", "2:1", "3:2"};
    // Parents are not repaired when the backup is read, so the tree below has to cope with a real
    // cycle.
    QTest::newRow("pair read from the backup stays a cycle")
        << QByteArray("9\ncontact 1\nflags 2\nparent 2\nname A\nendcontact\n"
                      "contact 2\nflags 2\nparent 1\nname B\nendcontact\n")
        << true << QStringList{"1:2", "2:1"};
}

// A cycle of parents must neither hang nor crash the trees that show it.
void TestContactsFile::parentCycles()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, fromBackup);
    QFETCH(QStringList, parents);
    QDir().mkpath(configDirectory());
    // In the backup row no main file exists, which is what sends the reader to the backup.
    putFile(fromBackup ? backupPath() : contactsPath(), file);
    QVERIFY(readContacts(false));
    QStringList read;
    for (const Contact *c : std::as_const(contactStore().contacts()))
        read << QStringLiteral("%1:%2").arg(c->id()).arg(c->parentId());
    QCOMPARE(read, parents);

    // Built from the store as read. Each contact must get a row, even one that cannot be reached
    // from the top by way of its parents.
    ContactListView tree(nullptr, false);
    for (Contact *c : std::as_const(contactStore().contacts()))
        QVERIFY(tree.rowOf(c));
    tree.expandAll();
    // The tree is already showing, so this checks that a contact made later is added to it.
    Contact *newFolder = new Contact(QStringLiteral("New"));
    QVERIFY(tree.rowOf(newFolder));
    // In the backup row this takes a member out of the cycle while the tree is showing it; the
    // contacts left must still have rows.
    deleteContact(contactStore().contacts().first());
    for (Contact *c : std::as_const(contactStore().contacts()))
        QVERIFY(tree.rowOf(c));
}

// The text has four words: weekday, month, day and year. An invalid date stands for text that
// cannot be read.
void TestContactsFile::birthdates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::newRow("English under C") << "Fri May 17 1985" << "C" << QDate(1985, 5, 17);
    QTest::newRow("English under German") << "Fri May 17 1985" << "de_DE" << QDate(1985, 5, 17);
    // Files may hold month names in the language of the system that wrote them, so the given
    // locale's names are accepted beside the English ones.
    QTest::newRow("German under German") << "Fr. Mai 17 1985" << "de_DE" << QDate(1985, 5, 17);
    QTest::newRow("German March under German") << "Mo. März 4 2002" << "de_DE" << QDate(2002, 3, 4);
    QTest::newRow("German under C is unreadable") << "Fr. Mai 17 1985" << "C" << QDate();
    // The weekday must be there but is not checked, as the other three words already fix the date.
    QTest::newRow("weekday unchecked") << "Xyz Jan 1 1970" << "C" << QDate(1970, 1, 1);
    QTest::newRow("month case-blind") << "Thu jan 1 1970" << "C" << QDate(1970, 1, 1);
    QTest::newRow("impossible day") << "Mon Feb 30 2001" << "C" << QDate();
    // Without the weekday the words no longer stand where they are expected, so the text is
    // refused.
    QTest::newRow("three words") << "May 17 1985" << "C" << QDate();
    QTest::newRow("not a number") << "Fri May x 1985" << "C" << QDate();
}

void TestContactsFile::birthdates()
{
    QFETCH(QString, text);
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QCOMPARE(parseBirthdate(text, QLocale(locale)), date);
    // Whatever the system's locale, the writer's names are English and read back anywhere.
    if (date.isValid()) {
        // Unreadable rows have no date to write, which is why this part is for valid ones.
        const QString written = birthdateText(date);
        QCOMPARE(parseBirthdate(written, QLocale::c()), date);
        QCOMPARE(parseBirthdate(written, QLocale(QStringLiteral("de_DE"))), date);
        QCOMPARE(parseBirthdate(written, QLocale::system()), date);
    }
    // Fixes the exact text for one date, with English names whatever the row's locale is.
    QCOMPARE(birthdateText(QDate(2024, 12, 31)), QStringLiteral("Tue Dec 31 2024"));
}

// A save that fails must leave the file, its backup and the unsaved change as they were, so that a
// later save can still succeed.
void TestContactsFile::failedWriteKeepsEverything()
{
    buildGoldenStore();
    QVERIFY(writeContacts());
    forgetContacts();
    QVERIFY(readContacts(false));
    // Taken after reading, which is what makes the backup, and compared after the failed write.
    const QByteArray backupBefore = fileBytes(backupPath());
    person(QStringLiteral("Unsaved"), QString(), QStringLiteral("u@example.org"));
    // Adding the contact marks the store by itself; the test does not set the flag.
    QVERIFY(contactStore().isDirty());
    // The "~" file cannot be made: a directory stands in its place.
    QVERIFY(QDir().mkpath(contactsPath() + QLatin1Char('~')));
    QVERIFY(!writeContacts());
    // Still dirty, so the change is not taken for saved.
    QVERIFY(contactStore().isDirty());
    QCOMPARE(fileBytes(contactsPath()), golden);
    QCOMPARE(fileBytes(backupPath()), backupBefore);
    // One failure gives one report to the user.
    QCOMPARE(reportTexts(), QStringList{"Unable to write address book"});
    QVERIFY(QDir(contactsPath() + QLatin1Char('~')).removeRecursively());
    // With the obstacle gone the same store is saved without any repair, and the contact added
    // before the failure is in the file.
    QVERIFY(writeContacts());
    QVERIFY(!contactStore().isDirty());
    QVERIFY(fileBytes(contactsPath()).contains("name Unsaved\n"));
}

QTEST_MAIN(TestContactsFile)
#include "tst_contactsfile.moc"
