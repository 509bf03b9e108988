#pragma once

#include "store/messageidgroups.h"

// What the Message-ID table asks of the groups, answered from the group list and the
// groups' indexes.
MessageIdGroups &groupListMessageIds();
