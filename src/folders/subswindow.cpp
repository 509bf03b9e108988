/*
 * Builds the subscription window, for the newsgroups of all news accounts together or for the
 * folders of one account, a null account meaning news. loadLists reads the lines, from cache files
 * or the account, and foldLines makes case-folded copies; fillLists then turns the lines that pass
 * the filter into tree entries and lists the subscribed groups beside them. Entries ask the window
 * for their state whenever they are drawn, so the window must outlive them. Open windows register
 * themselves in a list, through which a finished listing finds the one to refill.
 */
#include "folders/subswindow_p.h"

#include "accounts/account.h"
#include "accounts/accountgrouplists.h"
#include "accounts/accountlist.h"
#include "folders/subscriptioncache_p.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "toolkit/images.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/onlinestate.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString subsText(const char *text)
{
    return QCoreApplication::translate("SubsWindow", text);
}

QList<SubsWindow *> &subsWindowList()
{
    static QList<SubsWindow *> windows;
    return windows;
}

// The pointer turns null by itself when the window is destroyed, so callers test it rather than
// keep a copy.
QPointer<SubsWindow> &newsSubsWindow()
{
    static QPointer<SubsWindow> window;
    return window;
}

// Per news account, in the accounts' order, the whole lines of its "NewNewsgroups" list
// (newOnly) or of both its lists.
QList<QStringList> newsAccountLists(bool newOnly)
{
    QList<QStringList> lists;
    for (Account *account : accountIterator(false)) {
        if (!account->isNews())
            continue;
        // An account with an empty list still gets an entry: loadCache pairs the results of two
        // calls by index.
        QStringList lines;
        account->readGroupList(lines, true, newOnly);
        lists << lines;
    }
    return lists;
}

// Sort keys can be compared with each other just when they come from the same collator, so the
// entries share this one.
const QCollator &subsCollator()
{
    static const QCollator collator;
    return collator;
}

QFrame *subsRule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// --- Entries ---------------------------------------------------------------------------------

SubsWindowItem::SubsWindowItem(SubsWindow *owner, const QString &full, const QString &text,
                               const QString &shortText, bool isListed, SubsWindowItem *parent)
    : window(owner), fullName(full), description(text), shortName(shortText), listed(isListed),
      parentEntry(parent)
{
}

// IMAP treats the name INBOX without regard to case, so any spelling counts. A newsgroup of that
// name gets no special treatment.
bool SubsWindowItem::isInbox() const
{
    return !window->isNewsWindow() && fullName.compare(QLatin1String("inbox"), Qt::CaseInsensitive) == 0;
}

QVariant SubsWindowItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole) {
        if (column == 1)
            return description;
        if (column != 0)
            return QVariant();
        if (isInbox())
            return QStringLiteral("Inbox");
        // Entries of the subscribed list are made without a short name and so show the full one;
        // entries in a hierarchy show their last part.
        return shortName.isEmpty() ? fullName : shortName;
    }
    if (role == Qt::DecorationRole && column == 0) {
        // A news entry made just to hold others is no group and gets no icon. In a folder window
        // such an entry still gets one.
        if (window->isNewsWindow() && !listed)
            return QVariant();
        const bool subscribed = isSubscribed();
        QString name = window->isNewsWindow() ? QStringLiteral("newsgroup")
                       : isInbox()            ? QStringLiteral("mbox")
                                              : QStringLiteral("folder");
        // The icon names come in pairs: "folder" when subscribed, "fadefolder" when not.
        if (!subscribed)
            name.prepend(QStringLiteral("fade"));
        return *getPixmap(name, QSize(18, 18));
    }
    return QTreeWidgetItem::data(column, role);
}

const QCollatorSortKey &SubsWindowItem::sortKey() const
{
    // Made at the first comparison and kept, since a sort compares each entry many times. A change
    // to the shown name afterwards would leave the key out of date.
    if (!key)
        key = subsCollator().sortKey(data(0, Qt::DisplayRole).toString());
    return *key;
}

bool SubsWindowItem::operator<(const QTreeWidgetItem &item) const
{
    const auto &other = static_cast<const SubsWindowItem &>(item);
    // An entry not yet in a tree has no view to ask; the other entry's view is tried, and without
    // either the names are compared.
    const QTreeWidget *view = treeWidget() ? treeWidget() : other.treeWidget();
    const int column = view ? view->sortColumn() : 0;
    if (column == 0) {
        // The inbox sorts before everything else in ascending order. Two entries that are both
        // inbox, or both not, go on to the keys, which keeps the order consistent.
        if (isInbox() != other.isInbox())
            return isInbox();
        return sortKey().compare(other.sortKey()) < 0;
    }
    return QString::localeAwareCompare(text(column), other.text(column)) < 0;
}

// Nothing is stored: the group is looked for at each call, so a repaint is enough to show a
// changed subscription.
bool SubsWindowItem::isSubscribed() const
{
    if (window->isNewsWindow() && !listed)
        return false;
    return window->groupOf(this, false) != nullptr;
}

// --- The window ------------------------------------------------------------------------------

SubsWindow::SubsWindow(Account *owner, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      account(owner)
{
    // Closing destroys the window, so a pointer to it must not be kept past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool news = !account;
    delimiter = news ? QStringLiteral(".") : account->hierarchyDelimiter();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto *filterRow = new QHBoxLayout;
    filterRow->setSpacing(6);
    auto *filterLabel = new QLabel(news ? subsText("Dis&play newsgroups which contain:")
                                        : subsText("Dis&play folders which contain:"),
                                   this);
    filterEdit = new QLineEdit(this);
    filterLabel->setBuddy(filterEdit);
    auto *show = new QPushButton(subsText("S&how"), this);
    show->setDefault(true);
    connect(show, &QPushButton::clicked, this, &SubsWindow::slotShowClicked);
    connect(filterEdit, &QLineEdit::returnPressed, this, &SubsWindow::slotShowClicked);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filterEdit, 1);
    filterRow->addWidget(show);
    layout->addLayout(filterRow);
    layout->addWidget(subsRule(this));

    auto *middle = new QHBoxLayout;
    middle->setSpacing(6);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    tabs = new QTabWidget(this);
    allList = makeList(true);
    // Subscribed entries have no parents, so this list goes without expand marks at the top level.
    subscribedList = makeList(false);
    tabs->addTab(allList, news ? subsText("All newsgroups") : subsText("All folders"));
    tabs->addTab(subscribedList, news ? subsText("Subscribed newsgroups") : subsText("Subscribed folders"));
    if (news) {
        // A folder window leaves newList null, which the loops over the three lists test for.
        newList = makeList(true);
        tabs->addTab(newList, subsText("New newsgroups"));
    }
    left->addWidget(tabs, 1);
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    auto *addLabel = new QLabel(news ? subsText("A&dd newsgroup:") : subsText("A&dd folder:"), this);
    addEdit = new QLineEdit(this);
    addLabel->setBuddy(addEdit);
    auto *add = new QPushButton(subsText("&Add"), this);
    connect(add, &QPushButton::clicked, this, &SubsWindow::slotAddGroup);
    addRow->addWidget(addLabel);
    addRow->addWidget(addEdit, 1);
    addRow->addWidget(add);
    left->addLayout(addRow);
    middle->addLayout(left, 1);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    auto *subscribe = new QPushButton(subsText("&Subscribe"), this);
    connect(subscribe, &QPushButton::clicked, this, &SubsWindow::slotSubscribe);
    buttons->addWidget(subscribe);
    auto *unsubscribeButton = new QPushButton(subsText("&Unsubscribe"), this);
    connect(unsubscribeButton, &QPushButton::clicked, this, &SubsWindow::slotUnsubscribe);
    buttons->addWidget(unsubscribeButton);
    if (news) {
        auto *catchUp = new QPushButton(subsText("&Catch Up"), this);
        connect(catchUp, &QPushButton::clicked, this, &SubsWindow::slotCatchup);
        buttons->addWidget(catchUp);
    }
    resetButton = new QPushButton(subsText("&Refetch List"), this);
    // The button takes the online state as it is when the window opens.
    resetButton->setEnabled(isOnline());
    connect(resetButton, &QPushButton::clicked, this, &SubsWindow::slotReset);
    buttons->addWidget(resetButton);
    buttons->addStretch();
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);
    layout->addWidget(subsRule(this));

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    auto *close = new QPushButton(subsText("Close"), this);
    // Without this, Close would become the default button while it has the focus and take Enter
    // from Show.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &SubsWindow::accept);
    closeRow->addWidget(close);
    layout->addLayout(closeRow);

    if (news) {
        setWindowTitle(subsText("Newsgroup Subscription"));
    } else {
        const QString name = account ? account->name() : QString();
        setWindowTitle(subsText("IMAP Folders on '") + name + subsText("'"));
    }

    // The lines and the delimiter must be there before fillLists builds entries from them. The
    // filter is still empty, so the first fill shows everything.
    loadLists();
    fillLists(filterEdit->text(), false);
    setEnabled(true);
    subsWindowList().append(this);
}

SubsWindow::~SubsWindow()
{
    // The entries ask this window for their texts while the views go: the views go first.
    delete tabs;
    // The lists went with the tabs that held them; cleared, the pointers cannot lead to deleted
    // views.
    allList = subscribedList = newList = nullptr;
    subsWindowList().removeAll(this);
    // The pointer would clear itself only in a base class destructor, after this body; until then
    // it would lead to a half-destroyed window.
    if (newsSubsWindow() == this)
        newsSubsWindow() = nullptr;
}

// rootDecoration also tells the hierarchical lists from the flat subscribed one: with it set,
// changes of the current entry are reported too.
QTreeWidget *SubsWindow::makeList(bool rootDecoration)
{
    auto *list = new QTreeWidget(this);
    const bool news = !account;
    list->setColumnCount(news ? 2 : 1);
    list->setHeaderLabels(news ? QStringList{subsText("Newsgroup"), subsText("Description")}
                               : QStringList{subsText("Folder")});
    list->setColumnWidth(0, 300);
    if (news)
        list->setColumnWidth(1, 300);
    list->setMinimumWidth(news ? 600 : 300);
    list->header()->setSortIndicatorShown(true);
    list->header()->setStretchLastSection(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setRootIsDecorated(rootDecoration);
    // The view can then measure one row for all, which matters with many thousands of newsgroups.
    list->setUniformRowHeights(true);
    // Sorting stays off until fillLists has added the entries and turns it on.
    list->setSortingEnabled(false);
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { slotToggleSubscribe(item); });
    if (rootDecoration)
        connect(list, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *item) { slotCurrentChanged(item); });
    return list;
}

const QList<SubsWindow *> &SubsWindow::openWindows()
{
    return subsWindowList();
}

SubsWindow *SubsWindow::newsWindow()
{
    return newsSubsWindow().data();
}

// The news window is found through its own pointer, a folder window by its account; null when none
// is open.
SubsWindow *SubsWindow::find(Account *account)
{
    if (!account)
        return newsSubsWindow().data();
    for (SubsWindow *window : subsWindowList())
        if (window->account == account)
            return window;
    return nullptr;
}

SubsWindow *SubsWindow::showSubscriptions(Account *account, QWidget *parent)
{
    if (account) {
        auto *window = new SubsWindow(account, parent);
        window->show();
        return window;
    }
    // An open news window is brought forward as it stands, with its filter and lists unchanged.
    if (SubsWindow *open = newsSubsWindow().data()) {
        open->show();
        open->raise();
        return open;
    }
    // This is asked just before a new window would be made, so one that is already open can be
    // shown even when no news account is left.
    if (!hasNewsAccount()) {
        showMessageTo(parent, MessageInformation, "%s",
                      subsText("You have not set up any news accounts yet").toUtf8().constData());
        return nullptr;
    }
    auto *window = new SubsWindow(nullptr, parent);
    newsSubsWindow() = window;
    window->show();
    return window;
}

void SubsWindow::listFetched(Account *account)
{
    SubsWindow *window = find(account);
    if (!window)
        return;
    // The lines are read again before the fill, which works from them alone. The fill uses the
    // text now in the field, even if Show was not pressed for it.
    window->loadLists();
    window->fillLists(window->filterEdit->text(), false);
    window->setEnabled(true);
}

void SubsWindow::refreshNewsgroups(Group *)
{
    // The store announces a new group before the group is in its list: the refill waits for
    // the event loop, and several announcements share one refill.
    static bool pending = false;
    if (pending || !newsSubsWindow())
        return;
    pending = true;
    QTimer::singleShot(0, [] {
        // Cleared before the refill, so an announcement that arrives during it can schedule
        // another.
        pending = false;
        // Looked up again because the window may have closed while the timer waited. The refill
        // repeats the filter last applied, not text still being typed, and leaves the other lists
        // as they are.
        if (SubsWindow *window = newsSubsWindow().data())
            window->fillLists(window->filterText, true);
    });
}

// --- Lines -----------------------------------------------------------------------------------

bool SubsWindow::loadCache(const QString &file, bool newOnly, QStringList &lines)
{
    QString path = file;
    if (!configPath(path, false))
        return false;
    const QFileInfo info(path);
    // The cache is used when it has content and no news account's list changed after it was
    // written. An empty file counts as missing and is built again.
    if (info.exists() && info.size() > 0
        && !groupListChangedSince(AccountType::News, newOnly, info.lastModified())) {
        QFile cache(path);
        if (!cache.open(QIODevice::ReadOnly)) {
            showMessageTo(this, MessageWarning, "%s",
                          (newOnly ? subsText("Unable to read new newsgroups file")
                                   : subsText("Unable to open newsgroups file"))
                              .toUtf8()
                              .constData());
            return false;
        }
        lines = SubscriptionCache::parse(cache.readAll());
        return true;
    }
    // For the full list, lines arrives holding the new newsgroups, which loadLists put there, and
    // they are merged in. For the new list, whatever it held is dropped.
    QStringList merged = newOnly ? QStringList() : lines;
    const QList<QStringList> lists = newsAccountLists(newOnly);
    const QList<QStringList> fresh = newOnly ? QList<QStringList>() : newsAccountLists(true);
    for (qsizetype i = 0; i < lists.size(); ++i) {
        merged += lists.at(i);
        if (!newOnly && !lists.at(i).isEmpty())
            merged += fresh.value(i);
    }
    // Accounts often carry the same group: "a.b" from one and "a.b" with a description from
    // another leave one line, the one with the description.
    lines = SubscriptionCache::sortAndReduce(std::move(merged));
    // A failed write returns false, but lines already holds the merged result by then.
    if (!writeFileSafely(path, SubscriptionCache::serialise(lines))) {
        showMessageTo(this, MessageWarning, "%s",
                      (newOnly ? subsText("Unable to write new newsgroups file")
                               : subsText("Unable to write newsgroups file"))
                          .toUtf8()
                          .constData());
        return false;
    }
    return true;
}

bool SubsWindow::loadLists()
{
    allLines.clear();
    newLines.clear();
    if (account) {
        // The account learns its delimiter from the server's LIST reply, which may come only
        // with the listing this load follows: a window opened before then would stay flat.
        delimiter = account->hierarchyDelimiter();
        account->readGroupList(allLines, false, false);
        // The hierarchy is built on sorted lines: a parent is looked for among the entries
        // just made.
        std::sort(allLines.begin(), allLines.end());
        foldLines();
        return true;
    }
    // The new newsgroups come first because they seed the full list. If they fail to load, the
    // full list is not tried.
    bool loaded = loadCache(QStringLiteral("NewNewsgroups"), true, newLines);
    if (loaded) {
        allLines = newLines;
        loaded = loadCache(QStringLiteral("Newsgroups"), false, allLines);
    }
    // Done after a failure too, so the folded copies match whatever lines were read.
    foldLines();
    return loaded;
}

// Each folded line has the index of its original. Any change to allLines or newLines must be
// followed by this call, or the filter would test the wrong text.
void SubsWindow::foldLines()
{
    foldedAll.clear();
    foldedNew.clear();
    foldedAll.reserve(allLines.size());
    for (const QString &line : std::as_const(allLines))
        foldedAll << line.toCaseFolded();
    foldedNew.reserve(newLines.size());
    for (const QString &line : std::as_const(newLines))
        foldedNew << line.toCaseFolded();
}

// --- Filling ---------------------------------------------------------------------------------

SubsWindowItem *SubsWindow::addItem(const QString &separator, QList<QTreeWidgetItem *> &top,
                                    SubsWindowItem *previous, const QString &fullName,
                                    const QString &description, bool listed)
{
    // Splits a name at its last separator: "comp.lang.c" with "." is cut at 9 into the parent
    // "comp.lang" and the short name "c". An empty separator makes a flat list, and a name whose
    // only separator is its first character stays at the top level.
    QString parentName;
    QString shortName = fullName;
    if (!separator.isEmpty()) {
        const qsizetype cut = fullName.lastIndexOf(separator);
        if (cut >= 0) {
            parentName = fullName.left(cut);
            shortName = fullName.mid(cut + separator.size());
        }
    }
    SubsWindowItem *parent = nullptr;
    if (!parentName.isEmpty()) {
        // In sorted lines a parent usually is the entry just made or one above it, so climbing
        // from there avoids a search of the whole tree.
        for (SubsWindowItem *above = previous; above; above = above->parentEntry) {
            if (above->fullName == parentName) {
                parent = above;
                break;
            }
        }
        // A missing parent is made as an unlisted entry, and its own parents in the same way. A
        // first line "comp.lang.c" thus makes "comp", then "comp.lang", then the group itself.
        if (!parent)
            parent = addItem(separator, top, previous, parentName, QString(), false);
    }
    auto *entry = new SubsWindowItem(this, fullName, description, shortName, listed, parent);
    // A child belongs to its parent from here on; a top-level entry waits in top until the caller
    // hands it to the list.
    if (parent)
        parent->addChild(entry);
    else
        top << entry;
    return entry;
}

void SubsWindow::fillFromLines(QTreeWidget *list, const QStringList &lines,
                               const QStringList &folded, const QString &filter)
{
    const bool news = !account;
    // A line whose folded whole text lacks the folded filter has it in neither its name nor
    // its description: most lines are passed over without being split.
    const bool quickTest = !filter.isEmpty() && folded.size() == lines.size();
    const QString foldedFilter = filter.toCaseFolded();
    QList<QTreeWidgetItem *> top;
    SubsWindowItem *previous = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (quickTest && !folded.at(i).contains(foldedFilter))
            continue;
        const QString &line = lines.at(i);
        // A folder name may contain blanks, so for folders the whole line is the name; newsgroup
        // lines are split at the first blank.
        QString name = line;
        QString description;
        if (news)
            SubscriptionCache::splitLine(line, name, description);
        // The quick test can match across the blank: "c t" is found in "comp.c text" but in
        // neither "comp.c" nor "text", so both parts are tested by themselves.
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive)
            && !description.contains(filter, Qt::CaseInsensitive))
            continue;
        // Lines filtered out do not become previous, so the climb in addItem meets just entries
        // that exist in this tree.
        previous = addItem(delimiter, top, previous, name, description, true);
    }
    // Added in one call, which spares the view an update for each entry.
    list->addTopLevelItems(top);
}

void SubsWindow::fillLists(const QString &filter, bool subscribedOnly)
{
    // The override cursor is a stack, so this call needs the restore at the end; a return put in
    // between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QTreeWidget *> lists = subscribedOnly ? QList<QTreeWidget *>{subscribedList}
                                                      : QList<QTreeWidget *>{allList, subscribedList, newList};
    for (QTreeWidget *list : lists) {
        if (!list)
            continue;
        list->setUpdatesEnabled(false);
        // With sorting left on, the tree would sort while entries are being added.
        list->setSortingEnabled(false);
        // This deletes the entries, so pointers to them from before the fill are no longer valid.
        list->clear();
    }
    // Kept for refreshNewsgroups, which fills again later with the same filter.
    filterText = filter;
    if (!subscribedOnly) {
        fillFromLines(allList, allLines, foldedAll, filter);
        if (newList)
            fillFromLines(newList, newLines, foldedNew, filter);
    }
    const int wantedAccount = account ? accountIdOf(account) : -1;
    QList<QTreeWidgetItem *> subscribed;
    for (Group *g : groupIterator(true)) {
        if (!filter.isEmpty() && !g->name(true, false).contains(filter, Qt::CaseInsensitive))
            continue;
        // Folders must belong to this window's account; newsgroups are taken whichever account
        // they come from.
        const bool wanted = account ? (g->isImap() && g->accountId == wantedAccount) : g->isNewsgroup();
        if (!wanted)
            continue;
        subscribed << new SubsWindowItem(this, g->rawName, QString(), QString(), true, nullptr);
        // Each fill passes over the same groups, and the unique connection keeps the slot from
        // being called once per fill for one deletion.
        connect(g, &Group::groupDeleted, this, &SubsWindow::slotGroupDeleted, Qt::UniqueConnection);
    }
    subscribedList->addTopLevelItems(subscribed);
    for (QTreeWidget *list : lists) {
        if (!list)
            continue;
        // One sort, at the end of the fill.
        list->header()->setSortIndicator(0, Qt::AscendingOrder);
        // The indicator is set first, so turning sorting on sorts once, by name. A column the user
        // had chosen to sort by is reset with each fill.
        list->setSortingEnabled(true);
        list->setUpdatesEnabled(true);
    }
    QApplication::restoreOverrideCursor();
}

// Redrawing is enough after a subscription changes, because icons are worked out in data() and the
// entries themselves stay. Selection and scroll position are kept.
void SubsWindow::repaintLists()
{
    for (QTreeWidget *list : {allList, subscribedList, newList})
        if (list)
            list->viewport()->update();
}
