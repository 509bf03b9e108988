/*
 * Answers what a message list asks about one of its rows: text, picture, colours, order and thread
 * totals. A handle holds its list and a row, and its methods pass both on to the list or to static
 * functions that also work from a bare row. Those functions read the summary and the store's index
 * at the time of the call, so a changed message shows at the next request. The view's requests
 * enter through dataOf, which picks the text, picture or colour function by role; pictures go from
 * a name chosen by state to a pixmap. Scores, unread marks and thread counts also depend on which
 * rows are open.
 */
#include "folders/groupvieweritem_p.h"
#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "folders/folderports.h"
#include "folders/grouplistview.h"
#include "folders/messagelistmodel.h"
#include "folders/messagecolumns.h"
#include "folders/messagelist.h"
#include "folders/rowsortvalue.h"

#include "message/addresses.h"
#include "message/shownnames.h"
#include "message/dates.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/overview.h"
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

using Row = MessageRows::Row;

namespace {

// The mask keeps the low 24 bits, and fromRgb ignores alpha, so the colour is opaque whatever the
// upper byte holds: a stored -1 gives 0xffffff, white.
QColor settingColour(ConfigKey key)
{
    return QColor::fromRgb(QRgb(quint32(Config::getInt(key)) & 0xffffffu));
}

QPixmap rowPixmap(const QString &name)
{
    // The result is dereferenced at once, so the name has to be one getPixmap can resolve;
    // pixmapOf turns the empty name away before coming here.
    return *getPixmap(name, QSize(18, 18));
}

// A locked message's status picture carries the lock; made once per status picture.
QPixmap lockedPixmap(const QString &name)
{
    // Entries stay until the program ends, keyed by name alone, which suffices because rowPixmap
    // uses one fixed size. The table has no lock and holds pixmaps, so it belongs to the GUI
    // thread.
    static QHash<QString, QPixmap> composed;
    auto found = composed.constFind(name);
    if (found != composed.constEnd())
        return *found;
    QPixmap picture = rowPixmap(name);
    // Without a built-in lock picture the plain one is stored under the name, and later calls
    // return that.
    if (const QPixmap *lock = builtinPixmap(QStringLiteral("locked")))
        picture = overlayPixmap(picture, *lock);
    composed.insert(name, picture);
    return picture;
}

// Reduces a 64-bit difference to -1, 0 or 1. Narrowing it to int instead could lose the order:
// 4294967296 would turn into 0 and make two different values equal.
int signOfDifference(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Whether the row, or below it a row reached through closed rows only, passes the test.
bool anyThroughClosedRows(const MessageList *list, Row row, bool collapsed,
                          const std::function<bool(Group *, int)> &passes)
{
    const RowSummary own = list->summaryOf(row);
    // A starting row without a message or group answers false at once, and its children are not
    // looked at.
    if (!own.isValid() || !own.group())
        return false;
    if (passes(own.group(), own.number()))
        return true;
    // With collapsed false only the row itself counts. An open row also stops here, since its
    // children are on view and speak for themselves.
    if (!collapsed || list->isRowExpanded(row))
        return false;
    const MessageRows &rows = list->rowTable();
    // The stack holds only closed rows whose children are still to be tested. It is taken from the
    // end, so the order is not the display order, which does not matter for a yes or no answer.
    std::vector<Row> closed{row};
    while (!closed.empty()) {
        const Row above = closed.back();
        closed.pop_back();
        for (int i = 0; i < rows.childCount(above); ++i) {
            const Row child = rows.childAt(above, i);
            const RowSummary summary = list->summaryOf(child);
            // Skipping the child skips the rows below it too, as it never gets onto the stack.
            if (!summary.isValid() || !summary.group())
                continue;
            if (passes(summary.group(), summary.number()))
                return true;
            // An open child has been tested itself, but the search does not go below it.
            if (rows.childCount(child) > 0 && !list->isRowExpanded(child))
                closed.push_back(child);
        }
    }
    return false;
}

} // namespace

// Folds white space and case and takes off one leading "re:", so that a reply and its original
// give the same text. Only the first prefix goes: "Re:  Re: Hello" becomes "re: hello", with reply
// set to true. The reply pointer may be null.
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

// --- The handle -----------------------------------------------------------------------------

GroupViewerItem *GroupViewerItem::parent() const
{
    return viewer->item(viewer->parentRow(row));
}

GroupViewerItem *GroupViewerItem::child(int index) const
{
    return viewer->item(viewer->rowTable().childAt(row, index));
}

int GroupViewerItem::childCount() const
{
    return viewer->rowTable().childCount(row);
}

// The parent is checked first because placeOf counts among the child's own siblings: for a row
// from elsewhere it would give a plausible index into the wrong list. Null and foreign rows give
// -1.
int GroupViewerItem::indexOfChild(const GroupViewerItem *child) const
{
    if (!child || viewer->rowTable().up(child->row) != row)
        return -1;
    return viewer->rowTable().placeOf(child->row);
}

int GroupViewerItem::place() const
{
    return viewer->rowTable().placeOf(row);
}

GroupViewerItem *GroupViewerItem::topLevelItem()
{
    return viewer->item(viewer->topLevelOf(row));
}

int GroupViewerItem::topLevelIndex() const
{
    return viewer->topLevelIndexOf(row);
}

bool GroupViewerItem::isExpanded() const
{
    return viewer->isRowExpanded(row);
}

void GroupViewerItem::setExpanded(bool expand)
{
    viewer->setRowExpanded(row, expand);
}

bool GroupViewerItem::isSelected() const
{
    return viewer->isRowSelected(row);
}

void GroupViewerItem::setSelected(bool select)
{
    // A fill row is turned away before the model is asked for its index, so the call changes
    // nothing for it.
    if (viewer->isFillRow(row))
        return;
    // No Clear flag is given, so the selection of other rows stays as it is; Rows extends the
    // change to every column of this one.
    viewer->listView()->selectionModel()->select(
        viewer->rowModel()->indexOf(row),
        (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

bool GroupViewerItem::isFirstColumnSpanned() const
{
    if (viewer->isFillRow(row))
        return false;
    const MessageListModel *model = viewer->rowModel();
    // The view identifies a row by its place under a parent index, not by the row's own index,
    // hence the two look-ups.
    return viewer->listView()->isFirstColumnSpanned(place(), model->indexOf(viewer->parentRow(row)));
}

void GroupViewerItem::setExpandable(bool on)
{
    viewer->rows.set(row, MessageRows::Expandable, on);
}

bool GroupViewerItem::isExpandable() const
{
    return viewer->rowTable().has(row, MessageRows::Expandable);
}

void GroupViewerItem::setOpenTree(bool open, bool recursive)
{
    viewer->setOpenTree(row, open, recursive);
}

void GroupViewerItem::setOpenToRoot(bool open, bool skipSelf)
{
    viewer->setOpenToRoot(row, open, skipSelf);
}

bool GroupViewerItem::isAutoOpened() const
{
    return viewer->rowTable().has(row, MessageRows::AutoOpened);
}

// Goes through the display role, so a message without a subject gives the placeholder. Use
// columnText with placeholders off for the bare value.
QString GroupViewerItem::text(int column) const
{
    return data(column, Qt::DisplayRole).toString();
}

QVariant GroupViewerItem::data(int column, int role) const
{
    return dataOf(viewer, row, column, role);
}

Overview *GroupViewerItem::summary() const
{
    return viewer->summaryOf(row).overview();
}

const QString &GroupViewerItem::headerCaption() const
{
    return viewer->headerCaptionOf(row);
}

int GroupViewerItem::headerKey() const
{
    return viewer->headerKeyOf(row);
}

quint32 GroupViewerItem::stateWord() const
{
    // The mask lets only the read and header bits out; the other flags have their own accessors.
    return viewer->rowTable().bits(row) & (ReadBit | HeaderBit);
}

bool GroupViewerItem::isHeader() const
{
    return viewer->isHeaderRow(row);
}

// The read state as last noted in the row table. It can differ from the store's until
// setLastSeenRead is called, whereas hasUnread asks the store each time.
bool GroupViewerItem::lastSeenRead() const
{
    return viewer->rowTable().has(row, MessageRows::ReadBit);
}

void GroupViewerItem::setLastSeenRead(bool read)
{
    viewer->rows.set(row, MessageRows::ReadBit, read);
}

Group *GroupViewerItem::group() const
{
    return viewer->summaryOf(row).group();
}

int GroupViewerItem::number() const
{
    return viewer->summaryOf(row).number();
}

QString GroupViewerItem::columnText(int kind, bool placeholders) const
{
    return columnTextOf(viewer, row, kind, placeholders);
}

QString GroupViewerItem::iconName(int column, bool *locked) const
{
    return iconNameOf(viewer, row, column, locked);
}

QPixmap GroupViewerItem::pixmap(int column) const
{
    return pixmapOf(viewer, row, column);
}

QColor GroupViewerItem::textColour() const
{
    return textColourOf(viewer, row);
}

// The other handle contributes only its row, which is looked up in this handle's list, so both
// must belong to the same list.
int GroupViewerItem::compare(const GroupViewerItem &other, int column, bool ascending) const
{
    return compareRows(viewer, row, other.row, column, ascending);
}

int GroupViewerItem::score() const
{
    return scoreOf(viewer, row);
}

void GroupViewerItem::countThread(int *total, int *unread, int *flagged) const
{
    countThreadOf(viewer, row, total, unread, flagged);
}

bool GroupViewerItem::hasUnread(bool collapsed) const
{
    return hasUnreadOf(viewer, row, collapsed);
}

bool GroupViewerItem::hasDeleted(bool collapsed) const
{
    return hasDeletedOf(viewer, row, collapsed);
}

// --- What a row shows -------------------------------------------------------------------------

QString GroupViewerItem::columnTextOf(const MessageList *list, Row row, int kind, bool placeholders)
{
    using namespace MessageColumnKind;
    const RowSummary message = list->summaryOf(row);
    if (!message.isValid())
        return QString();
    // The group can be null even for a valid summary; the cases that need the index test it and
    // fall back to empty text.
    Group *g = message.group();
    const int n = message.number();
    switch (kind) {
    case Subject: {
        const QString text = message.subject().simplified();
        if (text.isEmpty() && placeholders)
            return QCoreApplication::translate("GroupViewer", "[no subject]");
        return text;
    }
    case Received:
        return formatDisplayDate(message.received());
    case Sent:
        return formatDisplayDate(message.sent());
    case From: {
        QString text = shownName(message.from().simplified());
        if (text.isEmpty() && placeholders)
            return QCoreApplication::translate("GroupViewer", "[no sender]");
        return text;
    }
    case To: {
        // Three attempts in order: the names within the header, then the contact name for its
        // address, then the header text itself. The column is empty only if the header is.
        const QString to = message.to().simplified();
        QString text = shownNames(to);
        if (text.isEmpty())
            text = listContacts()->contactNameForAddress(extractAddress(to));
        return text.isEmpty() ? to : text;
    }
    case Newsgroups:
        return message.newsgroups();
    case Number:
        return QString::number(n);
    case MessageColumnKind::GroupColumn:
        return g ? g->name(true, false) : QString();
    case MessageColumnKind::AccountColumn: {
        const int accountId = g ? indexAccountId(g, n) : 0;
        const Account *account = accountId > 0 ? findAccount(accountId) : nullptr;
        return account ? account->name() : QString();
    }
    case Score:
        return QString::number(scoreOf(list, row));
    case Size:
        // A negative size is raised to 0 first, since the cast would turn -1 into 4294967295.
        return formatSize(quint32(qMax(0, message.size())));
    case ThreadCounts: {
        // Counts appear only on a closed row with children. They include the row itself: a closed
        // message with three replies, two of the four unread and one flagged, shows "2/4 (1)".
        if (list->isRowExpanded(row) || list->rowTable().childCount(row) == 0)
            return QString();
        int total = 0, unread = 0, flagged = 0;
        countThreadOf(list, row, &total, &unread, &flagged);
        QString text = QStringLiteral("%1/%2").arg(unread).arg(total);
        if (flagged)
            text += QStringLiteral(" (%1)").arg(flagged);
        return text;
    }
    case Junk:
        return QString::number(message.junkProbability());
    case OriginalGroup: {
        Group *original = g ? indexOriginalGroup(g, n) : nullptr;
        return original ? original->name(false, false) : QString();
    }
    case Deadline:
        // A message already dealt with shows no deadline, even if the index still holds one.
        if (!g || indexDealtWith(g, n))
            return QString();
        return formatDisplayDate(qint64(indexDeadline(g, n)));
    case MessageColumnKind::IdentityColumn:
        return extractAddress(message.from().simplified());
    default:
        return QString();
    }
}

// Packs the four states into a table index, so the order of the names is bound to the weights
// below. Flagged and read give 8 + 1 = 9, "flaggedletter"; attachments and replied give 4 + 2 = 6,
// "envelopeattachmentreplied".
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

QString GroupViewerItem::iconNameOf(const MessageList *list, Row row, int column, bool *locked)
{
    using namespace MessageColumnKind;
    // Cleared before the first return, so the caller gets a defined value on every path.
    if (locked)
        *locked = false;
    if (list->isHeaderRow(row) || column < 0 || column >= list->listColumnCount())
        return QString();
    const RowSummary message = list->summaryOf(row);
    Group *g = message.group();
    if (!message.isValid() || !g)
        return QString();
    const int n = message.number();
    const auto when = [](bool on, const char *name) { return on ? QLatin1String(name) : QString(); };
    // The kinds listed here show a picture for one state and return, empty when the state is off.
    // Other kinds go on to the status picture, and only in the status column.
    switch (list->columnKind(column)) {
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
    if (column != list->statusColumn())
        return QString();
    // Deletion outranks the other states. It returns before locked is set, so a deleted message's
    // picture carries no lock.
    if (indexIsDeleted(g, n, false))
        return QStringLiteral("deletemessage");
    if (locked)
        *locked = indexIsLocked(g, n);
    return statusIconName(indexIsFlagged(g, n), indexHasAttachments(g, n), indexIsReplied(g, n),
                          indexIsRead(g, n));
}

QPixmap GroupViewerItem::pixmapOf(const MessageList *list, Row row, int column)
{
    // Header rows have no message to read, so their own icon is used, in the first column only.
    if (list->isHeaderRow(row))
        return column == 0 ? list->headerIconOf(row) : QPixmap();
    bool locked = false;
    const QString name = iconNameOf(list, row, column, &locked);
    if (name.isEmpty())
        return QPixmap();
    return locked ? lockedPixmap(name) : rowPixmap(name);
}

// Lowers saturation and raises brightness by 100 each, clamped to 0 and 255; hue and alpha stay.
// Pure red becomes (255, 100, 100), and black, which has no saturation to lose, becomes the grey
// (100, 100, 100).
QColor GroupViewerItem::fadedColour(const QColor &colour)
{
    int h, s, v, a;
    colour.getHsv(&h, &s, &v, &a);
    return QColor::fromHsv(h, qMax(0, s - 100), qMin(255, v + 100), a).toRgb();
}

QColor GroupViewerItem::textColourOf(const MessageList *list, Row row)
{
    if (list->isHeaderRow(row))
        return settingColour(ConfigKey::GroupingColourFG);
    const RowSummary message = list->summaryOf(row);
    // A stored colour of 0 means none. A message's own colour wins over the window colour and is
    // not faded when the message is read.
    if (const int own = message.isValid() ? message.colour() : 0)
        return QColor::fromRgb(QRgb(quint32(own) & 0xffffffu));
    QColor colour = settingColour(ConfigKey::WindowTextColour);
    // Passing true makes a closed row count what it hides, so a read message over an unread reply
    // keeps its full colour until the row is opened.
    if (!hasUnreadOf(list, row, true)) {
        if (Config::getBool(ConfigKey::FadeReadSpecific))
            colour = settingColour(ConfigKey::ReadFadeColour);
        else if (Config::getBool(ConfigKey::FadeRead))
            colour = fadedColour(colour);
    }
    return colour;
}

QVariant GroupViewerItem::dataOf(const MessageList *list, Row row, int column, int role)
{
    const bool header = list->isHeaderRow(row);
    switch (role) {
    case Qt::DisplayRole:
        if (header)
            return column == 0 ? list->headerCaptionOf(row) : QString();
        if (column < 0 || column >= list->listColumnCount())
            return QString();
        return columnTextOf(list, row, list->columnKind(column), true);
    case Qt::DecorationRole: {
        // A null pixmap is returned as an invalid variant, so the view sees no decoration at all.
        const QPixmap picture = pixmapOf(list, row, column);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::ForegroundRole:
        return textColourOf(list, row);
    case Qt::BackgroundRole:
        if (header)
            return settingColour(ConfigKey::GroupingColourBG);
        return QVariant();
    // Unlike the foreground role, this is invalid when the message has no colour of its own, so
    // the two cases can be told apart.
    case OwnColourRole: {
        const RowSummary message = list->summaryOf(row);
        const int own = message.isValid() ? message.colour() : 0;
        return own ? QVariant(QColor::fromRgb(QRgb(quint32(own) & 0xffffffu))) : QVariant();
    }
    case Qt::TextAlignmentRole:
        // The column range is tested before columnKind is called, as for the display role.
        if (!header && column >= 0 && column < list->listColumnCount()
            && isRightAligned(list->columnKind(column)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

// The walks below go without recursion: a thread may be thousands of replies deep.

int GroupViewerItem::scoreOf(const MessageList *list, Row row)
{
    // The row's own score, and below a closed row its children's, theirs below closed rows.
    const MessageRows &rows = list->rowTable();
    // A row without a valid message adds 0, but the walk still goes on below it, unlike the search
    // in anyThroughClosedRows.
    const auto scoreOfRow = [list](Row r) {
        const RowSummary message = list->summaryOf(r);
        return message.isValid() ? message.score() : 0;
    };
    int total = scoreOfRow(row);
    std::vector<Row> closed;
    // An open row counts alone. For a closed row scoring 10, with a closed child of 5 over a reply
    // of 20 and an open child of 3 over a reply of 7, the total is 10 + 5 + 20 + 3 = 38; the 7 is
    // left out.
    if (!list->isRowExpanded(row))
        closed.push_back(row);
    while (!closed.empty()) {
        const Row above = closed.back();
        closed.pop_back();
        for (int i = 0; i < rows.childCount(above); ++i) {
            const Row child = rows.childAt(above, i);
            total += scoreOfRow(child);
            if (rows.childCount(child) > 0 && !list->isRowExpanded(child))
                closed.push_back(child);
        }
    }
    return total;
}

// Counts the row and everything below it, open or closed. It adds to the three counters without
// clearing them, so the caller sets them to 0 first, and none may be null.
void GroupViewerItem::countThreadOf(const MessageList *list, Row row, int *total, int *unread, int *flagged)
{
    const MessageRows &rows = list->rowTable();
    std::vector<Row> pending{row};
    while (!pending.empty()) {
        const Row at = pending.back();
        pending.pop_back();
        const RowSummary message = list->summaryOf(at);
        // A row without a message is not counted itself, but its children are still queued below,
        // so a header row yields the totals of its messages.
        if (message.isValid() && message.group()) {
            ++*total;
            if (!indexIsRead(message.group(), message.number()))
                ++*unread;
            if (indexIsFlagged(message.group(), message.number()))
                ++*flagged;
        }
        for (int i = 0; i < rows.childCount(at); ++i)
            pending.push_back(rows.childAt(at, i));
    }
}

bool GroupViewerItem::hasUnreadOf(const MessageList *list, Row row, bool collapsed)
{
    return anyThroughClosedRows(list, row, collapsed,
                                [](Group *g, int n) { return !indexIsRead(g, n); });
}

bool GroupViewerItem::hasDeletedOf(const MessageList *list, Row row, bool collapsed)
{
    // The index is asked with the same last argument as in iconNameOf, which keeps this answer in
    // step with the deleted picture.
    return anyThroughClosedRows(list, row, collapsed,
                                [](Group *g, int n) { return indexIsDeleted(g, n, false); });
}

// The group id fills the upper 32 bits and the message number the lower, so keys order by group
// first: message 5 of group 2 gives 2 * 4294967296 + 5. A row without a valid message gives 0.
quint64 GroupViewerItem::tieKeyOf(const MessageList *list, Row row)
{
    const RowSummary message = list->summaryOf(row);
    if (!message.isValid())
        return 0;
    const quint32 group = message.group() ? quint32(message.group()->id) : 0;
    return (quint64(group) << 32) | quint32(message.number());
}

// Negative puts a before b. Promoted rows give -1 ascending and 1 descending, so they lead either
// way if the caller reverses the result for a descending sort. For message rows the column is only
// checked for range; the order comes from the list's sort letters.
int GroupViewerItem::compareRows(const MessageList *list, Row a, Row b, int column, bool ascending)
{
    const bool descending = !ascending;
    const bool promote = list->sortPromotesFlagged();
    const bool aHeader = list->isHeaderRow(a);
    const bool bHeader = list->isHeaderRow(b);
    if (aHeader || bHeader) {
        // The header with key -1 is the promoted one, and it is tested before the mixed case below
        // so that it is placed against message rows too.
        if (promote && aHeader && list->headerKeyOf(a) == -1)
            return descending ? 1 : -1;
        if (promote && bHeader && list->headerKeyOf(b) == -1)
            return descending ? -1 : 1;
        // A header and a message row have no order between them.
        if (aHeader != bHeader)
            return 0;
        switch (list->groupingMode()) {
        case MessageGrouping::Date:
        case MessageGrouping::Account:
        case MessageGrouping::Group:
            // Reversed on purpose of order: the larger key comes first, so a with key 3 against b
            // with key 5 gives 2 and goes after it.
            return list->headerKeyOf(b) - list->headerKeyOf(a);
        case MessageGrouping::Sender:
        case MessageGrouping::Recipient:
        case MessageGrouping::Newsgroup:
            // Captions exist only in the first column; for another column two empty strings
            // compare as equal.
            return QString::localeAwareCompare(column == 0 ? list->headerCaptionOf(a) : QString(),
                                               column == 0 ? list->headerCaptionOf(b) : QString());
        default:
            return 0;
        }
    }
    if (column < 0 || column >= list->listColumnCount())
        return 0;

    const RowSummary mine = list->summaryOf(a);
    const RowSummary theirs = list->summaryOf(b);
    // Flagged state is decided before the sort keys, so it outranks them all. Both messages need a
    // group, because the flag is read from the index.
    if (promote && mine.isValid() && theirs.isValid() && mine.group() && theirs.group()) {
        const int mineFlagged = indexIsFlagged(mine.group(), mine.number()) ? 1 : 0;
        const int theirsFlagged = indexIsFlagged(theirs.group(), theirs.number()) ? 1 : 0;
        if (mineFlagged != theirsFlagged) {
            const int d = mineFlagged - theirsFlagged;
            return ascending ? -d : d;
        }
    }

    const char *keys = list->sortKeyLetters();
    // At most three keys are used, the first difference deciding; a shorter string ends the loop
    // at its terminator.
    for (int i = 0; i < 3 && keys[i]; ++i) {
        const int kind = columnForSortLetter(QString(QLatin1Char(keys[i])));
        const RowSortValue va = rowSortValue(list, a, kind);
        const RowSortValue vb = rowSortValue(list, b, kind);
        int d = 0;
        // Text counts only if both rows have it. Equal or missing text leaves the decision to the
        // number, and an equal number to the second value.
        if (va.hasText && vb.hasText)
            d = signOfDifference(rowCollator().compare(va.text, vb.text));
        if (d == 0)
            d = signOfDifference(va.number - vb.number);
        if (d == 0)
            d = signOfDifference(va.second - vb.second);
        if (d == 0)
            continue;
        // A lower-case letter reverses its key. With numbers 10 and 20 the difference is -1, which
        // becomes 1, and a descending sort turns it back to -1.
        if (QChar::isLower(uint(uchar(keys[i]))))
            d = -d;
        if (descending)
            d = -d;
        return d;
    }
    // A row must equal itself, or the last comparison below would call it greater and break the
    // strict order that sorting needs.
    if (a == b)
        return 0;
    // Equal on every key: by message, which the index alone tells (a large group's first
    // screen is ordered before its rows exist), then by row (two rows of one message).
    const quint64 mineTie = tieKeyOf(list, a);
    const quint64 theirsTie = tieKeyOf(list, b);
    // Not turned round for a descending sort, unlike the keys above.
    if (mineTie != theirsTie)
        return mineTie < theirsTie ? -1 : 1;
    return a < b ? -1 : 1;
}
