/*
 * Runs the calendar window, which showCalendarWindow makes on demand and a static slot keeps until
 * it is destroyed. Actions call slots that work on the current view; switchView replaces that view
 * whole, carries its date over and stores its letter in the configuration for the next window.
 * Delete and Properties go to the task pad when it has the focus, otherwise to the grid, and are
 * enabled by the same test. The actions must exist before the first view, because switching
 * updates them. Shortcuts sit in a static map that outlasts the window.
 */
#include "calendar/calendarwindow_p.h"

#include "app/orvaneinfo.h"
#include "calendar/calendargrid_p.h"
#include "calendar/calendarwidget_p.h"
#include "calendar/eventeditor_p.h"
#include "calendar/icalendar_p.h"
#include "calendar/taskpad_p.h"
#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/shortcuteditor.h"
#include "toolkit/shortcutfile.h"
#include "toolkit/toolbardialog.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/displayhelpers.h"
#include "toolkit/util/pathhelpers.h"

#include <QCloseEvent>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Filled by showCalendarWindow, not by the constructor, so instance() does not yet give the new
// window while its constructor runs. The destructor empties it again.
CalendarWindow *&windowSlot()
{
    static CalendarWindow *window = nullptr;
    return window;
}

QMap<QString, QKeySequence> &shortcutMap()
{
    static QMap<QString, QKeySequence> shortcuts;
    return shortcuts;
}

// Kept for the whole run but not saved. Import and export remember their directories separately,
// and each starts from the default directory while its own is empty.
QString lastImportDirectory;
QString lastExportDirectory;

// Marked with the context CalendarWindow because tr() in that class looks the text up there;
// another context would leave it untranslated.
const char *const icsFilter = QT_TRANSLATE_NOOP("CalendarWindow",
                                                "iCalendar Files (*.ics);;All Files (*)");

QString rangeDateText(const QDate &date)
{
    // The order of day, month and year is fixed; the locale supplies the month's name.
    return QLocale::system().toString(date, QStringLiteral("d MMMM yyyy"));
}

} // namespace

void showCalendarWindow()
{
    if (!windowSlot())
        windowSlot() = new CalendarWindow;
    windowSlot()->show();
    // show() leaves a minimized window minimized, so it has to be restored separately.
    if (windowSlot()->isMinimized())
        windowSlot()->showNormal();
    windowSlot()->raise();
    windowSlot()->activateWindow();
    if (CalendarWidget *view = windowSlot()->currentView())
        view->grid->goToDate(currentDateTime().date(), true);
}

CalendarWindow::CalendarWindow() : hQMainWindow(nullptr)
{
    setObjectName(QStringLiteral("CalendarWindow"));
    createActions();
    statusLabel = new QLabel(tr("Ready"), this);
    statusBar()->addWidget(statusLabel, 1);
    hQMainWindow::setShortcuts();
    setWindowTitle(tr("Calendar - %1").arg(appName()));

    // An unset or unknown letter falls to the day view. The slot called here also writes its own
    // letter back, so the setting then holds a known one.
    const QString letter = Config::calendarView();
    if (letter == QLatin1String("M"))
        slotMonthView();
    else if (letter == QLatin1String("W"))
        slotWeekView();
    else if (letter == QLatin1String("F"))
        slotFortnightView();
    else
        slotDayView();

    // Delete and Properties act on the part with the focus, so a move of the focus between
    // the grid and the task pad changes whether they apply.
    focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] {
        // switchView clears the pointer while it deletes the old view. The focus moves meanwhile,
        // and this test leaves the actions as they are until the new view is in place.
        if (view)
            slotSelectionChanged();
    });

    // The default size and place. They come before restoreState, which replaces them only when it
    // accepts the saved rectangle.
    const QSize hint = sizeHint();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move((area.width() - hint.width()) / 2, (area.height() - hint.height()) / 2);
    }
    resize(hint);
    restoreState();
}

CalendarWindow *CalendarWindow::instance()
{
    return windowSlot();
}

QMap<QString, QKeySequence> &CalendarWindow::sharedShortcuts()
{
    return shortcutMap();
}

CalendarWindow::~CalendarWindow()
{
    // The children go after this body, moving the focus as they do.
    disconnect(focusWatch);
    // The view is deleted with the other children after this body, so currentView() must not hand
    // it out any more.
    view = nullptr;
    // The slot is cleared only by the window it holds; destroying another instance leaves it
    // alone.
    if (windowSlot() == this)
        windowSlot() = nullptr;
}

void CalendarWindow::createActions()
{
    // Makes an action, gives it its status tip and connects it. The name is the key by which
    // shortcuts find the action, so it must match the table in setDefaultShortcuts. An empty icon
    // name gives an action without an icon. The slot's type is left open so that member functions
    // and lambdas both fit.
    const auto make = [this](const char *name, const QString &text, const char *icon,
                             const QString &tip, auto slot) {
        hQAction *made = createAction(QString::fromLatin1(name),
                                      *icon ? getIcon(QString::fromLatin1(icon)) : QIcon(), text,
                                      this);
        made->setStatusTip(tip);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    hQAction *newEvent = make("NewEvent", tr("&New Event..."), "newevent",
                              tr("Add a new event to the calendar"), &CalendarWindow::slotNewEvent);
    hQAction *newTask = make("NewTask", tr("New &Task..."), "", tr("Add a new task to your task list"),
                             &CalendarWindow::slotNewTask);
    propertiesAction = make("Properties", tr("&Properties..."), "",
                            tr("Edit the currently selected event or task"),
                            &CalendarWindow::slotProperties);
    hQAction *close = make("CloseWindow", tr("&Close"), "", tr("Close the calendar"),
                           &QWidget::hide);
    deleteAction = make("Delete", tr("&Delete"), "", tr("Delete the currently selected events or tasks"),
                        &CalendarWindow::slotDelete);
    hQAction *day = make("ViewDay", tr("&Day"), "calendar1", tr("View a day at a time"),
                         &CalendarWindow::slotDayView);
    hQAction *week = make("ViewWeek", tr("&Week"), "calendar7", tr("View a week at a time"),
                          &CalendarWindow::slotWeekView);
    hQAction *fortnight = make("ViewFortnight", tr("&Two Weeks"), "calendar14",
                               tr("View two weeks at a time"), &CalendarWindow::slotFortnightView);
    hQAction *month = make("ViewMonth", tr("&Month"), "calendar31", tr("View a month at a time"),
                           &CalendarWindow::slotMonthView);
    hQAction *today = make("GoToday", tr("&Today"), "today", tr("Go to today"),
                           &CalendarWindow::slotToday);
    hQAction *shortcuts = make("KeyboardShortcuts", tr("&Keyboard Shortcuts..."), "",
                               tr("Configure keyboard shortcuts"), [this] { slotEditShortcuts(); });
    hQAction *about = make("AboutOrvane", tr("About %1...").arg(appName()), "",
                           tr("Display information about %1").arg(appName()),
                           &CalendarWindow::slotHelpAbout);
    // The calendar files' commands, which the action table leaves without a menu place.
    hQAction *import = make("Import", tr("&Import..."), "", tr("Import events from an iCalendar file"),
                            &CalendarWindow::slotImport);
    hQAction *exportFile = make("Export", tr("&Export..."), "",
                                tr("Export the calendar to an iCalendar file"),
                                &CalendarWindow::slotExport);

    toolBar = createToolBar(tr("Calendar Toolbar"));
    // One menu serves both the toolbar button and the File menu, so an action added here appears
    // in both.
    newMenu = new QMenu(tr("New"), this);
    newMenu->addAction(newEvent);
    newMenu->addAction(newTask);
    auto *newButton = new QToolButton(toolBar);
    newButton->setIcon(getIcon(QStringLiteral("newevent")));
    newButton->setText(tr("New Event"));
    newButton->setToolTip(tr("Add a new event to the calendar"));
    newButton->setMenu(newMenu);
    // Only the arrow opens the menu; a click on the button itself goes straight to a new event.
    newButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(newButton, &QToolButton::clicked, this, &CalendarWindow::slotNewEvent);
    toolBar->addWidget(newButton);
    toolBar->addSeparator();
    toolBar->addAction(day);
    toolBar->addAction(week);
    toolBar->addAction(fortnight);
    toolBar->addAction(month);
    toolBar->addSeparator();
    toolBar->addAction(today);

    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addMenu(newMenu);
    file->addAction(propertiesAction);
    file->addSeparator();
    file->addAction(import);
    file->addAction(exportFile);
    file->addSeparator();
    file->addAction(close);
    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(deleteAction);
    QMenu *viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addAction(day);
    viewMenu->addAction(week);
    viewMenu->addAction(fortnight);
    viewMenu->addAction(month);
    viewMenu->addSeparator();
    QMenu *goTo = viewMenu->addMenu(tr("&Go To"));
    goTo->addAction(today);
    QMenu *tools = menuBar()->addMenu(tr("&Tools"));
    tools->addAction(shortcuts);
    menuBar()->addSeparator();
    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->addAction(about);
}

// Records the key in the shared map as well, since saveState writes that map and not the actions.
// Defaults set through here are therefore saved too.
void CalendarWindow::setShortcut(const QString &name, const QKeySequence &key)
{
    hQMainWindow::setShortcut(name, key);
    shortcutMap()[name] = key;
}

// Picks one column of the table by the configured keymap and assigns its keys. With "linux" the
// index is 1, so NewTask gets Ctrl+Shift+N and Delete gets Del. A name that matches no column
// leaves the shortcuts untouched.
void CalendarWindow::setDefaultShortcuts()
{
    struct Row
    {
        const char *action;
        const char *keys[4]; // classic, linux, windows, macosx
    };
    static const Row table[] = {
        {"NewEvent", {"Ctrl+N", "Ctrl+N", "Ctrl+N", "Ctrl+N"}},
        {"NewTask", {"Ctrl+K", "Ctrl+Shift+N", "Ctrl+Shift+N", "Ctrl+Shift+N"}},
        {"Properties", {"Alt+Enter", "", "Alt+Enter", ""}},
        {"CloseWindow", {"Ctrl+W", "Ctrl+W", "Ctrl+W", "Ctrl+W"}},
        {"Delete", {"Ctrl+D", "Del", "Ctrl+D", "Ctrl+Backspace"}},
        {"GoToday", {"Ctrl+T", "Ctrl+T", "Ctrl+T", "Ctrl+T"}},
    };
    const QString style = Config::defaultKeymap().toLower();
    // In the order of the columns in the table. The setting is lowercased and compared with the
    // translated words, so a translation has to be lowercase to match.
    const QString names[4] = {tr("classic"), tr("linux"), tr("windows"), tr("macosx")};
    int index = -1;
    for (int i = 0; i < 4 && index < 0; ++i)
        if (style == names[i])
            index = i;
    if (index < 0)
        return;
    // An empty key is skipped, not assigned: "linux" leaves Properties with whatever shortcut it
    // had.
    for (const Row &row : table)
        if (*row.keys[index])
            setShortcut(QString::fromLatin1(row.action),
                        QKeySequence::fromString(QString::fromLatin1(row.keys[index]),
                                                 QKeySequence::PortableText));
}

// The caller has already built the new view, so for a moment both views exist and both are in
// openWidgets(). The date is read first because the old grid goes with its view; without an old
// view today is used. The window takes ownership of the new one through setCentralWidget.
void CalendarWindow::switchView(CalendarWidget *made, const char *letter)
{
    const QDate keep = view ? view->grid->currentDate() : currentDateTime().date();
    // Destroying the old view moves the focus, which asks the view about its selection.
    CalendarWidget *old = view;
    view = nullptr;
    delete old;
    view = made;
    setCentralWidget(view);
    const bool wasVisible = view->isVisible();
    view->show();
    if (!wasVisible)
        view->grid->goToDate(view->grid->currentDate(), true);
    view->grid->goToDate(keep, true);
    view->setFocus();
    // Connected after the moves above, so those do not reach the window's slots. The direct call
    // below sets the actions for the new view instead.
    connect(view, &CalendarWidget::selectionChanged, this, &CalendarWindow::slotSelectionChanged);
    connect(view, &CalendarWidget::currentChanged, this, &CalendarWindow::slotDateChanged);
    connect(view, &CalendarWidget::rangeChanged, this, &CalendarWindow::slotRangeChanged);
    slotSelectionChanged();
    Config::setString(ConfigKey::CalendarView, QString::fromLatin1(letter));
}

// Six rows hold any month: 31 days starting on a Sunday reach over 6 + 31 = 37 days, and five
// weeks have only 35. The six columns match the header, with the weekend sharing one.
void CalendarWindow::slotMonthView() { switchView(new MonthCalendarWidget(this, 6, 6), "M"); }
void CalendarWindow::slotFortnightView() { switchView(new MonthCalendarWidget(this, 2, 6), "F"); }
void CalendarWindow::slotWeekView() { switchView(new WeekCalendarWidget(this), "W"); }
void CalendarWindow::slotDayView() { switchView(new DayCalendarWidget(this), "D"); }

void CalendarWindow::slotCustomize() {}
void CalendarWindow::slotToolbarsChanged(QMap<QString, QString>) {}
void CalendarWindow::slotDateChanged(QDate) {}

void CalendarWindow::slotToday()
{
    if (view)
        view->grid->goToDate(currentDateTime().date(), true);
}

void CalendarWindow::slotHelpAbout() { showAbout(this); }

void CalendarWindow::slotRangeChanged(QDate first, QDate last)
{
    if (first == last)
        statusLabel->setText(rangeDateText(first));
    else
        statusLabel->setText(tr("%1 - %2").arg(rangeDateText(first), rangeDateText(last)));
}

void CalendarWindow::slotNewEvent() { (new EventEditor(nullptr, this))->show(); }

void CalendarWindow::slotNewTask()
{
    (new EventEditor(true, currentDateTime(), this))->show();
}

// Only the focus of the pad itself counts, not that of a widget inside it. With the focus anywhere
// else, the toolbar included, commands go to the grid.
bool CalendarWindow::taskPadHasFocus() const
{
    return view && view->taskPad->hasFocus();
}

// Chooses the part by the same test as slotSelectionChanged, so the command acts where the enabled
// state was computed. Change the two together, and slotProperties with them.
void CalendarWindow::slotDelete()
{
    if (!view)
        return;
    if (taskPadHasFocus())
        view->taskPad->deleteSelected();
    else
        view->grid->deleteSelected();
}

void CalendarWindow::slotProperties()
{
    if (!view)
        return;
    if (taskPadHasFocus())
        view->taskPad->editSelected();
    else
        view->grid->openSelected();
}

// Runs on each selection change, on focus moves and at the end of switchView. The pad needs at
// least one selected task and the grid a selected event; without a view both actions go off.
void CalendarWindow::slotSelectionChanged()
{
    bool enabled = false;
    if (view)
        enabled = taskPadHasFocus() ? view->taskPad->selectedCount() > 0
                                    : view->grid->selectedEvent() != nullptr;
    propertiesAction->setEnabled(enabled);
    deleteAction->setEnabled(enabled);
}

void CalendarWindow::slotImport()
{
    if (lastImportDirectory.isEmpty())
        lastImportDirectory = defaultDirectory();
    const QString path = promptOpenFileName(this, tr("Import File"), lastImportDirectory,
                                            tr(icsFilter));
    if (path.isEmpty())
        return;
    // Remembered before the import runs, so the directory is kept whatever becomes of the file. A
    // cancelled prompt returns above and changes nothing.
    lastImportDirectory = dirName(path);
    importCalendarFile(path);
}

void CalendarWindow::slotExport()
{
    if (lastExportDirectory.isEmpty())
        lastExportDirectory = defaultDirectory();
    QString selectedFilter;
    const QString path = askSaveFileName(lastExportDirectory, tr(icsFilter), this,
                                         tr("Export File"), &selectedFilter);
    if (path.isEmpty())
        return;
    lastExportDirectory = dirName(path);
    exportCalendarFile(path);
}

void CalendarWindow::closeEvent(QCloseEvent *event)
{
    saveState();
    event->accept();
}

void CalendarWindow::saveState()
{
    // pos() counts the window frame and size() does not, just as move() and resize() do in
    // restoreState. Mixing in geometry() would shift the window by its frame at every save and
    // restore.
    Config::setRect(ConfigKey::WindowSizeCalendar, QRect(pos(), size()));
    QString path = QStringLiteral("ShortcutsCalendar");
    if (configPath(path, false))
        saveShortcuts(path, shortcutMap());
}

// Called last in the constructor, when the actions that the loaded shortcuts apply to exist and
// the default geometry is set.
void CalendarWindow::restoreState()
{
    QString path = QStringLiteral("ShortcutsCalendar");
    if (configPath(path, false)) {
        loadShortcuts(path, shortcutMap());
        applyShortcuts(shortcutMap());
    }
    const QRect saved = Config::getRect(ConfigKey::WindowSizeCalendar);
    // A saved place that is no longer on a screen, as after a monitor was unplugged, is dropped
    // and the default stays. The setting DontCorrectWindowPositions turns that test off and takes
    // the rectangle as it is.
    if (Config::getBool(ConfigKey::DontCorrectWindowPositions) || isOnScreen(saved)) {
        resize(saved.size());
        move(saved.topLeft());
    }
}
