// Unit tests of the CPU feature checks: on Linux they agree with the flags
// that the kernel reports for the processor (the kernel drops the flags of
// extensions whose registers it does not keep).
#include "core/cpu_features.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The words of the first "flags" line of /proc/cpuinfo; empty when there is
// none.
std::set<std::string> KernelCpuFlags()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream words(line.substr(colon + 1));
        std::set<std::string> flags;
        for (std::string w; words >> w;) flags.insert(w);
        return flags;
    }
    return {};
}

TEST(CpuFeatures, AgreeWithTheKernelsCpuFlags)
{
#if defined(__x86_64__) || defined(__i386__)
    const std::set<std::string> flags = KernelCpuFlags();
    if (flags.empty()) GTEST_SKIP() << "no CPU flags in /proc/cpuinfo";
    EXPECT_EQ(CpuRunsAvx2(), flags.count("avx2") == 1);
    EXPECT_EQ(CpuRunsAvx512f(), flags.count("avx512f") == 1);
#else
    EXPECT_FALSE(CpuRunsAvx2());
    EXPECT_FALSE(CpuRunsAvx512f());
#endif
}

}  // namespace
