#include "app/mainwindow.h"

#include "app/keymaps_p.h"
#include "toolkit/hqaction.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/shortcuteditor.h"
#include "toolkit/shortcutfile.h"

#include <QShortcut>
#include <QToolButton>

namespace {

const QKeySequence closeTabKey(QKeyCombination(Qt::ControlModifier, Qt::Key_W));
const QKeySequence threadingKey(QKeyCombination(Qt::ControlModifier, Qt::Key_T));

QString shortcutFilePath()
{
    QString path = QStringLiteral("ShortcutsMain");
    if (!configPath(path, false))
        return QString();
    return path;
}

} // namespace

void MainWindow::setDefaultShortcuts()
{
    for (const auto &pair : keymapForSetting(Config::defaultKeymap()))
        setShortcut(pair.first, pair.second);
}

void MainWindow::setShortcut(const QString &name, const QKeySequence &key)
{
    hQMainWindow::setShortcut(name, key);
    mainWindows().shortcuts().insert(name, key);
    updateBuiltInKeys();
}

bool MainWindow::keyTakenByAction(const QKeySequence &key) const
{
    for (hQAction *registered : actionMap)
        if (registered && registered->shortcuts().contains(key))
            return true;
    return false;
}

// The tab-close accelerator (Ctrl+W) and the threading button (Ctrl+T) share their keys
// with actions of the default keymaps (Rewrap Paragraph or Close, Edit Message). A key bound
// twice in one window is ambiguous and fires neither, so these built-in keys stand back
// while any action holds the same key.
void MainWindow::updateBuiltInKeys()
{
    if (tabCloseKey)
        tabCloseKey->setKey(keyTakenByAction(closeTabKey) ? QKeySequence() : closeTabKey);
    if (threadingButton)
        threadingButton->setShortcut(keyTakenByAction(threadingKey) ? QKeySequence()
                                                                     : threadingKey);
}

void MainWindow::applyShortcutFile()
{
    const QString path = shortcutFilePath();
    if (path.isEmpty())
        return;
    loadShortcuts(path, mainWindows().shortcuts());
    // setShortcut writes into the shared keys while the map is being applied.
    const QMap<QString, QKeySequence> loaded = mainWindows().shortcuts();
    applyShortcuts(loaded);
}

void MainWindow::writeShortcutFile()
{
    const QString path = shortcutFilePath();
    if (!path.isEmpty())
        saveShortcuts(path, mainWindows().shortcuts());
}

// Keys chosen in the editor are written at once: a main window opened later re-installs
// the keymap into the shared map and reloads the file, which would otherwise drop them.
void MainWindow::slotEditShortcuts()
{
    hQMainWindow::slotEditShortcuts();
    if (shortcutDialog && wiredShortcutDialog != shortcutDialog) {
        wiredShortcutDialog = shortcutDialog;
        // Connected after the base's own connection, so the keys are applied first.
        connect(shortcutDialog, &hQShortcutDialog::shortcutsChanged, this,
                &MainWindow::writeShortcutFile, Qt::DirectConnection);
    }
}
