/*
 * Decides when an account's transfer may run, starts its clients and tidies up after them. Timed,
 * commanded and triggered requests all lead to Account::transfer(), which refuses, queues or
 * starts them and counts each client in runningTransfers. When a client ends, the slots below
 * release it, lower the count and let queued requests start. An account can go away while its
 * login dialog runs, hence the copied account lists and the QPointer checks.
 */
#include "accounts/transferscheduling.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountlogin_p.h"
#include "accounts/accountevents.h"
#include "accounts/accountports.h"
#include "accounts/transferclients.h"
#include "message/batchfile.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/onlinestate.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

TransferQueue &transferQueue()
{
    static TransferQueue queue;
    return queue;
}

namespace {
int userTransferRequests = 0;
}

UserTransferRequest::UserTransferRequest()
{
    ++userTransferRequests;
}

UserTransferRequest::~UserTransferRequest()
{
    --userTransferRequests;
}

bool UserTransferRequest::active()
{
    return userTransferRequests > 0;
}

TransferCounts transferCounts(bool counts)
{
    TransferCounts result;
    for (const Account *account : accountStore().accounts()) {
        const int c = counts ? account->runningTransfers : (account->runningTransfers > 0 ? 1 : 0);
        switch (account->type()) {
        case AccountType::OfflineIMAP:
        case AccountType::POP3:
        case AccountType::Batch:
            result.incoming += c;
            break;
        case AccountType::SMTP:
            result.smtp += c;
            break;
        case AccountType::News:
            result.news += c;
            break;
        case AccountType::None:
        case AccountType::OnlineIMAP:
            break;
        }
        result.total += c;
    }
    return result;
}

int busyAccountCount()
{
    return transferCounts(false).total;
}

void updateTransferIndicators()
{
    const TransferCounts counts = transferCounts(true);
    emit accountEvents().transfersChanged(counts.total);
    emit accountEvents().incomingTransfersRunning(counts.incoming > 0);
}

namespace {

// The limit is on busy accounts, not connections: a news account with four clients takes one
// place. A limit of 0 or less means no limit.
bool concurrencyReached()
{
    const int limit = Config::getInt(ConfigKey::FetchConcurrency);
    return limit > 0 && busyAccountCount() >= limit;
}

void drainPendingTransfers()
{
    while (!transferQueue().pending().isEmpty()) {
        if (concurrencyReached())
            return;
        const PendingTransfer next = transferQueue().pending().takeFirst();
        // Stands in for the user's command that queued the request, so that transfer() finds
        // UserTransferRequest::active() true again; it ends with this pass of the loop.
        std::optional<UserTransferRequest> byUser;
        if (next.byUser)
            byUser.emplace();
        next.account->transfer(next.send, next.receive);
    }
}

bool clientIsIdle(Fetcher *client)
{
    return client && transferClientControl()->isIdle(client);
}

void transferEach(bool (*wanted)(const Account *), bool send, bool receive)
{
    // A copy, since the account list may change while transfer() has a login dialog open. The
    // pointer is looked up in the live list before it is used, so an account deleted meanwhile is
    // skipped.
    for (Account *account : AccountPtrList(accountStore().accounts())) {
        if (accountStore().accounts().contains(account) && wanted(account))
            account->transfer(send, receive);
    }
}

} // namespace

void Account::transferStarted()
{
    runningTransfers = qMax(0, runningTransfers) + 1;
    updateTransferIndicators();
}

// With startQueued the freed place goes to waiting requests at once. A failed start passes false,
// so no queued transfer runs from inside the transfer() that is still starting its clients.
void Account::transferEnded(bool startQueued)
{
    runningTransfers = qMax(0, runningTransfers - 1);
    updateTransferIndicators();
    if (startQueued)
        drainPendingTransfers();
}

bool Account::askLogin()
{
    QWidget *parent = accountsShell()->mainWindow();
    QPointer<Account> self(this);
    AccountLogin dialog(this, parent);
    const int result = dialog.run();
    if (!self || result != QDialog::Accepted)
        return false;
    if (!dialog.userName().isEmpty())
        setUser(dialog.userName());
    if (!dialog.password().isEmpty())
        setPassword(dialog.password());
    if (dialog.remember()) {
        setFlag(AccountFlag::ForgetLogin, false);
        accountStore().setDirty(true);
    }
    loggedIn = true;
    return true;
}

bool Account::ensureLogin()
{
    return loggedIn || askLogin();
}

void Account::transfer(bool send, bool receive)
{
    if (holdCount > 0 || transferQueue().isClosing() || accountsShell()->appClosing()
        || errorReportDepth > 0 || isDisabled())
        return;
    if (concurrencyReached()) {
        if (isBatch() || isOnline()) {
            const PendingTransfer request{this, send, receive, UserTransferRequest::active()};
            // An equal request is not queued twice. byUser is left out of the comparison, so if an
            // automatic send and receive already waits and the user asks for the same, that entry
            // keeps its place and is only marked as the user's.
            const qsizetype waiting = transferQueue().pending().indexOf(request);
            if (waiting < 0)
                transferQueue().pending().append(request);
            else if (request.byUser)
                transferQueue().pending()[waiting].byUser = true;
        }
        return;
    }
    if (isBatch()) {
        importBatch(send, receive);
        return;
    }
    if (!isOnline())
        return;
    if (runningTransfers > 0) {
        // The user asked while a connection of the account is under way (an automatic
        // transfer, a list refresh): its outcome is the answer the user waits for.
        if (UserTransferRequest::active())
            userStartedTransfer = true;
        // A running POP3 or news account starts again only if its kept connection is idle, and
        // that connection is told to quit. Online IMAP goes on only when the kept connection is
        // the one client running; the other types start nothing.
        if (type() == AccountType::POP3 || type() == AccountType::News) {
            if (!clientIsIdle(keptConnection))
                return;
            transferClientControl()->quit(keptConnection);
        } else if (type() == AccountType::OnlineIMAP) {
            if (!keptConnection || runningTransfers != 1)
                return;
        } else {
            return;
        }
    }

    // Set before the login, so a cancelled login dialog also counts as an attempt, and an unforced
    // automatic transfer asks again only after a full interval.
    lastTransfer = currentTimeSeconds();
    accountStore().setDirty(true);
    groupIterator.reset();
    userStartedTransfer = UserTransferRequest::active();

    QPointer<Account> self(this);
    if (!ensureLogin())
        return;
    if (!self)
        return;
    // What a run killed part way left unsaved must be settled before anything is fetched
    // again, or it would be stored a second time.
    const bool fetches = receive && (type() == AccountType::POP3 || type() == AccountType::OfflineIMAP
                                     || type() == AccountType::News);
    if (fetches && !settleFetchJournal())
        return;

    auto startClient = [this](const TransferClientRequest &request) {
        // Counted before the factory runs, so that a client which ends during its own start has a
        // count to take away. A type with no factory, or a failed start, gives the count back.
        transferStarted();
        const TransferClientFactory factory = transferClientFactory(type());
        if (!factory || !factory(this, request))
            transferEnded(false);
    };
    auto groupSnapshot = [this] {
        groupIterator = std::make_unique<QList<QPointer<Group>>>();
        for (Group *group : groupStore().groups())
            groupIterator->append(QPointer<Group>(group));
        groupIteratorPosition = 0;
    };

    switch (type()) {
    case AccountType::OfflineIMAP:
    case AccountType::POP3:
        startClient(TransferClientRequest{targetGroup(), nullptr, false});
        break;
    case AccountType::News: {
        groupSnapshot();
        // Only the first client gets the outbox, so that two connections do not post the same
        // article. With a limit of 3, a send and receive starts three clients and client 0 posts;
        // a send alone starts one.
        const int clients = receive ? connectionLimit() : 1;
        for (int i = 0; i < clients && self; ++i)
            startClient(TransferClientRequest{nullptr, i == 0 && send ? groupStore().outbox() : nullptr,
                                              receive});
        break;
    }
    case AccountType::OnlineIMAP:
        groupSnapshot();
        startClient(TransferClientRequest{});
        break;
    case AccountType::SMTP:
        startClient(TransferClientRequest{nullptr, groupStore().outbox(), false});
        break;
    case AccountType::None:
    case AccountType::Batch:
        return;
    }
    // A type no name covers (a newer accounts file's) starts nothing, as None and Batch.
    if (!self || !isKnownAccountType(type()))
        return;
    // Runs as soon as this account's clients have been started, without waiting for them to
    // finish. A request refused or queued above does not get here, so it triggers nothing yet.
    if (Account *next = findAccount(triggerId()))
        next->transfer(true, true);
}

// The clients of a run share one position in the snapshot, and it moves on before the group is
// tested. A group passed over because a fetcher is using it is therefore not tried again in this
// run.
Group *Account::nextGroupToSync()
{
    if (!groupIterator)
        return nullptr;
    while (groupIteratorPosition < groupIterator->size()) {
        Group *group = groupIterator->at(groupIteratorPosition++).data();
        // Deleted since the transfer started.
        if (!group)
            continue;
        const quint32 blocked = GroupFlag::StopFetching | GroupFlag::NewSubscription;
        if (isNews()) {
            if (group->effectiveType(true) == GroupType::Newsgroup && !group->hasFlag(blocked))
                return group;
        } else if (isOnlineIMAP()) {
            if (group->isImap() && group->accountId == id()
                && !group->hasFlag(blocked | GroupFlag::NeedsRepair)
                && !imapClients()->fetcherUsingGroup(group))
                return group;
        }
    }
    groupIterator.reset();
    groupIteratorPosition = 0;
    return nullptr;
}

QString uniqueBatchPath()
{
    QString directory = QStringLiteral("Batches");
    if (!configPath(directory, true))
        return QString();
    // Finds a name but creates nothing: with 1 and 3 present it gives 2, and gives 2 again until
    // the caller has made that file.
    for (int n = 1;; ++n) {
        const QString path = directory + QLatin1Char('/') + QString::number(n);
        if (!QFileInfo::exists(path))
            return path;
    }
}

void Account::importBatch(bool, bool receive)
{
    if (!receive)
        return;
    lastTransfer = currentTimeSeconds();
    accountStore().setDirty(true);
    const QFileInfo batch(fileName());
    if (fileName().isEmpty() || !batch.exists() || batch.size() == 0)
        return;
    // The import reads a copy under Batches, not the account's file. The copy is removed only
    // after a successful import with KeepMailBatches off; a failed import leaves it there.
    const QString path = uniqueBatchPath();
    if (path.isEmpty() || !copyFile(fileName(), path, true))
        return;
    if (importBatchFile(path, targetGroup(), true, false, this)
        && !Config::getBool(ConfigKey::KeepMailBatches) && !QFile::remove(path))
        showMessage(MessageWarning, "Unable to delete batch file");
}

void Account::releaseClient(Fetcher *client)
{
    if (client)
        transferClientControl()->release(client, this);
}

void Account::slotFetchComplete(Fetcher *client, bool more)
{
    flushLog();
    releaseClient(client);
    transferEnded(true);
    if (fullListRequested && isNews()) {
        fullListRequested = false;
        QFile::remove(newNewsgroupsPath());
    }
    if (groupListRunning) {
        groupListRunning = false;
        if (checkInboxAfterList) {
            checkInboxAfterList = false;
            if (isOnlineIMAP())
                ensureInboxGroup();
        }
    }
    if (!more)
        return;
    // A client that stops early may leave the saving to the run's last connection (an
    // offline IMAP fetch does); a run that cannot go on now (held, closing, offline, no
    // login) ends here.
    const QPointer<Account> self(this);
    // Taken after this client was counted out. If 1 is left and transfer() starts a client, the
    // count becomes 2 and the saving is left to that run; if it stays at 1, nothing started and
    // the groups are saved here.
    const int running = runningTransfers;
    transfer(true, true);
    if (!self || self->runningTransfers <= running)
        saveGroups(true);
}

bool Account::takeUserVisibleFailure(Fetcher *client, AccountFetchReason reason)
{
    if (!userStartedTransfer || reason != FetchConnectFailed
        || !transferClientControl()->failedAtConnectionSetup(client))
        return false;
    // Once: the other connections of a news transfer fail the same way.
    userStartedTransfer = false;
    return true;
}

void Account::slotFetchError(Fetcher *client, AccountFetchReason reason, const QString &text,
                             bool fatal)
{
    // While this is above 0, transfer() refuses this account, so neither the queue drained by
    // slotFetchComplete() nor an event during the report can start it again.
    ++errorReportDepth;
    QPointer<Account> self(this);
    // Must come before slotFetchComplete(), which releases the client this asks about.
    const bool show = takeUserVisibleFailure(client, reason);
    if (fatal)
        slotFetchComplete(client, false);
    if (!self)
        return;
    reportFetchError(reason, text, show);
    --errorReportDepth;
}

void Account::slotCloseFetcher(Fetcher *client)
{
    releaseClient(client);
    // Cleared before transferEnded(), which may start queued transfers: transfer() looks at
    // keptConnection and must not find a client already released.
    if (client == keptConnection)
        keptConnection = nullptr;
    transferEnded(true);
}

void Account::slotCloseFetcherError(Fetcher *client, AccountFetchReason reason,
                                    const QString &text, bool fatal)
{
    QPointer<Account> self(this);
    const bool show = takeUserVisibleFailure(client, reason);
    if (fatal)
        slotCloseFetcher(client);
    if (self)
        reportFetchError(reason, text, show);
}

void Account::slotGroupListFetched(Fetcher *client)
{
    slotFetchComplete(client, false);
    emit accountEvents().groupListFetched(isNews() ? nullptr : this);
}

bool Account::isAutoTransferDue(qint64 now) const
{
    // An interval of 0 turns this off. The comparison is strict: with 300 seconds and a last
    // transfer at 1000, 1300 is not yet due and 1301 is.
    return autoTransferSeconds() != 0 && now - lastTransfer > autoTransferSeconds();
}

void autoTransfer(bool forced)
{
    const qint64 now = currentTimeSeconds();
    for (Account *account : AccountPtrList(accountStore().accounts())) {
        if (!accountStore().accounts().contains(account))
            continue;
        // forced passes over the interval, even one of 0, but transfer() still refuses an account
        // that is held or disabled.
        if (forced || account->isAutoTransferDue(now))
            account->transfer(true, true);
    }
}

void transferMail()
{
    transferEach([](const Account *a) { return a->isMail(); }, true, true);
}

void transferNews()
{
    transferEach([](const Account *a) { return a->isNews(); }, true, true);
}

void transferSend()
{
    // News accounts are included because their first client is given the outbox; with receive
    // false it is the only client, and no fetch is asked of it.
    transferEach([](const Account *a) { return a->isSMTP() || a->isNews(); }, true, false);
}

void transferReceive()
{
    transferEach([](const Account *a) { return a->isIncomingMail() || a->isNews(); }, false,
                 true);
}
