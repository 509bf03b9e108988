/*
 * Keeps the user's mailing lists in memory, looks them up by group, filter or posting address, and
 * loads and saves them as tab-separated text. Lists enter and leave the one global store through
 * their constructor and destructor, and refer to their group and filter by id, so both are looked
 * up again at each use. Setters that mark the store dirty change memory only, and
 * writeMailingLists later puts the result on disk. readMailingLists replaces the whole store and
 * resolves ids as it goes, so groups and filters must be loaded before it runs.
 */
#include "filters/mailinglist.h"

#include "filters/filter.h"
#include "filters/filterevents.h"
#include "filters/filterports.h"
#include "filters/knownsenders.h"

#include "accounts/accountlist.h"
#include "message/addresses.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"
#include "toolkit/util/texthelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

MailingListStore &mailingListStore()
{
    static MailingListStore store;
    return store;
}

namespace {

// An empty result means that no path could be had; the reader and the writer then return false
// before touching a file.
QString listsPath(bool backup)
{
    QString path = QStringLiteral("MailingLists");
    if (backup)
        path += QStringLiteral(".backup");
    if (!configPath(path, false))
        return {};
    return path;
}

// Text that is not a number, or does not fit an int, counts as 0, which elsewhere stands for no
// id, no group or no filter.
int fieldNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

// A non-zero id marks a list that already has its identity, as when read from the file: it raises
// the last id if needed and skips the dirty mark, the signal and the group refresh. Id 0 means a
// new list, which takes the next id: with a last id of 7 it becomes 8.
MailingList::MailingList(int id, const QString &name, const QString &address,
                         const QString &subscribe, const QString &unsubscribe, Group *group,
                         Filter *filter, int flags, const QString &subjectTag)
    : listId(id), listName(name), postingAddress(address), listGroupId(group ? group->id : 0),
      listFilterId(filter ? filter->id() : 0), tag(subjectTag), flagBits(flags),
      subscribeText(subscribe), unsubscribeText(unsubscribe)
{
    mailingListStore().lists().append(this);
    if (listId != 0) {
        mailingListStore().setLastId(qMax(mailingListStore().lastId(), listId));
        return;
    }
    listId = mailingListStore().takeNextId();
    mailingListStore().setDirty(true);
    emit filterEvents().mailingListAdded(this);
    if (listFilterId == 0)
        refreshGroup();
}

// The signal goes out first, while the list is still whole and still in the store. The store is
// not marked dirty here; deleteMailingList does that for a deletion that must be saved.
MailingList::~MailingList()
{
    emit filterEvents().mailingListRemoved(this);
    mailingListStore().lists().removeOne(this);
    if (listFilterId == 0)
        refreshGroup();
}

void MailingList::refreshGroup()
{
    if (Group *group = findGroupById(listGroupId)) {
        group->notifyUpdated(0);
        emit group->groupTypeUpdated(group);
    }
}

void MailingList::setName(const QString &text)
{
    listName = text;
    mailingListStore().setDirty(true);
}

void MailingList::setAddress(const QString &text)
{
    postingAddress = text;
    mailingListStore().setDirty(true);
}

void MailingList::setSubjectTag(const QString &text)
{
    tag = text;
    mailingListStore().setDirty(true);
}

void MailingList::setSubscribeAddresses(const QString &subscribe, const QString &unsubscribe)
{
    subscribeText = subscribe;
    unsubscribeText = unsubscribe;
    mailingListStore().setDirty(true);
}

// Only the id is kept, so a group deleted later leaves no dangling pointer here, just an id that
// findGroupById no longer finds.
void MailingList::setGroup(Group *group)
{
    listGroupId = group ? group->id : 0;
    mailingListStore().setDirty(true);
}

void MailingList::setFlag(int mask, bool on)
{
    flagBits = on ? (flagBits | mask) : (flagBits & ~mask);
}

// The tag is removed together with one adjoining space where there is one, so no double space is
// left: with tag "[qt]", "Re: [qt] Hello" becomes "Re: Hello" by the first removal and "[qt]
// Hello" becomes "Hello" by the second. The last removal takes a tag with no space beside it.
// Without a stored tag, bracketed text is taken for one.
QString MailingList::stripSubjectTag(const QString &subject) const
{
    const QString pattern = tag.isEmpty() ? QStringLiteral("\\[.+\\]") : escapeRegExp(tag);
    QString text = subject;
    text.remove(QRegularExpression(QLatin1Char(' ') + pattern));
    text.remove(QRegularExpression(pattern + QLatin1Char(' ')));
    text.remove(QRegularExpression(pattern));
    return text;
}

// The request goes out as a compose window on the list's mailto text; without one nothing is
// sent, and saying so beats a silent success.
bool MailingList::composeListMessage(const QString &mailTo)
{
    if (!composeService()->composeMailTo(mailTo)) {
        // The text is passed as an argument to "%s" because a mailto address may hold percent
        // escapes, which would be read as format directives in the format string itself.
        showMessage(MessageWarning, "%s",
                    QCoreApplication::translate("MailingList", "Unable to compose the message to %1")
                        .arg(mailTo)
                        .toLocal8Bit()
                        .constData());
        return false;
    }
    return true;
}

bool MailingList::subscribe()
{
    if (!hasSendAccount()) {
        showMessage(MessageInformation, "You need to set up an outgoing mail account before you can subscribe to a mailing list");
        return false;
    }
    // A list with no subscription address has nothing to send, and that counts as success.
    if (subscribeText.isEmpty())
        return true;
    return composeListMessage(subscribeText);
}

bool MailingList::unsubscribe()
{
    if (!hasSendAccount()) {
        showMessage(MessageInformation, "You need to set up an outgoing mail account before you can unsubscribe from a mailing list");
        return false;
    }
    if (unsubscribeText.isEmpty())
        return true;
    return composeListMessage(unsubscribeText);
}

// QListIterator holds its own implicitly shared copy of the list, so adding or deleting mailing
// lists does not disturb the walk. The copy still holds the pointers of lists deleted meanwhile.
QListIterator<MailingList *> *mailingListIterator()
{
    return new QListIterator<MailingList *>(mailingListStore().lists());
}

void deleteMailingList(MailingList *list)
{
    if (!list)
        return;
    // The filter and the group are found through ids read from the list, so both steps must come
    // before the list itself is deleted.
    delete findFilterById(list->filterId());
    Group *group = findGroupById(list->groupId());
    // Only a folder of the mailing list type goes with its list; a group of another type stays.
    if (group && group->type == GroupType::MailingListFolder)
        group->deleteGroup(true, false);
    mailingListStore().setDirty(true);
    delete list;
}

// Each destructor takes its list out of the store, which is what ends the loop; a plain iteration
// would have the list change under it. The store is not marked dirty, so emptying memory does not
// by itself cause an empty file to be written.
void deleteAllMailingLists()
{
    while (!mailingListStore().lists().isEmpty())
        delete mailingListStore().lists().first();
}

MailingList *findMailingListForGroup(const Group *group)
{
    if (!group)
        return nullptr;
    for (MailingList *list : std::as_const(mailingListStore().lists())) {
        if (list->groupId() == group->id)
            return list;
    }
    return nullptr;
}

MailingList *findMailingListForFilter(const Filter *filter)
{
    if (!filter)
        return nullptr;
    for (MailingList *list : std::as_const(mailingListStore().lists())) {
        if (list->filterId() == filter->id())
            return list;
    }
    return nullptr;
}

MailingList *findMailingListByAddress(const QString &address)
{
    for (MailingList *list : std::as_const(mailingListStore().lists())) {
        if (list->address().compare(address, Qt::CaseInsensitive) == 0)
            return list;
    }
    return nullptr;
}

QString mailingListNameForAddress(const QString &address)
{
    const MailingList *list = findMailingListByAddress(address);
    return list ? list->name() : QString();
}

// The order of the addresses in the text decides, not that of the lists: the first address that
// belongs to a list wins.
MailingList *findMailingListForAddresses(const QString &text)
{
    for (const QString &entry : splitAddressList(text)) {
        if (MailingList *list = findMailingListByAddress(extractAddress(entry)))
            return list;
    }
    return nullptr;
}

// The first line holds the last id, then comes one list per line up to "end". endSeen stays false
// when that line is missing, which tells readMailingLists that the file was cut short.
MailingListsFileContents parseMailingListsText(const QString &text)
{
    MailingListsFileContents contents;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return contents;
    contents.lastId = fieldNumber(lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line == QLatin1String("end")) {
            contents.endSeen = true;
            break;
        }
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        if (fields.size() < 2)
            continue;
        MailingListLine entry;
        entry.id = fieldNumber(fields.at(0));
        QString *texts[] = {&entry.name, &entry.address, &entry.subscribe, &entry.unsubscribe};
        // The four texts are known by position, and a short line leaves the remaining ones empty.
        for (int k = 0; k < 4 && k + 1 < fields.size(); ++k)
            *texts[k] = unescapeStoredField(fields.at(k + 1));
        // From the sixth field on, a leading letter tells what the field is, so "F4" gives flags 4
        // and "G12" group 12 in whatever order they come; unknown letters are skipped.
        for (qsizetype k = 5; k < fields.size(); ++k) {
            const QString &field = fields.at(k);
            if (field.isEmpty())
                continue;
            const QString rest = field.mid(1);
            switch (field.at(0).unicode()) {
            case 'F': entry.flags = fieldNumber(rest); break;
            case 'G': entry.groupId = fieldNumber(rest); break;
            case 'R': entry.filterId = fieldNumber(rest); break;
            case 'P': entry.subjectTag = unescapeStoredField(rest); break;
            default: break;
            }
        }
        contents.lines.append(entry);
    }
    return contents;
}

// Must stay in step with parseMailingListsText, which splits on raw tabs and line feeds; hence the
// texts go through escapeText.
QString mailingListsFileText()
{
    const QChar tab = QLatin1Char('\t');
    QString text = QString::number(mailingListStore().lastId()) + QLatin1Char('\n');
    for (const MailingList *list : std::as_const(mailingListStore().lists())) {
        text += QString::number(list->id()) + tab + escapeText(list->name()) + tab
                + escapeText(list->address()) + tab + escapeText(list->subscribeAddress()) + tab
                + escapeText(list->unsubscribeAddress()) + tab + QLatin1Char('F')
                + QString::number(list->flags()) + tab + QLatin1Char('G')
                + QString::number(list->groupId()) + tab + QLatin1Char('R')
                + QString::number(list->filterId()) + tab + QLatin1Char('P')
                + escapeText(list->subjectTag()) + QLatin1Char('\n');
    }
    text += QStringLiteral("end\n");
    return text;
}

bool readMailingLists(bool backup)
{
    const QString path = listsPath(backup);
    if (path.isEmpty())
        return false;
    MailingListsFileContents contents;
    bool read = false;
    bool damagedTail = false;
    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            showMessage(MessageWarning, "Unable to read mailing lists file");
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        contents = parseMailingListsText(QString::fromLocal8Bit(bytes));
        read = true;
        damagedTail = !backup && contents.endSeen && !endLineIsLast(bytes);
    }
    // A missing main file, or one without its end line, hands over to the backup. The backup is
    // accepted even without an end line, so this recurses once at most.
    if (!backup && (!read || !contents.endSeen))
        return readMailingLists(true);
    // With no file at all, the lists in memory stay as they are and the result is still true.
    if (read) {
        deleteAllMailingLists();
        mailingListStore().setDirty(false);
        mailingListStore().setLastId(contents.lastId);
        for (const MailingListLine &l : std::as_const(contents.lines)) {
            // A stored id of 0 would make the constructor treat the list as new, giving it an id
            // and announcing it. It is passed as -1, which cannot raise the last id, and set back
            // to 0 afterwards.
            MailingList *list = new MailingList(l.id == 0 ? -1 : l.id, l.name, l.address,
                                                l.subscribe, l.unsubscribe, nullptr, nullptr,
                                                l.flags, l.subjectTag);
            if (l.id == 0)
                list->listId = 0;
            // An id that no longer resolves becomes 0, and the next save writes that 0.
            list->listGroupId = findGroupById(l.groupId) ? l.groupId : 0;
            list->listFilterId = findFilterById(l.filterId) ? l.filterId : 0;
        }
        mailingListStore().setLastId(qMax(mailingListStore().lastId(), contents.lastId));
    }
    // A main file with bytes after its end line is not copied over the backup; the dirty mark
    // makes the next writeMailingLists rewrite it from the parsed lists.
    if (damagedTail) {
        reportBytesAfterEndLine(path);
        mailingListStore().setDirty(true);
    } else if (!backup && !copyFile(path, listsPath(true), false)) {
        showMessage(MessageWarning, "Unable to backup mailing lists file");
    }
    return true;
}

bool writeMailingLists()
{
    if (!mailingListStore().isDirty())
        return true;
    const QString path = listsPath(false);
    if (path.isEmpty())
        return false;
    if (!writeFileSafely(path, mailingListsFileText().toLocal8Bit())) {
        showMessage(MessageWarning, "Unable to write mailing lists file");
        return false;
    }
    // Cleared only after a successful write, so a failed one is tried again at the next call.
    mailingListStore().setDirty(false);
    return true;
}
