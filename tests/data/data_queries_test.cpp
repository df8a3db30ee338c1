// ^SequenceLength, ^PatternLength and ^SumData on data put straight into the
// store: counts, row lengths, window sums with padding, the text of the
// answers, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_queries.h"
#include "runtime_fixture.h"
#include "store/system_var.h"

namespace {

class DataQueryTest : public testrt::RuntimeTest {
protected:
    void SetUp() override
    {
        // The row lengths are 5, 0 and 3, so the three patterns give different answers and the
        // middle one tests an empty row.
        SystemVar::insertSequence("dqSeq", UISeq{{0, 4}, {}, {2}});
        SystemVar::insertData("dqMat", Matrix{{1.5f, 2}, {3}}, MatData);
        // A float cannot hold 0.1 exactly. The answer is written with 20 significant digits, so it
        // shows the value actually stored, 0.10000000149011611938, and not a rounded 0.1.
        SystemVar::insertData("dqTenth", Matrix{{0.1f}}, MatData);
        SystemVar::insertAnalysis("dqAna", Matrix{{1, 2}, {3, 4}, {5, 6}, {7, 8}}, {"a", "b", "c", "d"});
    }
};

using Query = std::string (*)(ArgTokenList&);

TEST_F(DataQueryTest, Answers)
{
    // Without -Nend a row is summed up to its own length, and a larger end adds the pad value for
    // each cell past it. Pattern 1 of dqSeq has two ones in five cells, so -Nend 6 with a pad of
    // 0.5 gives 2.5. Pattern 3 is 0 0 1; neurons 2 to 5 give 1 plus two pads of 0.25, which is
    // 1.5. For dqMat up to neuron 2, 1.5 + 2 + 3 and one pad of 10 give 16.5. Without -patend the
    // sum covers one pattern.
    const struct {
        Query fn;
        std::vector<const char*> args;
        const char* answer;
    } cases[] = {
        {SequenceLength, {"-from", "dqSeq"}, "3"},
        {SequenceLength, {"-from", "dqAna"}, "4"},
        // A sequence row is as long as its last index + 1.
        {PatternLength, {"-from", "dqSeq"}, "5"},
        {PatternLength, {"-from", "dqSeq", "-pat", "2"}, "0"},
        {PatternLength, {"-from", "dqSeq", "-pat", "3"}, "3"},
        {PatternLength, {"-from", "dqAna", "-pat", "4"}, "2"},
        {SumData, {"-from", "dqSeq"}, "2"},
        {SumData, {"-from", "dqSeq", "-pat", "1", "-patend", "3"}, "3"},
        {SumData, {"-from", "dqSeq", "-Nend", "6", "-pval", "0.5"}, "2.5"},
        {SumData, {"-from", "dqSeq", "-pat", "3", "-patend", "2"}, "0"},
        // Nothing is summed, so the start neuron is never checked.
        {SumData, {"-from", "dqSeq", "-pat", "2", "-patend", "1", "-Nstart", "0"}, "0"},
        {SumData, {"-from", "dqSeq", "-pat", "3", "-Nstart", "2", "-Nend", "5", "-pval", "0.25"}, "1.5"},
        {SumData, {"-from", "dqMat", "-patend", "2"}, "6.5"},
        {SumData, {"-from", "dqMat", "-patend", "2", "-Nend", "2", "-pval", "10"}, "16.5"},
        {SumData, {"-from", "dqMat", "-patend", "2", "-Nstart", "3"}, "0"},
        {SumData, {"-from", "dqMat", "-Nend", "-2", "-pval", "10"}, "0"},
        {SumData, {"-from", "dqTenth"}, "0.10000000149011611938"},
        {SumData, {"-from", "dqAna", "-pat", "2", "-patend", "4", "-Nstart", "2"}, "18"},
    };
    for (const auto& c : cases) {
        // The query takes the list by non-const reference, so it is built afresh for each case.
        ArgTokenList args;
        for (const char* t : c.args) args.emplace_back(t, false);
        EXPECT_EQ(c.fn(args), c.answer) << testing::PrintToString(c.args);
    }
}

TEST_F(DataQueryTest, Refusals)
{
    // Both pattern numbers must lie in 1 to 3, even though a reversed range such as 3 to 2 is
    // accepted above and sums to 0. In the element range message the end is the resolved one:
    // without -Nend it is the length of pattern 1, which is 5.
    const struct {
        Query fn;
        std::vector<const char*> args;
        const char* message;
        const char* help;
    } cases[] = {
        {SequenceLength, {"-from", "dqNothing"}, "Error in SequenceLength: Could not find data dqNothing",
         "SequenceLength -help\n\n^SequenceLength( ... ) returns the duration of a sequence.\n\n"},
        {PatternLength, {"-from", "dqSeq", "-pat", "4"}, "Error in PatternLength: pattern 4 does not exist in Matrix dqSeq.",
         "PatternLength -help\n\n^PatternLength( ... ) returns the length of a pattern.\n\n"},
        {PatternLength, {"-from", "dqSeq", "-pat", "0"}, "Error in PatternLength: pattern 0 does not exist in Matrix dqSeq.",
         "PatternLength -help"},
        {SumData, {"-from", "dqSeq", "-pat", "4"}, "Error in SumData: pattern 4 does not exist in dqSeq.",
         "SumData -help\n\n^SumData( ... ) sums elements of a vector.\n\n"},
        {SumData, {"-from", "dqSeq", "-pat", "0"}, "Error in SumData: pattern 0 does not exist in dqSeq.", "SumData -help"},
        {SumData, {"-from", "dqSeq", "-patend", "4"}, "Error in SumData: pattern 4 does not exist in dqSeq.", "SumData -help"},
        {SumData, {"-from", "dqSeq", "-patend", "0"}, "Error in SumData: pattern 0 does not exist in dqSeq.", "SumData -help"},
        {SumData, {"-from", "dqSeq", "-Nstart", "0"}, "Error in SumData : Invalid element range : 0 , 5 in Matrix dqSeq.",
         "SumData -help"},
        {SumData, {"-from", "dqSeq", "-patend", "3", "-Nstart", "-1", "-Nend", "7"},
         "Error in SumData : Invalid element range : -1 , 7 in Matrix dqSeq.", "SumData -help"},
        {SumData, {"-from", "dqNothing"}, "Error in SumData: Could not find data dqNothing", "SumData -help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ArgTokenList args;
        for (const char* t : c.args) args.emplace_back(t, false);
        // Only the start of the output is compared. One case per command includes the description
        // line of its help page; where a command has further cases, they stop at the title line.
        const std::string report = std::string("ERROR\n\n") + c.message + "\n\n" + c.help;
        EXPECT_EXIT(c.fn(args), ::testing::ExitedWithCode(1), ::testing::StartsWith(report));
    }
}

}  // namespace
