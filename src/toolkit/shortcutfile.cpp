/*
 * Turns a map from action names to key sequences into TAB-separated lines and back, and keeps that
 * text in a file. Loading runs through parseShortcutText and keySequenceFromText, saving through
 * shortcutFileText and shortcutKeyText. The shortcut editor also uses keySequenceFromText to read
 * its rows.
 */
#include "toolkit/shortcutfile.h"

#include "toolkit/util/textfiles.h"

#include <QFileInfo>
#include <QStringList>

QString shortcutKeyText(const QKeySequence &key)
{
    return key.toString(QKeySequence::PortableText);
}

QKeySequence keySequenceFromText(const QString &text)
{
    const QKeySequence portable = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (text.isEmpty())
        return portable;
    // A text the portable form cannot read shows up as an empty sequence or as one containing
    // Key_unknown; a single such key sends the whole text to the native form.
    bool unknown = portable.isEmpty();
    for (int i = 0; i < portable.count() && !unknown; ++i)
        unknown = portable[i].key() == Qt::Key_unknown;
    if (!unknown)
        return portable;
    return QKeySequence::fromString(text, QKeySequence::NativeText);
}

QMap<QString, QKeySequence> parseShortcutText(const QString &text)
{
    QMap<QString, QKeySequence> shortcuts;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        // A file edited on Windows ends its lines in CR LF; the CR would spoil the key text.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 2)
            continue;
        // A name followed by a TAB and nothing else still splits into two fields, so it is stored
        // with an empty sequence instead of being skipped.
        shortcuts.insert(fields.at(0), keySequenceFromText(fields.at(1)));
    }
    return shortcuts;
}

QString shortcutFileText(const QMap<QString, QKeySequence> &shortcuts)
{
    QStringList lines;
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        lines.append(QStringLiteral("%1\t%2").arg(it.key(), shortcutKeyText(it.value())));
    return lines.join(QLatin1Char('\n'));
}

bool loadShortcuts(const QString &path, QMap<QString, QKeySequence> &shortcuts)
{
    if (!QFileInfo::exists(path))
        return true;
    shortcuts = parseShortcutText(readTextFileQuietly(path));
    return true;
}

bool saveShortcuts(const QString &path, const QMap<QString, QKeySequence> &shortcuts)
{
    return writeTextFileQuietly(path, shortcutFileText(shortcuts));
}
