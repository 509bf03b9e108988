#include "toolkit/platform/hugepages.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

void preferHugePages(void *block, qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // The advice covers every page the block touches: advising only its aligned middle
    // would split the mapping in three, and a mapping in pieces can no longer grow in
    // place (realloc's mremap fails and falls back to copying into fresh memory). For a
    // large block, which has a mapping of its own, that is the whole mapping.
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    if (!block || bytes < qsizetype(2 * hugePage))
        return;
    static const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + std::uintptr_t(bytes)
                                + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(block);
    Q_UNUSED(bytes);
#endif
}
