#pragma once

#include <cstddef>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// An allocator whose large blocks come mapped and populated in one call. On virtual
// machines the first touch of every 4 KB page of fresh memory is an expensive fault: an
// array of megabytes filled once and read once (the places of a large group's Overview
// lines, for one search) cost more in those faults than in its filling. Small blocks, and
// systems without such mappings, take the usual heap.
template <typename T>
struct PopulatedAllocator
{
    using value_type = T;
    static constexpr size_t populatedFromBytes = size_t(1) << 20;

    PopulatedAllocator() = default;
    template <typename U>
    PopulatedAllocator(const PopulatedAllocator<U> &) noexcept
    {
    }

    T *allocate(size_t count)
    {
#if defined(__linux__) && defined(MAP_POPULATE)
        if (count * sizeof(T) >= populatedFromBytes) {
            void *block = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (block == MAP_FAILED)
                throw std::bad_alloc();
            return static_cast<T *>(block);
        }
#endif
        return std::allocator<T>().allocate(count);
    }

    void deallocate(T *block, size_t count) noexcept
    {
#if defined(__linux__) && defined(MAP_POPULATE)
        if (count * sizeof(T) >= populatedFromBytes) {
            ::munmap(block, count * sizeof(T));
            return;
        }
#endif
        std::allocator<T>().deallocate(block, count);
    }

    template <typename U>
    bool operator==(const PopulatedAllocator<U> &) const noexcept
    {
        return true;
    }
};
