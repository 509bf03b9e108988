#include "program/ports.h"

#include "compose/composeports.h"
#include "compose/composeregistration.h"
#include "compose/identityhooks.h"
#include "compose/templatesregistration.h"
#include "contacts/contactsregistration.h"
#include "filters/filterports.h"
#include "filterwindows/filterwindowsregistration.h"
#include "message/pgpports.h"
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

    pgpIdentities().install(identitiesForPGP());
}
