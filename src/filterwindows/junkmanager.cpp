/*
 * Runs the junk mail window: its settings, the two address lists and the token statistics. The
 * constructor builds the pages, then fills the address lists from the existing entries; later
 * additions and removals arrive through senderAdded and senderRemoved. The map rows links each
 * entry to its row, and also serves as the test of whether an entry still exists after a question
 * has been open. Address changes act on the entries at once, while the check boxes and numbers are
 * saved by the Apply slot. Statistics are gathered when their tab is first shown.
 */
#include "filterwindows/junkmanager_p.h"

#include "filterwindows/junkstatistics_p.h"
#include "filterwindows/knownsenderprompts_p.h"
#include "filterwindows/modelwatch_p.h"
#include "filterwindows/removalconfirmation_p.h"

#include "filters/junkfilter.h"
#include "filters/knownsenders.h"
#include "toolkit/images.h"
#include "toolkit/msgbox.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/waitcursor.h"

#include <QCheckBox>
#include <QCollator>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The QPointer turns null when the window is deleted, so testing it tells whether a window is
// open.
QPointer<JunkManager> &openJunkManager()
{
    static QPointer<JunkManager> manager;
    return manager;
}

QLabel *explanation(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Several rows can be selected at once, which is what lets Remove work on a whole selection.
OrvaneListView *addressList(QWidget *parent)
{
    auto *view = new OrvaneListView(parent);
    view->setColumnCount(1);
    view->setHeaderLabels({QCoreApplication::translate("JunkManager", "E-mail Address")});
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return view;
}

// The order must match the figures array in slotRefresh, since the index alone pairs a caption
// with its number. The texts are only marked here and are translated when the page is built.
const char *const statisticTexts[JunkManager::StatisticCount] = {
    QT_TRANSLATE_NOOP("JunkManager", "Number of junk messages received:"),
    QT_TRANSLATE_NOOP("JunkManager", "Number of good (non-junk) messages received:"),
    QT_TRANSLATE_NOOP("JunkManager", "Number of false positives:"),
    QT_TRANSLATE_NOOP("JunkManager", "Number of false negatives:"),
    QT_TRANSLATE_NOOP("JunkManager", "Junk messages identified by adaptive (Bayesian) filtering:"),
    QT_TRANSLATE_NOOP("JunkManager", "Junk messages identified by basic filtering:"),
    QT_TRANSLATE_NOOP("JunkManager", "Junk messages identified by user filtering/training:"),
    QT_TRANSLATE_NOOP("JunkManager", "Number of tokens in filtering database:"),
};

} // namespace

// --- Rows ------------------------------------------------------------------------------------

JunkManagerListItem::JunkManagerListItem(OrvaneListView *view, const QString &text, int order)
    : OrvaneListViewItem(view, text), folderOrder(order)
{
    // This constructor makes a folder row; its order number, not its translated title, decides
    // where it stands.
    setIcon(0, QIcon(*getPixmap(QStringLiteral("folder"), QSize(18, 18))));
}

// Makes a top-level row, as used in the flat list of own addresses; the constructor below puts the
// row under a folder instead.
JunkManagerListItem::JunkManagerListItem(OrvaneListView *view, KnownSender *entry)
    : OrvaneListViewItem(view), sender(entry)
{
}

JunkManagerListItem::JunkManagerListItem(QTreeWidgetItem *folder, KnownSender *entry)
    : OrvaneListViewItem(folder), sender(entry)
{
}

// The address is fetched from the entry on each call, not copied, so a changed address needs no
// more than a repaint. It also means the entry must outlive its row. Folder rows, and roles not
// handled here, use the stored item data.
QVariant JunkManagerListItem::data(int column, int role) const
{
    if (sender) {
        if (role == Qt::DisplayRole)
            return column == 0 ? sender->address() : QString();
        if (role == Qt::DecorationRole && column == 0)
            return *getPixmap(QStringLiteral("filter"), QSize(18, 18));
    }
    return OrvaneListViewItem::data(column, role);
}

// Folders compare by number, so the manual folder (1) comes before the automatic one (2) in any
// language. Addresses compare in the locale's order without regard to case; text(0) passes through
// data(), so it gives the current address.
bool JunkManagerListItem::operator<(const QTreeWidgetItem &other) const
{
    const auto &row = static_cast<const JunkManagerListItem &>(other);
    if (isFolder() && row.isFolder())
        return folderOrder < row.folderOrder;
    return text(0).toLower().localeAwareCompare(row.text(0).toLower()) < 0;
}

JunkStatsListItem::JunkStatsListItem(const QString &token, int good, int junk, int place)
    : text(token), goodCount(good), junkCount(junk), rank(place)
{
}

JunkStatsListItem::JunkStatsListItem(const QString &placeholder) : text(placeholder)
{
}

// A count of zero is shown as "0", but a negative one as an empty cell. Both count columns are
// aligned to the right so that their digits line up.
QVariant JunkStatsListItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole) {
        if (column == 0)
            return text;
        const int count = column == 1 ? goodCount : column == 2 ? junkCount : -1;
        return count >= 0 ? QString::number(count) : QString();
    }
    if (role == Qt::TextAlignmentRole && column > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QTreeWidgetItem::data(column, role);
}

// Equal counts fall through to the rank, the row's place in the order by token. Of two tokens with
// 5 good messages each and ranks 2 and 7, the one ranked 2 is the lesser. Sorting by the token
// column compares ranks as well, which avoids comparing texts again. A row that is not in a view
// compares as if by column 0.
bool JunkStatsListItem::operator<(const QTreeWidgetItem &other) const
{
    const auto &row = static_cast<const JunkStatsListItem &>(other);
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == 1 && goodCount != row.goodCount)
        return goodCount < row.goodCount;
    if (column == 2 && junkCount != row.junkCount)
        return junkCount < row.junkCount;
    return rank < row.rank;
}

// --- The window --------------------------------------------------------------------------------

void JunkManager::open(QWidget *parent)
{
    // An open window is used again, and then the parent passed in has no effect.
    if (!openJunkManager())
        openJunkManager() = new JunkManager(parent);
    openJunkManager()->show();
    openJunkManager()->raise();
    openJunkManager()->activateWindow();
}

// Gives null while no junk window is open.
JunkManager *JunkManager::instance()
{
    return openJunkManager();
}

// With no window open there is nothing to do: the constructor reads the existing entries when one
// is made. Both pairs of buttons are updated because the entry may belong to either list.
void JunkManager::senderAdded(KnownSender *entry)
{
    if (openJunkManager() && entry) {
        openJunkManager()->addRow(entry);
        openJunkManager()->slotSenderSelectionChanged();
        openJunkManager()->slotRecipientSelectionChanged();
    }
}

// The entry is on its way out, so its pointer is used as a key to find the row and is not read.
void JunkManager::senderRemoved(KnownSender *entry)
{
    if (openJunkManager()) {
        openJunkManager()->forgetRow(entry);
        openJunkManager()->slotSenderSelectionChanged();
        openJunkManager()->slotRecipientSelectionChanged();
    }
}

JunkManager::JunkManager(QWidget *parent) : ApplyTabDialog(parent, false)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Junk Mail Filtering"));
    // The pages must be built before any entry is added, because addRow needs the lists and folder
    // rows they create.
    pages[GeneralPage] = buildGeneralPage();
    pages[BasicPage] = buildBasicPage();
    pages[AdaptivePage] = buildAdaptivePage();
    pages[SendersPage] = buildSendersPage();
    pages[StatisticsPage] = buildStatisticsPage();
    const char *const titles[5] = {QT_TR_NOOP("General"), QT_TR_NOOP("Basic"), QT_TR_NOOP("Adaptive"),
                                   QT_TR_NOOP("Senders"), QT_TR_NOOP("Statistics")};
    for (int i = 0; i < 5; ++i)
        addTab(pages[i], tr(titles[i]));

    // The two walks cover the known senders and the user's own addresses. Both hand their entries
    // to addRow, which picks the list by looking at the entry itself.
    KnownSender *entry = nullptr;
    bool more = false;
    for (nextKnownSender(entry, more); more; nextKnownSender(entry, more))
        addRow(entry);
    more = false;
    for (nextOwnAddress(entry, more); more; nextOwnAddress(entry, more))
        addRow(entry);
    // The rows are sorted once after the bulk insertion, and only then is sorting switched on.
    // Enabled earlier, it would have worked on each insertion; from here on, a new address finds
    // its own place. The sort indicator is hidden because the order is fixed.
    senders->sortItems(0, Qt::AscendingOrder);
    senders->setSortingEnabled(true);
    senders->header()->setSortIndicatorShown(false);
    manualRow->setExpanded(true);
    slotSenderSelectionChanged();
    slotRecipientSelectionChanged();

    connect(this, &ApplyTabDialog::applyButtonPressed, this, &JunkManager::slotApplyButtonPressed);
    // Connected after the tabs are added, so the change of current tab caused by adding the first
    // one is not handled. The index is turned into its page because slotCurrentChanged compares
    // pages.
    connect(tabWidget(), &QTabWidget::currentChanged, this,
            [this](int index) { slotCurrentChanged(tabWidget()->widget(index)); });
}

// Clearing the pointer here keeps senderAdded and senderRemoved from reaching a window whose
// members are already being torn down.
JunkManager::~JunkManager()
{
    if (openJunkManager() == this)
        openJunkManager() = nullptr;
}

QWidget *JunkManager::buildGeneralPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    const QString app = appName();
    layout->addWidget(explanation(
        tr("Junk filtering identifies junk messages in your incoming mail and stores them in your "
           "Junk folder, where you can check them before deleting them. %1 offers two methods, "
           "which you can use on their own or together.")
            .arg(app),
        page));

    // Builds one check box line and stores the box under its option number. A null slot means the
    // line gets no button, as with the address book option.
    const auto optionRow = [this, page](int option, const QString &text, const QString &button,
                                        void (JunkManager::*slot)(), QLayout *into) {
        options[option] = new QCheckBox(text, page);
        auto *row = new QHBoxLayout;
        row->addWidget(options[option], 1);
        if (slot) {
            auto *properties = new QPushButton(button, page);
            // Without this, Enter could press the button, since push buttons in a dialog are
            // auto-default.
            properties->setAutoDefault(false);
            connect(properties, &QPushButton::clicked, this, slot);
            row->addWidget(properties);
        }
        // The cast is unchecked, so the layout passed in must be a box layout; the callers pass
        // QVBoxLayout objects.
        static_cast<QBoxLayout *>(into)->addLayout(row);
    };

    auto *methods = new QGroupBox(tr("Junk Filtering Methods"), page);
    auto *methodsColumn = new QVBoxLayout(methods);
    optionRow(Basic, tr("Enable &basic filtering of junk mail"), tr("&Properties..."),
              &JunkManager::slotChangeBasic, methodsColumn);
    optionRow(Adaptive, tr("Enable &adaptive (Bayesian) filtering"), tr("P&roperties..."),
              &JunkManager::slotChangeAdaptive, methodsColumn);
    layout->addWidget(methods);

    auto *exceptions = new QGroupBox(tr("Exceptions"), page);
    auto *exceptionsColumn = new QVBoxLayout(exceptions);
    optionRow(AddressBook, tr("&Don't filter messages sent from people in your address book"), QString(),
              nullptr, exceptionsColumn);
    optionRow(SpecifiedAddresses, tr("Don't &filter messages sent from additional addresses you specify"),
              tr("Pr&operties..."), &JunkManager::slotChangeSenders, exceptionsColumn);
    layout->addWidget(exceptions);

    auto *filteringOptions = new QGroupBox(tr("Junk Filtering Options"), page);
    auto *optionsColumn = new QVBoxLayout(filteringOptions);
    optionRow(MarkAsRead, tr("&Mark junk messages as read"), QString(), nullptr, optionsColumn);
    layout->addWidget(filteringOptions);
    layout->addStretch();

    // The boxes start from the saved settings. Ticking one changes nothing in the configuration
    // until slotApplyButtonPressed runs.
    options[Basic]->setChecked(Config::getBool(ConfigKey::FilterSpam));
    options[Adaptive]->setChecked(Config::getBool(ConfigKey::BayesEnabled));
    options[AddressBook]->setChecked(Config::getBool(ConfigKey::JunkCheckContacts));
    options[SpecifiedAddresses]->setChecked(Config::getBool(ConfigKey::JunkCheckWhitelist));
    options[MarkAsRead]->setChecked(Config::getBool(ConfigKey::MarkJunkAsRead));
    return page;
}

QWidget *JunkManager::buildBasicPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(explanation(
        tr("Basic filtering works by only accepting messages which are sent to you specifically: a "
           "message that names none of your addresses below in its recipients counts as junk, "
           "unless its sender is one you have let through. Add every address you receive mail "
           "at, including those of your identities."),
        page));
    auto *box = new QGroupBox(tr("Your Addresses"), page);
    auto *boxLayout = new QHBoxLayout(box);
    ownList = addressList(box);
    ownList->setRootIsDecorated(false);
    boxLayout->addWidget(ownList, 1);
    auto *buttons = new QVBoxLayout;
    auto *add = new QPushButton(tr("&Add"), box);
    ownRemove = new QPushButton(tr("&Remove"), box);
    ownEdit = new QPushButton(tr("&Edit"), box);
    for (QPushButton *button : {add, ownRemove, ownEdit}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    boxLayout->addLayout(buttons);
    layout->addWidget(box, 1);
    connect(add, &QPushButton::clicked, this, &JunkManager::slotAddRecipient);
    connect(ownRemove, &QPushButton::clicked, this, &JunkManager::slotRemoveRecipient);
    connect(ownEdit, &QPushButton::clicked, this, qOverload<>(&JunkManager::slotEditRecipient));
    // A double click here shares slotEditSender with the senders' list; that method finds out from
    // the entry which kind of address it is editing.
    connect(ownList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *row) { slotEditSender(row); });
    connect(ownList, &QTreeWidget::itemSelectionChanged, this, &JunkManager::slotRecipientSelectionChanged);
    return page;
}

QWidget *JunkManager::buildAdaptivePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    const QString app = appName();
    layout->addWidget(explanation(
        tr("Adaptive filtering automatically learns what junk messages and good messages look "
           "like from the messages you receive and the corrections you make. %1 judges each new "
           "message by the words it shares with the messages learnt so far, so the filter gets "
           "better the more mail it has seen.")
            .arg(app),
        page));
    auto *box = new QGroupBox(tr("Adaptive Filtering Options"), page);
    auto *grid = new QGridLayout(box);
    // The range must be set before the value, because a spin box forces a value into its current
    // range. With the default upper limit of 99, a stored 2500 would become 99. A stored value
    // outside the given range is likewise shown as the nearest limit, and Apply would then save
    // that limit.
    const auto spin = [box](int low, int high, int step, int value) {
        auto *field = new QSpinBox(box);
        field->setRange(low, high);
        field->setSingleStep(step);
        field->setValue(value);
        return field;
    };
    threshold = spin(0, 100, 1, Config::getInt(ConfigKey::BayesThreshold));
    learning = spin(0, 1000, 1, Config::getInt(ConfigKey::BayesRequiredMessages));
    database = spin(0, 100000000, 1000, Config::getInt(ConfigKey::BayesMaxTokens));
    const auto row = [grid, box](int at, const QString &text, QSpinBox *field, const QString &unit) {
        auto *label = new QLabel(text, box);
        // The buddy makes the underlined letter in the label move the focus to the field.
        label->setBuddy(field);
        grid->addWidget(label, at, 0);
        grid->addWidget(field, at, 1);
        grid->addWidget(new QLabel(unit, box), at, 2);
    };
    row(0, tr("Filter messages with a junk &probability of more than:"), threshold, tr("%"));
    row(1, tr("Filter only after &learning:"), learning, tr("junk and non-junk messages"));
    row(2, tr("Don't let the filtering &database grow larger than:"), database, tr("tokens"));
    layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWidget *JunkManager::buildSendersPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    const QString app = appName();
    layout->addWidget(explanation(
        tr("Both basic and adaptive filtering can sometimes classify a good message as junk. "
           "Messages from the addresses listed here are never treated as junk; %1 can add the "
           "people you write to by itself.")
            .arg(app),
        page));
    auto *box = new QGroupBox(tr("Senders' Addresses"), page);
    auto *boxLayout = new QHBoxLayout(box);
    senders = addressList(box);
    senders->setRootIsDecorated(true);
    // The two folders are there even when they hold no address. addRow hangs entries under them,
    // so they must exist before the constructor starts its walks.
    manualRow = new JunkManagerListItem(senders, tr("Manually entered senders"), 1);
    automaticRow = new JunkManagerListItem(senders, tr("Automatically added senders"), 2);
    boxLayout->addWidget(senders, 1);
    auto *buttons = new QVBoxLayout;
    auto *add = new QPushButton(tr("&Add"), box);
    senderRemove = new QPushButton(tr("&Remove"), box);
    senderEdit = new QPushButton(tr("&Edit"), box);
    for (QPushButton *button : {add, senderRemove, senderEdit}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    boxLayout->addLayout(buttons);
    layout->addWidget(box, 1);

    auto *optionsBox = new QGroupBox(tr("Sender Options"), page);
    auto *optionsColumn = new QVBoxLayout(optionsBox);
    options[AutomaticSenders] = new QCheckBox(tr("Automatically add addresses I &send mail to"), optionsBox);
    options[AutomaticSenders]->setChecked(Config::getBool(ConfigKey::JunkAutoWhitelist));
    optionsColumn->addWidget(options[AutomaticSenders]);
    layout->addWidget(optionsBox);

    connect(add, &QPushButton::clicked, this, &JunkManager::slotAddSender);
    // slotRemoveSender also has a version that takes a list, so qOverload<>() is needed to name
    // the one without arguments. The same holds for slotEditSender, whose other version takes a
    // row.
    connect(senderRemove, &QPushButton::clicked, this, qOverload<>(&JunkManager::slotRemoveSender));
    connect(senderEdit, &QPushButton::clicked, this, qOverload<>(&JunkManager::slotEditSender));
    connect(senders, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *row) { slotEditSender(row); });
    connect(senders, &QTreeWidget::itemSelectionChanged, this, &JunkManager::slotSenderSelectionChanged);
    return page;
}

QWidget *JunkManager::buildStatisticsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *counts = new QGroupBox(tr("Message Counts"), page);
    auto *grid = new QGridLayout(counts);
    for (int i = 0; i < StatisticCount; ++i) {
        grid->addWidget(new QLabel(tr(statisticTexts[i]), counts), i, 0);
        // The value labels stay empty until slotRefresh fills them in.
        values[i] = new QLabel(counts);
        values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(values[i], i, 1);
    }
    layout->addWidget(counts);

    auto *content = new QGroupBox(tr("Message Content"), page);
    auto *contentLayout = new QVBoxLayout(content);
    tokens = new OrvaneListView(content);
    tokens->setColumnCount(3);
    tokens->setHeaderLabels({tr("Token"), tr("Good"), tr("Junk")});
    tokens->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tokens->setRootIsDecorated(false);
    // Hundreds of thousands of rows: every row is one line high, so the view need not ask.
    tokens->setUniformRowHeights(true);
    tokens->setColumnWidth(0, 240);
    tokens->setColumnWidth(1, 90);
    tokens->header()->setSectionsClickable(true);
    tokens->header()->setSortIndicatorShown(true);
    // Sorting is done on a click instead of being switched on for the view, so the rows
    // slotRefresh inserts keep the order in which it has already sorted them. The header has
    // changed its indicator by the time this runs, so the order read is the one now displayed.
    connect(tokens->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const Qt::SortOrder order = tokens->header()->sortIndicatorOrder();
        tokens->sortItems(column, order);
    });
    contentLayout->addWidget(tokens, 1);
    auto *buttons = new QHBoxLayout;
    refresh = new QPushButton(tr("&Refresh"), content);
    clear = new QPushButton(tr("&Clear"), content);
    for (QPushButton *button : {refresh, clear})
        button->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(refresh);
    buttons->addWidget(clear);
    contentLayout->addLayout(buttons);
    layout->addWidget(content, 1);
    // The version without arguments is chosen on purpose: connected to slotRefresh(bool), the
    // button's checked state, false for a plain button, would be taken as the wish not to list the
    // tokens.
    connect(refresh, &QPushButton::clicked, this, qOverload<>(&JunkManager::slotRefresh));
    connect(clear, &QPushButton::clicked, this, &JunkManager::slotClear);
    return page;
}

// --- Address lists -------------------------------------------------------------------------

void JunkManager::addRow(KnownSender *entry)
{
    // Entries that are not accepted get no row, and an entry that already has one does not get a
    // second, even if it is reported again.
    if (!entry->isAccepted() || rows.contains(entry))
        return;
    JunkManagerListItem *row = nullptr;
    if (entry->isOwnAddress()) {
        row = new JunkManagerListItem(ownList, entry);
    } else {
        // Own addresses go into their flat list; other entries go under the automatic or the
        // manual folder, which can be expanded once it has a child.
        JunkManagerListItem *folder = entry->isAutomatic() ? automaticRow : manualRow;
        row = new JunkManagerListItem(folder, entry);
        folder->setExpandable(true);
    }
    // A row must be recorded here: without it the entry could not be edited or removed in this
    // window, and forgetRow would leave behind a row that points to a deleted entry.
    rows.insert(entry, row);
}

void JunkManager::forgetRow(KnownSender *entry)
{
    // take() gives null for an entry without a row, and deleting null does nothing. Deleting the
    // item also takes it out of its view.
    delete rows.take(entry);
}

QList<KnownSender *> JunkManager::selectedEntries(OrvaneListView *list) const
{
    QList<KnownSender *> entries;
    // Rows are visited from top to bottom, so the first entry in the result is the topmost one
    // selected. Folder rows have no entry and are passed over. The pointers can go stale once a
    // question is opened, so callers check them against rows again.
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        auto *row = static_cast<JunkManagerListItem *>(*it);
        if (row->isSelected() && row->entry())
            entries << row->entry();
    }
    return entries;
}

// Editing needs exactly one selected row, removing at least one.
void JunkManager::updateButtons(OrvaneListView *list, QPushButton *edit, QPushButton *remove)
{
    const int n = int(list->selectedItems().size());
    edit->setEnabled(n == 1);
    remove->setEnabled(n >= 1);
}

void JunkManager::slotSenderSelectionChanged()
{
    updateButtons(senders, senderEdit, senderRemove);
}

void JunkManager::slotRecipientSelectionChanged()
{
    updateButtons(ownList, ownEdit, ownRemove);
}

// This slot adds no row itself; the row appears when the new entry is reported to senderAdded.
// slotAddRecipient differs in passing true, for one of the user's own addresses.
void JunkManager::slotAddSender()
{
    promptAddSender(QString(), false, nullptr);
}

void JunkManager::slotAddRecipient()
{
    promptAddSender(QString(), true, nullptr);
}

void JunkManager::slotEditSender()
{
    editFirstSelected(senders);
}

void JunkManager::slotEditRecipient()
{
    editFirstSelected(ownList);
}

// When several rows are selected the topmost entry is edited; with none selected nothing happens.
void JunkManager::editFirstSelected(OrvaneListView *list)
{
    const QList<KnownSender *> entries = selectedEntries(list);
    if (!entries.isEmpty())
        slotEditSender(rows.value(entries.first()));
}

void JunkManager::slotEditSender(QTreeWidgetItem *clicked)
{
    // Double clicks bring folder rows here too; they have no entry and are ignored.
    auto *row = static_cast<JunkManagerListItem *>(clicked);
    if (!row || !row->entry())
        return;
    KnownSender *entry = row->entry();
    // After the question, the pointer is first looked up in rows and only then read, so the order
    // of the conditions below matters. An empty answer or an unchanged address ends the edit.
    const QString answer =
        promptText(this, tr("Edit Address"), tr("E-mail Address:"), entry->address());
    // The entry may have gone while the question was open.
    if (answer.isEmpty() || !rows.contains(entry) || answer == entry->address())
        return;
    // Own addresses and senders are kept in separate maps, so a clash is looked for only among
    // entries of the same kind. The same address may stand once in each.
    KnownSenderMap &map = entry->isOwnAddress() ? ownAddresses() : knownSenders();
    // One entry per address: another that holds the new address gives way, instead of being
    // shadowed and then lost from the file.
    if (KnownSender *other = map.value(answer); other && other != entry)
        delete other;
    entry->setAddress(answer);
    // The row is looked up again after the changes instead of using the earlier pointer.
    // Refreshing it is enough, as data() reads the new address from the entry.
    if (JunkManagerListItem *shown = rows.value(entry))
        shown->refresh();
}

void JunkManager::slotRemoveSender()
{
    slotRemoveSender(senders);
}

void JunkManager::slotRemoveRecipient()
{
    slotRemoveSender(ownList);
}

void JunkManager::slotRemoveSender(OrvaneListView *list)
{
    // One confirmation object serves the whole selection, so it must be created outside the loop.
    RemovalConfirmation confirmation(SilencedConfirmation::DeleteKnownSender);
    // The selection is copied before the first question. If three addresses are selected and the
    // second disappears while the first question is open, the check at the top of the loop skips
    // it. The check is repeated after each question, as the entry asked about may be gone too.
    // Deleting an entry is reported to senderRemoved, which removes the row, so the loop must not
    // delete rows itself.
    for (KnownSender *entry : selectedEntries(list)) {
        if (!rows.contains(entry))
            continue;
        const QString question =
            tr("Please confirm that you wish to remove the address '%1'.").arg(entry->address());
        if (confirmation.confirm(this, question) && rows.contains(entry))
            delete entry;
    }
}

// --- Settings --------------------------------------------------------------------------------

void JunkManager::slotApplyButtonPressed()
{
    // Writes the settings shown on the General, Adaptive and Senders pages, whether or not they
    // were changed. The address lists are not part of this, as their changes have already been
    // made on the entries.
    Config::setBool(ConfigKey::FilterSpam, options[Basic]->isChecked(), true);
    Config::setBool(ConfigKey::BayesEnabled, options[Adaptive]->isChecked(), true);
    Config::setInt(ConfigKey::BayesMaxTokens, database->value(), false);
    Config::setInt(ConfigKey::BayesRequiredMessages, learning->value(), false);
    Config::setInt(ConfigKey::BayesThreshold, threshold->value(), true);
    Config::setBool(ConfigKey::JunkCheckContacts, options[AddressBook]->isChecked(), false);
    Config::setBool(ConfigKey::JunkCheckWhitelist, options[SpecifiedAddresses]->isChecked(), false);
    Config::setBool(ConfigKey::MarkJunkAsRead, options[MarkAsRead]->isChecked(), false);
    Config::setBool(ConfigKey::JunkAutoWhitelist, options[AutomaticSenders]->isChecked(), false);
}

// The Properties buttons on the General page open no window of their own; this slot and the two
// after it switch to the tab with the details.
void JunkManager::slotChangeBasic()
{
    tabWidget()->setCurrentWidget(pages[BasicPage]);
}

void JunkManager::slotChangeAdaptive()
{
    tabWidget()->setCurrentWidget(pages[AdaptivePage]);
}

void JunkManager::slotChangeSenders()
{
    tabWidget()->setCurrentWidget(pages[SendersPage]);
}

// --- Statistics ------------------------------------------------------------------------------

void JunkManager::slotRefresh(bool list)
{
    // With list false the tokens are only counted and a hint takes the place of the rows; with
    // list true there is a row for each counted token. The message figures are renewed either way.
    WaitCursor busy;
    // Painting is held back until the new rows are in and must be switched on again below, or the
    // view would stay frozen.
    tokens->setUpdatesEnabled(false);
    tokens->clear();
    QList<QPair<QString, JunkToken>> counted;
    int tokenCount = 0;
    const QHash<QString, JunkToken> &table = junkState().tokens;
    if (list)
        counted.reserve(table.size());
    // Entries with an empty key or with both counts at zero are neither counted nor listed, so the
    // total can be lower than the table's size. A token with 0 good and 3 junk messages does
    // count.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.key().isEmpty() || (it->good == 0 && it->junk == 0))
            continue;
        ++tokenCount;
        if (list)
            counted.append({it.key(), it.value()});
    }
    if (list) {
        // One sort in the locale's order; the rows then go in as a single batch, and each
        // row's place in that order serves the later sorts by the other columns.
        QCollator collator;
        std::sort(counted.begin(), counted.end(), [&collator](const auto &a, const auto &b) {
            return collator.compare(a.first, b.first) < 0;
        });
        // The index in the sorted list becomes the row's rank, which JunkStatsListItem uses for
        // sorting by token and for settling ties. The view takes ownership of the rows when they
        // are added.
        QList<QTreeWidgetItem *> made;
        made.reserve(counted.size());
        for (qsizetype i = 0; i < counted.size(); ++i)
            made << new JunkStatsListItem(counted.at(i).first, int(counted.at(i).second.good),
                                          int(counted.at(i).second.junk), int(i));
        tokens->addTopLevelItems(made);
    } else {
        tokens->addTopLevelItem(new JunkStatsListItem(tr("Click 'Refresh' to list tokens.")));
    }
    // The rows went in by ascending token, so the indicator is put back to match, whatever column
    // was sorted before.
    tokens->header()->setSortIndicator(0, Qt::AscendingOrder);
    tokens->setUpdatesEnabled(true);

    const JunkStatistics s = junkStatistics();
    // The figures follow the order of statisticTexts, with the token count from the loop above in
    // last place.
    const quint32 figures[StatisticCount] = {s.junkReceived, s.goodReceived, s.falsePositives,
                                             s.falseNegatives, s.byAdaptive,   s.byBasic,
                                             s.byUser,         quint32(tokenCount)};
    for (int i = 0; i < StatisticCount; ++i)
        values[i]->setText(QString::number(figures[i]));
    // From now on, returning to the tab does not call slotRefresh, so a full token list is not
    // replaced by the hint.
    statisticsFilled = true;
}

void JunkManager::slotCurrentChanged(QWidget *shown)
{
    // Passing false keeps the first visit quick: the tokens are counted, but no rows are sorted or
    // built for them.
    if (shown == pages[StatisticsPage] && !statisticsFilled)
        slotRefresh(false);
}

void JunkManager::slotClear()
{
    if (!MsgBox::confirm(this, tr("Please confirm that you want to clear all junk filtering data"),
                         tr("&Clear"), tr("&Don't Clear"), 2))
        return;
    // The data must be reset before the refresh, so that the list and the figures show the state
    // after clearing. If the user declines, neither step runs.
    resetJunkData();
    slotRefresh(true);
}
