#pragma once

// The client name written to the registry and compared with what it holds.
inline constexpr const char *defaultClientName = "Orvane";

// Offers, each only while its setting is on, to make this program the user's default mail
// and news client, as the desktop's association (xdg-mime) names it, and for each offer
// accepted writes the current user's registry entries, the desktop entry when the one the
// desktop finds does not start this executable, and the user's XDG default handlers.
// True when nothing had to be done, the user declined, or every entry was written; false
// when the executable's path is unknown or a write failed (entries written before it stay).
bool registerDefaultClient();

// The start-up step around it: skipped for a configuration beside the executable (a
// portable installation must leave the machine alone); a failure is reported with
// "Failed to create registry entries" and ends start-up.
bool defaultClientStartStep();
