/*
 * Fills an import dialog from the Windows Address Book and keeps at most one such dialog reachable
 * through theWabDialog. The constructor registers the object and reads all rows at once; the
 * loaded flag then tells the opening function whether to show the dialog or delete it.
 */
#include "contacts/platformaddressbooks_p.h"

#include "toolkit/platform/wabsource.h"
#include "toolkit/util/showmessage.h"

namespace {

WindowsAddressBook *theWabDialog = nullptr;

ContactRecord wabRowRecord(const WabRow &row)
{
    ContactRecord record;
    for (const WabProperty &property : row.properties) {
        if (property.tag == WabValue::DisplayName) {
            const QString name = QString::fromLatin1(property.text);
            record.surname = name;
            // The last blank divides the name: "Ann Mary Lee" gives the first name "Ann Mary" and
            // the surname "Lee". A name without a blank stays whole as the surname.
            const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
            if (blank >= 0) {
                record.firstName = name.left(blank);
                record.surname = name.mid(blank + 1);
            }
        } else if (property.tag == WabValue::EmailAddress) {
            record.address = QString::fromLatin1(property.text);
        }
    }
    return record;
}

} // namespace

WindowsAddressBook::WindowsAddressBook(QWidget *parent) : AddressBookImporter(parent)
{
    theWabDialog = this;
    if (!read())
        showMessage(MessageWarning, "Unable to connect to Windows Address Book");
}

WindowsAddressBook::~WindowsAddressBook()
{
    // Clearing the pointer here lets the next opening create a new dialog and read again.
    if (theWabDialog == this)
        theWabDialog = nullptr;
}

WindowsAddressBook *WindowsAddressBook::instance()
{
    return theWabDialog;
}

bool WindowsAddressBook::read()
{
    WabSource &source = wabSource();
    const QString path = source.libraryPath();
    if (path.isEmpty())
        return false;
    std::unique_ptr<WabAddressBook> book = source.open(path);
    if (!book)
        return false;
    QByteArray entryId;
    quint32 objectType = 0;
    if (!book->getPAB(entryId) || !book->openEntry(entryId, WabValue::BestAccess, objectType))
        return false;
    // An entry that is no container, like an empty table below, counts as loaded: the dialog opens
    // without records instead of reporting a failure.
    if (objectType != WabValue::AddressBookContainer) {
        loaded = true;
        return true;
    }
    quint32 count = 0;
    if (!book->getContentsTable(0) || !book->getRowCount(0, count))
        return false;
    if (count == 0) {
        loaded = true;
        return true;
    }
    WabRowSet *rows = nullptr;
    if (!book->queryRows(int(count), 0, rows) || !rows)
        return false;
    for (const WabRow &row : std::as_const(rows->rows)) {
        addRecord(wabRowRecord(row));
        // Each row is freed once its record is made, and the set that holds the rows only after
        // the loop.
        book->freeBuffer(&row);
    }
    book->freeBuffer(rows);
    loaded = true;
    return true;
}

void openWindowsAddressBookImporter(QWidget *parent)
{
    // The constructor stores the new object in theWabDialog, so the result of new is not needed. A
    // dialog that already exists is shown again without another read.
    if (!theWabDialog)
        new WindowsAddressBook(parent);
    if (theWabDialog->loaded) {
        theWabDialog->show();
        theWabDialog->raise();
    } else {
        delete theWabDialog;
    }
}
