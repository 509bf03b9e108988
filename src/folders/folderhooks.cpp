#include "folders/folderhooks.h"

FolderHooks &folderHooks()
{
    static FolderHooks hooks;
    return hooks;
}
