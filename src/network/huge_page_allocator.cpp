// The huge-page allocator: anonymous mappings on 2 MB boundaries, their
// whole 2 MB parts advised for huge pages before the first touch (Linux),
// operator new elsewhere; and the zero mappings of the sparse arrays.
#include "network/huge_page_allocator.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
#define SOLVANE_MAPS_HUGE_PAGES 1

std::size_t mappedSize(std::size_t bytes) { return (bytes + HugePageSize - 1) & ~(HugePageSize - 1); }

// MADV_POPULATE_WRITE of <linux/mman.h> (Linux 5.14), which <sys/mman.h> of
// older C libraries does not name: fault every page of the range in, writable.
constexpr int MadvisePopulateWrite = 23;

// Marks the whole 2 MB parts of [block, block + bytes) for huge pages and
// the rest of its mapping (block is on a 2 MB boundary) for ordinary pages.
// A refusal (huge pages switched off) leaves ordinary pages: same contents.
void adviseWholeHugePages(void* block, std::size_t bytes)
{
    const std::size_t whole = bytes & ~(HugePageSize - 1);
    char* const start = static_cast<char*>(block);
    if (whole > 0) (void)madvise(start, whole, MADV_HUGEPAGE);
#ifdef MADV_NOHUGEPAGE
    if (mappedSize(bytes) > whole) (void)madvise(start + whole, mappedSize(bytes) - whole, MADV_NOHUGEPAGE);
#endif
}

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
    return reinterpret_cast<void*>(aligned);
}

// mapAligned for `bytes`, calling the new handler when out of memory as
// operator new does.
void* mapOrHandle(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() - 2 * HugePageSize) throw std::bad_alloc();
    for (;;) {
        if (void* block = mapAligned(mappedSize(bytes))) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
#endif

}  // namespace

void* AllocateHugePageBacked(std::size_t bytes)
{
#ifdef SOLVANE_MAPS_HUGE_PAGES
    if (bytes >= HugePageSize) {
        void* block = mapOrHandle(bytes);
        adviseWholeHugePages(block, bytes);
        return block;
    }
#endif
    return ::operator new(bytes);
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

void* AllocateZeroMapped(std::size_t bytes)
{
#ifdef SOLVANE_MAPS_HUGE_PAGES
    if (bytes >= HugePageSize) {
        void* block = mapOrHandle(bytes);
#ifdef MADV_NOHUGEPAGE
        // Ordinary pages even where the system gives huge pages unasked: a
        // few elements written at random must not take 2 MB each.
        (void)madvise(block, mappedSize(bytes), MADV_NOHUGEPAGE);
#endif
        return block;
    }
#endif
    void* block = ::operator new(bytes);
    std::memset(block, 0, bytes);
    return block;
}

void CommitZeroMapped(void* block, std::size_t bytes)
{
#ifdef SOLVANE_MAPS_HUGE_PAGES
    if (bytes >= HugePageSize) {
        adviseWholeHugePages(block, bytes);
        for (;;) {
            if (madvise(block, bytes, MadvisePopulateWrite) == 0) return;
            if (errno == EINVAL) break;
            // The pages could not be taken (ENOMEM under a memory limit):
            // the new handler's out-of-memory report, as for a failed
            // allocation. Writing the pages one by one instead would end in
            // a kill by the system, with no report at all.
            const std::new_handler handler = std::get_new_handler();
            if (!handler) throw std::bad_alloc();
            handler();
        }
        // An older system, which does not know the advice: write every page
        // once, each with the value it holds.
        volatile unsigned char* const bytesOf = static_cast<unsigned char*>(block);
        for (std::size_t at = 0; at < bytes; at += 4096) bytesOf[at] = bytesOf[at];
        return;
    }
#endif
    (void)block;
    (void)bytes;
}

void ReleaseZeroMapped(void* block, std::size_t bytes) noexcept { ReleaseHugePageBacked(block, bytes); }
