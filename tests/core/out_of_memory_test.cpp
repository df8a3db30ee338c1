// Running out of memory for real: under a limit on the address space, the
// memory is filled to the last small block, then one allocation fails. The
// report, which needs memory of its own, still comes out whole.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "core/out_of_memory.h"
#include "core/output.h"
#include "core/script_state.h"

// AddressSanitizer reserves its own address space and cannot run under a
// limit on it.
#if defined(__SANITIZE_ADDRESS__)
#define SOLVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOLVANE_ASAN 1
#endif
#endif

namespace {

#ifndef SOLVANE_ASAN

// The process's address space in bytes, from /proc/self/statm.
long addressSpace()
{
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * 4096;
}

// The blocks taken, chained through their first bytes; kept where the
// compiler cannot see that nobody reads them.
void* volatile chain = nullptr;

// Sets a limit a little above the memory in use now, takes every block that
// malloc still gives (which fails without calling the handler), from large
// blocks down to the smallest, then asks operator new for one more.
[[noreturn]] void exhaustMemory()
{
    Output::UseStandardStreams();
    ScriptState::ms_curScriptState = nullptr;
    InstallOutOfMemoryHandler();
    const rlim_t limit = static_cast<rlim_t>(addressSpace()) + 64 * 1024 * 1024;
    const rlimit lim{limit, limit};
    setrlimit(RLIMIT_AS, &lim);
    for (std::size_t size = 1 << 20; size >= sizeof(void*); size /= 2) {
        while (void* p = std::malloc(size)) {
            *static_cast<void**>(p) = chain;
            chain = p;
        }
    }
    for (;;) {
        void** block = static_cast<void**>(::operator new(sizeof(void*)));
        *block = chain;
        chain = block;
    }
}

#endif

TEST(OutOfMemory, SmallAllocationsUntilNoneIsLeftEndWithTheReport)
{
#ifdef SOLVANE_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves its own address space and cannot run under a limit on it";
#else
    EXPECT_EXIT(exhaustMemory(), ::testing::ExitedWithCode(1), "^ERROR\n\nError: out of memory\n\n$");
#endif
}

}  // namespace
