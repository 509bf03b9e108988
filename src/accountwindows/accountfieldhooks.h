#pragma once

// Makes the field widgets' account chooser offer the accounts: the answers about accounts go
// to the account list, every other question to the hooks in force before.
void installAccountFieldHooks();
