// Replays every input of the network-file reader's fuzz corpus (the seeds and
// each input that once failed) through the same harness as the fuzz target:
// no input may crash, hang, end the process or break a property.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "network/population_file_harness.h"

namespace {

TEST(PopulationFileCorpus, EveryInputHoldsTheProperties)
{
    const std::filesystem::path dir = std::filesystem::path(SOLVANE_FUZZ_CORPUS_DIR) / "population_file";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string problem =
            population_file_harness::run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(problem, "") << entry.path().filename();
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no corpus inputs in " << dir;
}

}  // namespace
