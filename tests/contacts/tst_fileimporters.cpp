// The importers: the Agent and RISC OS address-book files, vCard files, and the "Import
// Contacts" list the directory and program sources fill.
#include "contactsfixture.h"

#include "contacts/addressbookimporter_p.h"
#include "contacts/contactrecord_p.h"
#include "contacts/fileimporters_p.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace contactsfixture;

namespace {

// One line per contact: the folder's name or "-", first name, address, alias, notes.
QStringList imported()
{
    // Contacts are taken in store order, so a comparison with this list also checks the order in
    // which an import creates them. Notes go in unescaped, so one entry may hold line breaks, as
    // in "first\nsecond\n third".
    QStringList out;
    for (const Contact *c : std::as_const(contactStore().contacts())) {
        // A parent id that belongs to no contact gives null, which prints as "-"; that is how
        // contacts at the top appear. A folder at the top reads "[F]-|Friends|||".
        const Contact *folder = findContactById(c->parentId());
        // The arg() call with several arguments fills the placeholders in one pass, so a "%1"
        // inside a name or a note would stay as it is.
        out << QStringLiteral("%1%2|%3|%4|%5|%6")
                   .arg(c->isFolder() ? QStringLiteral("[F]") : QString(),
                        folder ? folder->firstName() : QStringLiteral("-"), c->firstName(),
                        c->address(), c->alias(), c->notes());
    }
    return out;
}

} // namespace

// The importers write into one contact store shared by the whole process, and the checks compare
// its full contents. Each test, and each row of a data-driven test, therefore has to start from an
// empty store.
class TestFileImporters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    // Qt Test calls this pair around each data row, not just around each test function, so rows
    // cannot see each other's contacts or reports.
    void init() { cleanSlate(); }
    void cleanup() { forgetContacts(); }

    void agent_data();
    void agent();
    void riscOs_data();
    void riscOs();
    void unreadableFiles();
    void vCardFiles_data();
    void vCardFiles();
    void vCardPhotoNotHeld();
    void reflowedAddressLines();
    void importList();
    void importListOrder_data();
    void importListOrder();
};

// Each row pairs the raw bytes of a file with the lines imported() must then return; an empty list
// means the file is accepted but creates nothing.
void TestFileImporters::agent_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("contacts");
    // A line that starts with a space continues the comment and loses just that one space: "
    // third" arrives as " third". The second entry ends its lines with CRLF, and no carriage
    // return may reach the name or the address.
    QTest::newRow("two entries, continued comments")
        << QByteArray("Name: Ann Smith\nAddresses: ann@x, ann2@x\nComments: first\n second\n"
                      "  third\nName: Bob\r\nAddresses: bob@x\r\n")
        << QStringList{"-|Ann Smith|ann@x, ann2@x||first\nsecond\n third", "-|Bob|bob@x||"};
    // Only a Name line starts a contact, so the fields before the first one have nothing to belong
    // to and are dropped.
    QTest::newRow("no Name line creates nothing")
        << QByteArray("Addresses: x@x\nComments: lost\n") << QStringList();
    QTest::newRow("a name without addresses") << QByteArray("Name: Solo\n") << QStringList{"-|Solo|||"};
    // "Other: x" is no known field but still ends the comment, so the indented " two" after it is
    // not appended.
    QTest::newRow("continuation ends at an unindented line")
        << QByteArray("Name: C\nComments: one\nOther: x\n two\n") << QStringList{"-|C|||one"};
    QTest::newRow("prefixes are case-sensitive") << QByteArray("name: lower\n") << QStringList();
}

void TestFileImporters::agent()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, contacts);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("agent.txt"));
    putFile(path, file);
    QVERIFY(importAgentAddressBook(path));
    QCOMPARE(imported(), contacts);
    // The store is marked as changed only if a contact was created. An import that yields nothing
    // must leave it unmarked, which would otherwise lead to a needless save.
    QCOMPARE(contactStore().isDirty(), !contacts.isEmpty());
}

void TestFileImporters::riscOs_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("contacts");
    // "Lonely" has no tab and so no address, and a line without an address is passed over. The
    // line after it is still read.
    QTest::newRow("name only creates nothing; name and address at the top")
        << QByteArray("Lonely\nAnn\tann@x\n") << QStringList{"-|Ann|ann@x||"};
    // The line splits at tabs into name, address, alias and, as the seventh field, group; fields
    // 4, 5, 6 and 8 are ignored. "Bob Jones <bob@x>" is reduced to bob@x. The folder is created
    // before its contact and so comes first in the store.
    QTest::newRow("fields 1, 2, 3 and 7, trimmed")
        << QByteArray(" Bob \t Bob Jones <bob@x> \t bj \t4\t5\t6\t Friends \t8\n")
        << QStringList{"[F]-|Friends|||", "Friends|Bob|bob@x|bj|"};
    QTest::newRow("# addresses skipped") << QByteArray("Group\t#list\nAnn\tann@x\n")
                                         << QStringList{"-|Ann|ann@x||"};
    // Five tabs after the address leave fields 3 to 6 empty and put the group seventh. The second
    // "Work" line finds the folder made by the first, while "work" differs in case and gets a
    // folder of its own.
    QTest::newRow("one folder per group name")
        << QByteArray("A\ta@x\t\t\t\t\tWork\nB\tb@x\t\t\t\t\tWork\nC\tc@x\t\t\t\t\twork\n")
        << QStringList{"[F]-|Work|||", "Work|A|a@x||", "Work|B|b@x||", "[F]-|work|||", "work|C|c@x||"};
}

void TestFileImporters::riscOs()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, contacts);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("riscos.txt"));
    putFile(path, file);
    QVERIFY(importRiscOsAddressBook(path));
    QCOMPARE(imported(), contacts);
    // The contact carries its group as its organisation.
    for (const Contact *c : std::as_const(contactStore().contacts())) {
        // Folders and contacts at the top have no parent to find, so the organisation is checked
        // only for contacts inside a folder.
        const Contact *folder = findContactById(c->parentId());
        if (folder)
            QCOMPARE(c->organisation(), folder->firstName());
    }
}

// Two separate things are checked: which existing folder a group name may match, and what a file
// that cannot be read leads to.
void TestFileImporters::unreadableFiles()
{
    QTemporaryDir dir;
    // A folder of the group's name at the top is reused; one inside another folder is not.
    Contact *top = new Contact(QStringLiteral("Top"));
    // Constructing a contact also enters it in the store, which is how the import can find these
    // folders without any further call.
    Contact *outer = new Contact(QStringLiteral("Outer"));
    Contact *nested = new Contact(QStringLiteral("Nested"));
    nested->setParent(outer, false);
    putFile(dir.filePath(QStringLiteral("groups.txt")), "A\ta@x\t\t\t\t\tTop\nB\tb@x\t\t\t\t\tNested\n");
    QVERIFY(importRiscOsAddressBook(dir.filePath(QStringLiteral("groups.txt"))));
    QCOMPARE(findContactByAddress(QStringLiteral("a@x"))->parentId(), top->id());
    const Contact *b = findContactByAddress(QStringLiteral("b@x"));
    // The group "Nested" must not land in the folder inside "Outer". A new folder of that name is
    // made instead, and its parent id 0 puts it at the top.
    QVERIFY(b->parentId() != nested->id());
    QCOMPARE(findContactById(b->parentId())->parentId(), 0u);

    // A path with no file and a path that is a directory both make the import return false, and
    // each adds its own report, hence two identical texts.
    QVERIFY(!importAgentAddressBook(dir.filePath(QStringLiteral("missing.txt"))));
    QVERIFY(!importRiscOsAddressBook(dir.path()));
    QCOMPARE(reportTexts(), (QStringList{"Unable to read address book file",
                                         "Unable to read address book file"}));
}

void TestFileImporters::vCardFiles_data()
{
    // Null and empty are different cases here: QByteArray() leaves the file unwritten, while ""
    // writes one of zero length. They lead to different messages, "was not found" and "is empty".
    QTest::addColumn<QList<QByteArray>>("files"); // null: no such file
    // False means that the import stopped at a file. Cards or values that were skipped do not
    // count as failure, so those rows still expect true.
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("surnames");
    // The one message after the import; empty when every card came in whole.
    QTest::addColumn<QString>("report");
    const QByteArray three = "BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:B\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nN:C\r\nEND:VCARD\r\n";
    QTest::newRow("a file of three cards gives three contacts")
        << QList<QByteArray>{three} << true << QStringList{"A", "B", "C"} << "";
    // Files are read in order and the first unusable one ends the import, but contacts already
    // made are kept. Numbering starts at 0, so card1.vcf is the second file.
    QTest::newRow("the second of three files empty: the first only")
        << QList<QByteArray>{"N:First\n", "", "N:Third\n"} << false << QStringList{"First"}
        << "Contacts imported: 1.\n\"card1.vcf\" is empty, so the files after it were not read.";
    QTest::newRow("a missing file stops too")
        << QList<QByteArray>{"N:First\n", QByteArray(), "N:Third\n"} << false << QStringList{"First"}
        << "Contacts imported: 1.\n\"card1.vcf\" was not found, so the files after it were not read.";
    // With no file left to skip, the message drops the part about the files after it.
    QTest::newRow("the last file empty")
        << QList<QByteArray>{"N:First\n", ""} << false << QStringList{"First"}
        << "Contacts imported: 1.\n\"card1.vcf\" is empty.";
    QTest::newRow("a file without BEGIN is one card")
        << QList<QByteArray>{"N:Loose;One\nNOTE:x\n"} << true << QStringList{"Loose"} << "";
    QTest::newRow("a file holding no card says so")
        << QList<QByteArray>{"hello\nworld\n"} << true << QStringList{}
        << "No contacts were imported.\n"
           "1 card skipped: it holds nothing the address book keeps (line 1)";
    QTest::newRow("what a card cannot keep is told, with its contact")
        << QList<QByteArray>{
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nUID:1234\r\n"
               "TEL:1\r\nTEL:2\r\nTEL:3\r\nTEL:4\r\nTEL:5\r\nTEL:6\r\nTEL;TYPE=CELL:7\r\n"
               "EMAIL:a@x\r\nEMAIL:b@x\r\nEMAIL:c@x\r\nEMAIL:d@x\r\n"
               "BDAY:1985-02-30\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\r\n"
               "NICKNAME:Annie\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b:AAAA\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nN:Jones;Bob\r\nBDAY:--0414\r\nPHOTO;ENCODING=b:AAAA\r\nEND:VCARD\r\n"}
        << true << QStringList{"Smith", "Jones"}
        << "Contacts imported: 2.\n"
           "1 phone number not imported: every phone field of its contact is taken (Ann Smith)\n"
           "1 e-mail address not imported: every e-mail field of its contact is taken (Ann Smith)\n"
           "1 birthday not imported: the date 1985-02-30 does not exist (Ann Smith)\n"
           "3 values not imported: the address book has no field for them (PHOTO, NICKNAME)\n"
           "1 card skipped: it holds nothing the address book keeps (line 20)\n"
           "and 1 more for another reason";
}

void TestFileImporters::vCardFiles()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(bool, result);
    QFETCH(QStringList, surnames);
    QFETCH(QString, report);
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < files.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("card%1.vcf").arg(i));
        // The path is passed on even when no file was written, which is what produces the "was not
        // found" case.
        if (!files.at(i).isNull())
            putFile(path, files.at(i));
        paths << path;
    }
    QCOMPARE(importVCardFiles(paths), result);
    QStringList read;
    for (const Contact *c : std::as_const(contactStore().contacts()))
        read << c->surname();
    QCOMPARE(read, surnames);
    // However many files and reasons there are, the user gets at most one message, and none when
    // everything came in.
    QCOMPARE(reportTexts(), report.isEmpty() ? QStringList() : QStringList{report});
}

// A card's photo of many megabytes streams past: the import holds the cards' kept values,
// not the file. A long note is decoded a megabyte at a time, characters across the seams.
void TestFileImporters::vCardPhotoNotHeld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.vcf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Big;Photo\r\nPHOTO;ENCODING=b;TYPE=JPEG:");
    // A line break followed by a space is vCard folding, so these 77-byte pieces form a single
    // value. 300000 of them make about 23 MB, and "AA==" continues the last one.
    const QByteArray line = QByteArray(74, 'Q') + "\r\n ";
    for (int i = 0; i < 300000; ++i)
        file.write(line);
    file.write("AA==\r\nEMAIL:big@x\r\n");
    // Counted from the start of the value, the two bytes of "ü" are 1048575 and 1048576, on either
    // side of the first megabyte. After "€" and the run of b, the four-byte emoji starts at
    // 2097150 and crosses the second seam at 2097152. Changing either length moves a character off
    // its seam.
    const QString note = QString(1024 * 1024 - 1, QLatin1Char('a')) + QStringLiteral("\u00fc\u20ac")
        + QString(1024 * 1024 - 6, QLatin1Char('b')) + QStringLiteral("\U0001F600 end");
    // The note is written as one unfolded line, so it is the length of the value that forces
    // decoding in parts.
    file.write("NOTE:" + note.toUtf8() + "\r\nEND:VCARD\r\n");
    file.close();
    QVERIFY(importVCardFiles({path}));
    QCOMPARE(contactStore().contacts().size(), 1);
    // EMAIL follows the photo in the card, so finding it shows that the end of the skipped value
    // was recognised.
    QCOMPARE(contactStore().contacts().first()->address(), QStringLiteral("big@x"));
    QCOMPARE(contactStore().contacts().first()->notes(), note);
    QCOMPARE(reportTexts(), QStringList{"Contacts imported: 1.\n1 value not imported: the address "
                                        "book has no field for it (PHOTO)"});
}

void TestFileImporters::reflowedAddressLines()
{
    ContactRecord record;
    record.home.address = QStringLiteral("1 High St\r\nFlat 2");
    // The blank line is dropped, which leaves four lines, One, Two, Three and Four, for three
    // fields. The last field takes what is left over, joined as "Three, Four".
    record.work.address = QStringLiteral("One\n\nTwo");
    record.work.address2 = QStringLiteral("Three");
    record.work.address3 = QStringLiteral("Four");
    // A contact built from a record goes to the top of the store and marks the store as changed,
    // as the last two checks show.
    auto *c = new Contact(record);
    QCOMPARE(c->homeAddress().address, QStringLiteral("1 High St"));
    QCOMPARE(c->homeAddress().address2, QStringLiteral("Flat 2"));
    QCOMPARE(c->homeAddress().address3, QString());
    QCOMPARE(c->workAddress().address, QStringLiteral("One"));
    QCOMPARE(c->workAddress().address2, QStringLiteral("Two"));
    QCOMPARE(c->workAddress().address3, QStringLiteral("Three, Four"));
    QCOMPARE(c->parentId(), 0u);
    QVERIFY(contactStore().isDirty());
}

void TestFileImporters::importList()
{
    person(QStringLiteral("Known"), QString(), QStringLiteral("known@x"));
    AddressBookImporter dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Contacts"));
    QVERIFY(dialog.optionsBox->isHidden());
    ContactRecord knownRecord;
    knownRecord.surname = QStringLiteral("Known");
    // The address differs from the stored one only in case and must still count as known, so this
    // row starts unchecked.
    knownRecord.address = QStringLiteral("KNOWN@x");
    ContactRecord newRecord;
    newRecord.firstName = QStringLiteral("New");
    newRecord.surname = QStringLiteral("Person");
    newRecord.address = QStringLiteral("new@x");
    ContactRecord noAddress;
    // With neither name nor address, the organisation stands in the name column, and the row is
    // checked since no known address matches.
    noAddress.organisation = QStringLiteral("Acme");
    QVERIFY(!dialog.addRecord(knownRecord)->isOn());
    QVERIFY(dialog.addRecord(newRecord)->isOn());
    ABListViewItem *organisation = dialog.addRecord(noAddress);
    QVERIFY(organisation->isOn());
    QCOMPARE(organisation->text(0), QStringLiteral("Acme"));
    QCOMPARE(organisation->text(1), QString());

    // Only the two checked rows are imported, giving 1 + 2 = 3 contacts. The rows stay in the list
    // but lose their check marks, so pressing import again would add nothing.
    dialog.slotImportSelected();
    QCOMPARE(contactStore().contacts().size(), 3);
    for (ABListViewItem *row : dialog.rows())
        QVERIFY(!row->isOn());
    QCOMPARE(dialog.rows().size(), 3);
    // Checked again, a row is imported again.
    dialog.slotSelectAll();
    // Known addresses affect only the initial check mark. Once selected, the three rows are
    // imported without comparison, including the known one: 3 + 3 = 6.
    dialog.slotImportSelected();
    QCOMPARE(contactStore().contacts().size(), 6);
    dialog.slotSelectAll();
    dialog.slotUnselectAll();
    dialog.slotImportSelected();
    QCOMPARE(contactStore().contacts().size(), 6);
}

void TestFileImporters::importListOrder_data()
{
    QTest::addColumn<bool>("byFirstName");
    QTest::addColumn<QStringList>("names");
    // A record with an organisation alone sorts by it.
    QTest::newRow("surnames decide")
        << false << QStringList{"Acme Ltd", "Zed Adams", "Bob Young", "Amy Zorn"};
    // The records are added as Amy, Zed, Acme, Bob. Both expected orders differ from that and from
    // each other, so neither can come about by chance.
    QTest::newRow("first names decide")
        << true << QStringList{"Acme Ltd", "Amy Zorn", "Bob Young", "Zed Adams"};
}

void TestFileImporters::importListOrder()
{
    QFETCH(bool, byFirstName);
    QFETCH(QStringList, names);
    // The setting is in place before the dialog exists, so the test covers lists filled under it,
    // not a change while one is open.
    Config::setBool(ConfigKey::SortByFirstName, byFirstName);
    AddressBookImporter dialog(nullptr);
    // The fields are first name, surname and organisation, in that order.
    const QList<QStringList> records = {{"Amy", "Zorn", ""}, {"Zed", "Adams", ""}, {"", "", "Acme Ltd"},
                                        {"Bob", "Young", ""}};
    for (const QStringList &fields : records) {
        ContactRecord r;
        r.firstName = fields.at(0);
        r.surname = fields.at(1);
        r.organisation = fields.at(2);
        dialog.addRecord(r);
    }
    QStringList shown;
    // The items are read from the tree widget itself, since the order on screen is what counts
    // here.
    for (int i = 0; i < dialog.checkList->topLevelItemCount(); ++i)
        shown << dialog.checkList->topLevelItem(i)->text(0);
    QCOMPARE(shown, names);
}

// The tests create dialogs, so the main function made here has to set up a widget application. The
// .moc file is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestFileImporters)
#include "tst_fileimporters.moc"
