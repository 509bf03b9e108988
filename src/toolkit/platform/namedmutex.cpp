#include "toolkit/platform/namedmutex.h"

NamedMutexHandle createNamedMutex(const QString &)
{
    return nullptr;
}

void releaseNamedMutex(NamedMutexHandle)
{
}
