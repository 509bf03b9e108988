/*
 * Runs the registration functions of the subsystems one after another, then installs the ports.
 * The URL, PGP, accounts and transfer registrations receive the caller's Lifecycle; the others
 * take no argument and install what they have by other means. No result is checked here.
 */
#include "program/registration.h"

#include "program/ports.h"

#include "accounts/accountsregistration.h"
#include "accountwindows/accountwindowsregistration.h"
#include "app/appaccounthooks.h"
#include "app/appoptions.h"
#include "app/appstorehooks.h"
#include "app/urlregistration.h"
#include "calendar/calendarregistration.h"
#include "contacts/contactsregistration.h"
#include "filterwindows/filterwindowsregistration.h"
#include "filters/filtersregistration.h"
#include "filters/junkdecision.h"
#include "filters/junkfilter.h"
#include "filters/mailinglist.h"
#include "folders/folderregistration.h"
#include "compose/composeregistration.h"
#include "compose/identityhooks.h"
#include "compose/templatesregistration.h"
#include "message/pgpregistration.h"
#include "store/grouplist.h"
#include "store/storemaintenance.h"
#include "toolkit/util/lifecycle.h"
#include "transfer/nntpregistration.h"
#include "transfer/mailclientregistration.h"
#include "transfer/imapregistration.h"
#include "transfer/transferregistration.h"
#include "viewer/viewerregistration.h"

#include <QWidget>

// Every subsystem above the toolkit fills its part of the lifecycle here, before start-up
// runs; the slots keep their fixed order whatever the order of these calls.
void registerSubsystems(Lifecycle &hooks)
{
    registerStoreLifecycle();
    registerStoreMaintenance();
    installAppStoreHooks();
    // The Lifecycle is passed by reference, so the steps go into the caller's own object and no
    // copy has to be handed back.
    registerURLLifecycle(hooks);
    registerAppOptions();
    registerComposeWindows();
    registerIdentities();
    registerPGPLifecycle(hooks);
    registerFolders();
    registerFolderAccountRows();
    registerViewer();
    registerAccountsLifecycle(hooks);
    registerThreadMenuFetches();
    registerTransferLifecycle(hooks);
    registerNntpClient();
    registerMailClients();
    registerImapClients();
    installAppAccountHooks();
    registerAccountWindows();
    registerFilters();
    registerTemplatesAndSpelling();
    registerFilterWindows();
    // After the filter windows: the mailing-list notifications reach both.
    registerContacts();
    registerCalendar();
    // Stands last, so the registrations above have all returned when the ports are filled, and the
    // ports are in place once this function returns.
    installPorts();
}

