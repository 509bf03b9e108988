#include "store/heaprelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedHeap()
{
#if defined(__GLIBC__)
    // Every arena, the helper threads' too; the free pages inside the heap as well as its top.
    ::malloc_trim(0);
#endif
}
