/*
 * Builds an action complete with its shortcut, object name and checkable state in one call.
 */
#include "toolkit/hqaction.h"

hQAction::hQAction(const QIcon &icon, const QString &text, const QKeySequence &shortcut,
                   QObject *parent, const QString &name, bool checkable)
    : QAction(icon, text, parent)
{
    setShortcut(shortcut);
    setObjectName(name);
    setCheckable(checkable);
}
