/*
 * Carries a window's position and size between the widget and its setting.
 */
#include "contacts/windowrect_p.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/displayhelpers.h"

#include <QWidget>

void loadWindowRect(QWidget *window, ConfigKey key)
{
    const QRect saved = Config::getRect(key);
    if (!saved.isValid())
        return;
    if (!Config::getBool(ConfigKey::DontCorrectWindowPositions) && !isOnScreen(saved))
        return;
    window->resize(saved.size());
    window->move(saved.topLeft());
}

void saveWindowRect(const QWidget *window, ConfigKey key)
{
    // pos() includes the window frame and size() leaves it out, just as move() and resize() do, so
    // loading restores what was saved.
    Config::setRect(key, QRect(window->pos(), window->size()));
}
