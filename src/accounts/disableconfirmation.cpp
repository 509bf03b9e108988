/*
 * Reads the stored mask and writes it back with one more bit, keeping earlier ones.
 */
#include "accounts/disableconfirmation.h"

#include "toolkit/settings/config.h"

void disableConfirmation(SilencedConfirmation confirmation)
{
    Config::setInt(ConfigKey::DisabledConfirmations,
                   Config::getInt(ConfigKey::DisabledConfirmations) | confirmationBit(confirmation));
}
