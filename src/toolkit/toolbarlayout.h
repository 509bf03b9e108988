#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QToolBar;
class hQAction;

// One entry of a toolbar layout text: a separator (written as a blank) or the one-character
// toolbar code of a customisable action.
struct ToolbarLayoutEntry
{
    bool separator = false;
    char code = 0;

    bool operator==(const ToolbarLayoutEntry &other) const = default;
};

// Reads a layout text left to right. Every blank becomes a separator, a character that is
// one of knownCodes becomes that action's entry and anything else (an action the window no
// longer has, other white space, a character outside Latin-1) is dropped.
QList<ToolbarLayoutEntry> parseToolbarLayout(const QString &text, const QByteArray &knownCodes);

// The simplified text of a list of entries: no blank at either end, never two in a row.
QString toolbarLayoutText(const QList<ToolbarLayoutEntry> &entries);

// The codes of a window's customisable actions, in the order of the list.
QByteArray toolbarCodes(const QList<QPair<hQAction *, char>> &actions);

// Empties the toolbar and refills it from the layout text: the first action of the list with
// each code, a separator for each blank. Separators at the ends or doubled are kept as read.
void fillToolBar(QToolBar *toolBar, const QString &layout,
                 const QList<QPair<hQAction *, char>> &actions);
