// The address book window: its buttons, the remove prompt, export, sending, folders, copies,
// imports and its remembered place on the screen.
#include "contactsfixture.h"
#include "scriptedprompts.h"

#include "compose/sendwindow.h"
#include "contacts/contacteditor.h"
#include "contacts/contactlistview_p.h"
#include "contacts/contactmanager_p.h"
#include "contacts/vcard_p.h"
#include "toolkit/images.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace contactsfixture;

namespace {

// Opens the window through the program's own entry point and hands back the single instance. Call
// it after the contacts are made when a test wants them in the tree from the start. The window is
// left for cleanup() to delete.
ContactManager *openWindow()
{
    openAddressBook(nullptr);
    return ContactManager::instance();
}

// Replaces the selection instead of adding to it. Every contact given needs a row in the tree,
// since the result of rowOf() is used unchecked. The order of the list sets only the order of
// selecting; sending() shows that the commands go by tree order.
void select(ContactManager *window, const QList<Contact *> &contacts)
{
    window->tree->clearSelection();
    for (Contact *c : contacts)
        window->tree->rowOf(c)->setSelected(true);
}

// Store order, not tree order. A link appears as an arrow and the id it points to, such as "->2",
// so one that outlives a removal cannot be mistaken for its contact.
QStringList names()
{
    QStringList out;
    // as_const keeps the range-for from detaching a shared list.
    for (const Contact *c : std::as_const(contactStore().contacts()))
        out << (c->isLink() ? QStringLiteral("->") + QString::number(c->linkTarget()) : c->fullName(false));
    return out;
}

// Editors are top-level windows, so they are looked up through the application. Hidden ones are
// passed over: an editor that was accepted or closed may still exist as an object. The order of
// the result means nothing; properties() finds its editor by content.
QList<ContactEditor *> openEditors()
{
    QList<ContactEditor *> editors;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *editor = qobject_cast<ContactEditor *>(w); editor && editor->isVisible())
            editors << editor;
    return editors;
}

} // namespace

// QTest runs the private slots in the order declared, with init() and cleanup() around each data
// row. A slot named with "_data" fills the table for the slot of the same name.
class TestContactManager : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of all tests, so the images are loaded before the first window is built.
    void initTestCase()
    {
        startTestProcess(false);
        initImages();
    }
    void init()
    {
        cleanSlate();
        Config::setInt(ConfigKey::SendAutoSaveInterval, 0);
    }
    // A failed check returns from its test at once, so windows are deleted here and not at the end
    // of each test. The contacts go last: until then a window may still hold pointers to them.
    void cleanup()
    {
        if (ContactManager *window = ContactManager::instance())
            delete window;
        // openEditors() returns a list of its own, so deleting editors does not disturb the loop
        // over it.
        qDeleteAll(openEditors());
        // The list is asked for again on each turn. The loop ends because a deleted send window
        // drops out of openWindows().
        while (!SendWindow::openWindows().isEmpty())
            delete SendWindow::openWindows().last();
        forgetContacts();
    }

    void oneWindow();
    void buttonStates_data();
    void buttonStates();
    void removing_data();
    void removing();
    void removingFoldersAndLinks();
    void exporting_data();
    void exporting();
    void sending();
    void folders();
    void copying_data();
    void copying();
    void properties();
    void importing();
    void windowPlace_data();
    void windowPlace();
};

void TestContactManager::oneWindow()
{
    ContactManager *first = openWindow();
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), QStringLiteral("Address Book"));
    // A second opening must give the same object, not a second window.
    QCOMPARE(openWindow(), first);
    first->close();
    // After close() the instance may live on until the event loop runs, so this waits for it to
    // go. Checking straight after close() would depend on when the deletion happens.
    QVERIFY(QTest::qWaitFor([] { return ContactManager::instance() == nullptr; }));
    QVERIFY(openWindow() != nullptr);
}

// Each letter has a fixed place in the string, with a dash for a disabled button. "CR-S-" for two
// contacts means that Copy, Remove and Send work on several rows, while Properties and Export want
// exactly one.
void TestContactManager::buttonStates_data()
{
    QTest::addColumn<QStringList>("selected"); // first names; "root" for Your contacts
    QTest::addColumn<QString>("enabled");      // Copy Remove Properties Send Export
    QTest::newRow("nothing") << QStringList() << "-----";
    QTest::newRow("a root alone") << QStringList{"root"} << "-RP-E";
    QTest::newRow("one contact") << QStringList{"Ann"} << "CRPSE";
    QTest::newRow("two contacts") << QStringList{"Ann", "Bob"} << "CR-S-";
    QTest::newRow("a folder") << QStringList{"Folder"} << "-RP-E";
    // No contact has id 999, so this link has nothing to copy or to send to. It gets the same
    // buttons as a folder and can still be removed.
    QTest::newRow("a link to nothing") << QStringList{"Dangling"} << "-RP-E";
}

void TestContactManager::buttonStates()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, enabled);
    // The rows name contacts by text, because the data function runs before init() and could not
    // hold pointers to contacts made for the test.
    QHash<QString, Contact *> byName;
    byName.insert(QStringLiteral("Ann"), person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x")));
    byName.insert(QStringLiteral("Bob"), person(QStringLiteral("Bob"), QString(), QStringLiteral("bob@x")));
    // The constructor's argument decides the kind: a string makes a folder, a quint32 makes a link
    // to that id. The contact enters the store by itself, which is why nothing here adds it.
    byName.insert(QStringLiteral("Folder"), new Contact(QStringLiteral("Folder")));
    byName.insert(QStringLiteral("Dangling"), new Contact(quint32(999)));
    ContactManager *window = openWindow();
    // select() cannot be used here, because the root row stands for no contact.
    window->tree->clearSelection();
    for (const QString &name : selected) {
        if (name == QLatin1String("root"))
            window->tree->yourContactsRoot()->setSelected(true);
        else
            window->tree->rowOf(byName.value(name))->setSelected(true);
    }
    QString states;
    states += window->copyButton->isEnabled() ? 'C' : '-';
    states += window->removeButton->isEnabled() ? 'R' : '-';
    states += window->propertiesButton->isEnabled() ? 'P' : '-';
    states += window->sendButton->isEnabled() ? 'S' : '-';
    states += window->exportButton->isEnabled() ? 'E' : '-';
    QCOMPARE(states, enabled);
    // A root alone: the commands that were enabled do nothing for it.
    if (selected == QStringList{"root"}) {
        // No answers are queued, so a prompt raised by one of the three commands would show up in
        // requests().
        ScriptedPrompts prompts;
        window->slotRemoveContact();
        window->slotExport();
        window->slotEditContact();
        QCOMPARE(prompts.requests().size(), 0);
        // Ann, Bob, the folder and the dangling link are all still there.
        QCOMPARE(contactStore().contacts().size(), 4);
    }
}

// Answers are button numbers counted from 1 in the order shown: 1 removes, 2 removes all selected,
// 3 keeps. 0 is the box closed without a button. The two lists run in parallel, one entry for each
// prompt expected.
void TestContactManager::removing_data()
{
    QTest::addColumn<QList<int>>("answers");   // button per prompt asked
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<bool>("silencedBefore");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("silencedAfter");
    // One answer covers all three contacts. It holds for this removal alone, so the setting stays
    // as it was.
    QTest::newRow("all selected at the first")
        << QList<int>{2} << QList<bool>{false} << false << QStringList() << false;
    // The tick counts even with "Don't Remove": Ann is kept, later prompts are switched off, and
    // so Bob and Cat go without a question.
    QTest::newRow("ticked and kept: the rest go unasked")
        << QList<int>{3} << QList<bool>{true} << false << QStringList{"Ann Able"} << true;
    // 1, 3, 1 removes Ann, keeps Bob and removes Cat. Keeping one contact does not stop the round.
    QTest::newRow("one by one") << QList<int>{1, 3, 1} << QList<bool>{false, false, false} << false
                                << QStringList{"Bob Baker"} << false;
    // Closing the box keeps that contact and goes on to the next: Ann and Bob stay, Cat is removed
    // by the third answer.
    QTest::newRow("box closed skips") << QList<int>{0, 0, 1} << QList<bool>{false, false, false}
                                      << false << QStringList{"Ann Able", "Bob Baker"} << false;
    QTest::newRow("silenced before") << QList<int>() << QList<bool>() << true << QStringList() << true;
}

void TestContactManager::removing()
{
    QFETCH(QList<int>, answers);
    QFETCH(QList<bool>, ticks);
    QFETCH(bool, silencedBefore);
    QFETCH(QStringList, left);
    QFETCH(bool, silencedAfter);
    // Bit 0x40 of this setting silences the remove prompt. The check near the end reads the same
    // bit to see whether the tick was stored.
    if (silencedBefore)
        Config::setInt(ConfigKey::DisabledConfirmations, 0x40);
    // Made in alphabetical order of surname, so the first prompt is about Ann Able whether the
    // command goes by store order or by tree order.
    QList<Contact *> three = {person(QStringLiteral("Ann"), QStringLiteral("Able"), QStringLiteral("a@x")),
                              person(QStringLiteral("Bob"), QStringLiteral("Baker"), QStringLiteral("b@x")),
                              person(QStringLiteral("Cat"), QStringLiteral("Cole"), QStringLiteral("c@x"))};
    ContactManager *window = openWindow();
    select(window, three);
    ScriptedPrompts prompts;
    // Answers are used up in the order queued, so the first belongs to the first contact asked
    // about.
    for (int i = 0; i < answers.size(); ++i)
        prompts.button(answers.at(i), ticks.at(i));
    window->slotRemoveContact();
    // Nothing pending means that each scripted answer was used. With the count of message boxes
    // below, it fixes the number of prompts exactly: neither too few nor too many.
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(names(), left);
    const QList<PromptRequest> asked = prompts.requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), answers.size());
    if (!asked.isEmpty()) {
        QCOMPARE(asked.first().text,
                 QStringLiteral("Please confirm that you wish to remove the contact 'Ann Able'."));
        QCOMPARE(asked.first().buttons,
                 (QStringList{"&Remove", "&All Selected", "&Don't Remove"}));
        QCOMPARE(asked.first().checkText, QStringLiteral("Don't ask me this again"));
        // Buttons count from 1, so 3 is "&Don't Remove": pressing Return by habit deletes nothing.
        QCOMPARE(asked.first().defaultButton, 3);
    }
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x40), silencedAfter);
    // The tree has to follow the store; here all contacts are at the top level, so the root's
    // children are exactly those left.
    QCOMPARE(window->tree->yourContactsRoot()->childCount(), left.size());
}

// Removing a folder keeps what is in it, and removing a link keeps its target. Ann is inside the
// folder and is also the link's target, so she must survive both and move to the top level.
void TestContactManager::removingFoldersAndLinks()
{
    // Silences the prompt, as this half is about what is removed and not about the questions.
    Config::setInt(ConfigKey::DisabledConfirmations, 0x40);
    Contact *folder = new Contact(QStringLiteral("Folder"));
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("a@x"));
    ann->setParent(folder, false);
    auto *link = new Contact(ann->id());
    ContactManager *window = openWindow();
    select(window, {folder, link});
    window->slotRemoveContact();
    QCOMPARE(names(), QStringList{"Ann"});
    // Parent 0 is the top level, shown under the root for your contacts.
    QCOMPARE(ann->parentId(), 0u);
    QCOMPARE(window->tree->rowOf(ann)->parentRow(), window->tree->yourContactsRoot());

    // A link is removed by itself; its prompt names the contact it shows.
    Config::setInt(ConfigKey::DisabledConfirmations, 0);
    // The first link went with the removal above, so a new one is needed.
    link = new Contact(ann->id());
    select(window, {link});
    ScriptedPrompts prompts;
    prompts.button(1);
    window->slotRemoveContact();
    QCOMPARE(prompts.last().text,
             QStringLiteral("Please confirm that you wish to remove the contact 'Ann'."));
    QCOMPARE(names(), QStringList{"Ann"});
}

// The proposed name is the contact's full name made fit for a file: a space becomes an underscore
// and a slash becomes a hyphen. "../x/Ann" turns into "..-x-Ann", which no longer leads to another
// directory.
void TestContactManager::exporting_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<bool>("version21");
    QTest::newRow("3.0") << "Ann" << "Smith" << "As &vCard (3.0)..." << "Ann_Smith" << false;
    QTest::newRow("2.1") << "Ann" << "Smith" << "As vCard (&2.1)..." << "Ann_Smith" << true;
    QTest::newRow("a name that climbs out stays in the directory")
        << "../x/Ann" << "" << "As &vCard (3.0)..." << "..-x-Ann" << false;
    // The name ".." would mean the parent directory, so the dialog starts with no file name at
    // all.
    QTest::newRow("a name of dots proposes no name") << ".." << "" << "As &vCard (3.0)..." << "" << false;
}

// The selected row is a link, and the file must hold the card of the contact it points to.
void TestContactManager::exporting()
{
    QFETCH(QString, first);
    QFETCH(QString, surname);
    QFETCH(QString, menu);
    QFETCH(QString, proposed);
    QFETCH(bool, version21);
    QTemporaryDir chosen;
    Contact *c = person(first, surname, QStringLiteral("ann@x"));
    auto *link = new Contact(c->id());
    ContactManager *window = openWindow();
    select(window, {link});
    // The command asks twice, first by menu for the version and then for the file. An answer to
    // each is queued before the call.
    ScriptedPrompts prompts;
    prompts.menu(menu);
    const QString path = chosen.filePath(QStringLiteral("card.vcf"));
    prompts.file(PromptKind::SaveFile, path);
    window->slotExport();
    const PromptRequest save = prompts.requests(PromptKind::SaveFile).value(0);
    QCOMPARE(save.caption, QStringLiteral("Export Contact"));
    QVERIFY(filterShowsFile(save.filter, QStringLiteral("card.vcf")));
    // A file without an extension must be visible in the dialog too.
    QVERIFY(filterShowsFile(save.filter, QStringLiteral("card")));
    // Only the last part of the start path is the proposal. fileName() is empty when the path ends
    // in a slash, which suits the row that proposes nothing.
    QCOMPARE(QFileInfo(save.startPath).fileName(), proposed);
    // Compared as bytes in the local 8-bit encoding, which is how the card is stored on disk.
    QCOMPARE(fileBytes(path), writeVCard(*c, version21).toLocal8Bit());

    // The next export starts in the directory of the last one; a dismissed menu does nothing.
    prompts.menu(QString());
    window->slotExport();
    prompts.menu(menu);
    // Cancelling is enough here, since the start path is part of the request and can be read
    // without saving.
    prompts.cancel(PromptKind::SaveFile);
    window->slotExport();
    // The last request is the cancelled save dialog, which should open where "card.vcf" was
    // written.
    QCOMPARE(QFileInfo(prompts.last().startPath).absolutePath(), chosen.path());
    QCOMPARE(prompts.pending(), 0);
}

// Of the four selected rows two have an address to send to: Ann, and Bob through his link. The
// folder and the contact without an address are skipped without a message.
void TestContactManager::sending()
{
    Contact *folder = new Contact(QStringLiteral("Folder"));
    Contact *ann = person(QStringLiteral("Ann"), QStringLiteral("Smith"), QStringLiteral("ann@x"));
    Contact *nobody = person(QStringLiteral("No"), QStringLiteral("Address"), QString());
    Contact *bob = person(QStringLiteral("J."), QStringLiteral("Bob"), QStringLiteral("bob@x"));
    auto *link = new Contact(bob->id());
    ContactManager *window = openWindow();
    // The list is deliberately not in tree order, so the expected text shows which order counts.
    // "J. Bob" is quoted there because of the dot in the name; "Ann Smith" needs no quotes.
    select(window, {folder, nobody, ann, link});
    window->slotSend();
    QCOMPARE(SendWindow::openWindows().size(), 1);
    QCOMPARE(int(SendWindow::openWindows().last()->mode()), 1);
    // Tree order: Ann before the link to "J. Bob" (sorted by surname: Bob, then Smith).
    QCOMPARE(SendWindow::openWindows().last()->recipients().to, QStringLiteral("\"J. Bob\" <bob@x>, Ann Smith <ann@x>"));
    select(window, {folder, nobody});
    window->slotSend();
    // Still the window from the first call: with no address in the selection no empty message is
    // opened.
    QCOMPARE(SendWindow::openWindows().size(), 1);
}

// A new folder goes into the folder that holds the selection. Ann is selected and lives in Outer,
// so Inner is made beside her.
void TestContactManager::folders()
{
    Contact *outer = new Contact(QStringLiteral("Outer"));
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    ann->setParent(outer, false);
    ContactManager *window = openWindow();
    select(window, {ann});
    ScriptedPrompts prompts;
    prompts.text(QStringLiteral("Inner"));
    window->slotNewFolder();
    QCOMPARE(prompts.last().caption, QStringLiteral("Create Folder"));
    QCOMPARE(prompts.last().text, QStringLiteral("Name"));
    // Looks for the name under Outer's id, so a folder made at the top level would not be found.
    Contact *inner = findFolder(QStringLiteral("Inner"), outer->id());
    QVERIFY(inner);
    QCOMPARE(window->tree->rowOf(inner)->parentRow(), window->tree->rowOf(outer));
    prompts.cancel(PromptKind::Text);
    window->slotNewFolder();
    // Outer, Ann and Inner: the cancelled prompt made no folder.
    QCOMPARE(contactStore().contacts().size(), 3);

    // Properties renames a folder; a double click never asks.
    select(window, {inner});
    prompts.text(QStringLiteral("Renamed"));
    // Cleared first, so that the dirty flag checked below can come only from the rename.
    contactStore().setDirty(false);
    window->slotEditContact();
    QCOMPARE(prompts.last().caption, QStringLiteral("Rename Folder"));
    QCOMPARE(inner->firstName(), QStringLiteral("Renamed"));
    QVERIFY(contactStore().isDirty());
    const int asked = prompts.requests().size();
    // The overload that takes a row is what a double click uses. The number of prompts before and
    // after shows that it asked nothing for a folder.
    window->slotEditContact(window->tree->rowOf(inner));
    QCOMPARE(prompts.requests().size(), asked);
    // The in-place rename stores the name too.
    window->slotItemRenamed(window->tree->rowOf(inner), 0, QStringLiteral("In Place"));
    QCOMPARE(inner->firstName(), QStringLiteral("In Place"));
    QCOMPARE(window->tree->rowOf(inner)->text(0), QStringLiteral("In Place"));
}

void TestContactManager::copying_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("link");
    QTest::newRow("copy details") << "&Copy Details" << false;
    QTest::newRow("share details") << "&Share Details" << true;
}

// With a link and a folder selected, the copy is made in that folder and the folder itself is not
// copied. Copying details gives a contact that stands alone; sharing gives another link to Ann.
void TestContactManager::copying()
{
    QFETCH(QString, menu);
    QFETCH(bool, link);
    Contact *folder = new Contact(QStringLiteral("Folder"));
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"), ContactFlag::Automatic);
    auto *annLink = new Contact(ann->id());
    annLink->setParent(folder, false);
    ContactManager *window = openWindow();
    select(window, {annLink, folder});
    ScriptedPrompts prompts;
    prompts.menu(menu);
    window->slotCopy();
    // Folder, Ann and the first link make three, so exactly one contact was added.
    QCOMPARE(contactStore().contacts().size(), 4);
    Contact *made = contactStore().contacts().last();
    QCOMPARE(made->isLink(), link);
    // resolveLink() gives a plain contact back unchanged, so the copy resolves to itself and the
    // shared one to Ann.
    QCOMPARE(resolveLink(made), link ? ann : made);
    QCOMPARE(made->parentId(), folder->id());
    QCOMPARE(resolveLink(made)->emailAddress(), QStringLiteral("ann@x"));
    QCOMPARE(window->tree->rowOf(made)->parentRow(), window->tree->rowOf(folder));
    prompts.menu(QString());
    window->slotCopy();
    // Dismissing the menu leaves the count where it was.
    QCOMPARE(contactStore().contacts().size(), 4);
}

// Opening a link's properties edits the contact behind it, with a title that says so, because a
// change there shows in each place the contact is shared.
void TestContactManager::properties()
{
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    auto *link = new Contact(ann->id());
    ContactManager *window = openWindow();
    select(window, {link});
    window->slotEditContact();
    QList<ContactEditor *> editors = openEditors();
    QCOMPARE(editors.size(), 1);
    QCOMPARE(editors.first()->contact(), ann);
    QCOMPARE(editors.first()->windowTitle(), QStringLiteral("Contact Properties (Shared)"));
    window->slotEditContact(window->tree->rowOf(ann));
    // Ann now has two editors, one opened through the link and one from her own row. The first is
    // not reused.
    QCOMPARE(openEditors().size(), 2);
    // A new contact goes into the folder of the selection.
    Contact *folder = new Contact(QStringLiteral("Folder"));
    ann->setParent(folder, false);
    select(window, {ann});
    window->slotAddContact();
    editors = openEditors();
    QCOMPARE(editors.size(), 3);
    ContactEditor *adding = nullptr;
    // The editor for a new contact is known by its missing contact, which exists only once the
    // editor is accepted.
    for (ContactEditor *editor : std::as_const(editors))
        if (!editor->contact())
            adding = editor;
    QVERIFY(adding);
    adding->firstNameField->setText(QStringLiteral("New"));
    // Accepting stores the new contact at the end of the store, in the folder that held the
    // selection.
    adding->accept();
    QCOMPARE(contactStore().contacts().last()->firstName(), QStringLiteral("New"));
    QCOMPARE(contactStore().contacts().last()->parentId(), folder->id());
}

// The sources share one window and one store, so the counts build up from part to part: two cards,
// then one entry from a text file, then a cancelled import.
void TestContactManager::importing()
{
    ContactManager *window = openWindow();
    ScriptedPrompts prompts;
    prompts.menu(QStringLiteral("From &Outlook..."));
    window->slotImport();
    prompts.menu(QStringLiteral("From &Windows Address Book..."));
    window->slotImport();
    // These two sources fail before any file is asked for, each with its own message and without
    // adding contacts.
    QCOMPARE(prompts.messages(), (QStringList{"Unable to connect to Outlook",
                                              "Unable to connect to Windows Address Book"}));

    QTemporaryDir dir;
    // The PHOTO line is there to be refused, for the message checked below.
    putFile(dir.filePath(QStringLiteral("one.vcf")),
            "BEGIN:VCARD\r\nN:One;Ann\r\nPHOTO;ENCODING=b:AAAA\r\nEND:VCARD\r\n");
    // A card without BEGIN and END lines is still read, giving Bob Two.
    putFile(dir.filePath(QStringLiteral("two.vcf")), "N:Two;Bob\r\n");
    prompts.menu(QStringLiteral("From &vCard(s)..."));
    prompts.files({dir.filePath(QStringLiteral("one.vcf")), dir.filePath(QStringLiteral("two.vcf"))});
    window->slotImport();
    const PromptRequest chooser = prompts.requests(PromptKind::OpenFiles).last();
    QCOMPARE(chooser.caption, QStringLiteral("Import Contacts"));
    QVERIFY(filterShowsFile(chooser.filter, QStringLiteral("one.vcf")));
    QVERIFY(filterShowsFile(chooser.filter, QStringLiteral("contacts")));
    // Contacts arrive in the order in which the files were chosen.
    QCOMPARE(names(), (QStringList{"Ann One", "Bob Two"}));
    // The open window shows the imported contacts without being opened again.
    QVERIFY(window->tree->rowOf(contactStore().contacts().first()));
    // What a card holds that the address book cannot keep is told once, after the import.
    QCOMPARE(prompts.messages().last(), QStringLiteral("Contacts imported: 2.\n1 value not imported: "
                                                       "the address book has no field for it (PHOTO)"));

    putFile(dir.filePath(QStringLiteral("agent.txt")), "Name: Agent Entry\nAddresses: agent@x\n");
    prompts.menu(QStringLiteral("From &Agent..."));
    // This source takes one file, unlike the card import, so its prompt is of the other kind.
    prompts.file(PromptKind::OpenFile, dir.filePath(QStringLiteral("agent.txt")));
    window->slotImport();
    // Address-book files of other programs often have no extension.
    QVERIFY(filterShowsFile(prompts.last().filter, QStringLiteral("addressbook")));
    // The import directory is the one of the last file chosen.
    QCOMPARE(prompts.last().startPath, dir.path());
    QCOMPARE(names().last(), QStringLiteral("Agent Entry"));
    prompts.menu(QStringLiteral("From &Sorvelle (RISC OS)..."));
    prompts.cancel(PromptKind::OpenFile);
    window->slotImport();
    // Two cards and the one text entry; the cancelled import added nothing.
    QCOMPARE(contactStore().contacts().size(), 3);
    QCOMPARE(prompts.pending(), 0);
}

// A rectangle at -9000, -9000 lies on no screen, so it is refused unless the user asked for
// positions to be left alone.
void TestContactManager::windowPlace_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("dontCorrect");
    QTest::addColumn<bool>("applied");
    QTest::newRow("on screen") << QRect(20, 30, 500, 400) << false << true;
    QTest::newRow("off screen") << QRect(-9000, -9000, 500, 400) << false << false;
    QTest::newRow("off screen as stored when asked") << QRect(-9000, -9000, 500, 400) << true << true;
}

void TestContactManager::windowPlace()
{
    QFETCH(QRect, stored);
    QFETCH(bool, dontCorrect);
    QFETCH(bool, applied);
    // Both settings have to be stored before the window is made, because its constructor reads
    // them.
    Config::setRect(ConfigKey::WindowSizeAddressBook, stored);
    Config::setBool(ConfigKey::DontCorrectWindowPositions, dontCorrect);
    ContactManager *window = new ContactManager(nullptr);
    // Checked before show(), so that a window manager cannot have moved the window yet.
    QCOMPARE(window->size() == stored.size() && window->pos() == stored.topLeft(), applied);
    window->show();
    window->resize(610, 420);
    window->move(40, 50);
    window->close();
    // Closing saves the place the window has now, even if the stored one was refused at the start.
    QCOMPARE(Config::getRect(ConfigKey::WindowSizeAddressBook), QRect(40, 50, 610, 420));
}

// The class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestContactManager)
#include "tst_contactmanager.moc"
