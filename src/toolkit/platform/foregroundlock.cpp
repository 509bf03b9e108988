/*
 * Reading reports failure and leaves its argument untouched; setting ignores its value.
 */
#include "toolkit/platform/foregroundlock.h"

bool readForegroundLockTimeout(quint32 &)
{
    return false;
}

void setForegroundLockTimeout(quint32)
{
}
