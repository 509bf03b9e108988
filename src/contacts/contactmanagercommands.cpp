// The address book window's commands.
#include "contacts/contactmanager_p.h"

#include "accounts/disableconfirmation.h"
#include "contacts/contact.h"
#include "contacts/contactcompose_p.h"
#include "contacts/contacteditor.h"
#include "contacts/contactlistview_p.h"
#include "contacts/contactnotifications_p.h"
#include "contacts/contactstore.h"
#include "contacts/fileimporters_p.h"
#include "contacts/ldapaddressbook_p.h"
#include "contacts/platformaddressbooks_p.h"
#include "contacts/vcard_p.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/textfiles.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QSet>

namespace {

// Each remembered for the run, not stored: where the last export and import went.
QString &exportDirectory()
{
    // Set on the first call only. The reference returned lets slotExport assign the new directory
    // straight into it.
    static QString directory = defaultDirectory();
    return directory;
}

QString &importDirectory()
{
    static QString directory = defaultDirectory();
    return directory;
}

// The nearest folder at or above the contact.
Contact *enclosingFolder(Contact *c)
{
    // Guards against parents that form a ring. If A's parent is B, B's parent is A and neither is
    // a folder, the walk comes back to A, finds it in the set and stops.
    QSet<Contact *> seen;
    while (c && !c->isFolder() && !seen.contains(c)) {
        seen.insert(c);
        c = findContactById(c->parentId());
    }
    // The loop can also end on null or on a contact met twice; only a folder is passed on, so
    // callers get null when there is none.
    return c && c->isFolder() ? c : nullptr;
}

// The menu run at the mouse; the id of the chosen entry, 0 when dismissed.
int chooseFromMenu(QWidget *parent, const QList<QPair<int, QString>> &entries)
{
    QMenu menu(parent);
    for (const auto &[id, text] : entries) {
        // An id of 0 stands for a separator, which leaves 0 free to mean that the menu was
        // dismissed; no command may use it.
        if (id == 0)
            menu.addSeparator();
        else
            menu.addAction(text)->setData(id);
    }
    const QAction *chosen = execPopupMenu(&menu, QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace

void ContactManager::slotAddContact()
{
    // A new contact goes into the folder the selection is in: contacts hold no contacts.
    openContactEditor(nullptr, enclosingFolder(selectedContact()), this);
}

void ContactManager::slotNewFolder()
{
    // Taken from the selected contact or the folders above it. With a root or nothing selected it
    // is null, and the new folder is then left without a parent.
    Contact *target = enclosingFolder(selectedContact());
    const QString name = promptText(this, tr("Create Folder"), tr("Name"), QString());
    if (name.isEmpty())
        return;
    auto *folder = new Contact(name);
    if (target)
        folder->setParent(target, false);
}

// Shared by the double click and the Properties button, which differ only for folders. Roots hold
// no contact and a link's target may be gone; in both cases nothing happens. For a link the editor
// gets the target, so the changes go to the contact itself and not to the link.
void ContactManager::editContact(bool fromDoubleClick, QTreeWidgetItem *item)
{
    const auto *row = static_cast<ContactManagerListItem *>(item);
    if (!row || !row->contact())
        return;
    Contact *c = row->shownContact();
    if (!c)
        return;
    if (!c->isFolder()) {
        openContactEditor(c, nullptr, this);
        return;
    }
    // A double click opens or closes the folder; only the button renames it.
    if (fromDoubleClick)
        return;
    const QString name = promptText(this, tr("Rename Folder"), tr("Name"), c->fullName(false));
    if (name.isEmpty())
        return;
    c->setFirstName(name);
    contactUpdated(c);
}

void ContactManager::slotEditContact(QTreeWidgetItem *item)
{
    editContact(true, item);
}

void ContactManager::slotEditContact()
{
    editContact(false, tree->selectedItem(false));
}

void ContactManager::slotItemRenamed(QTreeWidgetItem *item, int, const QString &text)
{
    // The new text goes to the contact, because the row reads its text from there when painted. An
    // empty text is dropped here, so the folder keeps its old name.
    const auto *row = static_cast<ContactManagerListItem *>(item);
    Contact *c = row ? row->contact() : nullptr;
    if (!c || !c->isFolder() || text.isEmpty())
        return;
    c->setFirstName(text);
    markContactsDirty();
    contactUpdated(c);
}

void ContactManager::slotShowMenu(QTreeWidgetItem *)
{
    if (chooseFromMenu(this, {{1, tr("E&xpand/Contract")}}) != 1)
        return;
    // The flag follows this command alone, not the folders opened or closed by hand. It starts
    // false, so the first use expands the whole tree and the second collapses it.
    expanded = !expanded;
    if (expanded)
        tree->expandAll();
    else
        tree->collapseAll();
}

void ContactManager::slotCopy()
{
    const int choice = chooseFromMenu(this, {{1, tr("&Copy Details")}, {2, tr("&Share Details")}});
    if (choice == 0)
        return;
    // The pairs are gathered first, so the walk over the rows has ended before any new contact is
    // made and filed.
    QList<QPair<Contact *, Contact *>> copies;
    for (ContactManagerListItem *row : tree->selectedRows()) {
        if (!row->contact())
            continue;
        Contact *source = row->shownContact();
        if (!source || source->isFolder())
            continue;
        // The folder is looked up from the row's own contact, not from source: the copy of a link
        // belongs beside the link, wherever its target is filed.
        copies.append(qMakePair(source, findContactById(row->contact()->parentId())));
    }
    for (const auto &[source, folder] : std::as_const(copies)) {
        // Copy Details makes a contact of its own from the source's contents. Share Details passes
        // only the id, which makes a link. As source is already the shown contact, sharing a link
        // row links to its target and not to the other link.
        auto *made = choice == 1 ? new Contact(*source) : new Contact(source->id());
        made->setParent(folder, source->hasFlag(ContactFlag::Automatic));
    }
}

void ContactManager::slotRemoveContact()
{
    bool silenced = isConfirmationSilenced(SilencedConfirmation::DeleteContact);
    QList<Contact *> taken;
    for (ContactManagerListItem *row : tree->selectedRows()) {
        Contact *c = row->contact();
        if (!c)
            continue;
        if (!silenced) {
            // The question names what the user sees in the row, the link's target, or the link
            // itself when the target is gone. What is taken for removal is still c, so removing a
            // link leaves its target alone.
            const Contact *shown = c->isLink() && row->shownContact() ? row->shownContact() : c;
            bool ticked = false;
            const int answer = MsgBox::choose(
                this,
                tr("Please confirm that you wish to remove the contact '%1'.")
                    .arg(shown->fullName(false)),
                tr("&Remove"), tr("&All Selected"), tr("&Don't Remove"),
                tr("Don't ask me this again"), &ticked, 3);
            if (ticked) {
                disableConfirmation(SilencedConfirmation::DeleteContact);
                silenced = true;
            }
            // All Selected takes this contact and the ones after it without asking. With three
            // rows answered Remove, Don't Remove and All Selected, the first and third are taken.
            if (answer == 2)
                silenced = true;
            if (answer != 1 && answer != 2)
                continue;
        }
        taken << c;
    }
    // Deleting waits until the walk is over, so no row is visited after its contact has gone.
    for (Contact *c : std::as_const(taken))
        deleteContact(c);
}

void ContactManager::slotSend()
{
    QStringList forms;
    for (ContactManagerListItem *row : tree->selectedRows()) {
        const Contact *c = row->shownContact();
        if (!c || c->isFolder())
            continue;
        // Contacts that give no address are left out, so the joined text has no empty entries. A
        // folder, a contact with an address and one without give a single recipient and no comma.
        const QString form = c->sendingAddress(true);
        if (!form.isEmpty())
            forms << form;
    }
    if (!forms.isEmpty())
        openComposeWindow(forms.join(QStringLiteral(", ")));
}

void ContactManager::slotImport()
{
    const int choice = chooseFromMenu(this, {{7, tr("From &vCard(s)...")},
                                             {0, QString()},
                                             {5, tr("From &Outlook...")},
                                             {6, tr("From &Windows Address Book...")},
                                             {0, QString()},
                                             {1, tr("From &Agent...")},
                                             {3, tr("From &Sorvelle (RISC OS)...")},
                                             {0, QString()},
                                             {8, tr("From &LDAP Server...")}});
    // LDAP, Outlook and the Windows Address Book have importers that are handed only this window;
    // the other three choices read files and go on to the prompts below. A dismissed menu gives 0
    // and ends in the default case.
    switch (choice) {
    case 8:
        openLDAPImporter(this);
        return;
    case 5:
        openOutlookImporter(this);
        return;
    case 6:
        openWindowsAddressBookImporter(this);
        return;
    case 7:
    case 1:
    case 3:
        break;
    default:
        return;
    }
    QStringList files;
    // Only the vCard import takes several files at once; the other two prompt for one, and an
    // empty answer leaves the list empty.
    if (choice == 7) {
        files = promptOpenFileNames(this, tr("Import Contacts"), importDirectory(),
                                    tr("vCard Files (*.vcf);;") + tr("All Files (*)"));
    } else {
        const QString file = promptOpenFileName(this, tr("Import Contacts"), importDirectory(),
                                                tr("All Files (*)"));
        if (!file.isEmpty())
            files << file;
    }
    if (files.isEmpty())
        return;
    // Stored before the import runs, so the next prompt starts here whatever comes of it. Choosing
    // /cards/a.vcf remembers /cards.
    importDirectory() = QFileInfo(files.first()).absolutePath();
    if (choice == 7)
        importVCardFiles(files);
    else if (choice == 1)
        importAgentAddressBook(files.first());
    else
        importRiscOsAddressBook(files.first());
}

void ContactManager::slotExport()
{
    const auto *row = static_cast<ContactManagerListItem *>(tree->selectedItem(false));
    if (!row || !row->contact())
        return;
    const Contact *c = row->shownContact();
    if (!c)
        return;
    const int choice = chooseFromMenu(this, {{1, tr("As &vCard (3.0)...")},
                                             {2, tr("As vCard (&2.1)...")}});
    if (choice == 0)
        return;
    // The name comes from messages: it may hold separators that would leave the directory.
    QString name = safeFileName(c->fullName(false));
    // A name made only of dots, such as "..", would name a directory, so the prompt then gets no
    // suggestion. The dots are removed from a temporary copy: "J. Smith" still has letters left
    // and keeps its dot.
    if (QString(name).remove(QLatin1Char('.')).isEmpty())
        name.clear();
    const QString path = askSaveFileName(exportDirectory() + QLatin1Char('/') + name,
                                         tr("vCard Files (*.vcf);;") + tr("All Files (*)"),
                                         this, tr("Export Contact"));
    if (path.isEmpty())
        return;
    exportDirectory() = QFileInfo(path).absolutePath();
    // For a link, c is the target, so the card holds the contact's own details. The flag is true
    // for the 2.1 entry and false for 3.0.
    writeTextFile(path, writeVCard(*c, choice == 2), nullptr, TextEncoding::Local8Bit);
}
