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
#include "support/address_space_limit.h"

namespace {

#ifndef SOLVANE_ASAN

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
    testsupport::LimitAddressSpace(64 * 1024 * 1024);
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
