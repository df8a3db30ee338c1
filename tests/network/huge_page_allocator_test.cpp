// The huge-page allocator: blocks on both sides of the huge-page size keep
// what is written to them, large blocks start on a huge-page boundary, and
// growth across the boundary size moves the contents and releases each
// block the way it was taken (a mismatch shows under the sanitizers). The
// sparse zero arrays: zeros until written, a few elements written at random
// take a few small pages and not huge ones, and committing takes every page
// and keeps what was written, or reports that the pages cannot be taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "network/huge_page_allocator.h"

namespace {

TEST(HugePageAllocator, BlocksAroundTheHugePageSize)
{
    const std::size_t sizes[] = {1, HugePageSize / 4 - 1, HugePageSize / 4, HugePageSize / 4 + 1,
                                 3 * HugePageSize / 4 + 5};
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        HugePageVector<std::uint32_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint32_t>(i * 2654435761u);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(v[i], static_cast<std::uint32_t>(i * 2654435761u));
#if defined(__linux__)
        if (n * sizeof(std::uint32_t) >= HugePageSize) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % HugePageSize, 0u);
        }
#endif
    }
}

TEST(HugePageAllocator, GrowthAcrossTheHugePageSizeKeepsContents)
{
    HugePageVector<std::uint64_t> v;
    const std::size_t n = HugePageSize / sizeof(std::uint64_t) * 2 + 3;
    for (std::size_t i = 0; i < n; ++i) v.push_back(i ^ 0x5555u);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(v[i], i ^ 0x5555u);
    v.resize(7);
    v.shrink_to_fit();
    EXPECT_EQ(v.back(), 6u ^ 0x5555u);
    HugePageVector<std::uint64_t>().swap(v);
    EXPECT_EQ(v.capacity(), 0u);
}

struct Trace16 {
    std::uint32_t words[4];
};

#if defined(__linux__)
// Pages of [data, data + bytes) that take memory now.
std::size_t residentPages(const void* data, std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const std::size_t count = (reinterpret_cast<std::uintptr_t>(data) + bytes - begin + page - 1) / page;
    std::vector<unsigned char> in(count);
    if (mincore(reinterpret_cast<void*>(begin), count * page, in.data()) != 0) return 0;
    std::size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n;
}
#endif

TEST(SparseZeroArray, ZerosUntilWrittenAndCommitKeepsWhatWasWritten)
{
    // Below and above the size from which the array is a mapping of its own.
    const std::size_t sizes[] = {1000, 3 * HugePageSize / sizeof(Trace16) + 17};
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        SparseZeroArray<Trace16> a;
        a.reset(n);
        ASSERT_EQ(a.size(), n);
        EXPECT_FALSE(a.committed());
        const std::size_t written[] = {0, 7, n / 3, n / 2 + 1, n - 1};
        for (std::size_t i : written) a[i].words[2] = static_cast<std::uint32_t>(i + 1);
#if defined(__linux__)
        // Five elements written at random: five small pages at most, not
        // five huge pages.
        if (n * sizeof(Trace16) >= HugePageSize) {
            EXPECT_LE(residentPages(a.data(), n * sizeof(Trace16)), 5u * 2);
        }
#endif
        a.commit();
        EXPECT_TRUE(a.committed());
        for (std::size_t i = 0; i < n; ++i) {
            bool isWritten = false;
            for (std::size_t w : written) isWritten = isWritten || w == i;
            ASSERT_EQ(a[i].words[2], isWritten ? i + 1 : 0u) << i;
            ASSERT_EQ(a[i].words[0] | a[i].words[1] | a[i].words[3], 0u) << i;
        }
#if defined(__linux__)
        // Committed: every page is taken, none is left to fault in later.
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        if (n * sizeof(Trace16) >= HugePageSize) {
            EXPECT_GE(residentPages(a.data(), n * sizeof(Trace16)), n * sizeof(Trace16) / page);
        }
#endif
        a.reset(0);
        EXPECT_EQ(a.size(), 0u);
    }
}

#if defined(__linux__)
// A commit whose pages the system cannot give is the out-of-memory report
// (here bad_alloc, with no new handler), not a write of every page, which
// under a memory limit ends in a kill with no report. A block whose second
// half is no longer mapped makes the system refuse the pages as it does
// when memory runs out.
TEST(SparseZeroArray, CommitThatCannotTakeThePagesRunsOutOfMemory)
{
    const std::size_t bytes = 2 * HugePageSize;
    void* block = AllocateZeroMapped(bytes);
    ASSERT_EQ(munmap(static_cast<char*>(block) + HugePageSize, HugePageSize), 0);
    const std::new_handler installed = std::set_new_handler(nullptr);
    EXPECT_THROW(CommitZeroMapped(block, bytes), std::bad_alloc);
    std::set_new_handler(installed);
    ReleaseZeroMapped(block, bytes);
}
#endif

}  // namespace
