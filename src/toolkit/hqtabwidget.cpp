/*
 * Maps a point to a page through the tab bar, whose tabAt() gives -1 for no tab.
 */
#include "toolkit/hqtabwidget.h"

#include <QTabBar>

hQTabWidget::hQTabWidget(QWidget *parent) : QTabWidget(parent) {}

QWidget *hQTabWidget::widgetAt(const QPoint &pos) const
{
    const QTabBar *bar = tabBar();
    if (!bar)
        return nullptr;
    const int index = bar->tabAt(pos);
    return index < 0 ? nullptr : widget(index);
}
