// @Context: the context length of one firing series (tolerance, refiring,
// looped sequences) and the command's distribution, variables, reports and
// refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "data/context.h"
#include "runtime_fixture.h"
#include "store/system_var.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;

// The length counts the firing steps of an episode and not the silent ones bridged inside it, so 1
// 0 1 0 1 with tolerance 1 has length 3, not 5. A split means that firing resumes after a gap
// longer than the tolerance.
TEST(ContextStats, LengthsAndSplits)
{
    const struct {
        std::vector<unsigned char> series;
        int tol;
        bool loop;
        bool split;
        int len;
    } cases[] = {
        {{1, 1, 0, 1}, 0, false, true, 2},  // the gap is not bridged: first episode
        {{1, 1, 0, 1}, 1, false, false, 3},
        {{0, 0, 1, 1, 0, 0}, 0, false, false, 2},
        {{0, 0, 0}, 0, false, false, 0},
        {{0, 0, 0}, 2, true, false, 0},
        {{1, 0, 1, 0, 1}, 1, false, false, 3},  // the budget is renewed after each bridge
        {{1, 0, 0, 1}, 1, false, true, 1},
        {{1, 0, 0, 1}, 2, false, false, 2},
        {{1, 1, 0, 0, 0, 0, 1, 1}, 0, false, true, 2},
        {{1, 1, 0, 0, 0, 0, 1, 1}, 0, true, false, 4},  // wraps from step 7 to steps 1 and 2
        {{1, 0, 0, 1, 0, 0, 1}, 0, true, true, 1},      // a second split in the circular walk
        {{1, 0, 0, 1, 1, 0}, 1, true, false, 3},        // one silent step over the wrap is bridged
        {{0, 1, 0, 0, 1, 0}, 1, true, true, 1},         // the wrap gap is 2 steps: one gap, too long
        {{0, 1, 0, 0, 1, 0}, 2, false, false, 2},
        {{7, 255, 0, 3}, 1, false, false, 3},           // any non-zero byte fires
    };
    for (const auto& c : cases) {
        // Both outputs start with values that are wrong for the case, so a function that leaves
        // one of them unset fails.
        bool split = !c.split;
        int len = -1;
        getContextStats(c.series, static_cast<int>(c.series.size()), c.tol, c.loop, split, len);
        std::ostringstream what;
        // Converted to int because a stream prints an unsigned char as a character, which would
        // make the failure message unreadable.
        for (unsigned char b : c.series) what << int(b) << ' ';
        what << "tol " << c.tol << (c.loop ? " loop" : "");
        EXPECT_EQ(split, c.split) << what.str();
        EXPECT_EQ(len, c.len) << what.str();
    }
}

TEST(ContextStats, ReadsOnlyTheFirstTSteps)
{
    const std::vector<unsigned char> series = {1, 1, 0, 1, 1};
    bool split = true;
    int len = -1;
    // The first two steps are one unbroken episode. Reading on would meet the gap at the third
    // step and report a split.
    getContextStats(series, 2, 0, false, split, len);
    EXPECT_FALSE(split);
    EXPECT_EQ(len, 2);
    // The outputs still hold the results of the call above, so the length must be reset from 2 to
    // 0 even when there is no step to look at.
    getContextStats(series, 0, 0, true, split, len);
    EXPECT_FALSE(split);
    EXPECT_EQ(len, 0);
}

// Reports go to `out`.
class ContextTest : public testrt::RuntimeTest {
protected:
    std::ostringstream out;

    // The patterns list neurons from 0, while options and reports count from 1. The highest index
    // used is 4, so the reports speak of neurons 1 to 5.
    void SetUp() override
    {
        Output::StdOut = &out;
        // Neuron series over four steps: 1000 (length 1), 1100 (2), 0111 (3),
        // 0000 (unused), 1010 (refired with tolerance 0).
        SystemVar::insertSequence("ctxSeq", {{0, 1, 4}, {1, 2}, {2, 4}, {2}});
    }

    static void run(const std::vector<std::string>& words)
    {
        ArgTokenList args;
        for (const auto& w : words) args.emplace_back(w, false);
        Context(args);
    }
    // Matches the message from the start of stderr and then just the opening of the help page, so
    // that its full text is not repeated here.
    static auto refusal(const std::string& message)
    {
        return AllOf(StartsWith("ERROR\n\n" + message + "\n\n"),
                     HasSubstr("Context -help\n\n@Context( ... )"));
    }
    // A 0 at the end of a name marks the figure that includes unused neurons with length 0. The
    // summary prints that figure first, whereas here it comes second.
    struct Stats {
        float ave, ave0, var, var0, fracUnused, fracRefired;
        int numUnused, numRefired;
    };
    static void expectStats(const Stats& s)
    {
        EXPECT_FLOAT_EQ(SystemVar::GetFloatVar("AveConLen"), s.ave);
        EXPECT_FLOAT_EQ(SystemVar::GetFloatVar("AveConLen0"), s.ave0);
        EXPECT_FLOAT_EQ(SystemVar::GetFloatVar("VarConLen"), s.var);
        EXPECT_FLOAT_EQ(SystemVar::GetFloatVar("VarConLen0"), s.var0);
        EXPECT_FLOAT_EQ(SystemVar::GetFloatVar("FracUnused"), s.fracUnused);
        EXPECT_FLOAT_EQ(SystemVar::GetFloatVar("FracRefired"), s.fracRefired);
        EXPECT_EQ(SystemVar::GetIntVar("NumUnused"), s.numUnused);
        EXPECT_EQ(SystemVar::GetIntVar("NumRefired"), s.numRefired);
    }
    // A reference into the store, so it has to be read after the run that is being checked.
    static const Matrix& buffer() { return SystemVar::MatrixList.at("ContextBuffer").value; }
};

TEST_F(ContextTest, DistributionVariablesAndSummary)
{
    const std::string summary =
        "Context of sequence ctxSeq using neurons 1...5 and patterns 1...4 with tolerance 0\n"
        "  size   Neurons  Proportion\n"
        "     0         1    0.200000\n"
        "     1         1    0.200000\n"
        "     2         1    0.200000\n"
        "     3         1    0.200000\n"
        " multi         1    0.200000\n\n"
        "Average Context(w/ zeros, w/o zeros): 1.500000 2.000000\n\n"
        "Variance Context(w/ zeros, w/o zeros): 1.250000 0.666667\n\n";
    run({"-name", "ctxSeq"});
    EXPECT_EQ(out.str(), summary);
    // The refired neuron is left out of both averages. The lengths 0, 1, 2, 3 give 6/4 = 1.5 with
    // the zero and 6/3 = 2 without it. The variances divide by the same counts: 5/4 = 1.25 and
    // 2/3.
    expectStats({2.0f, 1.5f, 2.0f / 3.0f, 1.25f, 0.2f, 0.2f, 1, 1});
    // The column is the length, starting at 0; the first row holds counts and the second their
    // share of all neurons. Refired neurons have no column, so the shares add up to 0.8 here.
    EXPECT_EQ(buffer(), (Matrix{{1, 1, 1, 1}, {0.2f, 0.2f, 0.2f, 0.2f}}));

    // Fixed notation with 6 decimals stays on the stream, and a second
    // summary still prints the counts in default notation.
    std::ostringstream later;
    // Copies the format flags and precision to another stream, so they can be tested without
    // writing to the one under test.
    later.copyfmt(out);
    later << 0.5;
    EXPECT_EQ(later.str(), "0.500000");
    out.str("");
    run({"-name", "ctxSeq"});
    EXPECT_EQ(out.str(), summary);
}

TEST_F(ContextTest, ToleranceAndLoop)
{
    run({"-name", "ctxSeq", "-tol", "1", "-loop", "-nosum"});
    EXPECT_EQ(out.str(), "Loop Context of sequence ctxSeq using neurons 1...5 and patterns 1...4 with tolerance 1\n");
    // 1010 is bridged to length 2 now.
    EXPECT_EQ(buffer(), (Matrix{{1, 1, 2, 1}, {0.2f, 0.2f, 0.4f, 0.2f}}));
    // The lengths are now 1, 2, 3, 0, 2: 8/4 = 2 without the zero and 8/5 = 1.6 with it, and no
    // neuron counts as refired.
    expectStats({2.0f, 1.6f, 0.5f, 1.04f, 0.2f, 0.0f, 1, 0});
}

TEST_F(ContextTest, WindowOfStepsAndNeurons)
{
    // Steps 2..3 of neurons 2..5: 10, 11, 00, 01.
    run({"-name", "ctxSeq", "-Tstart", "2", "-Tend", "3", "-Nstart", "2", "-nosum"});
    EXPECT_EQ(out.str(), "Context of sequence ctxSeq using neurons 2...5 and patterns 2...3 with tolerance 0\n");
    EXPECT_EQ(buffer(), (Matrix{{1, 2, 1}, {0.25f, 0.5f, 0.25f}}));
    // The last step alone: neuron 5 lies beyond its pattern and is unused.
    run({"-name", "ctxSeq", "-Tstart", "4", "-nosum"});
    EXPECT_EQ(buffer(), (Matrix{{4, 1}, {0.8f, 0.2f}}));
    // Only neuron 3 fires in the last step, so the average with zeros is 1/5 = 0.2 and its
    // variance is 0.2 - 0.04 = 0.16.
    expectStats({1.0f, 0.2f, 0.0f, 0.16f, 0.8f, 0.0f, 4, 0});
}

// With no neuron of non-zero length there is nothing to divide by, and the averages must come out
// as 0 rather than as a NaN. The refired neuron appears in its own variables but not in the
// buffer.
TEST_F(ContextTest, NoActiveLengthGivesZeroAverages)
{
    // Neurons 4 and 5: one unused, one refired.
    run({"-name", "ctxSeq", "-Nstart", "4", "-nosum"});
    EXPECT_EQ(buffer(), (Matrix{{1, 0, 0}, {0.5f, 0, 0}}));
    expectStats({0, 0, 0, 0, 0.5f, 0.5f, 1, 1});
}

TEST_F(ContextTest, EmptyNeuronRangeGivesZeroFractions)
{
    // The process id keeps test processes that run at the same time from writing to the same file.
    const std::string file = ::testing::TempDir() + std::to_string(::getpid()) + "-context_empty.txt";
    // A start one past the last neuron is accepted as an empty range, shown as 6...5; the refusals
    // below show that 7 is too far. The shares must then be 0 and not the result of 0/0.
    run({"-name", "ctxSeq", "-Nstart", "6", "-file", file});
    EXPECT_EQ(out.str(),
              "Context of sequence ctxSeq using neurons 6...5 and patterns 1...4 with tolerance 0\n"
              "  size   Neurons  Proportion\n"
              " multi         0    0.000000\n\n"
              "Average Context(w/ zeros, w/o zeros): 0.000000 0.000000\n\n"
              "Variance Context(w/ zeros, w/o zeros): 0.000000 0.000000\n\n"
              "Wrote Context data to " + file + "\n");
    EXPECT_EQ(buffer(), (Matrix{{0}, {0}}));
    expectStats({0, 0, 0, 0, 0, 0, 0, 0});
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0\t0\n");
}

TEST_F(ContextTest, FileListsEveryLength)
{
    // Neuron 1 fires for three steps and neuron 2 for one, so nobody has length 0 or 2. Those
    // lengths keep their lines in the file, since a line's position is what tells its length.
    SystemVar::insertSequence("ctxGap", {{0, 1}, {0}, {0}, {}});
    const std::string file = ::testing::TempDir() + std::to_string(::getpid()) + "-context_lengths.txt";
    run({"-name", "ctxGap", "-file", file, "-nosum"});
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // Counts and proportions for the lengths 0, 1, 2 and 3.
    EXPECT_EQ(text.str(), "0\t0\n1\t0.5\n0\t0\n1\t0.5\n");
}

TEST_F(ContextTest, Refusals)
{
    // A sequence without patterns gets the default time range 1...0. An empty time range is
    // refused, although an empty neuron range is allowed.
    SystemVar::insertSequence("ctxNone", {});
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Error in Context: Could not find Sequence TrainingBuffer"},
        {{"-name", "ctxSeq", "-Nend", "6"},
         "Error in Context: Neuron range of 1...6 in a sequence with 5 neurons is invalid."},
        {{"-name", "ctxSeq", "-Nstart", "0"},
         "Error in Context: Neuron range of 0...5 in a sequence with 5 neurons is invalid."},
        {{"-name", "ctxSeq", "-Nstart", "7"},
         "Error in Context: Neuron range of 7...5 in a sequence with 5 neurons is invalid."},
        {{"-name", "ctxSeq", "-Tend", "5"}, "Error in Context: Time range of 1...5 is invalid."},
        {{"-name", "ctxSeq", "-Tstart", "3", "-Tend", "2"}, "Error in Context: Time range of 3...2 is invalid."},
        {{"-name", "ctxNone"}, "Error in Context: Time range of 1...0 is invalid."},
        {{"-name", "ctxSeq", "-tol", "-1"}, "Error in Context: Tolerance of -1 is invalid."},
        {{"-name", "ctxSeq", "-file", "/"}, "Error in Context: Unable to open /"},
    };
    // Each run exits with code 1 in a child process, so the loop reaches the remaining cases.
    for (const auto& c : cases) EXPECT_EXIT(run(c.args), ::testing::ExitedWithCode(1), refusal(c.message));
}

TEST_F(ContextTest, FileThatCannotBeWrittenWholeIsNotReported)
{
    // This device can be opened but refuses written data as if the disk were full. The failure
    // therefore shows when the data is written out, not at opening, and small output may wait in
    // the stream's buffer until it is flushed or closed.
    std::ifstream full("/dev/full");
    if (!full) GTEST_SKIP() << "no /dev/full";
    // The whole of stderr is compared: a failed write gives the message without the help page,
    // unlike the refusals above.
    EXPECT_EXIT(run({"-name", "ctxSeq", "-file", "/dev/full", "-nosum"}), ::testing::ExitedWithCode(1),
                StrEq("ERROR\n\nError in Context: Unable to write /dev/full\n\n"));
}

}  // namespace
