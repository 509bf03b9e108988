/*
 * Holds the one set of folder hooks, created on first use and shared by all callers.
 */
#include "folders/folderhooks.h"
#include "toolkit/util/hookmembers.h"

FolderHooks &folderHooks()
{
    static FolderHooks hooks;
    return hooks;
}

void FolderHooks::listMembers(HookMembers &members) const
{
    members.addWithFallback("diskUsage", diskUsage);
}
