/*
 * Hands out one shared GroupsNotYetLoaded, built on the first call.
 */
#include "store/messageidgroups.h"

GroupsNotYetLoaded &groupsNotYetLoaded()
{
    static GroupsNotYetLoaded answers;
    return answers;
}
