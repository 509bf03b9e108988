#pragma once

#include <QString>

// The system-wide named mutex only shows other programs (installers) that this one runs;
// nothing on this desktop looks for it, so there is none: no handle is ever made and
// releasing one does nothing. The single-instance socket is what keeps a second start out.
using NamedMutexHandle = void *;

NamedMutexHandle createNamedMutex(const QString &name);
void releaseNamedMutex(NamedMutexHandle handle);
