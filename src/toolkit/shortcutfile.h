#pragma once

#include <QKeySequence>
#include <QMap>
#include <QString>

// A window's keyboard shortcuts between runs: one line per action, its name, a TAB and the
// key sequence's text, lines joined by LF with none after the last. An empty key text is an
// entry of its own: the action has no shortcut, even one it would have by default.

// Key texts are written in the portable (untranslated) form so that a file survives a
// change of the user interface language.
QString shortcutKeyText(const QKeySequence &key);
// Reads a key text: the portable form first, the translated form when a non-empty text
// means nothing in the portable one (files written by a translated build).
QKeySequence keySequenceFromText(const QString &text);

// The map in a file's text and back. Lines without a TAB are skipped; fields after the
// second are ignored; a later line for the same name wins.
QMap<QString, QKeySequence> parseShortcutText(const QString &text);
QString shortcutFileText(const QMap<QString, QKeySequence> &shortcuts);

// A missing file leaves the map as it was; an existing one replaces its content. Always true.
bool loadShortcuts(const QString &path, QMap<QString, QKeySequence> &shortcuts);
// Whether the file could be written.
bool saveShortcuts(const QString &path, const QMap<QString, QKeySequence> &shortcuts);
