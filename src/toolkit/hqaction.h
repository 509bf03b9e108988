#pragma once

#include <QAction>

// A named action of a window's action registry; the object name is the name exactly as the
// window spelled it, which is also the name its shortcut file records.
class hQAction : public QAction
{
    Q_OBJECT

public:
    hQAction(const QIcon &icon, const QString &text, const QKeySequence &shortcut, QObject *parent,
             const QString &name, bool checkable);
};
