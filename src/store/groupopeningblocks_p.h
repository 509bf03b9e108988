#pragma once

#include "toolkit/platform/hugepages.h"

#include <cstddef>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// An allocator for the arrays of a search a large group's open runs on a helper thread, one
// entry a message: megabytes filled once, each large one a mapping of its own on huge pages
// where the system has them. A first touch of each 4 KB page costs more than the search's
// own work on it on some virtual machines, and a block freed on the helper's thread would
// stay in that thread's heap, resident, after the search.
template <typename T>
struct SearchBlockAllocator
{
    using value_type = T;
    static constexpr size_t mappedFromBytes = size_t(4) << 20;

    SearchBlockAllocator() = default;
    template <typename U>
    SearchBlockAllocator(const SearchBlockAllocator<U> &) noexcept
    {
    }

    T *allocate(size_t count)
    {
#if defined(__linux__)
        if (count * sizeof(T) >= mappedFromBytes) {
            void *block = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED)
                throw std::bad_alloc();
            preferHugePages(block, qsizetype(count * sizeof(T)));
            return static_cast<T *>(block);
        }
#endif
        return std::allocator<T>().allocate(count);
    }

    void deallocate(T *block, size_t count) noexcept
    {
#if defined(__linux__)
        if (count * sizeof(T) >= mappedFromBytes) {
            ::munmap(block, count * sizeof(T));
            return;
        }
#endif
        std::allocator<T>().deallocate(block, count);
    }

    template <typename U>
    bool operator==(const SearchBlockAllocator<U> &) const noexcept
    {
        return true;
    }
};
