// The huge-page allocator: blocks on both sides of the huge-page size keep
// what is written to them, large blocks start on a huge-page boundary, and
// growth across the boundary size moves the contents and releases each
// block the way it was taken (a mismatch shows under the sanitizers). The
// sparse zero arrays: zeros until written, a few elements written at random
// take a few small pages and not huge ones, and committing takes every page
// and keeps what was written, or reports that the pages cannot be taken. The
// page advice of both, as the kernel records it for each mapping: huge pages
// for the whole 2 MB parts of a large block, ordinary pages past them and all
// over a sparse array until it is committed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "network/huge_page_allocator.h"
#include "support/resident_pages.h"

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
// Whether the kernel records the advice of each mapping where these tests
// can read it: transparent huge pages built in, and a VmFlags line in the
// entries of /proc/self/smaps.
bool mappingAdviceReadable()
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) return false;
    std::ifstream in("/proc/self/smaps");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmFlags:", 0) == 0) return true;
    return false;
}

// The words of the VmFlags line of the entry of /proc/self/smaps whose range
// holds `address` ("hg": huge pages advised, "nh": no huge pages advised);
// empty when there is no such entry. The kernel splits a mapping into
// entries by advice, so each part of a block has its own.
std::set<std::string> adviceAt(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream in("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first.back() != ':') {
            // The first line of an entry: its range, start-end in hex.
            if (inside) return {};
            const std::size_t dash = first.find('-');
            if (dash == std::string::npos) continue;
            const std::uintptr_t start = std::stoull(first.substr(0, dash), nullptr, 16);
            const std::uintptr_t end = std::stoull(first.substr(dash + 1), nullptr, 16);
            inside = start <= at && at < end;
        } else if (inside && first == "VmFlags:") {
            std::set<std::string> flags;
            for (std::string w; words >> w;) flags.insert(w);
            return flags;
        }
    }
    return {};
}

// Each byte offset of the block at `base` has the advice `want` ("hg" or
// "nh") and not the other.
void expectAdvice(const void* base, std::initializer_list<std::size_t> offsets, const std::string& want)
{
    const std::string other = want == "hg" ? "nh" : "hg";
    for (std::size_t offset : offsets) {
        const std::set<std::string> flags = adviceAt(static_cast<const char*>(base) + offset);
        EXPECT_EQ(flags.count(want), 1u) << "byte " << offset << " lacks " << want;
        EXPECT_EQ(flags.count(other), 0u) << "byte " << offset << " has " << other;
    }
}

// Three whole 2 MB parts and a tail past them.
constexpr std::size_t AdviceTestBytes = 3 * HugePageSize + 17 * sizeof(Trace16);
constexpr std::size_t AdviceTestWhole = 3 * HugePageSize;

TEST(HugePageAllocator, WholePartsAdvisedForHugePagesAndTheTailNot)
{
    if (!mappingAdviceReadable()) GTEST_SKIP() << "no transparent huge pages, or no VmFlags in /proc/self/smaps";
    HugePageVector<char> v(AdviceTestBytes);
    expectAdvice(v.data(), {0, HugePageSize, AdviceTestWhole - 1}, "hg");
    expectAdvice(v.data(), {AdviceTestWhole, AdviceTestBytes - 1}, "nh");
}

// A sparse array is advised against huge pages even where the system gives
// them unasked, so that a few elements written at random take 4 KB each, not
// 2 MB; committed, its whole parts are advised for huge pages.
TEST(SparseZeroArray, OrdinaryPagesAdvisedUntilCommittedThenHugePagesForWholeParts)
{
    if (!mappingAdviceReadable()) GTEST_SKIP() << "no transparent huge pages, or no VmFlags in /proc/self/smaps";
    SparseZeroArray<Trace16> a;
    a.reset(AdviceTestBytes / sizeof(Trace16));
    expectAdvice(a.data(), {0, HugePageSize + 4096, AdviceTestWhole - 1, AdviceTestWhole, AdviceTestBytes - 1}, "nh");
    a.commit();
    expectAdvice(a.data(), {0, HugePageSize - 1, HugePageSize, AdviceTestWhole - 1}, "hg");
    expectAdvice(a.data(), {AdviceTestWhole, AdviceTestBytes - 1}, "nh");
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
            EXPECT_LE(testsupport::ResidentPages(a.data(), n * sizeof(Trace16)), 5u * 2);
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
            EXPECT_GE(testsupport::ResidentPages(a.data(), n * sizeof(Trace16)), n * sizeof(Trace16) / page);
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
