/*
 * Keeps one account's settings in step with the account store: construction puts the object into
 * the store's list and settles whether it is the default SMTP or news account, and destruction
 * takes it out again. The setters store a field and end in changed(), which marks the store as
 * unsaved and tells listeners. Default status lives in two places, the flag bit here and the
 * store's pointer for the type, so both have to move together through setFlag(). Other methods
 * derive answers from the type and flags, such as the icon or the group that receives mail.
 */
#include "accounts/account.h"

#include "accounts/accountlist.h"
#include "accounts/accountevents.h"
#include "accounts/accountports.h"
#include "accounts/accountsfile.h"
#include "accounts/fetchjournal.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/images.h"
#include "toolkit/logviewer.h"
#include "toolkit/util/logfile.h"

#include <QCoreApplication>
#include <QIcon>

namespace {

// The group type whose icon an account of this type shows; empty for the others.
QString accountIconName(AccountType type)
{
    // Listing each type without a default label lets the compiler warn here when a new type is
    // added.
    switch (type) {
    case AccountType::OfflineIMAP:
    case AccountType::POP3:
    case AccountType::OnlineIMAP:
    case AccountType::Batch:
        return QStringLiteral("mbox");
    case AccountType::News:
        return QStringLiteral("newsgroup");
    case AccountType::SMTP:
        return QStringLiteral("outbox");
    case AccountType::None:
        break;
    }
    return QString();
}

} // namespace

QString accountTypeName(AccountType type)
{
    switch (type) {
    case AccountType::OfflineIMAP:
        return Account::tr("Mail (Offline IMAP)");
    case AccountType::POP3:
        return Account::tr("Mail (POP3)");
    case AccountType::News:
        return Account::tr("News (NNTP)");
    case AccountType::OnlineIMAP:
        return Account::tr("Mail (Online IMAP)");
    case AccountType::SMTP:
        return Account::tr("Outgoing mail (SMTP)");
    case AccountType::Batch:
        return Account::tr("Mail (Batch File)");
    case AccountType::None:
        break;
    }
    return Account::tr("None");
}

// lastGroupList arrives as two 32-bit halves; the high one is widened before the shift so no bits
// are lost: high 1 and low 5 give 4294967301. The object joins the list before its default flag is
// settled, and accountCreated follows both, so listeners can already find it in the store.
Account::Account(const QString &name, AccountType type, const QString &host, qint32 port,
                 const QString &user, const QString &password, quint32 flags,
                 qint32 autoTransferSeconds, qint32 lastUid, qint32 connections,
                 quint32 lastGroupListLow, quint32 lastGroupListHigh, qint32 newGroupDays,
                 qint32 identityId, qint32 uidValidity, const QString &folderPrefixes,
                 const QString &delimiter, qint32 triggerId, qint32 defaultGroupId,
                 qint32 refetchCount, qint32 id)
    : lastUid(lastUid)
    , uidValidity(uidValidity)
    , lastGroupList(qint64((quint64(lastGroupListHigh) << 32) | lastGroupListLow))
    , accountName(name)
    , accountHost(host)
    , accountUser(user)
    , accountPassword(password)
    , accountType(type)
    , accountPort(port)
    , autoSeconds(autoTransferSeconds)
    , groupDays(newGroupDays)
    , accountId(id)
    , accountFlags(flags)
    , connectionCount(connections)
    , defaultIdentityId(identityId)
    , triggeredId(triggerId)
    , prefixes(folderPrefixes)
    , delimiter(delimiter)
    , receivingGroupId(defaultGroupId)
    , refetch(refetchCount)
{
    const bool isNew = id == 0;
    if (isNew)
        accountId = accountStore().takeNextId();
    accountStore().accounts().append(this);
    accountStore().setDirty(true);

    // An account that claims a default already taken loses its own flag and does not displace the
    // holder: of two SMTP accounts read with the flag, the first keeps it.
    if (hasFlag(AccountFlag::Default) && (isSMTP() || isNews())) {
        if (!accountStore().defaultOf(accountType))
            accountStore().setDefaultOf(accountType, this);
        else
            accountFlags &= ~AccountFlag::Default;
    }
    // Written only after the default flag is settled, so the file gets the corrected bit.
    if (isNew)
        writeAccounts();
    emit accountEvents().accountCreated(this);
    loggedIn = !hasFlag(AccountFlag::ForgetLogin);
}

Account::~Account()
{
    // Listeners run while the list and the default pointers still name this account; both are
    // cleared afterwards so the store keeps no pointer to a destroyed object.
    emit accountEvents().accountRemoved(this);
    emit accountDeleted(this);
    if (accountStore().defaultSmtp() == this)
        accountStore().setDefaultOf(AccountType::SMTP, nullptr);
    if (accountStore().defaultNews() == this)
        accountStore().setDefaultOf(AccountType::News, nullptr);
    accountStore().accounts().removeAll(this);
    // The viewer is not deleted here. Its connections to this object are cut, and the log, which
    // is destroyed with the members after this body, loses its pointer to the viewer.
    if (viewer) {
        viewer->disconnect(this);
        viewer = nullptr;
        if (accountLog)
            accountLog->viewer = nullptr;
    }
}

void Account::changed()
{
    accountStore().setDirty(true);
    emit accountUpdated(this);
}

void Account::setName(const QString &text) { accountName = text; changed(); }
void Account::setType(AccountType code) { accountType = code; changed(); }
void Account::setHost(const QString &text) { accountHost = text; changed(); }
void Account::setUser(const QString &text) { accountUser = text; changed(); }
// The undecrypted original is written back for as long as it is kept, so it has to go once a new
// password is set.
void Account::setPassword(const QString &text)
{
    accountPassword = text;
    undecryptedPasswordField.clear();
    changed();
}
void Account::setPort(qint32 value) { accountPort = value; changed(); }
void Account::setAutoTransferSeconds(qint32 seconds) { autoSeconds = seconds; changed(); }
void Account::setConnectionLimit(qint32 limit) { connectionCount = limit; changed(); }
void Account::setNewGroupDays(qint32 days) { groupDays = days; changed(); }
void Account::setRefetchCount(qint32 count) { refetch = count; changed(); }
void Account::setFolderPrefixes(const QString &text) { prefixes = text; changed(); }
void Account::setHierarchyDelimiter(const QString &text) { delimiter = text; changed(); }

void Account::setDefaultIdentity(Identity *identity)
{
    defaultIdentityId = identity ? accountIdentities()->identityId(identity) : 0;
    changed();
}

// Stores the id and not the pointer, so deleting the other account later leaves nothing dangling;
// 0 means none.
void Account::setTriggeredAccount(Account *account)
{
    triggeredId = account ? account->id() : 0;
    changed();
}

void Account::setDefaultGroup(Group *group)
{
    receivingGroupId = group ? group->id : 0;
    changed();
}

void Account::setFlag(quint32 bit, bool on)
{
    if (bit == AccountFlag::Default && (isSMTP() || isNews())) {
        Account *holder = accountStore().defaultOf(accountType);
        if (on) {
            // The nested call clears the holder's bit and empties the store's slot, which the next
            // statement fills with this account, so the two do not both keep the flag.
            if (holder && holder != this)
                holder->setFlag(AccountFlag::Default, false);
            accountStore().setDefaultOf(accountType, this);
        } else if (holder == this) {
            accountStore().setDefaultOf(accountType, nullptr);
        }
    }
    // The running transfers are asked to stop through the signal; with none running it is not
    // sent.
    if (bit == AccountFlag::Disabled && on && runningTransfers > 0)
        emit abortFetch();
    if (bit == AccountFlag::Logging && !on)
        closeLog();
    if (on)
        accountFlags |= bit;
    else
        accountFlags &= ~bit;
    // The rows that show the account (its icon carries the disabled slash) repaint.
    changed();
}

// Differs from isIncomingMail() only in counting SMTP as mail.
bool Account::isMail() const
{
    return accountType == AccountType::OfflineIMAP || accountType == AccountType::POP3
        || accountType == AccountType::OnlineIMAP || accountType == AccountType::SMTP
        || accountType == AccountType::Batch;
}

bool Account::isIncomingMail() const
{
    return accountType == AccountType::OfflineIMAP || accountType == AccountType::POP3
        || accountType == AccountType::OnlineIMAP || accountType == AccountType::Batch;
}

// Legacy overrides HeadersOnly unless NoUidl is set as well: HeadersOnly with Legacy gives false,
// and adding NoUidl makes it true.
bool Account::headersOnly() const
{
    return hasFlag(AccountFlag::HeadersOnly)
        && !(hasFlag(AccountFlag::Legacy) && !hasFlag(AccountFlag::NoUidl));
}

bool Account::needsGroupList() const
{
    return (accountType == AccountType::News || accountType == AccountType::OnlineIMAP)
           && lastGroupList == 0;
}

// A batch account keeps its file name in the host field, so at most one of hostName() and
// fileName() is non-empty.
QString Account::hostName() const { return isBatch() ? QString() : accountHost; }
QString Account::fileName() const { return isBatch() ? accountHost : QString(); }
QString Account::typeName() const { return accountTypeName(accountType); }

QIcon Account::icon() const
{
    const QString name = accountIconName(accountType);
    return name.isEmpty() ? QIcon() : getIcon(name);
}

QPixmap Account::pixmap(const QSize &size) const
{
    const QString name = accountIconName(accountType);
    if (name.isEmpty())
        return QPixmap();
    QPixmap *found = getPixmap(name, size);
    return found ? *found : QPixmap();
}

Group *Account::targetGroup() const
{
    switch (accountType) {
    case AccountType::OfflineIMAP:
    case AccountType::POP3:
    case AccountType::Batch:
        // When the stored id finds no group, the mail goes to the inbox.
        if (Group *group = findGroupById(receivingGroupId))
            return group;
        return groupStore().inbox();
    case AccountType::OnlineIMAP:
        // Type, owner and the exact name must all match, since several accounts can each have such
        // a group; without a match the result is null.
        for (Group *group : groupStore().groups()) {
            if (group->type == GroupType::IMAPInbox && group->accountId == accountId
                && group->rawName == QLatin1String("INBOX"))
                return group;
        }
        return nullptr;
    case AccountType::None:
    case AccountType::News:
    case AccountType::SMTP:
        break;
    }
    return nullptr;
}

// Holds nest: two holds and one release leave holdCount at 1. A release without a hold is clamped
// to 0, so it cannot cancel a later hold.
void Account::suspendTransfers(bool hold)
{
    holdCount += hold ? 1 : -1;
    if (holdCount < 0)
        holdCount = 0;
}

void Account::abort()
{
    emit abortFetch();
}
