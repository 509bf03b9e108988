#pragma once

#include "store/messageidtable.h"

// What the Message-ID table asks of the groups, answered from the group list and the
// groups' indexes.
MessageIdGroupHooks groupMessageIdHooks();
