#pragma once

#include <QTabWidget>

// A tab widget that can name the page whose tab lies under a point.
class hQTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit hQTabWidget(QWidget *parent);

    // pos is in the tab bar's coordinates; null when no tab lies there.
    QWidget *widgetAt(const QPoint &pos) const;
};
