#pragma once

#include <QMenu>

// The menu class of the main, compose and calendar windows.
class hQPopupMenu : public QMenu
{
    Q_OBJECT

public:
    explicit hQPopupMenu(QWidget *parent);
};
