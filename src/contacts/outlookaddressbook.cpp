/*
 * Copies the contacts of Outlook's default folder into the import dialog's records through
 * Outlook's object model. The opener creates the dialog, whose constructor reads the whole folder
 * before returning; the loaded flag then decides between showing and deleting it. A file-wide
 * pointer, set by the constructor and cleared by the destructor, keeps the opener to one dialog.
 */
#include "contacts/platformaddressbooks_p.h"

#include "toolkit/platform/outlooksource.h"
#include "toolkit/util/showmessage.h"

namespace {

OutlookAddressBook *theOutlookDialog = nullptr;

void cannotConnect()
{
    showMessage(MessageWarning, "Unable to connect to Outlook");
}

} // namespace

ContactRecord outlookItemRecord(OutlookObject &item)
{
    // Trimming makes a property of blanks alone count as empty, which the joining of names below
    // relies on.
    auto read = [&item](const char *name) { return item.property(QLatin1String(name)).trimmed(); };
    ContactRecord r;
    r.title = read("Title");
    const QString first = read("FirstName");
    const QString middle = read("MiddleName");
    // The blank goes in only between two present parts: "Ann" and "Marie" give "Ann Marie", "Ann"
    // and an empty middle name just "Ann".
    r.firstName = first.isEmpty() || middle.isEmpty() ? first + middle
                                                      : first + QLatin1Char(' ') + middle;
    r.surname = read("LastName");
    r.address = read("Email1Address");
    r.organisation = read("CompanyName");
    r.jobTitle = read("JobTitle");
    r.home.address = read("HomeAddressStreet");
    r.home.town = read("HomeAddressCity");
    r.home.county = read("HomeAddressState");
    r.home.postcode = read("HomeAddressPostalCode");
    r.home.country = read("HomeAddressCountry");
    r.home.phone = read("HomeTelephoneNumber");
    r.home.fax = read("HomeFaxNumber");
    r.home.mobile = read("MobileTelephoneNumber");
    r.home.url = read("PersonalHomePage");
    r.work.address = read("BusinessAddressStreet");
    r.work.town = read("BusinessAddressCity");
    r.work.county = read("BusinessAddressState");
    r.work.postcode = read("BusinessAddressPostalCode");
    r.work.country = read("BusinessAddressCountry");
    r.work.phone = read("BusinessTelephoneNumber");
    r.work.fax = read("BusinessFaxNumber");
    r.work.url = read("BusinessHomePage");
    return r;
}

OutlookAddressBook::OutlookAddressBook(QWidget *parent) : AddressBookImporter(parent)
{
    theOutlookDialog = this;
    read();
}

OutlookAddressBook::~OutlookAddressBook()
{
    if (session)
        session->call(QStringLiteral("Logoff()"));
    if (theOutlookDialog == this)
        theOutlookDialog = nullptr;
}

OutlookAddressBook *OutlookAddressBook::instance()
{
    return theOutlookDialog;
}

void OutlookAddressBook::read()
{
    application = outlookSource().application();
    // Null here stands for a missing application as well as a missing session, so one check covers
    // both.
    session = application ? application->subObject(QStringLiteral("Session")) : nullptr;
    if (!session) {
        cannotConnect();
        return;
    }
    session->call(QStringLiteral("Logon()"));
    std::unique_ptr<OutlookObject> folder = session->subObject(
        QStringLiteral("GetDefaultFolder(OlDefaultFolders)"), {QStringLiteral("olFolderContacts")});
    items = folder ? folder->subObject(QStringLiteral("Items")) : nullptr;
    if (!items) {
        cannotConnect();
        return;
    }
    // Both calls go to the same items object, which holds the place in the folder. A folder
    // without a first item still counts as loaded.
    for (std::unique_ptr<OutlookObject> item = items->subObject(QStringLiteral("GetFirst()")); item;
         item = items->subObject(QStringLiteral("GetNext()")))
        addRecord(outlookItemRecord(*item));
    session->call(QStringLiteral("Logoff()"));
    // Dropped after logging off, or the destructor would log off a second time.
    session.reset();
    loaded = true;
}

void openOutlookImporter(QWidget *parent)
{
    // The constructor stores the new dialog in theOutlookDialog, so the pointer is set from here
    // on.
    if (!theOutlookDialog)
        new OutlookAddressBook(parent);
    if (theOutlookDialog->loaded) {
        theOutlookDialog->show();
        theOutlookDialog->raise();
    } else {
        // The destructor clears the pointer, so the next call reads afresh.
        delete theOutlookDialog;
    }
}
