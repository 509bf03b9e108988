#pragma once

#include <functional>

class Identity;

// Reads "Identities/Index" (or its ".backup" copy) into identities().list. False when the
// file exists but cannot be read; start-up stops then. Never writes the index file.
bool loadIdentities(bool fromBackup = false);
// Writes "Identities/Index" through its "~" file when identities().modified is set.
bool saveIdentities();

// True while the loader empties the list: removals then promote no primary identity.
bool identitiesClearing();

// What runs when no identity was ever made: by default the new-identity wizard without a
// parent window. Tests put their own in; an empty function restores the wizard.
using FirstIdentityRunner = std::function<Identity *()>;
void setFirstIdentityRunner(FirstIdentityRunner runner);
