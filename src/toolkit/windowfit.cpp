#include "toolkit/windowfit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace {

// What the list needs to show every column and the rows without scrolling sideways.
QSize listSizeFor(const QTreeView *list, int rows, const QList<int> &columnWidths)
{
    const QHeaderView *header = list->header();
    int last = header->count() - 1;
    while (last >= 0 && header->isSectionHidden(last))
        --last;
    int width = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        // A column stretched on screen is as wide as the room it was given, not as it needs.
        const bool stretched = header->sectionResizeMode(i) == QHeaderView::Stretch
            || (i == last && header->stretchLastSection());
        const int own = stretched && list->isVisible() ? 0 : header->sectionSize(i);
        int column = std::max(own, header->sectionSizeHint(i));
        if (i < columnWidths.size())
            column = std::max(column, columnWidths.at(i));
        width += column;
    }
    int rowHeight = list->model() && list->model()->rowCount() > 0 ? list->sizeHintForRow(0) : 0;
    if (rowHeight <= 0)
        rowHeight = list->fontMetrics().height() + 4;
    const int frame = 2 * list->frameWidth();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int headerHeight = header->isHidden() ? 0 : header->sizeHint().height();
    return {width + frame + scrollBar, headerHeight + rows * rowHeight + frame + scrollBar};
}

} // namespace

void openLargeEnoughFor(QWidget *window, const QTreeView *list, int rows, const QList<int> &columnWidths)
{
    const QSize need = listSizeFor(list, rows, columnWidths);
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (!window->isVisible()) {
        // Style and fonts settle the hints: as the window will be shown, not as it was made.
        window->ensurePolished();
        // The layout's wish holds the list at its own hint; the list's share grows to its
        // need.
        const QSize growth = (need - list->sizeHint()).expandedTo(QSize(0, 0));
        QSize wanted = (window->sizeHint() + growth).expandedTo(window->minimumSizeHint());
        if (area.isValid())
            wanted = wanted.boundedTo(area.size());
        window->resize(wanted);
        return;
    }
    // On screen the list has its place already: the window grows by what the list lacks,
    // and never shrinks (the user may have made it larger), and stays on the screen.
    if (QLayout *layout = window->layout())
        layout->activate();
    QSize wanted = window->size() + (need - list->size()).expandedTo(QSize(0, 0));
    if (area.isValid())
        wanted = wanted.boundedTo(area.size()).expandedTo(window->size());
    window->resize(wanted);
    if (area.isValid()) {
        QRect frame = window->frameGeometry();
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
        window->move(frame.topLeft());
    }
}
