#pragma once

// Routes the store's log lines, status texts, progress and new arrivals to the global log,
// the main window and the new-mail notifier, listening beside whoever else listens.
void installAppStoreHooks();
