#include "folders/groupvieweritem.h"

#include "folders/folderhooks.h"
#include "folders/grouplistview.h"
#include "folders/messagelistmodel.h"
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
#include <QItemSelectionModel>

#include <functional>
#include <utility>
#include <vector>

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

// Rows are made outside the model; the list puts them in.
GroupViewerItem::GroupViewerItem(MessageList *owner, const QString &headerCaption, int headerKey,
                                 const QPixmap &icon)
    : viewer(owner), caption(headerCaption), key(headerKey), state(HeaderBit), headerIcon(icon)
{
    owner->headersByCaption.insert(caption, this);
    owner->headersByKey.insert(key, this);
}

GroupViewerItem::GroupViewerItem(MessageList *owner, Overview *summary) : viewer(owner), message(summary)
{
    registerMessage();
}

GroupViewerItem::GroupViewerItem(MessageList *owner) : viewer(owner), root(true)
{
}

void GroupViewerItem::registerMessage()
{
    ownsMessage = message->standalone;
    state = indexIsRead(message->group, message->number) ? ReadBit : 0;
    viewer->rowMade(this);
}

GroupViewerItem::~GroupViewerItem()
{
    if (!root && !viewer->clearing) {
        if (isHeader()) {
            if (viewer->headersByCaption.value(caption) == this)
                viewer->headersByCaption.remove(caption);
            if (viewer->headersByKey.value(key) == this)
                viewer->headersByKey.remove(key);
        } else {
            if (inSubjectIndex)
                viewer->topLevelRowGone(this);
            viewer->rowGone(this);
        }
        viewer->rowModel()->forgetRow(this);
    }
    // A root row may outlive its list: the model goes with the list's widgets.
    if (!root && viewer->flaggedHeader == this)
        viewer->flaggedHeader = nullptr;
    deleteRows(std::exchange(rows, {}));
    if (ownsMessage)
        delete message;
}

// Each row is childless when it goes, so no destructor reaches further down: the rows are
// listed breadth first and deleted from the end of the list, the deepest first.
void GroupViewerItem::deleteRows(QList<GroupViewerItem *> top)
{
    std::vector<GroupViewerItem *> all(top.cbegin(), top.cend());
    for (size_t k = 0; k < all.size(); ++k)
        for (GroupViewerItem *child : std::as_const(all[k]->rows))
            all.push_back(child);
    for (size_t k = all.size(); k-- > 0;) {
        all[k]->rows.clear();
        all[k]->up = nullptr;
        delete all[k];
    }
}

// --- The tree -----------------------------------------------------------------------------

GroupViewerItem *GroupViewerItem::parent() const
{
    return up && !up->root ? up : nullptr;
}

GroupViewerItem *GroupViewerItem::child(int index) const
{
    return index >= 0 && index < rows.size() ? rows.at(index) : nullptr;
}

GroupViewerItem *GroupViewerItem::topLevelItem()
{
    GroupViewerItem *row = this;
    while (row->parent())
        row = row->parent();
    return row;
}

int GroupViewerItem::indexOfChild(const GroupViewerItem *child) const
{
    if (!child || child->up != this)
        return -1;
    const int index = child->stamp - stampBase;
    if (index >= 0 && index < renumberFrom && index < rows.size() && rows.at(index) == child)
        return index;
    // A few changes inside the list since it was numbered: the child is near its old place.
    // Rows removed one by one from all over a long list would otherwise renumber it each time.
    if (staleMoves <= nearbyMoves) {
        const int from = std::max(0, index - staleMoves);
        const int to = std::min(int(rows.size()) - 1, index + staleMoves);
        for (int i = from; i <= to; ++i)
            if (rows.at(i) == child)
                return i;
    }
    renumberChildren();
    return child->stamp - stampBase;
}

int GroupViewerItem::place() const
{
    return up ? up->indexOfChild(this) : -1;
}

void GroupViewerItem::renumberChildren() const
{
    if (renumberFrom == noneStale)
        return;
    for (qsizetype i = renumberFrom; i < rows.size(); ++i)
        rows.at(i)->stamp = stampBase + int(i);
    renumberFrom = noneStale;
    staleMoves = 0;
}

void GroupViewerItem::childrenReordered()
{
    renumberFrom = 0;
    staleMoves = noneStale;
}

void GroupViewerItem::childrenCleared()
{
    stampBase = 0;
    renumberFrom = noneStale;
    staleMoves = 0;
}

void GroupViewerItem::noteMoveInside(int index)
{
    renumberFrom = std::min(renumberFrom, index);
    if (staleMoves < noneStale)
        ++staleMoves;
}

// Rows come and go at the ends of a list far more often than inside it (a folder sorted by
// date, a delete of everything selected): there the other rows keep their places, or all move
// by one through stampBase.
void GroupViewerItem::insertChild(int index, GroupViewerItem *child)
{
    child->up = this;
    const int count = int(rows.size());
    if (index == 0 && count > 0) {
        child->stamp = --stampBase;
        if (renumberFrom != noneStale)
            ++renumberFrom;
    } else {
        child->stamp = stampBase + index;
        if (index < count)
            noteMoveInside(index);
    }
    rows.insert(index, child);
}

GroupViewerItem *GroupViewerItem::takeChild(int index)
{
    GroupViewerItem *child = rows.takeAt(index);
    child->up = nullptr;
    if (index == 0) {
        ++stampBase;
        if (renumberFrom != noneStale && renumberFrom > 0)
            --renumberFrom;
    } else if (index < rows.size()) {
        noteMoveInside(index);
    }
    return child;
}

int GroupViewerItem::topLevelIndex() const
{
    if (!up || !up->root)
        return -1;
    const MessageListModel *model = viewer->rowModel();
    if (up == model->root())
        return place();
    return model->topLevelCount() + place();
}

bool GroupViewerItem::isDetached() const
{
    return viewer->isFillRow(this);
}

// --- What the view holds ------------------------------------------------------------------

bool GroupViewerItem::isExpanded() const
{
    if (isDetached())
        return openWanted;
    return viewer->listView()->isExpanded(viewer->rowModel()->indexOf(this));
}

void GroupViewerItem::setExpanded(bool expand)
{
    if (isDetached()) {
        openWanted = expand;
        return;
    }
    viewer->listView()->setExpanded(viewer->rowModel()->indexOf(this), expand);
}

bool GroupViewerItem::isSelected() const
{
    if (isDetached())
        return false;
    return viewer->listView()->selectionModel()->isSelected(viewer->rowModel()->indexOf(this));
}

void GroupViewerItem::setSelected(bool select)
{
    if (isDetached())
        return;
    viewer->listView()->selectionModel()->select(
        viewer->rowModel()->indexOf(this),
        (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

bool GroupViewerItem::isFirstColumnSpanned() const
{
    if (isDetached())
        return false;
    const MessageListModel *model = viewer->rowModel();
    return viewer->listView()->isFirstColumnSpanned(place(), model->indexOf(parent()));
}

namespace {

// Opens with the mark, or closes a row that carries it.
void openMarked(GroupViewerItem *row, bool open, bool &marked)
{
    if (open) {
        if (!row->isExpanded()) {
            row->setExpanded(true);
            marked = true;
        }
    } else if (marked) {
        row->setExpanded(false);
        marked = false;
    }
}

} // namespace

void GroupViewerItem::setOpenTree(bool open, bool recursive)
{
    std::vector<GroupViewerItem *> pending{this};
    while (!pending.empty()) {
        GroupViewerItem *row = pending.back();
        pending.pop_back();
        openMarked(row, open, row->autoOpened);
        if (recursive)
            for (qsizetype i = row->rows.size(); i-- > 0;)
                pending.push_back(row->rows.at(i));
    }
}

void GroupViewerItem::setOpenToRoot(bool open, bool skipSelf)
{
    if (!skipSelf)
        openMarked(this, open, autoOpened);
    for (GroupViewerItem *above = parent(); above; above = above->parent())
        openMarked(above, open, above->autoOpened);
}

QString GroupViewerItem::text(int column) const
{
    return data(column, Qt::DisplayRole).toString();
}

// --- Row state ----------------------------------------------------------------------------

void GroupViewerItem::setLastSeenRead(bool read)
{
    state = read ? (state | ReadBit) : (state & ~ReadBit);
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
        return QVariant();
    }
}

// The walks below go without recursion: a thread may be thousands of replies deep.

int GroupViewerItem::score() const
{
    // The row's own score, and below a closed row its children's, theirs below closed rows.
    int total = message ? message->score() : 0;
    std::vector<const GroupViewerItem *> closed;
    if (!isExpanded())
        closed.push_back(this);
    while (!closed.empty()) {
        const GroupViewerItem *row = closed.back();
        closed.pop_back();
        for (const GroupViewerItem *child : std::as_const(row->rows)) {
            total += child->message ? child->message->score() : 0;
            if (!child->rows.isEmpty() && !child->isExpanded())
                closed.push_back(child);
        }
    }
    return total;
}

void GroupViewerItem::countThread(int *total, int *unread, int *flagged) const
{
    std::vector<const GroupViewerItem *> pending{this};
    while (!pending.empty()) {
        const GroupViewerItem *row = pending.back();
        pending.pop_back();
        if (row->message && row->message->group) {
            ++*total;
            if (!indexIsRead(row->message->group, row->message->number))
                ++*unread;
            if (indexIsFlagged(row->message->group, row->message->number))
                ++*flagged;
        }
        for (const GroupViewerItem *child : std::as_const(row->rows))
            pending.push_back(child);
    }
}

namespace {

// Whether the row, or below it a row reached through closed rows only, passes the test.
bool anyThroughClosedRows(const GroupViewerItem *row, bool collapsed,
                          const std::function<bool(const GroupViewerItem *)> &passes)
{
    if (!row->summary() || !row->group())
        return false;
    if (passes(row))
        return true;
    if (!collapsed || row->isExpanded())
        return false;
    std::vector<const GroupViewerItem *> closed{row};
    while (!closed.empty()) {
        const GroupViewerItem *above = closed.back();
        closed.pop_back();
        for (int i = 0; i < above->childCount(); ++i) {
            const GroupViewerItem *child = above->child(i);
            if (!child->summary() || !child->group())
                continue;
            if (passes(child))
                return true;
            if (child->childCount() > 0 && !child->isExpanded())
                closed.push_back(child);
        }
    }
    return false;
}

} // namespace

bool GroupViewerItem::hasUnread(bool collapsed) const
{
    return anyThroughClosedRows(this, collapsed, [](const GroupViewerItem *row) {
        return !indexIsRead(row->group(), row->number());
    });
}

bool GroupViewerItem::hasDeleted(bool collapsed) const
{
    return anyThroughClosedRows(this, collapsed, [](const GroupViewerItem *row) {
        return indexIsDeleted(row->group(), row->number(), false);
    });
}

quint64 GroupViewerItem::tieKey() const
{
    if (!message)
        return 0;
    const quint32 group = message->group ? quint32(message->group->id) : 0;
    return (quint64(group) << 32) | quint32(message->number);
}

const GroupViewerItem::SortValue &GroupViewerItem::sortValue(int position) const
{
    using namespace MessageColumnKind;
    if (sortGeneration != viewer->currentSortGeneration()) {
        sortGeneration = viewer->currentSortGeneration();
        sortValues.fill(SortValue());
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
    // Equal on every key: by message, which the index alone tells (a large group's first
    // screen is ordered before its rows exist), then by address (two rows of one message).
    const quint64 mine = tieKey();
    const quint64 theirs = other.tieKey();
    if (mine != theirs)
        return mine < theirs ? -1 : 1;
    const bool before = std::less<const void *>()(this, &other);
    return before ? -1 : 1;
}

