#include "program/ports.h"

#include "accountwindows/accountwindowsregistration.h"
#include "app/appports.h"
#include "calendar/calendarregistration.h"
#include "compose/composeports.h"
#include "compose/composeregistration.h"
#include "compose/identityhooks.h"
#include "compose/templatesregistration.h"
#include "contacts/contactsregistration.h"
#include "message/messagefileports.h"
#include "filters/filterports.h"
#include "filterwindows/filterwindowsregistration.h"
#include "folders/folderregistration.h"
#include "store/storemessagefiling.h"
#include "viewer/viewerports.h"
#include "viewer/viewerregistration.h"

void installPorts()
{
    composeWindows().install(composeWindowsForViewer());
    spellChecking().install(spellCheckingForEditor());
    sentMailGroups().install(identitySentMailGroups());
    senderApproval().install(approvedSenderPrompts());
    addressBook().install(contactEditorsForViewer());

    contactAddresses().install(contactAddressesForFilters());
    composeService().install(composeWindowsForFilters());
    replyTemplates().install(templatesForFilters());
    messageBouncing().install(bounceWindowsForFilters());
    identityDirectory().install(identityDirectoryForFilters());

    recipientContacts().install(contactsForRecipients());

    messageComposing().install(composeWindowsForMainWindow());
    identityWindows().install(identityWindowsForMainWindow());
    messageTemplates().install(templatesForMainWindow());
    accountWindows().install(accountManagerForMainWindow());
    addressBookWindow().install(addressBookForMainWindow());
    calendarWindowOpener().install(calendarForMainWindow());
    filterWindows().install(filterWindowsForMainWindow());
    folderWindows().install(folderWindowsForMainWindow());

    messageIdentities().install(identitiesForMessages());
    messageFiling().install(storeForMessageFiles());
}
