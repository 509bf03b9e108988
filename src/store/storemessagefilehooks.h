#pragma once

// Gives the message library's batch imports, receipts and drags the store's side of their
// hooks: filing messages and articles, saving the groups, group ids. The identity and
// main-window entries already installed are kept.
void installStoreMessageFileHooks();
