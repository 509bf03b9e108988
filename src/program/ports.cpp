/*
 * Connects the subsystems with one another: each statement takes a port, such as composeWindows(),
 * and installs in it what a provider function of some subsystem returns. It is one straight run
 * without conditions, and no result is checked here. A port left empty is noticed in main, which
 * asks portsNotInstalled() after registerSubsystems(), prints the names to stderr and ends with
 * exit code 1.
 */
#include "program/ports.h"

#include "accounts/accountports.h"
#include "accounts/accountsforstore.h"
#include "accounts/accountsregistration.h"
#include "accountwindows/accountwindowsregistration.h"
#include "app/appaccounthooks.h"
#include "app/appports.h"
#include "app/urlports.h"
#include "app/urlregistration.h"
#include "calendar/calendarregistration.h"
#include "compose/composeports.h"
#include "compose/composeregistration.h"
#include "compose/identityhooks.h"
#include "compose/templatesregistration.h"
#include "contacts/contactsregistration.h"
#include "message/messagefileports.h"
#include "message/messageports.h"
#include "filters/filterports.h"
#include "filters/filtersregistration.h"
#include "filterwindows/filterwindowsregistration.h"
#include "folders/folderports.h"
#include "folders/folderregistration.h"
#include "message/charsetmenu.h"
#include "message/pgpports.h"
#include "store/storemessagefiling.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"
#include "toolkit/fieldports.h"
#include "toolkit/options/optionsports.h"
#include "transfer/imapregistration.h"
#include "transfer/mailclientregistration.h"
#include "transfer/nntpregistration.h"
#include "transfer/transferports.h"
#include "transfer/transferregistration.h"
#include "viewer/viewerports.h"
#include "viewer/viewerregistration.h"

// Dropping a line here can therefore keep the whole program from starting. A new port needs its
// install line together with its declaration.
void installPorts()
{
    // Templates have a provider for each place of use: the one for fields goes in here, those for
    // filters, the main window and lists into ports of their own further down.
    identityChoices().install(identitiesForFields());
    templateChoices().install(templatesForFields());
    accountChoices().install(accountsForFields());
    addressChoices().install(addressBookForFields());
    dateChoices().install(datePickerForFields());
    languageChoices().install(spellingLanguagesForOptions());
    charsetChoices().install(charsetsForOptions());
    groupChoices().install(groupsForOptions());

    // Composing is spread over several ports in the same way: composeWindows, composeService,
    // messageComposing, mailToComposing and listComposing. Replacing one provider leaves the other
    // ports as they are.
    composeWindows().install(composeWindowsForViewer());
    spellChecking().install(spellCheckingForEditor());
    sentMailGroups().install(identitySentMailGroups());
    senderApproval().install(approvedSenderPrompts());
    // Easily confused with addressChoices() above and addressBookWindow() below: this port
    // receives the contact editors for the viewer.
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
    contactSounds().install(contactSoundsForNewMail());
    mailToComposing().install(composeWindowsForUrls());
    messageIdViewing().install(viewersForUrls());
    listComposing().install(composeWindowsForLists());
    listTemplates().install(templatesForLists());
    filterCommands().install(filterWindowsForFolders());
    groupFilters().install(filtersForFolders());
    listContacts().install(contactsForLists());
    viewerWindows().install(viewerWindowsForLists());
    // Not the same port as accountEditors() below, which receives the provider made for transfer.
    accountEditing().install(accountEditorsForFolders());
    identitySignatures().install(identitySignaturesForFolders());
    listCommandDialogs().install(dialogsForListCommands());
    pgpIdentities().install(identitiesForPGP());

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

    messageIdentities().install(identitiesForMessages());
    // Here the store is the supplier, as it is for messageGroups() below. In the block that
    // follows it is mostly the one supplied, by accounts, transfers, identities and filters.
    messageFiling().install(storeForMessageFiles());

    storeAccounts().install(accountsForStore());
    accountTransfers().install(transfersForStore());
    keptConnections().install(keptConnectionsForStore());
    storeIdentities().install(identitiesForStore());
    messageFiltering().install(filtersForStore());
    mailingListFolders().install(mailingListsForStore());
    junkLearning().install(junkFilterForStore());
    listRows().install(messageListsForStore());
    messageGroups().install(storeForMessages());
    // From here on the providers serve messages again, not the store, although they stand in the
    // same block.
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
}
