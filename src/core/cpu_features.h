// What the processor and its operating system can run: the one place that
// decides whether vectorised code may use AVX2 or AVX-512F.
#pragma once

// Whether the CPU has AVX2 and the operating system keeps the 256-bit
// registers across task switches. False on every platform but x86.
bool CpuRunsAvx2() noexcept;

// Whether the CPU has AVX-512F and the operating system keeps the 512-bit
// and mask registers across task switches. False on every platform but x86.
bool CpuRunsAvx512f() noexcept;
