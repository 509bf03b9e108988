/*
 * Stubs: creation yields a null handle, release ignores its argument.
 */
#include "toolkit/platform/namedmutex_p.h"

NamedMutexHandle createNamedMutex(const QString &)
{
    return nullptr;
}

void releaseNamedMutex(NamedMutexHandle)
{
}
