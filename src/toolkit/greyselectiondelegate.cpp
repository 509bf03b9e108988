/*
 * Greys the highlight of selected rows while the view lacks the keyboard focus, by changing the
 * style option just before a row is painted.
 */
#include "toolkit/greyselectiondelegate.h"

#include <QAbstractItemView>

#include <utility>

bool hasKeyboardFocusIn(const QWidget *widget)
{
    if (widget->hasFocus())
        return true;
    // Follows one proxy only; a proxy of the proxy is not asked.
    const QWidget *proxy = widget->focusProxy();
    return proxy && proxy->hasFocus();
}

GreySelectionDelegate::GreySelectionDelegate(QAbstractItemView *itemView,
                                             std::function<bool(const QModelIndex &)> greysRow)
    : QStyledItemDelegate(itemView), view(itemView), greys(std::move(greysRow))
{
}

bool GreySelectionDelegate::viewHasFocus() const
{
    return hasKeyboardFocusIn(view);
}

void GreySelectionDelegate::initStyleOption(QStyleOptionViewItem *option,
                                            const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected) || viewHasFocus() || !greys(index))
        return;
    const QColor grey = unfocusedHighlight();
    // The style picks the colour group by the state of window and widget, so the grey goes into
    // all three.
    option->palette.setColor(QPalette::Active, QPalette::Highlight, grey);
    option->palette.setColor(QPalette::Inactive, QPalette::Highlight, grey);
    option->palette.setColor(QPalette::Disabled, QPalette::Highlight, grey);
}
