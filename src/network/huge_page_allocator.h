// An allocator for the large arrays that the time step reads at random (the
// synapse records and the outgoing index): blocks of 2 MB or more are mapped
// on 2 MB boundaries and marked for huge-page backing before anything is
// written to them, so the first touch already gives 2 MB pages and no later
// collapse is needed. With 4 KB pages most random reads over a large network
// also miss the address-translation cache, which costs about as much as the
// memory access itself. Smaller blocks, and systems without mmap/madvise,
// use the ordinary operator new.
#pragma once

#include <cstddef>
#include <vector>

// Storage of `bytes` bytes, aligned for any fundamental type. When it runs
// out of memory it calls the installed new handler as operator new does, and
// throws std::bad_alloc when there is none.
void* AllocateHugePageBacked(std::size_t bytes);
// Releases a block of AllocateHugePageBacked; `bytes` is the size it was
// allocated with.
void ReleaseHugePageBacked(void* block, std::size_t bytes) noexcept;
// Blocks of at least this size are mapped on huge-page boundaries.
inline constexpr std::size_t HugePageSize = std::size_t{2} << 20;

template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(AllocateHugePageBacked(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { ReleaseHugePageBacked(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A std::vector whose large storage is backed by huge pages.
template <class T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;
