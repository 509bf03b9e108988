#pragma once

#include "store/overview.h"

// Frees summaries that nobody reads any more. A large set goes to a thread of its own: at
// a million messages the frees alone take a second or more, which closing a folder or
// giving up an open should not make the window wait for. Small sets are freed at once.
void disposeSummaries(OverviewList summaries);
