// The huge-page allocator: blocks on both sides of the huge-page size keep
// what is written to them, large blocks start on a huge-page boundary, and
// growth across the boundary size moves the contents and releases each
// block the way it was taken (a mismatch shows under the sanitizers).
#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
