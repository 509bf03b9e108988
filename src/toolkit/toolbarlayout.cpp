/*
 * Converts between a toolbar's layout text and its entries, and fills a QToolBar from that text.
 * fillToolBar gathers the valid codes with toolbarCodes, parses the layout against them, then
 * looks each code up in the same action list, so a parsed code finds its action.
 */
#include "toolkit/toolbarlayout.h"

#include "toolkit/hqaction.h"

#include <QToolBar>

QList<ToolbarLayoutEntry> parseToolbarLayout(const QString &text, const QByteArray &knownCodes)
{
    QList<ToolbarLayoutEntry> entries;
    for (QChar ch : text) {
        if (ch == QLatin1Char(' ')) {
            entries.append({true, 0});
            continue;
        }
        const char16_t unit = ch.unicode();
        // Codes are Latin-1 characters other than 0 and white space.
        if (unit == 0 || unit > 0xFF || ch.isSpace())
            continue;
        // Going through uchar keeps codes above 0x7F intact where char is signed: U+00E9 is held
        // as byte 0xE9, and toolbarLayoutText turns it back the same way.
        const char code = char(uchar(unit));
        if (knownCodes.contains(code))
            entries.append({false, code});
    }
    return entries;
}

QString toolbarLayoutText(const QList<ToolbarLayoutEntry> &entries)
{
    QString text;
    text.reserve(entries.size());
    for (const ToolbarLayoutEntry &entry : entries)
        text += entry.separator ? QLatin1Char(' ') : QChar(char16_t(uchar(entry.code)));
    // Entries separator, a, separator, separator, b come out as "a b".
    return text.simplified();
}

QByteArray toolbarCodes(const QList<QPair<hQAction *, char>> &actions)
{
    QByteArray codes;
    for (const auto &pair : actions)
        if (pair.second != 0)
            codes += pair.second;
    return codes;
}

void fillToolBar(QToolBar *toolBar, const QString &layout,
                 const QList<QPair<hQAction *, char>> &actions)
{
    toolBar->clear();
    for (const ToolbarLayoutEntry &entry : parseToolbarLayout(layout, toolbarCodes(actions))) {
        if (entry.separator) {
            toolBar->addSeparator();
            continue;
        }
        for (const auto &pair : actions) {
            if (pair.second == entry.code) {
                toolBar->addAction(pair.first);
                break;
            }
        }
    }
}
