#pragma once

#include <QList>

class QTreeView;
class QWidget;

// A window whose main part is a list opens large enough to show the list's column headers
// and a few rows in full: its layout's wish with the list at that size, within the screen.
// columnWidths gives the width a typical row needs per column where it is more than the
// column's own width and its header's; an empty list asks for neither. A size the window
// remembers is applied after this and wins. A window already on screen only grows (a list
// shown late, such as the search's results) and is kept on the screen.
void openLargeEnoughFor(QWidget *window, const QTreeView *list, int rows,
                        const QList<int> &columnWidths = {});
