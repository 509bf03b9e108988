#pragma once

#include <cstddef>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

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
    // Blocks of this size and more start where a huge page may start and ask for huge
    // pages: where the system gives them, each 2 MB is one fault and one page-table entry
    // instead of 512, and on such machines the first touch of each entry costs as much as
    // its fault.
    static constexpr size_t hugePageBytes = size_t(2) << 20;

    PopulatedAllocator() = default;
    template <typename U>
    PopulatedAllocator(const PopulatedAllocator<U> &) noexcept
    {
    }

    T *allocate(size_t count)
    {
#if defined(__linux__) && defined(MAP_POPULATE)
        const size_t bytes = count * sizeof(T);
        if (bytes >= hugePageBytes) {
            if (void *block = hugePagedBlock(bytes))
                return static_cast<T *>(block);
        }
        if (bytes >= populatedFromBytes) {
            void *block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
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

private:
#if defined(__linux__) && defined(MAP_POPULATE)
    // A populated mapping of bytes at a huge page's boundary, marked for huge pages; null
    // when it cannot be had (the usual populated mapping is taken then). The slack mapped
    // for the alignment goes back at once, so the block is unmapped as any other.
    static void *hugePagedBlock(size_t bytes)
    {
        void *area = ::mmap(nullptr, bytes + hugePageBytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            return nullptr;
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const uintptr_t start = reinterpret_cast<uintptr_t>(area);
        const uintptr_t end = start + bytes + hugePageBytes;
        const uintptr_t aligned = (start + hugePageBytes - 1) & ~uintptr_t(hugePageBytes - 1);
        const uintptr_t used = aligned + (bytes + page - 1) / page * page;
        if (aligned > start)
            ::munmap(area, aligned - start);
        if (end > used)
            ::munmap(reinterpret_cast<void *>(used), end - used);
        void *block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
        ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
        if (::madvise(block, bytes, MADV_POPULATE_WRITE) == 0)
            return block;
#endif
        // Without the populating advice (kernels before 5.14), one write a page.
        for (uintptr_t at = aligned; at < aligned + bytes; at += page)
            *reinterpret_cast<volatile char *>(at) = 0;
        return block;
    }
#endif
};
