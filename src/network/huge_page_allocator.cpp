// The huge-page allocator: anonymous mappings on 2 MB boundaries, advised
// for huge pages before the first touch (Linux), operator new elsewhere.
#include "network/huge_page_allocator.h"

#include <cstdint>
#include <limits>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
#define SOLVANE_MAPS_HUGE_PAGES 1

std::size_t mappedSize(std::size_t bytes) { return (bytes + HugePageSize - 1) & ~(HugePageSize - 1); }

// A mapping of `size` bytes (a multiple of the huge-page size) that starts
// on a huge-page boundary, or null. One huge page more is mapped and the
// parts before and after the aligned range are unmapped again.
void* mapAligned(std::size_t size)
{
    const std::size_t span = size + HugePageSize;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + HugePageSize - 1) & ~(std::uintptr_t{HugePageSize} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t tail = start + span - (aligned + size);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // A refusal (huge pages switched off) leaves ordinary pages: same contents.
    (void)madvise(block, size, MADV_HUGEPAGE);
    return block;
}
#endif

}  // namespace

void* AllocateHugePageBacked(std::size_t bytes)
{
#ifdef SOLVANE_MAPS_HUGE_PAGES
    if (bytes >= HugePageSize) {
        if (bytes > std::numeric_limits<std::size_t>::max() - 2 * HugePageSize) throw std::bad_alloc();
        // Out of memory: the new handler is called until it gives up, as in operator new.
        for (;;) {
            if (void* block = mapAligned(mappedSize(bytes))) return block;
            const std::new_handler handler = std::get_new_handler();
            if (!handler) throw std::bad_alloc();
            handler();
        }
    }
#endif
    return ::operator new(bytes);
}

bool HugePageBackedIsMapped(std::size_t bytes)
{
#ifdef SOLVANE_MAPS_HUGE_PAGES
    return bytes >= HugePageSize;
#else
    (void)bytes;
    return false;
#endif
}

void ReleaseHugePageBacked(void* block, std::size_t bytes) noexcept
{
#ifdef SOLVANE_MAPS_HUGE_PAGES
    if (bytes >= HugePageSize) {
        munmap(block, mappedSize(bytes));
        return;
    }
#endif
    ::operator delete(block, bytes);
}
