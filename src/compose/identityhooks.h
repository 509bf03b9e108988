#pragma once

// Puts the identities into the start-up, tick and quit sequence and answers the identity
// questions of the store, the messages, PGP and the field widgets. Called once before
// start-up.
void registerIdentities();

// The hooks alone, for tests that load identities without the sequence.
void installIdentityHooks();
