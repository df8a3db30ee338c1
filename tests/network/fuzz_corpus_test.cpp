// Replays every input of the readers' fuzz corpora (the seeds and each input
// that once failed) through the same harnesses as the fuzz targets: no input
// may crash, hang, end the process or break a property.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "network/population_file_harness.h"
#include "network/population_statements_harness.h"
#include "runtime_fixture.h"

namespace {

struct Corpus {
    const char* folder;
    std::string (*run)(const std::uint8_t*, std::size_t);
};

void PrintTo(const Corpus& corpus, std::ostream* os) { *os << corpus.folder; }

class FuzzCorpus : public testrt::RuntimeTest, public testing::WithParamInterface<Corpus> {};

TEST_P(FuzzCorpus, EveryInputHoldsTheProperties)
{
    const std::filesystem::path dir = std::filesystem::path(SOLVANE_FUZZ_CORPUS_DIR) / GetParam().folder;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string problem = GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(problem, "") << entry.path().filename();
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no corpus inputs in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzCorpus,
                         testing::Values(Corpus{"population_statements", population_statements_harness::run},
                                         Corpus{"population_file", population_file_harness::run}),
                         [](const testing::TestParamInfo<Corpus>& info) {
                             return std::string(info.param.folder);
                         });

}  // namespace
