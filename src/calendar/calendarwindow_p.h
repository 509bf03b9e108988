#pragma once

#include "toolkit/hqaction.h"
#include "toolkit/hqmainwindow.h"
#include "toolkit/shortcuteditor.h"
#include "toolkit/toolbardialog.h"

#include <QDate>
#include <QKeySequence>
#include <QMap>
#include <QString>

class CalendarWidget;
class QLabel;
class QMenu;
class QToolBar;

// The calendar's own main window: one view (month, fortnight, week or day) with its picker
// and task pad, menus, a toolbar and a status bar showing the dates in view.
class CalendarWindow : public hQMainWindow
{
    Q_OBJECT

public:
    CalendarWindow();
    ~CalendarWindow() override;

    // The single calendar window, null when none.
    static CalendarWindow *instance();
    // The shortcuts of the calendar window by action name, kept for the whole run.
    static QMap<QString, QKeySequence> &sharedShortcuts();

    CalendarWidget *currentView() const { return view; }
    QLabel *statusText() const { return statusLabel; }
    void setShortcut(const QString &name, const QKeySequence &key) override;
    void setDefaultShortcuts() override;

public slots:
    void slotCustomize();
    void slotToolbarsChanged(QMap<QString, QString> layouts);
    void slotToday();
    void slotMonthView();
    void slotFortnightView();
    void slotWeekView();
    void slotDayView();
    void slotHelpAbout();
    void slotDateChanged(QDate date);
    void slotRangeChanged(QDate first, QDate last);
    void slotNewEvent();
    void slotNewTask();
    void slotDelete();
    void slotProperties();
    void slotImport();
    void slotExport();
    void slotSelectionChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void switchView(CalendarWidget *made, const char *letter);
    bool taskPadHasFocus() const;
    void saveState();
    void restoreState();

    CalendarWidget *view = nullptr;
    QToolBar *toolBar = nullptr;
    QLabel *statusLabel = nullptr;
    QAction *deleteAction = nullptr;
    QAction *propertiesAction = nullptr;
    QMenu *newMenu = nullptr;
    QMetaObject::Connection focusWatch;
};

// Makes the window when needed, brings it to the front and goes to today.
void showCalendarWindow();
