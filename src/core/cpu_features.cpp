// The CPU feature checks, through the compiler's run-time CPU detection.
#include "core/cpu_features.h"

// The compiler's detection reads the CPUID feature bits and, through XGETBV,
// whether the operating system has enabled the register state of each
// extension, on 32- and 64-bit x86 alike. __builtin_cpu_init makes the
// answers valid even when asked from a static initialiser that runs before
// the detection's own one.
#if defined(__x86_64__) || defined(__i386__)

bool CpuRunsAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool CpuRunsAvx512f() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

#else

bool CpuRunsAvx2() noexcept { return false; }

bool CpuRunsAvx512f() noexcept { return false; }

#endif
