#include "program/ports.h"

#include "accounts/accountports.h"
#include "accountwindows/accountwindowsregistration.h"
#include "app/appaccounthooks.h"
#include "app/urlregistration.h"
#include "compose/composeports.h"
#include "compose/composeregistration.h"
#include "compose/identityhooks.h"
#include "compose/templatesregistration.h"
#include "contacts/contactsregistration.h"
#include "filters/filterports.h"
#include "filterwindows/filterwindowsregistration.h"
#include "transfer/imapregistration.h"
#include "transfer/mailclientregistration.h"
#include "transfer/nntpregistration.h"
#include "transfer/transferports.h"
#include "transfer/transferregistration.h"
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

    transferClientControl().install(clientControlForAccounts());
    transferStatusRows().install(statusRowsForAccounts());
    accountsShell().install(mainWindowForAccounts());
    accountCreation().install(accountWizardForAccounts());
    imapClients().install(imapClientsForAccounts());
    newsClients().install(newsClientsForAccounts());
    popClients().install(popClientsForAccounts());
    accountIdentities().install(identitiesForAccounts());
    messageArchive().install(googleArchiveForAccounts());

    accountEditors().install(accountEditorsForTransfer());
}
