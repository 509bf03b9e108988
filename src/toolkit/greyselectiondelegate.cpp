#include "toolkit/greyselectiondelegate.h"

#include "toolkit/orvanelistview.h"

GreySelectionDelegate::GreySelectionDelegate(OrvaneListView *listView)
    : QStyledItemDelegate(listView), view(listView)
{
}

void GreySelectionDelegate::initStyleOption(QStyleOptionViewItem *option,
                                            const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected) || view->hasKeyboardFocus()
        || !view->isOrvaneRow(index))
        return;
    const QColor grey = unfocusedHighlight();
    option->palette.setColor(QPalette::Active, QPalette::Highlight, grey);
    option->palette.setColor(QPalette::Inactive, QPalette::Highlight, grey);
    option->palette.setColor(QPalette::Disabled, QPalette::Highlight, grey);
}
