#pragma once

#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QString>

// The main window's built-in keyboard shortcuts: four keymaps of (action name, key) pairs in
// the order they are installed. No keymap names an action twice or gives a key to two actions.
using Keymap = QList<QPair<QString, QKeySequence>>;

Keymap windowsKeymap();
Keymap classicKeymap();
Keymap linuxKeymap();
Keymap macKeymap();

// The keymap a "DefaultKeymap" value selects: its lower-case form compared with the
// translated names "classic", "linux", "windows" and "macosx", first match wins. Any other
// value, one with extra characters included, selects none: an empty list.
Keymap keymapForSetting(const QString &value);
