// A limit on the process's address space, a little above what it uses now,
// for the tests that run out of memory for real (in a death test's child).
// AddressSanitizer reserves its own address space and cannot run under such a
// limit: SOLVANE_ASAN is defined in its builds, and those tests skip then.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SOLVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLVANE_ASAN 1
#endif
#endif

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>

namespace testsupport {

// The process's address space in bytes, from /proc/self/statm.
inline long AddressSpace()
{
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * 4096;
}

// Limits the address space to what is in use now and `extra` bytes more.
inline void LimitAddressSpace(std::size_t extra)
{
    const rlim_t limit = static_cast<rlim_t>(AddressSpace()) + extra;
    const rlimit lim{limit, limit};
    setrlimit(RLIMIT_AS, &lim);
}

}  // namespace testsupport
