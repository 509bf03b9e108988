#include "accounts/disableconfirmation.h"

#include "toolkit/settings/config.h"

void disableConfirmation(int bits)
{
    Config::setInt(ConfigKey::DisabledConfirmations,
                   Config::getInt(ConfigKey::DisabledConfirmations) | bits);
}
