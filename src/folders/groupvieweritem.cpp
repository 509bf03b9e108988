#include "folders/groupvieweritem.h"

#include "folders/folderhooks.h"
#include "folders/grouplistview.h"
#include "folders/messagecolumns.h"
#include "folders/messagelist.h"

#include "message/addresses.h"
#include "message/shownnames.h"
#include "message/dates.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/overview.h"
#include "store/storehooks.h"
#include "toolkit/images.h"
#include "toolkit/platform/filetypeicons.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/texthelpers.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHash>
#include <QTreeWidget>

#include <functional>

namespace {

QColor settingColour(ConfigKey key)
{
    return QColor::fromRgb(QRgb(quint32(Config::getInt(key)) & 0xffffffu));
}

const QCollator &rowCollator()
{
    static const QCollator collator;
    return collator;
}

QPixmap rowPixmap(const QString &name)
{
    return *getPixmap(name, QSize(18, 18));
}

// A locked message's status picture carries the lock; made once per status picture.
QPixmap lockedPixmap(const QString &name)
{
    static QHash<QString, QPixmap> composed;
    auto found = composed.constFind(name);
    if (found != composed.constEnd())
        return *found;
    QPixmap picture = rowPixmap(name);
    if (const QPixmap *lock = builtinPixmap(QStringLiteral("locked")))
        picture = overlayPixmap(picture, *lock);
    composed.insert(name, picture);
    return picture;
}

int signOf(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

QString subjectNormalForm(const QString &subject, bool *reply)
{
    QString text = subject.simplified().toLower();
    const bool isReply = text.startsWith(QLatin1String("re:"));
    if (isReply)
        text = text.mid(3).simplified();
    if (reply)
        *reply = isReply;
    return text;
}

// Rows are made with an empty text list: setting even an empty text tells the view of a
// change, and the view answers each such change with a search through all its rows.
GroupViewerItem::GroupViewerItem(MessageList *owner, const QString &headerCaption, int headerKey,
                                 const QPixmap &icon)
    : OrvaneListViewItem(viewForNewTopRow(owner), QStringList()), viewer(owner),
      caption(headerCaption), key(headerKey), headerIcon(icon)
{
    keepIfDetached();
    setStateWord(HeaderBit);
    // The caption belongs to the first column, which may be a narrow icon column: it runs on
    // across the row.
    setFirstColumnSpanned(true);
    owner->headersByCaption.insert(caption, this);
    owner->headersByKey.insert(key, this);
}

GroupViewerItem::GroupViewerItem(MessageList *owner, Overview *summary)
    : OrvaneListViewItem(viewForNewTopRow(owner), QStringList()), viewer(owner), message(summary)
{
    keepIfDetached();
    registerMessage();
    viewer->topLevelRowMade(this);
}

GroupViewerItem::GroupViewerItem(QTreeWidgetItem *parent, MessageList *owner, Overview *summary)
    : OrvaneListViewItem(parent, QStringList()), viewer(owner), message(summary)
{
    registerMessage();
}

QTreeWidget *GroupViewerItem::viewForNewTopRow(MessageList *owner)
{
    return owner->filling ? nullptr : owner->listView();
}

void GroupViewerItem::keepIfDetached()
{
    if (!treeWidget()) {
        detachedSlot = int(viewer->detachedRows.size());
        viewer->keepDetached(this);
    }
}

int GroupViewerItem::topLevelIndex() const
{
    if (detachedSlot >= 0)
        return viewer->listView()->topLevelItemCount() + detachedSlot;
    if (parent() || !treeWidget())
        return -1;
    return treeWidget()->indexOfTopLevelItem(const_cast<GroupViewerItem *>(this));
}

void GroupViewerItem::registerMessage()
{
    ownsMessage = message->standalone;
    setStateWord(indexIsRead(message->group, message->number) ? ReadBit : 0);
    viewer->rowMade(this);
}

GroupViewerItem::~GroupViewerItem()
{
    if (detachedSlot >= 0 && detachedSlot < viewer->detachedRows.size()
        && viewer->detachedRows.at(detachedSlot) == this)
        viewer->detachedRows[detachedSlot] = nullptr;
    if (!viewer->clearing) {
        if (isHeader()) {
            if (viewer->headersByCaption.value(caption) == this)
                viewer->headersByCaption.remove(caption);
            if (viewer->headersByKey.value(key) == this)
                viewer->headersByKey.remove(key);
        } else {
            if (!parent())
                viewer->topLevelRowGone(this);
            viewer->rowGone(this);
        }
    }
    if (viewer->flaggedHeader == this)
        viewer->flaggedHeader = nullptr;
    if (ownsMessage)
        delete message;
}

void GroupViewerItem::setLastSeenRead(bool read)
{
    setStateWord(read ? (stateWord() | ReadBit) : (stateWord() & ~ReadBit));
}

Group *GroupViewerItem::group() const
{
    return message ? message->group : nullptr;
}

int GroupViewerItem::number() const
{
    return message ? message->number : 0;
}

QString GroupViewerItem::columnText(int kind, bool placeholders) const
{
    using namespace MessageColumnKind;
    if (!message)
        return QString();
    Group *g = message->group;
    const int n = message->number;
    switch (kind) {
    case Subject: {
        const QString text = message->subject.simplified();
        if (text.isEmpty() && placeholders)
            return QCoreApplication::translate("GroupViewer", "[no subject]");
        return text;
    }
    case Received:
        return formatDisplayDate(message->received);
    case Sent:
        return formatDisplayDate(message->sent);
    case From: {
        QString text = shownName(message->from.simplified());
        if (text.isEmpty() && placeholders)
            return QCoreApplication::translate("GroupViewer", "[no sender]");
        return text;
    }
    case To: {
        const QString to = message->to.simplified();
        QString text = shownNames(to);
        if (text.isEmpty() && folderHooks().contactNameForAddress)
            text = folderHooks().contactNameForAddress(extractAddress(to));
        return text.isEmpty() ? to : text;
    }
    case Newsgroups:
        return message->newsgroups;
    case Number:
        return QString::number(n);
    case MessageColumnKind::GroupColumn:
        return g ? g->name(true, false) : QString();
    case MessageColumnKind::AccountColumn: {
        const StoreHooks &hooks = storeHooks();
        Account *account = g ? accountFor(indexAccountId(g, n)) : nullptr;
        return account && hooks.accountName ? hooks.accountName(account) : QString();
    }
    case Score:
        return QString::number(score());
    case Size:
        return formatSize(quint32(qMax(0, message->size)));
    case ThreadCounts: {
        if (isExpanded() || childCount() == 0)
            return QString();
        int total = 0, unread = 0, flagged = 0;
        countThread(&total, &unread, &flagged);
        QString text = QStringLiteral("%1/%2").arg(unread).arg(total);
        if (flagged)
            text += QStringLiteral(" (%1)").arg(flagged);
        return text;
    }
    case Junk:
        return QString::number(message->junkProbability());
    case OriginalGroup: {
        Group *original = g ? indexOriginalGroup(g, n) : nullptr;
        return original ? original->name(false, false) : QString();
    }
    case Deadline:
        if (!g || indexDealtWith(g, n))
            return QString();
        return formatDisplayDate(qint64(indexDeadline(g, n)));
    case MessageColumnKind::IdentityColumn:
        return extractAddress(message->from.simplified());
    default:
        return QString();
    }
}

QString GroupViewerItem::statusIconName(bool flagged, bool attachments, bool replied, bool read)
{
    static const char *const names[16] = {
        // index: flagged 8, attachments 4, replied 2, read 1
        "message", "messager", "envelopereplied", "letterreplied",
        "messagem", "messagemr", "envelopeattachmentreplied", "letterattachmentreplied",
        "flaggedenvelope", "flaggedletter", "envelopeflaggedreplied", "letterflaggedreplied",
        "envelopeattachmentflagged", "letterattachmentflagged",
        "envelopeattachmentflaggedreplied", "letterattachmentflaggedreplied",
    };
    const int index = (flagged ? 8 : 0) | (attachments ? 4 : 0) | (replied ? 2 : 0) | (read ? 1 : 0);
    return QLatin1String(names[index]);
}

QString GroupViewerItem::iconName(int column, bool *locked) const
{
    using namespace MessageColumnKind;
    if (locked)
        *locked = false;
    if (isHeader() || column < 0 || column >= viewer->listColumnCount() || !message
        || !message->group)
        return QString();
    Group *g = message->group;
    const int n = message->number;
    const auto when = [](bool on, const char *name) { return on ? QLatin1String(name) : QString(); };
    switch (viewer->columnKind(column)) {
    case Unread: return when(!indexIsRead(g, n), "message");
    case Importance:
        if (indexIsHighImportance(g, n))
            return QStringLiteral("isurgent");
        return when(indexIsLowImportance(g, n), "noturgent");
    case Downloaded: return when(indexIsHeaderOnly(g, n), "messageh");
    case Flagged: return when(indexIsFlagged(g, n), "flagged");
    case Attachments: return when(indexHasAttachments(g, n), "hasattach");
    case Locked: return when(indexIsLocked(g, n), "lockedc");
    case Replied: return when(indexIsReplied(g, n), "replied");
    default: break;
    }
    if (column != viewer->statusColumn())
        return QString();
    if (indexIsDeleted(g, n, false))
        return QStringLiteral("deletemessage");
    if (locked)
        *locked = indexIsLocked(g, n);
    return statusIconName(indexIsFlagged(g, n), indexHasAttachments(g, n), indexIsReplied(g, n),
                          indexIsRead(g, n));
}

QPixmap GroupViewerItem::pixmap(int column) const
{
    if (isHeader())
        return column == 0 ? headerIcon : QPixmap();
    bool locked = false;
    const QString name = iconName(column, &locked);
    if (name.isEmpty())
        return QPixmap();
    return locked ? lockedPixmap(name) : rowPixmap(name);
}

QColor GroupViewerItem::fadedColour(const QColor &colour)
{
    int h, s, v, a;
    colour.getHsv(&h, &s, &v, &a);
    return QColor::fromHsv(h, qMax(0, s - 100), qMin(255, v + 100), a).toRgb();
}

QColor GroupViewerItem::textColour() const
{
    if (isHeader())
        return settingColour(ConfigKey::GroupingColourFG);
    if (const int own = message ? message->colour() : 0)
        return QColor::fromRgb(QRgb(quint32(own) & 0xffffffu));
    QColor colour = settingColour(ConfigKey::WindowTextColour);
    if (!hasUnread(true)) {
        if (Config::getBool(ConfigKey::FadeReadSpecific))
            colour = settingColour(ConfigKey::ReadFadeColour);
        else if (Config::getBool(ConfigKey::FadeRead))
            colour = fadedColour(colour);
    }
    return colour;
}

QVariant GroupViewerItem::data(int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        if (isHeader())
            return column == 0 ? caption : QString();
        if (column < 0 || column >= viewer->listColumnCount())
            return QString();
        return columnText(viewer->columnKind(column), true);
    case Qt::DecorationRole: {
        const QPixmap picture = pixmap(column);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::ForegroundRole:
        return textColour();
    case Qt::BackgroundRole:
        if (isHeader())
            return settingColour(ConfigKey::GroupingColourBG);
        return QVariant();
    case OwnColourRole: {
        const int own = message ? message->colour() : 0;
        return own ? QVariant(QColor::fromRgb(QRgb(quint32(own) & 0xffffffu))) : QVariant();
    }
    case Qt::TextAlignmentRole:
        if (!isHeader() && column >= 0 && column < viewer->listColumnCount()
            && isRightAligned(viewer->columnKind(column)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return OrvaneListViewItem::data(column, role);
    }
}

int GroupViewerItem::score() const
{
    int total = message ? message->score() : 0;
    if (!isExpanded()) {
        for (int i = 0; i < childCount(); ++i)
            if (auto *row = static_cast<const GroupViewerItem *>(child(i)))
                total += row->score();
    }
    return total;
}

void GroupViewerItem::countThread(int *total, int *unread, int *flagged) const
{
    if (message && message->group) {
        ++*total;
        if (!indexIsRead(message->group, message->number))
            ++*unread;
        if (indexIsFlagged(message->group, message->number))
            ++*flagged;
    }
    for (int i = 0; i < childCount(); ++i)
        static_cast<const GroupViewerItem *>(child(i))->countThread(total, unread, flagged);
}

bool GroupViewerItem::hasUnread(bool collapsed) const
{
    if (!message || !message->group)
        return false;
    if (!indexIsRead(message->group, message->number))
        return true;
    if (!collapsed || isExpanded())
        return false;
    for (int i = 0; i < childCount(); ++i)
        if (static_cast<const GroupViewerItem *>(child(i))->hasUnread(true))
            return true;
    return false;
}

bool GroupViewerItem::hasDeleted(bool collapsed) const
{
    if (!message || !message->group)
        return false;
    if (indexIsDeleted(message->group, message->number, false))
        return true;
    if (!collapsed || isExpanded())
        return false;
    for (int i = 0; i < childCount(); ++i)
        if (static_cast<const GroupViewerItem *>(child(i))->hasDeleted(true))
            return true;
    return false;
}

bool GroupViewerItem::copyInto(QTreeWidgetItem *parent)
{
    if (!message)
        return false;
    // The copy takes over a standalone summary; this row must then not delete it.
    Overview *summary = message;
    GroupViewerItem *copy = parent ? new GroupViewerItem(parent, viewer, summary)
                                   : new GroupViewerItem(viewer, summary);
    ownsMessage = false;
    copy->setExpanded(isExpanded());
    for (int i = 0; i < childCount(); ++i)
        static_cast<GroupViewerItem *>(child(i))->copyInto(copy);
    return true;
}

const GroupViewerItem::SortValue &GroupViewerItem::sortValue(int position) const
{
    using namespace MessageColumnKind;
    if (sortGeneration != viewer->currentSortGeneration()) {
        sortGeneration = viewer->currentSortGeneration();
        sortValues.assign(3, SortValue());
        const char *keys = viewer->sortKeyLetters();
        Group *g = message ? message->group : nullptr;
        const int n = message ? message->number : 0;
        sortFlagged = g && indexIsFlagged(g, n);
        for (int i = 0; i < 3 && keys[i]; ++i) {
            SortValue &value = sortValues[size_t(i)];
            const int kind = columnForSortLetter(QString(QLatin1Char(keys[i])));
            switch (kind) {
            case Unread: value.number = g && indexIsRead(g, n) ? 1 : 0; break;
            case Subject: {
                bool reply = false;
                const QString normal = subjectNormalForm(message ? message->subject : QString(), &reply);
                value.text = rowCollator().sortKey(normal);
                value.number = reply ? 1 : 0;
                break;
            }
            case Received:
                value.number = message && message->received.isValid()
                                   ? message->received.toSecsSinceEpoch() : 0;
                value.second = n;
                break;
            case Sent:
                value.number = message && message->sent.isValid() ? message->sent.toSecsSinceEpoch() : 0;
                break;
            case Number: value.number = n; break;
            case Importance:
                value.number = g && indexIsHighImportance(g, n) ? 2 : (g && indexIsLowImportance(g, n) ? 0 : 1);
                break;
            case Downloaded: value.number = g && indexIsHeaderOnly(g, n) ? 0 : 1; break;
            case Flagged: value.number = g && indexIsFlagged(g, n) ? 1 : 0; break;
            case Attachments: value.number = g && indexHasAttachments(g, n) ? 1 : 0; break;
            case Score: value.number = score(); break;
            case Size: value.number = message ? message->size : 0; break;
            case Locked: value.number = g && indexIsLocked(g, n) ? 1 : 0; break;
            case Replied: value.number = g && indexIsReplied(g, n) ? 1 : 0; break;
            case ThreadCounts: break;
            case Junk: value.number = message ? message->junkProbability() : 0; break;
            default:
                value.text = rowCollator().sortKey(columnText(kind, false).toLower());
                break;
            }
        }
    }
    return sortValues[size_t(position)];
}

int GroupViewerItem::compare(const GroupViewerItem &other, int column, bool ascending) const
{
    const bool descending = !ascending;
    const bool promote = viewer->sortPromotesFlagged();
    if (isHeader() || other.isHeader()) {
        if (promote && isHeader() && key == -1)
            return descending ? 1 : -1;
        if (promote && other.isHeader() && other.key == -1)
            return descending ? -1 : 1;
        if (isHeader() != other.isHeader())
            return 0;
        switch (viewer->groupingMode()) {
        case MessageGrouping::Date:
        case MessageGrouping::Account:
        case MessageGrouping::Group:
            return other.key - key;
        case MessageGrouping::Sender:
        case MessageGrouping::Recipient:
        case MessageGrouping::Newsgroup:
            return QString::localeAwareCompare(column == 0 ? caption : QString(),
                                               column == 0 ? other.caption : QString());
        default:
            return 0;
        }
    }
    if (column < 0 || column >= viewer->listColumnCount())
        return 0;

    if (promote && message && other.message && message->group && other.message->group) {
        // The keys and the flag are read once per sort.
        sortValue(0);
        other.sortValue(0);
        const int mine = sortFlagged ? 1 : 0;
        const int theirs = other.sortFlagged ? 1 : 0;
        if (mine != theirs) {
            const int d = mine - theirs;
            return ascending ? -d : d;
        }
    }

    const char *keys = viewer->sortKeyLetters();
    for (int i = 0; i < 3 && keys[i]; ++i) {
        const SortValue &a = sortValue(i);
        const SortValue &b = other.sortValue(i);
        int d = 0;
        if (a.text && b.text)
            d = a.text->compare(*b.text);
        if (d == 0)
            d = signOf(a.number - b.number);
        if (d == 0)
            d = signOf(a.second - b.second);
        if (d == 0)
            continue;
        if (QChar::isLower(uint(uchar(keys[i]))))
            d = -d;
        if (descending)
            d = -d;
        return d;
    }
    if (this == &other)
        return 0;
    const bool before = std::less<const void *>()(this, &other);
    return before ? -1 : 1;
}

bool GroupViewerItem::operator<(const QTreeWidgetItem &other) const
{
    // The view sorts descending by the reverse of this comparison.
    if (viewer->rankedSort)
        return viewer->sortAscending() ? sortRank < static_cast<const GroupViewerItem &>(other).sortRank
                                       : sortRank > static_cast<const GroupViewerItem &>(other).sortRank;
    const int column = viewer->sortColumn() < 0 ? 0 : viewer->sortColumn();
    return compare(static_cast<const GroupViewerItem &>(other), column, viewer->sortAscending()) < 0;
}
