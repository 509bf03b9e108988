/*
 * Keeps the pages in order as they are added: sorting is switched on before any item exists, so
 * ConfigMenuItem's operator< places them, not their titles. Serial numbers from the menu's counter
 * settle ties.
 */
#include "toolkit/options/configmenu.h"

#include <QHeaderView>
#include <QMouseEvent>

// The base gets no parent and the item is added in the body: given the menu, the base constructor
// would insert it before orderNumber and serial are set.
ConfigMenuItem::ConfigMenuItem(ConfigMenu *menu, const QString &title, QWidget *page, int order)
    : QTreeWidgetItem(), pageWidget(page), orderNumber(order), serial(menu->nextSerial++)
{
    setText(0, title);
    menu->addTopLevelItem(this);
}

bool ConfigMenuItem::operator<(const QTreeWidgetItem &other) const
{
    const auto *item = dynamic_cast<const ConfigMenuItem *>(&other);
    if (!item)
        return QTreeWidgetItem::operator<(other);
    if (orderNumber != item->orderNumber)
        return orderNumber < item->orderNumber;
    return serial < item->serial;
}

ConfigMenu::ConfigMenu(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({QString()});
    header()->hide();
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
}

void ConfigMenu::fitToTitles()
{
    resizeColumnToContents(0);
    // Measured from the titles present now, so call it after the last page is added. A hint of 110
    // and a frame of 1 give 110 + 2 + 12 = 124.
    setFixedWidth(sizeHintForColumn(0) + 2 * frameWidth() + 12);
}

void ConfigMenu::mousePressEvent(QMouseEvent *event)
{
    if (!itemAt(event->position().toPoint())) {
        event->ignore();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}
