#pragma once

#include "toolkit/util/hookmembers.h"

#include <QList>

// Every seam a lower layer declares for a higher one, as the program's registration left
// it: the hook records member by member, the interfaces the program installs (by what its
// own implementation overrides), the single installers and the start-up, tick and quit
// slots.
QList<HookMembers> programSeams();
