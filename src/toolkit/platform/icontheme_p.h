#pragma once

// Makes sure QIcon::fromTheme has a theme to read: the desktop's own when it names one,
// otherwise the first installed of the common full themes (a bare X server or the
// offscreen platform names none, and "hicolor" alone holds almost no action icons).
// Idempotent; GUI thread only.
void ensureIconTheme();
