/*
 * Registers actions under lower-case names and gives them shortcuts by those names, from a loaded
 * map, from the shortcut editor's list or from the derived window's defaults. Actions start
 * without a shortcut, so they must be created before shortcuts are applied.
 */
#include "toolkit/hqmainwindow.h"

#include "toolkit/hqaction.h"
#include "toolkit/shortcuteditor.h"

#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Qt's button for the commands that do not fit in a bar is a bare arrow: it gets a name, as
// every button without a text does.
void nameOverflowButton(QWidget *bar, const char *objectName)
{
    // Found by the object name Qt gives the button; without such a child nothing happens.
    if (auto *more = bar->findChild<QToolButton *>(QLatin1String(objectName))) {
        more->setToolTip(hQMainWindow::tr("More Commands"));
        more->setAccessibleName(more->toolTip());
    }
}

} // namespace

hQMainWindow::hQMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // Closing destroys the window, so it must be created with new and pointers to it end with the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    nameOverflowButton(menuBar(), "qt_menubar_ext_button");
}

hQMainWindow::~hQMainWindow() = default;

hQAction *hQMainWindow::createAction(const QString &name, char code, const QIcon &icon,
                                     const QString &text, QObject *parent, bool checkable)
{
    auto *created = new hQAction(icon, text, QKeySequence(), parent, name, checkable);
    // A second action of the same name, in any letter case, takes over the entry; the earlier one
    // lives on with its parent.
    actionMap.insert(name.toLower(), created);
    if (code != 0)
        customActions.append(qMakePair(created, code));
    return created;
}

hQAction *hQMainWindow::createAction(const QString &name, const QIcon &icon, const QString &text,
                                     QObject *parent, bool checkable)
{
    return createAction(name, 0, icon, text, parent, checkable);
}

hQAction *hQMainWindow::createAction(const QString &name, const QString &text, QObject *parent,
                                     bool checkable)
{
    return createAction(name, 0, QIcon(), text, parent, checkable);
}

QToolBar *hQMainWindow::createToolBar(const QString &title, const QString &)
{
    QToolBar *bar = addToolBar(title);
    // QMainWindow's saveState() and restoreState() recognise a toolbar by its object name, so
    // titles should differ within a window.
    bar->setObjectName(title);
    nameOverflowButton(bar, "qt_toolbar_ext_button");
    toolBars.append(bar);
    return bar;
}

hQAction *hQMainWindow::action(const QString &name) const
{
    return actionMap.value(name.toLower(), nullptr);
}

void hQMainWindow::setShortcut(const QString &name, const QKeySequence &key)
{
    if (hQAction *found = action(name))
        found->setShortcut(key);
}

void hQMainWindow::applyShortcuts(const QMap<QString, QKeySequence> &shortcuts)
{
    if (shortcuts.isEmpty()) {
        setDefaultShortcuts();
        return;
    }
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        setShortcut(it.key(), it.value());
}

void hQMainWindow::setShortcuts(const ShortcutList *shortcuts)
{
    // Only a null list asks for the defaults. An empty list changes nothing, unlike an empty map
    // in applyShortcuts().
    if (!shortcuts) {
        setDefaultShortcuts();
        return;
    }
    for (const auto &pair : *shortcuts)
        setShortcut(pair.first, pair.second);
}

void hQMainWindow::setShortcuts()
{
    setDefaultShortcuts();
}

void hQMainWindow::slotEditShortcuts()
{
    // The QPointer turns null when the dialog is destroyed, and the next call then builds and
    // connects a new one.
    if (!shortcutDialog) {
        shortcutDialog = new hQShortcutDialog(menuBar(), this);
        // Direct, because a queued call would read the list too late.
        connect(shortcutDialog, &hQShortcutDialog::shortcutsChanged, this,
                qOverload<const ShortcutList *>(&hQMainWindow::setShortcuts), Qt::DirectConnection);
    }
    shortcutDialog->show();
    shortcutDialog->raise();
    shortcutDialog->activateWindow();
}
