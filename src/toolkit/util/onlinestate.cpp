/*
 * Answers from the stored setting or the system's connection state, and updates both when the
 * choice changes.
 */
#include "toolkit/util/onlinestate.h"

#include "toolkit/platform/connectionstate.h"
#include "toolkit/platform/hostlookup.h"
#include "toolkit/settings/config.h"

bool isOnline()
{
    if (Config::getBool(ConfigKey::IgnoreOnlineStatus))
        return Config::getBool(ConfigKey::Online);
    bool connected = false;
    // connected means something only when the query succeeds; otherwise the stored setting
    // answers.
    if (!queryConnectedState(connected))
        return Config::getBool(ConfigKey::Online);
    return connected;
}

void setOnline(bool online)
{
    setConnectedState(online);
    Config::setBool(ConfigKey::Online, online, false);
}

QString localHostName()
{
    return QString::fromLatin1(systemHostName());
}
