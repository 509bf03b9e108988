#pragma once

class QObject;

// Long passes over the store (a compaction between two bins, a tidy between two slices or
// two groups) keep the window answering by serving its events from inside the call. Qt
// deletes what an event so served hands to deleteLater (a window closed with
// WA_DeleteOnClose, as a quit closes every window) at the pass's next turn, while frames
// below the pass may still use it. A window that closes meanwhile is deleted instead once the
// outermost pass has returned to its caller, where Qt defers the deletion to the loop below.

// Serves the pending events, as QCoreApplication::processEvents does.
void servePassEvents();
// True while servePassEvents is serving events, however deeply.
bool servingPassEvents();
// The object goes (deleteLater) when the outermost servePassEvents returns; at once (with
// deleteLater) when none is running.
void deleteAfterPassEvents(QObject *object);
