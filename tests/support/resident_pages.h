// The pages of a block of memory that the system has backed: those written,
// and on some systems those read (where a read of a page never written takes
// memory of its own instead of the shared zero page; mincore counts both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

namespace testsupport {

// Pages of [data, data + bytes) that are backed now; 0 when mincore fails.
inline std::size_t ResidentPages(const void* data, std::size_t bytes)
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

}  // namespace testsupport
#endif
