/*
 * Holds the state of one message group and keeps it in step with the group store and the files in
 * its directory. Both constructors end in initialise, which settles type and id, fills in defaults
 * for a new group and adds it to the store; the destructor undoes the registration. Most setters
 * change a field, mark the groups file as changed and notify listeners, leaving the write for
 * later. Links to parent, tidy target, account and identity are kept as ids and looked up on use,
 * so a link can name something that no longer exists.
 */
#include "store/group.h"

#include "store/groupfile_p.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupopening.h"
#include "store/groupsfile.h"
#include "store/storeevents.h"
#include "store/storeports.h"
#include "store/textindex.h"

#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace {

// What a type falls back on. Icon and columns are looked up whenever they are asked for and the
// group has none of its own; flags and tidyDays are copied once into a new group by
// applyTypeDefaults. With setsFlags false the flags from the constructor stay as they were.
struct TypeDefaults
{
    GroupType type;
    const char *icon;
    const char *columns;
    bool setsFlags;
    quint32 flags;
    int tidyDays;
};

constexpr TypeDefaults typeTable[] = {
    {GroupType::Inbox, "mbox", "SFR", true, 0x1402, 0},
    {GroupType::Mailbox, "mbox", "SFR", true, 0x1402, 0},
    {GroupType::Outbox, "outbox", "S150TDA", true, 0x81002, 0},
    {GroupType::SentMail, "folder", "STD", true, 0x1002, 0},
    {GroupType::SentNews, "folder", "SND", true, 0x1002, 0},
    {GroupType::WasteBasket, "wastebasket", "SFD", true, 0x3002, 3},
    {GroupType::Drafts, "folder", "STD", true, 0x1002, 0},
    {GroupType::Folder, "folder", "SFD", true, 0x1002, 0},
    {GroupType::JunkFolder, "folder", "SFR", true, 0x2, 7},
    {GroupType::IMAPInbox, "mbox", "SFR", true, 0x1402, 0},
    {GroupType::IMAPFolder, "folder", "SFD", true, 0x1002, 0},
    {GroupType::MailingListFolder, "list", "SFD", true, 0x1, 14},
    {GroupType::Newsgroup, "newsgroup", "SFD", true, 0x1, 14},
    {GroupType::Feed, "rss", "SD", false, 0, 14},
};

// Null for a type without a row, so callers check the result before they use it.
const TypeDefaults *defaultsFor(GroupType type)
{
    for (const TypeDefaults &entry : typeTable) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

struct SpecialSlot
{
    GroupType type;
    const char *duplicateText;
};

// Types for which the store keeps one group each. The text is the warning shown when a second
// group claims the same slot.
const SpecialSlot specialSlots[] = {
    {GroupType::Inbox, "There is more than one group defined as an inbox"},
    {GroupType::Outbox, "There is more than one group defined as an outbox"},
    {GroupType::SentMail, "There is more than one group defined as a sent mail folder"},
    {GroupType::SentNews, "There is more than one group defined as a sent news folder"},
    {GroupType::WasteBasket, "There is more than one group defined as an waste basket"},
    {GroupType::Drafts, "There is more than one group defined as a drafts folder"},
    {GroupType::JunkFolder, "There is more than one group defined as a junk folder"},
};

bool typeIn(GroupType type, std::initializer_list<GroupType> types)
{
    for (GroupType t : types) {
        if (t == type)
            return true;
    }
    return false;
}

// Only notes that the groups file is out of date. Callers that cannot wait for a later save also
// call writeGroupsFile.
void markGroupsDirty()
{
    groupStore().setDirty(true);
}

// A new id lies above every id in use and every group directory on the disk: a directory
// whose group the groups file lost in a crash still holds that group's messages, and the
// Message-ID table still points into it.
int unusedGroupId()
{
    // With a last id of 12 and directories 3 and 15 on the disk, the new group gets 16. Directory
    // names that are not numbers are passed over.
    int highest = groupStore().lastId();
    QString groups = QStringLiteral("Groups");
    if (configPath(groups, false)) {
        const QStringList names = QDir(groups).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            bool ok = false;
            const int taken = name.toInt(&ok);
            if (ok && taken > highest)
                highest = taken;
        }
    }
    int id = highest + 1;
    while (findGroupById(id))
        ++id;
    return id;
}

} // namespace

Group::Group(const QString &name, GroupType type, Group *parent)
    : Group(name, type, GroupSettings{.parentId = parent ? parent->id : 0})
{
}

// An id of 0 in the settings means a new group, which then gets an id, type defaults and a Group
// file; any other id is taken as it stands. Account and identity go to initialise because only
// their ids are stored.
Group::Group(const QString &name, GroupType type, const GroupSettings &settings)
    : id(settings.id), rawName(name), type(type), messageCount(settings.messageCount),
      unreadCount(settings.unreadCount), lowestNumber(settings.lowestNumber),
      highestNumber(settings.highestNumber), tidyDays(settings.tidyDays),
      flaggedCount(settings.flaggedCount), flags(settings.flags), parentId(settings.parentId),
      tidyTargetId(settings.tidyTargetId), columnString(settings.columnString),
      sortString(settings.sortString), signatureName(settings.signatureName),
      arrivalSound(settings.arrivalSound), grouping(settings.grouping),
      deadlineOffset(settings.deadlineOffset), extraText(settings.extraText)
{
    initialise(settings.id == 0, settings.account, settings.identity);
}

// The order matters: the slot check can change the type, which the defaults depend on, and the id
// must be settled before the links are compared with it or a file is written, since the directory
// is named after the id.
void Group::initialise(bool isNew, Account *account, Identity *identity)
{
    for (const SpecialSlot &slot : specialSlots) {
        if (slot.type != type)
            continue;
        // The first group keeps the slot. A second Inbox, for example, goes on as an ordinary
        // Folder after the warning.
        if (groupStore().special(slot.type)) {
            showMessage(MessageWarning, "%s", slot.duplicateText);
            type = GroupType::Folder;
        } else {
            groupStore().setSpecial(slot.type, this);
        }
        break;
    }

    if (isNew)
        id = unusedGroupId();
    // Groups loaded with their own id raise the mark too, so that later new ids lie above them.
    if (id > groupStore().lastId())
        groupStore().setLastId(id);

    accountId = accountIdOf(account);
    identityId = identity ? storeIdentities()->identityId(identity) : 0;
    // A group must be neither its own parent nor its own tidy target; 0 stands for none.
    if (parentId == id)
        parentId = 0;
    if (tidyTargetId == id)
        tidyTargetId = 0;

    if (isNew) {
        applyTypeDefaults();
        writeGroupFile();
    }
    // Without a readable IMAP file, uidValidity and highestUid keep their initial values.
    if (isImap())
        readImapFile();

    if (groupStore().isLoaded()) {
        markGroupsDirty();
        emit storeEvents().groupAdded(this);
        emit storeEvents().newsgroupsChanged();
    }

    groupStore().add(this);

    // A group made while the program runs is in the groups file before anything is stored
    // in it, or a crash before the next periodic save would forget it with its messages.
    // (The special groups a load adds go out with the load's first save, or with their own
    // first store.)
    if (isNew && groupStore().isLoaded()) {
        unlisted = true;
        if (!groupsFileBeingRead())
            writeGroupsFile();
    }
}

Group::~Group()
{
    opening.reset();
    // Slots are compared by pointer, not by type: the type can change after the slot was taken,
    // and a slot left behind would point to a deleted group.
    for (const SpecialSlot &slot : specialSlots) {
        if (groupStore().special(slot.type) == this)
            groupStore().setSpecial(slot.type, nullptr);
    }
    indexForget(this);
    // No background work may write into the directory once the group is gone.
    textIndexGroupGone(this);
    groupStore().remove(this);
    markGroupsDirty();
    pendingCopies.clear();
    clearOverviewCache();
}

// Gives a new group its starting settings. A group chosen in the configuration as the model for
// this kind comes first; when there is no such setting, or its id finds no group, the type table
// is used.
void Group::applyTypeDefaults()
{
    const GroupType effective = effectiveType();
    std::optional<ConfigKey> modelKey;
    if (typeIn(effective, {GroupType::Inbox, GroupType::Mailbox, GroupType::IMAPInbox}))
        modelKey = ConfigKey::InheritMailbox;
    else if (typeIn(effective, {GroupType::Folder, GroupType::IMAPFolder}))
        modelKey = ConfigKey::InheritFolder;
    else if (effective == GroupType::MailingListFolder)
        modelKey = ConfigKey::InheritList;
    else if (effective == GroupType::Newsgroup)
        modelKey = ConfigKey::InheritNewsgroup;

    if (modelKey) {
        const Group *model = findGroupById(Config::getInt(*modelKey));
        if (model && model != this) {
            copySettings(model);
            return;
        }
    }
    if (const TypeDefaults *defaults = defaultsFor(effective)) {
        if (defaults->setsFlags)
            flags = defaults->flags;
        tidyDays = defaults->tidyDays;
    }
}

// Takes over the model's settings but not its name, parent, account or counts. It neither marks
// the groups file as changed nor notifies anyone.
void Group::copySettings(const Group *model)
{
    const auto folderOrMailbox = [](GroupType t) {
        return t == GroupType::Folder || t == GroupType::Mailbox;
    };
    // Folder and Mailbox may turn into each other to match the model; other types stay, since they
    // decide how a group works.
    if (folderOrMailbox(type) && folderOrMailbox(model->type))
        type = model->type;
    // State bits stay this group's own and all others come from the model. If the mask were 0x30,
    // own flags 0x13 and model flags 0x2C would give 0x10 | 0x0C = 0x1C.
    flags = (flags & GroupFlag::StateMask) | (model->flags & ~quint32(GroupFlag::StateMask));
    identityId = model->identityId;
    signatureName = model->signatureName;
    sortString = model->sortString;
    columnString = model->columnString;
    arrivalSound = model->arrivalSound;
    tidyDays = model->tidyDays;
    // A model that tidies into this very group would make the group tidy into itself, so the
    // target is dropped.
    tidyTargetId = model->tidyTargetId == id ? 0 : model->tidyTargetId;
    deadlineOffset = model->deadlineOffset;
}

// Without display the raw name is returned and withParents has no effect. Otherwise the first
// match wins: the mailing list's name, the translated Inbox, the last part of an IMAP path, then
// the raw name.
QString Group::name(bool display, bool withParents) const
{
    if (!display)
        return rawName;
    if (withParents) {
        // Parent ids come from the groups file; a cycle there must not recurse for ever.
        QString full = name(true, false);
        // If A and B name each other as parent, A yields "B / A": B is added, then A is found in
        // the set and the walk ends.
        QSet<const Group *> seen{this};
        for (const Group *up = findGroupById(parentId); up && !seen.contains(up);
             up = findGroupById(up->parentId)) {
            seen.insert(up);
            full = up->name(true, false) + QStringLiteral(" / ") + full;
        }
        return full;
    }
    if (isMailingList()) {
        const QString listName = mailingListFolders()->mailingListName(this);
        if (!listName.isEmpty())
            return listName;
    }
    if (type == GroupType::IMAPInbox && rawName.toLower() == QLatin1String("inbox"))
        return QCoreApplication::translate("Group", "Inbox");
    if (isImap()) {
        if (const Account *owner = account()) {
            const QString delimiter = storeAccounts()->accountDelimiter(owner);
            if (!delimiter.isEmpty()) {
                // With the delimiter "/", "Work/Projects/Bills" is shown as "Bills". A name
                // without the delimiter is shown whole.
                const qsizetype at = rawName.lastIndexOf(delimiter);
                if (at >= 0)
                    return rawName.mid(at + delimiter.size());
            }
        }
    }
    return rawName;
}

QString Group::directory() const
{
    // The cached path counts only while the directory exists; otherwise it is worked out again
    // through configPath.
    if (directoryPath.isEmpty() || !QFileInfo(directoryPath).isDir()) {
        QString path = QStringLiteral("Groups/%1").arg(id);
        configPath(path, true);
        directoryPath = path;
    }
    return directoryPath;
}

QString Group::filePath(const QString &file) const
{
    return directory() + QLatin1Char('/') + file;
}

QString Group::binPath(int bin) const
{
    return binFilePath(directory(), bin);
}

Account *Group::account() const
{
    return accountFor(accountId);
}

Identity *Group::identity() const
{
    StoreIdentities &identities = *storeIdentities();
    // An identity id that no longer resolves falls through to the account's default identity;
    // without an account the result is null.
    if (identityId != 0) {
        if (Identity *own = identities.identityById(identityId))
            return own;
    }
    Account *owner = account();
    return owner ? identities.defaultIdentity(owner) : nullptr;
}

QString Group::columns() const
{
    if (!columnString.isEmpty())
        return columnString;
    const TypeDefaults *defaults = defaultsFor(type);
    return defaults ? QString::fromLatin1(defaults->columns) : QString();
}

// The group's own sort string wins. Otherwise the sort is by 'r' for inbox-like types and 'd' for
// the rest, but only if that column is shown: an Inbox with the default "SFR" gives "r", while one
// with its columns set to "SF" gives an empty string.
QString Group::sortOrder() const
{
    if (!sortString.isEmpty())
        return sortString;
    const bool byReceived = typeIn(type, {GroupType::Inbox, GroupType::Mailbox,
                                          GroupType::JunkFolder, GroupType::IMAPInbox});
    const QChar letter = QLatin1Char(byReceived ? 'r' : 'd');
    return columns().contains(letter.toUpper()) ? QString(letter) : QString();
}

// A group of another type that serves a mailing list counts as MailingListFolder unless rawType
// asks for the stored type.
GroupType Group::effectiveType(bool rawType) const
{
    if (!rawType && isMailingList())
        return GroupType::MailingListFolder;
    return type;
}

bool Group::isMailingList(bool byTypeOnly) const
{
    if (type == GroupType::MailingListFolder)
        return true;
    if (byTypeOnly)
        return false;
    return mailingListFolders()->isMailingListFolder(this);
}

QString Group::icon(bool ignoreList) const
{
    const TypeDefaults *defaults = defaultsFor(effectiveType(ignoreList));
    // With the list side ignored, a group that is a mailing list by type has no other icon to
    // show, so the name is empty and pixmap returns null.
    if (ignoreList && type == GroupType::MailingListFolder)
        defaults = nullptr;
    return defaults ? QString::fromLatin1(defaults->icon) : QString();
}

QPixmap *Group::pixmap(int size, bool ignoreList) const
{
    const QString name = icon(ignoreList);
    return name.isEmpty() ? nullptr : getPixmap(name, QSize(size, size));
}

bool Group::isMailGroup() const
{
    return typeIn(type, {GroupType::Inbox, GroupType::Mailbox, GroupType::SentMail,
                         GroupType::IMAPInbox, GroupType::IMAPFolder,
                         GroupType::MailingListFolder});
}

// Goes by the effective type, so a Folder that serves a mailing list cannot be renamed; name shows
// the list's name for it where there is one.
bool Group::canBeRenamed() const
{
    return typeIn(effectiveType(),
                  {GroupType::Inbox, GroupType::Mailbox, GroupType::Outbox, GroupType::SentMail,
                   GroupType::SentNews, GroupType::WasteBasket, GroupType::Drafts,
                   GroupType::Folder, GroupType::JunkFolder, GroupType::IMAPFolder});
}

bool Group::isReadingGroup() const
{
    return typeIn(effectiveType(),
                  {GroupType::Inbox, GroupType::Mailbox, GroupType::Folder, GroupType::IMAPInbox,
                   GroupType::IMAPFolder, GroupType::MailingListFolder, GroupType::Newsgroup});
}

bool Group::canReceiveMessages(GroupType type)
{
    // A row in the type table doubles as the test for a known type; Feed has a row but is refused.
    return type != GroupType::Feed && defaultsFor(type) != nullptr;
}

void Group::setFlag(quint32 mask, bool on)
{
    const quint32 before = flags;
    if (on)
        flags |= mask;
    else
        flags &= ~mask;
    // The mask is compared as a whole, so these bits must be set or cleared one at a time for
    // StatusKnown to follow. Clearing counts as well: the status is then known to be off.
    if (mask == GroupFlag::Moderated || mask == GroupFlag::PostingAllowed)
        flags |= GroupFlag::StatusKnown;
    markGroupsDirty();
    // Number 0 means the group as a whole rather than one message.
    if (flags != before)
        notifyUpdated(0);
    // The repair mark goes to disk at once, whether set or cleared, because it has to survive a
    // crash.
    if (mask == GroupFlag::NeedsRepair)
        writeGroupsFile();
}

void Group::setNewArrivals(bool on)
{
    const quint32 before = flags;
    if (on)
        flags |= GroupFlag::NewArrivals;
    else
        flags &= ~quint32(GroupFlag::NewArrivals);
    markGroupsDirty();
    if (flags != before)
        notifyUpdated(0);
}

void Group::setType(GroupType newType)
{
    const bool changed = type != newType;
    type = newType;
    markGroupsDirty();
    notifyUpdated(0);
    // The folder trees place and draw a group by its type.
    if (changed)
        emit groupTypeUpdated(this);
}

void Group::setParentGroup(Group *parent)
{
    // Only a group as its own parent is refused here. Longer cycles are possible, which is why the
    // walks up the parents remember the groups they have seen.
    parentId = parent && parent != this ? parent->id : 0;
    markGroupsDirty();
    emit groupReparented(this, parent);
}

void Group::setTidyTarget(Group *target)
{
    tidyTargetId = target && target != this ? target->id : 0;
    markGroupsDirty();
}

// Marks only the groups file as changed; the value reaches the IMAP file through writeImapFile.
void Group::setHighestUid(quint32 uid)
{
    highestUid = uid;
    markGroupsDirty();
}

// The walk starts at the parent, so a group is not its own descendant, even inside a cycle.
bool Group::isDescendantOf(const Group *group) const
{
    if (!group)
        return false;
    QSet<const Group *> seen{this};
    for (const Group *up = findGroupById(parentId); up && !seen.contains(up);
         up = findGroupById(up->parentId)) {
        if (up == group)
            return true;
        seen.insert(up);
    }
    return false;
}

void Group::notifyUpdated(int number)
{
    emit storeEvents().messageUpdated(this, number);
    emit groupUpdated(this, number);
}

void Group::markNeedsRepair(bool writeGroupsNow)
{
    const quint32 before = flags;
    flags |= GroupFlag::NeedsRepair;
    markGroupsDirty();
    // The log entry and the notice come only when the mark is new, so repeated damage does not
    // repeat them.
    if (flags != before) {
        storeLog(QStringLiteral("Damage found in group %1: marked for repair")
                     .arg(name(true, false)));
        notifyUpdated(0);
    }
    // Written even when the mark was already set, since an earlier call may have left it in memory
    // only.
    if (writeGroupsNow)
        writeGroupsFile();
}

// Stores just the raw name, type and account id in the group's own directory. On failure a warning
// is shown and the group in memory stays as it is.
bool Group::writeGroupFile()
{
    const GroupFileDetails details{rawName, type, accountId};
    if (!writeFileSafely(filePath(QStringLiteral("Group")), groupFileBytes(details),
                         privateFileMode)) {
        showMessage(MessageWarning, "Unable to write group details to group");
        return false;
    }
    return true;
}

bool Group::writeImapFile()
{
    if (!writeFileSafely(filePath(QStringLiteral("IMAP")), imapFileBytes(uidValidity, highestUid),
                         privateFileMode)) {
        showMessage(MessageWarning, "Unable to write IMAP details");
        return false;
    }
    return true;
}

bool Group::readImapFile()
{
    QFile file(filePath(QStringLiteral("IMAP")));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    // Parsed into locals first: the UID validity and highest UID belong together, so a file that
    // fails to parse must change neither.
    quint32 validity = 0;
    quint32 uid = 0;
    if (!parseImapFile(file.readAll(), &validity, &uid))
        return false;
    uidValidity = validity;
    highestUid = uid;
    return true;
}
