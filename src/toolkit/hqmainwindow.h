#pragma once

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QPointer>

class QToolBar;
class hQAction;
class hQShortcutDialog;
class hQToolBarDialog;

using ShortcutList = QList<QPair<QString, QKeySequence>>;

// The base of the main, compose and calendar windows: actions registered by name (found
// without regard to case), the actions the user may put on toolbars with their one-character
// codes, the window's toolbars and its keyboard shortcuts. The base reads and writes no file
// and no setting; each window loads and saves its own shortcut file and toolbar layouts.
class hQMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit hQMainWindow(QWidget *parent = nullptr);
    ~hQMainWindow() override;

    hQAction *createAction(const QString &name, char code, const QIcon &icon, const QString &text,
                           QObject *parent, bool checkable = false);
    hQAction *createAction(const QString &name, const QIcon &icon, const QString &text,
                           QObject *parent, bool checkable = false);
    hQAction *createAction(const QString &name, const QString &text, QObject *parent,
                           bool checkable = false);
    // The short name is kept for callers that pass one; it has no use.
    QToolBar *createToolBar(const QString &title, const QString &shortName = QString());

    // The registered action of that name in any letter case, or null.
    hQAction *action(const QString &name) const;

    virtual void setShortcut(const QString &name, const QKeySequence &key);
    virtual void setDefaultShortcuts() = 0;

    // A loaded shortcut map, or the defaults when it is empty. Actions the map does not name
    // keep the shortcut they have.
    void applyShortcuts(const QMap<QString, QKeySequence> &shortcuts);

    hQShortcutDialog *openShortcutDialog() const { return shortcutDialog; }

protected slots:
    void slotEditShortcuts();
    // The editor's list lives only while its signal is delivered: nothing of it is kept.
    void setShortcuts(const ShortcutList *shortcuts);
    void setShortcuts();

protected:
    QPointer<hQToolBarDialog> toolBarDialog;
    QList<QPair<hQAction *, char>> customActions;
    QPointer<hQShortcutDialog> shortcutDialog;
    QMap<QString, hQAction *> actionMap;
    QList<QToolBar *> toolBars;
};
