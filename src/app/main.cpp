#include "accounts/accountsregistration.h"
#include "accountwindows/accountwindowsregistration.h"
#include "app/appaccounthooks.h"
#include "app/appoptionshooks.h"
#include "app/appstorehooks.h"
#include "app/createmainwindow.h"
#include "app/mainwindowhooks.h"
#include "app/orvane.h"
#include "app/terminationsignal.h"
#include "app/urlregistration.h"
#include "contacts/contactsregistration.h"
#include "filters/filter.h"
#include "filters/filtersregistration.h"
#include "filters/junkdecision.h"
#include "filters/junkfilter.h"
#include "filters/knownsenders.h"
#include "filters/mailinglist.h"
#include "folders/folderhooks.h"
#include "folders/folderregistration.h"
#include "compose/identityfilterhook.h"
#include "compose/identity.h"
#include "compose/identityhooks.h"
#include "compose/identitymanager.h"
#include "compose/identitywizard.h"
#include "compose/sendwindow.h"
#include "store/grouplist.h"
#include "store/storehooks.h"
#include "store/storemaintenance.h"
#include "store/storemessagefilehooks.h"
#include "toolkit/util/shellhooks.h"
#include "transfer/nntpregistration.h"
#include "transfer/mailclientregistration.h"
#include "transfer/imapregistration.h"
#include "transfer/transferregistration.h"
#include "viewer/viewerhooks.h"
#include "viewer/viewerregistration.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {

// Every subsystem above the toolkit fills its part of the shell record here, before start-up
// runs; the slots keep their fixed order whatever the order of these calls.
void registerSubsystems(ShellHooks &hooks)
{
    registerStoreLifecycle();
    registerStoreMaintenance();
    installAppStoreHooks();
    installStoreMessageFileHooks();
    registerURLShellHooks(hooks);
    registerMainWindowShellHooks(hooks);
    registerOptionsHooks();
    registerIdentities();
    mainWindowHooks().showIdentityManager = [](QWidget *parent) { showIdentityManager(parent); };
    mainWindowHooks().createIdentity = [](QWidget *parent) { IdentityWizard::createIdentity(parent); };
    mainWindowHooks().composeWindowCount = [] { return int(sendWindowList.size()); };
    registerFolders();
    registerViewer();
    viewerHooks().identitySentMailGroup = [](const Identity *identity) {
        return identity->sentMailGroup();
    };
    folderHooks().identitySignatureNames = [](Identity *identity) {
        return identity->signatureNames();
    };
    folderHooks().identityDefaultSignature = [](Identity *identity) { return identity->signature; };
    registerAccountsShellHooks(hooks);
    installAccountStoreHooks();
    registerTransferShellHooks(hooks);
    registerNntpClient();
    registerMailClients();
    registerImapClients();
    installAppAccountHooks();
    registerAccountWindows();
    registerFilters();
    setFindFilterForIdentity([](const Identity *identity) {
        const StoreHooks &store = storeHooks();
        const Filter *filter =
            store.identityId ? findFilterForIdentityId(store.identityId(identity)) : nullptr;
        return filter ? filter->name() : QString();
    });
    folderHooks().filterReferringTo = [](Group *group) {
        const Filter *filter = findFilterForGroup(group);
        return filter ? filter->name() : QString();
    };
    folderHooks().unsubscribeMailingList = [](Group *group) {
        if (MailingList *list = findMailingListForGroup(group))
            list->unsubscribe();
    };
    folderHooks().junkCorrect = [](Message &message, bool junk) { junkCorrect(message, junk); };
    folderHooks().mailingListNameForAddress = [](const QString &address) {
        return mailingListNameForAddress(address);
    };
    viewerHooks().isMailingListAddress = [](const QString &address) {
        return findMailingListByAddress(address) != nullptr;
    };
    viewerHooks().addKnownSender = [](const QString &address) { addKnownSender(address); };
    viewerHooks().isKnownSender = [](const QString &address) { return isKnownSender(address); };
    registerContacts();
    // Still to come, each from its own subsystem as it lands: the calendar and the sending
    // side of the compose window.
}

} // namespace

int main(int argc, char *argv[])
{
    std::srand(unsigned(QDateTime::currentSecsSinceEpoch()));
    QApplication::setDesktopSettingsAware(true);

    Orvane app(argc, argv);
    const QString ownMessage = Orvane::ownMessage(app.arguments().mid(1));
    if (app.sendToRunningInstance(ownMessage, 5000))
        return 0;

    // Installed before start-up, so that a termination request during loading is kept and
    // served as an ordinary quit (stores saved) once the event loop runs. A question or menu
    // open meanwhile is closed as if the user had pressed Escape, so the request cannot wait
    // on an answer nobody gives; closing goes on until the program has ended, because
    // closing one box may let the next one open.
    TerminationSignal termination;
    bool running = false;
    bool terminationPending = false;
    QTimer closePrompts;
    closePrompts.setInterval(100);
    auto closeOpenPrompts = [&] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget *prompt = QApplication::activeModalWidget())
            prompt->close();
        if (running)
            app.quit();
    };
    QObject::connect(&closePrompts, &QTimer::timeout, closeOpenPrompts);
    QObject::connect(&termination, &TerminationSignal::terminationRequested, &app, [&] {
        terminationPending = true;
        closePrompts.start();
        closeOpenPrompts();
    });

    registerSubsystems(shellHooks());
    if (!app.startUp(ownMessage))
        return 1;
    running = true;
    if (terminationPending)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
