/*
 * Builds the search window, keeps its form consistent and runs one search at a time.
 * slotDoSearch() turns the form or the chosen stored filter into a Filter and starts the engine,
 * which delivers to the sink that fills the result list. The engine's finished signal leads to
 * finish(), which flushes the sink and restores the idle look. Criteria and stored filter exclude
 * each other through the check box slots. Closing during a search stops the engine first, and two
 * flags settle whether finish() or the running close ends the window.
 */
#include "filterwindows/search.h"

#include "filterwindows/filtermanager_p.h"
#include "filterwindows/modelwatch_p.h"
#include "filterwindows/searchresults.h"

#include "app/mainwindow.h"
#include "filters/searchengine.h"
#include "folders/groupedit.h"
#include "folders/grouplistview.h"
#include "folders/messagelist.h"
#include "store/group.h"
#include "toolkit/addressedit.h"
#include "toolkit/dateedit.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/windowfit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds each open search window: the constructor appends it and the destructor takes it out.
QList<Search *> &openSearchWindows()
{
    static QList<Search *> windows;
    return windows;
}

} // namespace

void Search::open(Group *group, QWidget *parent)
{
    auto *window = new Search(group, parent);
    window->show();
}

const QList<Search *> &Search::windows()
{
    return openSearchWindows();
}

Search::Search(Group *group, QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowTitle(tr("Search For Messages"));
    openSearchWindows().append(this);
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(whereBox(group));
    layout->addWidget(criteriaBox());
    layout->addWidget(predefinedFilterBox());
    addResultsAndButtons(layout);

    // The order matters: the sink needs the result list made above, and the engine needs the sink.
    sink = new SearchResults(resultList, this);
    engine = new SearchEngine(sink, this);
    connect(engine, &SearchEngine::progressChanged, progress, &QProgressBar::setValue);
    connect(engine, &SearchEngine::finished, this, &Search::finish);

    // Connected only after the fields have their starting values, so that filling them in does not
    // tick any boxes.
    connectFields();

    resultList->clear();
    resultList->hide();
    progress->hide();
    clear->setEnabled(false);
}

QGroupBox *Search::whereBox(Group *group)
{
    auto *where = new QGroupBox(tr("Where To Look"), this);
    auto *whereRow = new QHBoxLayout(where);
    groups = new GroupEdit(GroupPickerMode::PickGroups, QList<GroupType>(), where);
    auto *groupsLabel = new QLabel(tr("Search &groups:"), where);
    groupsLabel->setBuddy(groups);
    whereRow->addWidget(groupsLabel);
    whereRow->addWidget(groups, 1);
    if (group)
        groups->setGroup(group);
    groups->updateDisplay();
    return where;
}

QGroupBox *Search::criteriaBox()
{
    auto *what = new QGroupBox(tr("What To Look For"), this);
    auto *grid = new QGridLayout(what);
    // Today comes from the application's clock, and both dates start on it.
    const QDate today = QDateTime::fromSecsSinceEpoch(currentTimeSeconds()).date();
    subjectField = new QLineEdit(what);
    messageField = new QLineEdit(what);
    fromField = new AddressEdit(tr("From"), QString(), what);
    toField = new AddressEdit(tr("To"), QString(), what);
    afterField = new DateEdit(today, what);
    beforeField = new DateEdit(today, what);
    const char *const labels[CriterionCount] = {QT_TR_NOOP("&Subject:"), QT_TR_NOOP("&Message:"),
                                                QT_TR_NOOP("&From:"), QT_TR_NOOP("&To:"),
                                                QT_TR_NOOP("Sent &after:"), QT_TR_NOOP("Sent &before:")};
    // Labels, fields and criteriaBoxes share one index order; entry i of each forms a pair in the
    // grid.
    QWidget *const fields[CriterionCount] = {subjectField, messageField, fromField,
                                             toField,      afterField,   beforeField};
    for (int i = 0; i < CriterionCount; ++i) {
        criteriaBoxes[i] = new QCheckBox(tr(labels[i]), what);
        // The first four criteria get a row each, their field spanning three columns. The two
        // dates share row 4: for i = 4 the box is in column 0 and the field in column 1, for i = 5
        // they are in columns 2 and 3.
        grid->addWidget(criteriaBoxes[i], i < 4 ? i : 4, i < 4 ? 0 : (i - 4) * 2);
        grid->addWidget(fields[i], i < 4 ? i : 4, i < 4 ? 1 : (i - 4) * 2 + 1, 1, i < 4 ? 3 : 1);
        connect(criteriaBoxes[i], &QCheckBox::toggled, this, &Search::slotCriteriaEnabled);
    }
    auto *states = new QHBoxLayout;
    const char *const stateLabels[StateCount] = {QT_TR_NOOP("&Read"), QT_TR_NOOP("Re&plied"),
                                                 QT_TR_NOOP("F&lagged"), QT_TR_NOOP("Attac&hments")};
    for (int i = 0; i < StateCount; ++i) {
        stateBoxes[i] = new QCheckBox(tr(stateLabels[i]), what);
        stateBoxes[i]->setTristate(true);
        // The partial state means "either way": slotDoSearch() does not count it as a criterion.
        stateBoxes[i]->setCheckState(Qt::PartiallyChecked);
        states->addWidget(stateBoxes[i]);
        connect(stateBoxes[i], &QCheckBox::stateChanged, this, &Search::slotStateChanged);
    }
    states->addStretch();
    grid->addLayout(states, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return what;
}

QGroupBox *Search::predefinedFilterBox()
{
    auto *predefined = new QGroupBox(tr("Use a Predefined Filter"), this);
    auto *predefinedRow = new QHBoxLayout(predefined);
    useFilter = new QCheckBox(tr("&Use filter:"), predefined);
    filterCombo = new QComboBox(predefined);
    // The combo holds names, not filters, so slotDoSearch() has to look the filter up again at
    // each start.
    filterCombo->addItems(filterNames());
    filterCombo->setCurrentIndex(-1);
    filters = new QPushButton(tr("F&ilters..."), predefined);
    filters->setAutoDefault(false);
    predefinedRow->addWidget(useFilter);
    predefinedRow->addWidget(filterCombo, 1);
    predefinedRow->addWidget(filters);
    return predefined;
}

void Search::addResultsAndButtons(QVBoxLayout *layout)
{
    resultList = new MessageList(this, {.contents = MessageListContents::SearchResults});
    resultList->setMinimumHeight(150);
    layout->addWidget(resultList, 1);
    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    layout->addWidget(progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    searchAction = new QPushButton(tr("Search"), this);
    // Enter therefore starts a search, or stops one while the button reads "Stop"; the other
    // buttons have auto-default off so as not to take the key.
    searchAction->setDefault(true);
    clear = new QPushButton(tr("&Clear"), this);
    closeAction = new QPushButton(tr("Close"), this);
    clear->setAutoDefault(false);
    closeAction->setAutoDefault(false);
    buttons->addWidget(searchAction);
    buttons->addWidget(clear);
    buttons->addWidget(closeAction);
    layout->addLayout(buttons);
}

void Search::connectFields()
{
    fromField->connectTextChanged();
    toField->connectTextChanged();
    connect(fromField, &AddressEdit::addressesChanged, this, &Search::slotFromChanged);
    connect(toField, &AddressEdit::addressesChanged, this, &Search::slotToChanged);
    connect(subjectField, &QLineEdit::textChanged, this, &Search::slotSubjectChanged);
    connect(messageField, &QLineEdit::textChanged, this, &Search::slotBodyChanged);
    connect(afterField, &DateEdit::valueChanged, this, &Search::slotFromDateChanged);
    connect(beforeField, &DateEdit::valueChanged, this, &Search::slotToDateChanged);
    // activated comes only from the user's own choice, not from setCurrentIndex(), so code that
    // sets the combo does not tick "Use filter".
    connect(filterCombo, &QComboBox::activated, this, &Search::slotFilterChanged);
    connect(useFilter, &QCheckBox::toggled, this, &Search::slotFilterEnabled);
    connect(filters, &QPushButton::clicked, this, &Search::slotFilters);
    connect(clear, &QPushButton::clicked, this, &Search::slotClear);
    connect(closeAction, &QPushButton::clicked, this, &Search::slotClose);
    connect(searchAction, &QPushButton::clicked, this, &Search::slotDoSearch);
    // The engine holds the filter it runs: a stored filter destroyed meanwhile ends the search.
    connect(&ModelWatch::instance(), &ModelWatch::filterDestroyed, this, [this](Filter *gone) {
        // storedFilter is set only while a stored filter is in use, so the end of any other filter
        // is ignored here. It is cleared before the stop so that no stale pointer is left behind.
        if (gone && gone == storedFilter) {
            storedFilter = nullptr;
            if (isSearching())
                engine->stop();
        }
    });
}

Search::~Search()
{
    openSearchWindows().removeOne(this);
    // The engine goes with the window and deletes a filter it still owns.
    delete engine;
    // isSearching() tests for null, so a call during the rest of the teardown gets false instead
    // of reaching a deleted engine.
    engine = nullptr;
}

bool Search::isSearching() const
{
    return engine && engine->isSearching();
}

// --- Keeping the form consistent ---------------------------------------------------------------

void Search::slotFromChanged()
{
    // The box follows the text: typing ticks it, emptying the field unticks it. A tick in turn
    // drops the stored filter through slotCriteriaEnabled(). The next three slots work the same
    // way.
    fromBox()->setChecked(!fromField->lineEdit()->text().isEmpty());
}

void Search::slotToChanged()
{
    toBox()->setChecked(!toField->lineEdit()->text().isEmpty());
}

void Search::slotSubjectChanged()
{
    subjectBox()->setChecked(!subjectField->text().isEmpty());
}

void Search::slotBodyChanged()
{
    messageBox()->setChecked(!messageField->text().isEmpty());
}

void Search::slotFromDateChanged()
{
    // Set while the other date slot moves this field. Without it that move would also tick this
    // criterion, which the user did not ask for.
    if (adjustingDates)
        return;
    afterBox()->setChecked(true);
    // Keeps the range from being reversed: with "before" on the 3rd, setting "after" to the 10th
    // moves "before" to the 10th and leaves its box as it was.
    if (beforeField->date() < afterField->date()) {
        adjustingDates = true;
        beforeField->setDate(afterField->date());
        adjustingDates = false;
    }
}

void Search::slotToDateChanged()
{
    if (adjustingDates)
        return;
    beforeBox()->setChecked(true);
    // The mirror case: here "after" is pulled back to the earlier "before" date.
    if (beforeField->date() < afterField->date()) {
        adjustingDates = true;
        afterField->setDate(beforeField->date());
        adjustingDates = false;
    }
}

void Search::slotFilterChanged()
{
    // The tick resets the other criteria by way of slotFilterEnabled().
    useFilter->setChecked(true);
}

void Search::slotCriteriaEnabled(bool on)
{
    // Only ticking a criterion switches the filter off. slotFilterEnabled() unticks these boxes
    // itself, and reacting to that would undo the user's choice of the filter.
    if (on)
        useFilter->setChecked(false);
}

void Search::slotStateChanged(int state)
{
    // The partial state is skipped for the same reason: slotFilterEnabled() sets it.
    if (state != Qt::PartiallyChecked)
        useFilter->setChecked(false);
}

void Search::slotFilterEnabled(bool on)
{
    if (!on)
        return;
    // Only the boxes are reset. Texts and dates stay in their fields, to be used again once their
    // box is ticked.
    for (QCheckBox *box : criteriaBoxes)
        box->setChecked(false);
    for (QCheckBox *box : stateBoxes)
        box->setCheckState(Qt::PartiallyChecked);
}

void Search::slotFilters()
{
    // With a main window its own action opens the filters; otherwise the manager is opened with
    // this window as parent.
    if (mainWindows().main())
        mainWindows().main()->slotToolsFilters();
    else
        FilterManager::open(this);
}

void Search::slotClear()
{
    resultList->clear();
    clear->setEnabled(false);
}

// --- Searching -------------------------------------------------------------------------------

Filter *Search::filterFromForm()
{
    // A field counts only if its box is ticked, so leftover text in an unticked one does not
    // narrow the search.
    SearchForm form;
    if (fromBox()->isChecked())
        form.from = fromField->addresses(false);
    if (toBox()->isChecked())
        form.to = toField->addresses(false);
    if (subjectBox()->isChecked())
        form.subject = subjectField->text();
    if (messageBox()->isChecked())
        form.body = messageField->text();
    form.read = stateBoxes[ReadState]->checkState();
    form.replied = stateBoxes[RepliedState]->checkState();
    form.flagged = stateBoxes[FlaggedState]->checkState();
    form.attachments = stateBoxes[AttachmentsState]->checkState();
    // An unticked date box passes an invalid QDate in place of a day.
    form = searchFormWithDays(form, afterBox()->isChecked() ? afterField->date() : QDate(),
                              beforeBox()->isChecked() ? beforeField->date() : QDate());
    // The caller receives a new object; slotDoSearch() passes it to the engine as owned.
    return new Filter(form);
}

void Search::slotDoSearch()
{
    // The same button starts and stops, so a press during a search only stops it.
    if (isSearching()) {
        engine->stop();
        return;
    }
    // A ticked filter, any ticked criterion or any state box off its partial setting is enough to
    // search.
    bool anything = useFilter->isChecked();
    for (QCheckBox *box : criteriaBoxes)
        anything = anything || box->isChecked();
    for (QCheckBox *box : stateBoxes)
        anything = anything || box->checkState() != Qt::PartiallyChecked;
    if (!anything) {
        showMessageTo(this, MessageInformation, "%s",
                      tr("You have not specified what to look for").toUtf8().constData());
        return;
    }
    const QList<Group *> chosen = groups->groups();
    if (chosen.isEmpty()) {
        showMessageTo(this, MessageInformation, "%s",
                      tr("You have not specified any groups to search").toUtf8().constData());
        return;
    }
    // Set before the start: done afterwards, it would paint over the idle look if the search had
    // already finished.
    setSearchingLook(true);
    Filter *filter = nullptr;
    // A filter built from the form is handed over to the engine. A stored one still belongs to the
    // filters and must not be deleted with the search.
    bool owned = false;
    if (useFilter->isChecked()) {
        filter = findFilterByName(filterCombo->currentText());
        // Remembered so that the filterDestroyed handler can tell whether the filter in use has
        // gone.
        storedFilter = filter;
    } else {
        filter = filterFromForm();
        owned = true;
    }
    // Without a filter (the chosen one has gone) nothing runs, and the window must not go on
    // looking as if something did.
    if (!engine->start(chosen, filter, owned)) {
        // finish() also clears storedFilter, which was set above even though nothing runs.
        finish();
        return;
    }
    // The engine holds the groups too: one deleted meanwhile ends the search.
    for (Group *group : chosen)
        connect(group, &QObject::destroyed, this, &Search::stopForGoneGroup, Qt::UniqueConnection);
}

// The connections outlast the search that made them, so this can be called with nothing running.
// UniqueConnection keeps a repeated search on the same group from adding a second one.
void Search::stopForGoneGroup()
{
    if (isSearching())
        engine->stop();
}

void Search::setSearchingLook(bool on)
{
    searchAction->setText(on ? tr("Stop") : tr("Search"));
    if (on) {
        // The results need room of their own: the form alone gave the window its size.
        const bool firstResults = resultList->isHidden();
        // Whether the list was hidden is read before this line, since show() changes it. Only the
        // first search enlarges the window; later ones leave the user's size alone.
        resultList->show();
        if (firstResults)
            openLargeEnoughFor(this, resultList->listView(), 10, {250, 150, 130, 120});
        // Sorting is off while results arrive, so that they are not re-sorted at each insertion,
        // and is turned on again at the end.
        resultList->setSortingEnabled(false);
        progress->setValue(0);
        progress->show();
    } else {
        resultList->setSortingEnabled(true);
        progress->hide();
        clear->setEnabled(resultList->listView()->topLevelItemCount() > 0);
    }
}

void Search::finish()
{
    // Flushed before the look is reset, because "Clear" is enabled by the number of rows in the
    // list.
    sink->flush();
    storedFilter = nullptr;
    setSearchingLook(false);
    // Closes the window if "Close" was pressed during the search. Inside closeEvent() or reject()
    // the window is already on its way out, and a second close() would nest in the first.
    if (closing && !inCloseEvent)
        close();
}

void Search::stopForClosing()
{
    // Set before the stop, as finish() reads it and may run within stop().
    closing = true;
    if (isSearching())
        engine->stop();
}

void Search::slotClose()
{
    // With a search running the window is not closed here: finish() does it once the engine has
    // ended.
    if (isSearching())
        stopForClosing();
    else
        close();
}

void Search::closeEvent(QCloseEvent *event)
{
    if (isSearching()) {
        // Tells finish() that this event does the closing; the flag is needed only around the
        // stop.
        inCloseEvent = true;
        stopForClosing();
        inCloseEvent = false;
    }
    QDialog::closeEvent(event);
}

void Search::reject()
{
    // Escape ends the dialog like "Close": a search left running in a hidden window would
    // go on for nobody.
    if (isSearching()) {
        // QDialog::reject() hides the dialog without a close event, so the stop in closeEvent()
        // would not happen for Escape and is repeated here.
        inCloseEvent = true;
        stopForClosing();
        inCloseEvent = false;
    }
    QDialog::reject();
}
