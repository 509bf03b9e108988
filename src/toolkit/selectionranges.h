#pragma once

#include <QModelIndex>

#include <functional>

class QItemSelectionModel;

// Questions about the selected rows answered from the selection's ranges. The window asks them
// on every selection change, and Select All on a long list is a single range: a list of every
// selected index would cost a pass over every row each time. A row counts when its first
// column is selected.

int selectedRowCount(const QItemSelectionModel *selection);
// Whether a selected row passes the test, range by range: stops at the first.
bool anySelectedRow(const QItemSelectionModel *selection,
                    const std::function<bool(const QModelIndex &)> &accepts);
// Every selected row once (column 0), range by range.
QModelIndexList selectedRowIndexes(const QItemSelectionModel *selection);
// The selected row that comes first in tree order; invalid when none.
QModelIndex firstSelectedRow(const QItemSelectionModel *selection);
