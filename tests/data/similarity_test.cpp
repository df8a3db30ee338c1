// @Sim: the cosine and Hamming measures, the winners of each step, the text
// graph and the command's reports, stored buffers and refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "data/similarity.h"
#include "runtime_fixture.h"
#include "store/system_var.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;

// NaN compares false with every value, itself included, so the NaN test can check which steps were
// returned but not compare values with EXPECT_EQ.
const float NaN = std::numeric_limits<float>::quiet_NaN();
// A single byte, so one graph cell stays one char. Holding it as std::string makes expressions
// such as "+" + Dot concatenate, and keeps the hex escape from absorbing characters that follow
// it.
const std::string Dot = "\xB7";

// Reports go to `out`.
class SimTest : public testrt::RuntimeTest {
protected:
    std::ostringstream out;

    // GoogleTest builds a new fixture for each test, so `out` starts empty with default formatting
    // here. A test that calls run more than once must clear it itself.
    void SetUp() override { Output::StdOut = &out; }

    static void run(const std::vector<std::string>& words)
    {
        ArgTokenList args;
        for (const auto& w : words) args.emplace_back(w, false);
        Sim(args);
    }
    // A refusal: the report with an empty location, then the help page.
    static auto refusal(const std::string& message)
    {
        // The blank line after the message is part of the prefix, so trailing text on the message
        // fails the match. The help page may begin anywhere later.
        return AllOf(StartsWith("ERROR\n\n" + message + "\n\n"), HasSubstr("Sim -help\n\n@Sim( ... )"));
    }
};

TEST_F(SimTest, MeasuresOfOnePair)
{
    // Neuron numbers count from 1 and both range ends are included; entries past the end of a row
    // count as 0. For {1, 1} and {0, 1, 1} over 1..3, the dot product is 1 and both norms are
    // sqrt(2), so cos is 0.5. Neurons 1 and 3 differ, so ham is 2, and nham divides that by the 2
    // + 2 active neurons to give 0.5.
    const struct {
        std::vector<float> x, y;
        int nStart, nEnd;
        SimMethod method;
        float expected;
    } cases[] = {
        {{1, 1, 0, 1}, {1, 1, 0, 1}, 1, 4, SimMethod::Cos, 1.0f},
        {{1, 1}, {0, 1, 1}, 1, 3, SimMethod::Cos, 0.5f},
        {{1, 1}, {0, 1, 1}, 1, 3, SimMethod::Ham, 2.0f},
        {{1, 1}, {0, 1, 1}, 1, 3, SimMethod::NHam, 0.5f},
        {{1, 1, 0}, {0, 1, 1}, 2, 2, SimMethod::Cos, 1.0f},  // only neuron 2 counts
        {{1, 0, 1}, {0, 1, 1}, 1, 2, SimMethod::Cos, 0.0f},  // no common neuron in 1..2
        // An empty pattern: 0, 1, and for ham the active neurons of the
        // other pattern inside the range.
        {{}, {1, 1}, 1, 2, SimMethod::Cos, 0.0f},
        {{}, {1, 1}, 1, 2, SimMethod::NHam, 1.0f},
        {{}, {0, 1, 1, 1}, 1, 3, SimMethod::Ham, 2.0f},
        {{0, 1, 1, 1}, {}, 1, 4, SimMethod::Ham, 3.0f},
        {{1}, {1, 1}, 2, 2, SimMethod::Cos, 0.0f},  // row shorter than -Nstart
        {{-1, -2}, {1, 2}, 1, 2, SimMethod::Cos, -1.0f},
        {{3, 4}, {4, 3}, 1, 2, SimMethod::Cos, 0.96f},
    };
    for (const auto& c : cases) {
        const Matrix sim = SimMatrix({c.x}, {c.y}, c.nStart, c.nEnd, c.method);
        // The sizes are asserted, not just expected, because the entry is indexed right after and
        // a wrong shape would read out of bounds.
        ASSERT_EQ(sim.size(), 1u);
        ASSERT_EQ(sim[0].size(), 1u);
        EXPECT_FLOAT_EQ(sim[0][0], c.expected) << "range " << c.nStart << ".." << c.nEnd;
    }
}

TEST_F(SimTest, MatrixHasOneRowPerYStep)
{
    // Entry (i, k) compares y row i with x row k.
    const Matrix x = {{1}, {0, 1}, {1, 1}};
    const Matrix y = {{1}, {0, 0, 1}};
    const Matrix sim = SimMatrix(x, y, 1, 3, SimMethod::Ham);
    // The shape is deliberately not square: a transposed result would have three rows. In the
    // second row, {0, 0, 1} differs from {1} at neurons 1 and 3, from {0, 1} at 2 and 3, and from
    // {1, 1} at all three.
    const Matrix expected = {{0, 2, 1}, {2, 2, 3}};
    EXPECT_EQ(sim, expected);
}

TEST_F(SimTest, WinnersTakeTiesInStepOrder)
{
    const Matrix column = {{0.5f}, {0.9f}, {0.9f}, {0.5f}};
    using W = std::vector<std::pair<std::size_t, float>>;
    // The pairs hold the zero-based step and its value. Ties keep ascending step order in both
    // directions, so the lowest-first result below is not simply this list reversed.
    EXPECT_EQ(SimWinners(column, 0, 4, true), (W{{1, 0.9f}, {2, 0.9f}, {0, 0.5f}, {3, 0.5f}}));
    EXPECT_EQ(SimWinners(column, 0, 4, false), (W{{0, 0.5f}, {3, 0.5f}, {1, 0.9f}, {2, 0.9f}}));
    // Asking for 9 winners from 4 steps gives 4: the count is capped by the rows of the matrix.
    EXPECT_EQ(SimWinners(column, 0, 9, true).size(), 4u);
}

TEST_F(SimTest, WinnersFoundAmongValuesThatDoNotCompare)
{
    // The second column puts the NaN first, where a scan that took it as its initial best would
    // never see a comparison succeed against it.
    for (const Matrix& column : {Matrix{{NaN}, {NaN}, {NaN}}, Matrix{{NaN}, {0.2f}, {0.7f}}}) {
        for (bool highest : {true, false}) {
            const auto winners = SimWinners(column, 0, 3, highest);
            // No order is required here, only that the three winners are three different steps.
            // The bound on w.first must be asserted before it indexes `seen`.
            ASSERT_EQ(winners.size(), 3u);
            std::vector<bool> seen(3, false);
            for (const auto& w : winners) {
                ASSERT_LT(w.first, 3u);
                EXPECT_FALSE(seen[w.first]) << "step chosen twice";
                seen[w.first] = true;
            }
        }
    }
}

TEST_F(SimTest, GraphWeighsBoundaryStepsByTheirShare)
{
    // 10 x 10 steps in 4 x 4 cells of 2.5 steps: the upper five y steps are 1
    // at x steps 1 and 2. x step 2 lies half in column 0 and half in column 1.
    Matrix sim(10, std::vector<float>(10, 0.0f));
    // Column 0 spans x 0 to 2.5 and collects 1 + 0.5 of 2.5, which is 0.6 and prints "+". Column 1
    // gets only the other half, 0.5 of 2.5, which is 0.2 and still prints the lowest character.
    // Counting step 2 whole in column 0 would give 0.8 instead.
    for (int i = 5; i < 10; ++i) sim[i][1] = sim[i][2] = 1.0f;
    const std::string low = Dot + Dot + Dot + Dot;
    // The highest y steps are printed first, so the five filled steps fill the top two lines of
    // 2.5 steps each.
    const std::vector<std::string> expected = {"+" + Dot + Dot + Dot, "+" + Dot + Dot + Dot, low, low};
    EXPECT_EQ(SimGraph(sim, 4, 4, false), expected);
}

TEST_F(SimTest, GraphLevelsStayWithinTheFiveCharacters)
{
    // Negative cosines and values above 1 clamp to the end characters; nham
    // counts down from "#".
    EXPECT_EQ(SimGraph({{-1.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f}}, 7, 1, false),
              (std::vector<std::string>{Dot + Dot + "-+*##"}));
    // The matrix row for y step 0 becomes the bottom line. The top line therefore shows {1, 0},
    // and with the inverted scale distance 1 is the dot and distance 0 is "#".
    EXPECT_EQ(SimGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}, 2, 2, true),
              (std::vector<std::string>{Dot + "#", "#" + Dot}));
}

TEST_F(SimTest, GraphEdgesReachTheLastStepExactly)
{
    // 21 steps on 19 lines: 19 * (21 / 19) overshoots 21 in double precision.
    // The last line covers exactly the two bottom steps and nothing beyond.
    Matrix sim(21, std::vector<float>(1, 1.0f));
    sim[0][0] = -50.0f;  // the bottom step; a stray read of it would drag the top line down
    const auto graph = SimGraph(sim, 1, 19, false);
    ASSERT_EQ(graph.size(), 19u);
    // The loop stops one short because the bottom line is the only one that may include the -50
    // step; its average is far below 0 and clamps to the dot.
    for (std::size_t r = 0; r + 1 < graph.size(); ++r) EXPECT_EQ(graph[r], "#") << "line " << r;
    EXPECT_EQ(graph.back(), Dot);
}

TEST_F(SimTest, SummaryWinnersAndFile)
{
    SystemVar::insertSequence("simX", {{0, 1}, {1, 2}, {2, 3}, {0, 3}});
    SystemVar::insertSequence("simY", {{0, 1}, {1, 2}, {2, 3}, {0, 3}});
    // The process id keeps test processes running at the same time from writing to the same file.
    const std::string file = ::testing::TempDir() + std::to_string(::getpid()) + "-sim_matrix.txt";
    run({"-x", "simX", "-y", "simY", "-win", "2", "-dov", "-file", file});
    // Neighbouring patterns share one of two neurons, so their cosine is 0.5. For x step 1, y
    // steps 2 and 4 tie for second place and the earlier one is listed. The dov. value is the lead
    // over the next winner, 1.0 - 0.5.
    EXPECT_EQ(out.str(),
              "Similarity between X = simX and Y = simY using neurons 1...4 and method cos.\n"
              "Summary Statistics: \n X win1   sim. dov. win2   sim. \n\n"
              "  1   1 1.0000 0.5000   2 0.5000 \n"
              "  2   2 1.0000 0.5000   1 0.5000 \n"
              "  3   3 1.0000 0.5000   2 0.5000 \n"
              "  4   4 1.0000 0.5000   1 0.5000 \n"
              "Wrote Similarity Matrix to " + file + "\n");
    // Rows come in pairs for each winner, first the step numbers counted from 1, then the
    // similarities, with one column per x step. The lead printed by -dov is not stored.
    const Matrix win = {{1, 2, 3, 4}, {1, 1, 1, 1}, {2, 1, 2, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
    EXPECT_EQ(SystemVar::MatrixList.at("WinBuffer").value, win);
    EXPECT_EQ(SystemVar::MatrixList.at("SimBuffer").value.size(), 4u);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1 0.5 0 0.5 \n0.5 1 0.5 0 \n0 0.5 1 0.5 \n0.5 0 0.5 1 \n");

    // The summary leaves four significant digits, and no fixed notation.
    std::ostringstream later;
    // copyfmt takes over flags and precision but not the text, so the formatting left behind can
    // be probed without adding to the report.
    later.copyfmt(out);
    later << 3.14159 << " " << 2.0;
    EXPECT_EQ(later.str(), "3.142 2");
}

TEST_F(SimTest, SummaryAfterFixedNotationAndHammingLeads)
{
    // The stream arrives as a context summary leaves it (fixed, point shown,
    // 6 decimals). Hamming winners are the lowest, so each lead (this value
    // minus the next) is negative; graph sizes above the matrix fall back to
    // its size.
    SystemVar::insertSequence("simA", {{0, 1}, {1, 2}, {2, 3}, {0, 3}});
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::showpoint);
    out.precision(6);
    run({"-x", "simA", "-y", "simA", "-method", "nham", "-win", "2", "-dov", "-graph", "-xgraph", "99",
         "-ygraph", "99"});
    // The top graph line is y step 4, {0, 3}. Its distances to the x steps are 0.5, 1, 0.5 and 0,
    // drawn as "+", the dot, "+" and "#".
    EXPECT_EQ(out.str(),
              "Similarity between X = simA and Y = simA using neurons 1...4 and method nham.\n"
              "Summary Statistics: \n X win1   sim. dov. win2   sim. \n\n"
              "  1   1 0.0000 -0.5000   2 0.5000 \n"
              "  2   2 0.0000 -0.5000   1 0.5000 \n"
              "  3   3 0.0000 -0.5000   2 0.5000 \n"
              "  4   4 0.0000 -0.5000   1 0.5000 \n"
              "\n+" + Dot + "+#\n" + Dot + "+#+\n+#+" + Dot + "\n#+" + Dot + "+\n\n");

    // Fixed and show-point are cleared after the values; precision 4 stays.
    std::ostringstream later;
    later.copyfmt(out);
    later << 2.0 << " " << 3.14159;
    EXPECT_EQ(later.str(), "2 3.142");
}

TEST_F(SimTest, NumberOfWinners)
{
    // The buffer has two rows per winner, and the winner count is held between 1 and the number of
    // y steps: 0 gives 2 rows, and 10 with four y steps gives 8. A single y step leaves nothing to
    // rank, so the summary reads N/A.
    SystemVar::insertSequence("simFour", {{0}, {1}, {2}, {3}});
    SystemVar::insertSequence("simOne", {{0, 1}});
    const struct {
        std::vector<std::string> args;
        std::size_t rows;
        bool na;
    } cases[] = {
        {{"-x", "simFour", "-y", "simFour", "-win", "0", "-nosum"}, 2, false},
        {{"-x", "simFour", "-y", "simFour", "-win", "10", "-nosum"}, 8, false},
        {{"-x", "simFour", "-y", "simOne", "-win", "3"}, 2, true},
    };
    for (const auto& c : cases) {
        // The cases share one stream, so an N/A line from an earlier case would otherwise be found
        // again.
        out.str("");
        run(c.args);
        const Matrix& win = SystemVar::MatrixList.at("WinBuffer").value;
        EXPECT_EQ(win.size(), c.rows);
        EXPECT_EQ(out.str().find("Summary Statistics: N/A\n\n") != std::string::npos, c.na);
        if (c.na) {
            // The similarities to the single y step are not all 0, but the winner buffer still
            // holds zeros in each of the four x columns.
            for (const auto& row : win) EXPECT_EQ(row, std::vector<float>(4, 0.0f));
        }
    }
}

TEST_F(SimTest, HammingWinnersAreTheLowest)
{
    SystemVar::insertSequence("simHx", {{0, 1, 2}, {2}});
    SystemVar::insertSequence("simHy", {{2}, {0, 1}, {0, 1, 2}});
    run({"-x", "simHx", "-y", "simHy", "-method", "ham", "-win", "3", "-nosum"});
    // ham of x0 with y0..y2 is 2, 1, 0; of x1 it is 0, 3, 2.
    const Matrix win = {{3, 1}, {0, 0}, {2, 3}, {1, 2}, {1, 2}, {2, 3}};
    // Read each column downwards as step, value pairs: x step 1 picks steps 3, 2, 1 with distances
    // 0, 1, 2, and x step 2 picks 1, 3, 2 with 0, 2, 3.
    EXPECT_EQ(SystemVar::MatrixList.at("WinBuffer").value, win);
}

TEST_F(SimTest, UnrealisticSizesGetNoWinners)
{
    // These are a million and one empty patterns, so the neuron range 1...1 comes from simSmall
    // alone.
    SystemVar::insertSequence("simHuge", UISeq(1000001));
    SystemVar::insertSequence("simSmall", {{0}});
    run({"-x", "simSmall", "-y", "simHuge"});
    EXPECT_EQ(out.str(),
              "Similarity between X = simSmall and Y = simHuge using neurons 1...1 and method cos.\n"
              "Sequence sizes are unrealistic:\n\tySeqSize: 1000001\n\txSeqSize: 1\n");
    // Without -win there are three winners, hence six rows. They are zero-filled even though the
    // ranking was skipped, so readers of the buffer still find the usual shape.
    EXPECT_EQ(SystemVar::MatrixList.at("WinBuffer").value, Matrix(6, std::vector<float>(1, 0.0f)));
}

// Equal bit patterns, row by row: a value that differs in its last bit, or
// 0 against -0, is a difference.
::testing::AssertionResult sameBits(const Matrix& actual, const Matrix& expected)
{
    // Plain == on the matrices would accept 0 against -0 and reject a NaN against an identical
    // NaN. Sizes are compared before any entry, which keeps the indexing of `expected` in range.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " rows, expected " << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i].size() != expected[i].size())
            return ::testing::AssertionFailure() << "row " << i << " has " << actual[i].size() << " values, expected "
                                                 << expected[i].size();
        for (std::size_t k = 0; k < actual[i].size(); ++k)
            if (std::bit_cast<std::uint32_t>(actual[i][k]) != std::bit_cast<std::uint32_t>(expected[i][k]))
                return ::testing::AssertionFailure() << "entry (" << i << ", " << k << ") is " << actual[i][k]
                                                     << ", expected " << expected[i][k];
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SimTest, SequencesGiveTheBuffersOfTheirRowsBitForBit)
{
    // @Sim on two sequences counts shared active neurons; the buffers must be
    // those of the rows of 0 and 1 that the sequences stand for, through
    // SimMatrix and SimWinners. The sequences are random: ragged patterns,
    // empty ones, repeated ones (ties for the winners), more x steps than one
    // block of columns, neuron ranges that start and end inside rows.
    std::mt19937 engine(20240611);
    // Both bounds are included. The seed is fixed, so a failing trial can be repeated with the
    // same standard library; other libraries may map the engine's output to different numbers.
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); };
    auto sequence = [&](int steps, UISeq& pool) {
        UISeq seq;
        for (int t = 0; t < steps; ++t) {
            std::vector<unsigned> pattern;
            // Kind 0 repeats an earlier pattern; kind 1, or kind 0 while the pool is still empty,
            // leaves the pattern empty; the other eight kinds draw a new one.
            const int kind = uniform(0, 9);
            if (kind == 0 && !pool.empty()) {
                pattern = pool[static_cast<std::size_t>(uniform(0, static_cast<int>(pool.size()) - 1))];
            } else if (kind > 1) {
                const int length = uniform(1, 300);
                const double density = std::vector<double>{0.03, 0.3, 0.8}[static_cast<std::size_t>(uniform(0, 2))];
                std::bernoulli_distribution on(density);
                // Neurons are appended in ascending order. The search for the longest pattern
                // relies on this, taking back() as the highest neuron.
                for (int n = 0; n < length; ++n)
                    if (on(engine)) pattern.push_back(static_cast<unsigned>(n));
            }
            seq.push_back(pattern);
            pool.push_back(pattern);
        }
        return seq;
    };
    const std::string methods[] = {"cos", "ham", "nham"};

    for (int trial = 0; trial < 300; ++trial) {
        // One pool serves both sequences, so y can repeat patterns of x as well as its own, and
        // the longest pattern is found over both.
        UISeq pool;
        const UISeq x = sequence(uniform(0, 3) == 0 ? uniform(17, 40) : uniform(0, 8), pool);
        UISeq y = sequence(uniform(0, 3) == 0 ? uniform(17, 40) : uniform(0, 8), pool);
        std::size_t longest = 0;
        for (const auto& pattern : pool)
            if (!pattern.empty()) longest = std::max(longest, static_cast<std::size_t>(pattern.back()) + 1);
        // With no active neuron at all, Sim would refuse the range 1...0 and end the process.
        // Adding neuron 4 to y makes the pattern size 5.
        if (longest == 0) {
            y.push_back({4});
            longest = 5;
        }
        const int S = static_cast<int>(longest);
        const int nStart = uniform(0, 2) == 0 ? 1 : uniform(1, S);
        // An -Nend of -1 stands for the largest pattern size, so the reference calculation uses
        // the resolved nEnd while the command receives the raw argument.
        const int nEndArg = uniform(0, 3) == 0 ? -1 : uniform(nStart, S);
        const int nEnd = nEndArg == -1 ? S : nEndArg;
        const std::size_t m = static_cast<std::size_t>(uniform(0, 2));
        const SimMethod method = std::vector<SimMethod>{SimMethod::Cos, SimMethod::Ham, SimMethod::NHam}[m];
        const int win = uniform(0, 5);
        SCOPED_TRACE("trial " + std::to_string(trial) + ": " + std::to_string(x.size()) + " x steps, " +
                     std::to_string(y.size()) + " y steps, neurons " + std::to_string(nStart) + "..." +
                     std::to_string(nEnd) + ", " + methods[m] + ", -win " + std::to_string(win));

        // The same two names serve every trial, so the buffers match only if each insert replaces
        // the sequence stored before.
        SystemVar::insertSequence("simRandX", x);
        SystemVar::insertSequence("simRandY", y);
        run({"-x", "simRandX", "-y", "simRandY", "-method", methods[m], "-Nstart", std::to_string(nStart), "-Nend",
             std::to_string(nEndArg), "-win", std::to_string(win), "-nosum"});

        const Matrix sim = SimMatrix(UISeqToMatrix(x), UISeqToMatrix(y), nStart, nEnd, method);
        // The function is checked on its own before the stored buffer, which tells a wrong
        // calculation from a wrong store.
        ASSERT_TRUE(sameBits(SimMatrixOfSequences(x, y, nStart, nEnd, method), sim));
        ASSERT_TRUE(sameBits(SystemVar::MatrixList.at("SimBuffer").value, sim));

        // With 3 y steps and -win 5 this is 3 winners and 6 rows; -win 0 still gives one winner.
        // An empty y gives no rows at all.
        const std::size_t nWin = std::min(y.size(), static_cast<std::size_t>(std::max(1, win)));
        Matrix winners(2 * nWin, std::vector<float>(x.size(), 0.0f));
        // A single y step is not ranked, so the expected buffer stays zero, as NumberOfWinners
        // also checks.
        if (y.size() > 1) {
            for (std::size_t k = 0; k < x.size(); ++k) {
                const auto best = SimWinners(sim, k, nWin, method == SimMethod::Cos);
                for (std::size_t r = 0; r < best.size(); ++r) {
                    winners[2 * r][k] = static_cast<float>(best[r].first + 1);
                    winners[2 * r + 1][k] = best[r].second;
                }
            }
        }
        ASSERT_TRUE(sameBits(SystemVar::MatrixList.at("WinBuffer").value, winners));
    }
}

TEST_F(SimTest, Refusals)
{
    SystemVar::insertSequence("simSeq", {{0, 1, 2}, {1}});
    SystemVar::insertSequence("simEmpty", {{}, {}});
    SystemVar::insertData("simMat", {{1, 0, 1}}, MatData);
    // Several cases also fix the order of the checks: x is looked up before y, and an unknown
    // method is reported before the missing data "nothing".
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Error in Sim: Could not find data TestingBuffer"},
        {{"-x", "simSeq"}, "Error in Sim: Could not find data TrainingBuffer"},
        {{"-method", "Cos", "-x", "nothing"}, "Error in Sim : Method Cos unknown."},
        {{"-method", "ham", "-x", "simMat", "-y", "simSeq"},
         "Error in Sim : Method ham can only be used with Sequences."},
        {{"-method", "nham", "-x", "simSeq", "-y", "simMat"},
         "Error in Sim : Method nham can only be used with Sequences."},
        {{"-x", "simSeq", "-y", "simMat", "-Nstart", "0"},
         "Error in Sim : Invalid neuron range : 0...3 with maximum pattern size of 3"},
        {{"-x", "simSeq", "-y", "simMat", "-Nstart", "3", "-Nend", "2"},
         "Error in Sim : Invalid neuron range : 3...2 with maximum pattern size of 3"},
        {{"-x", "simSeq", "-y", "simMat", "-Nend", "4"},
         "Error in Sim : Invalid neuron range : 1...4 with maximum pattern size of 3"},
        {{"-x", "simEmpty", "-y", "simEmpty"},
         "Error in Sim : Invalid neuron range : 1...0 with maximum pattern size of 0"},
        {{"-x", "simSeq", "-y", "simSeq", "-graph", "-xgraph", "0"},
         "Error in Sim : Invalid ranges for screen graph sizes of x = 0 and y = 2\n\n"},
        {{"-x", "simSeq", "-y", "simSeq", "-graph", "-ygraph", "-2", "-method", "nham"},
         "Error in Sim : Invalid ranges for screen graph sizes of x = 2 and y = -2\n\n"},
        {{"-x", "simSeq", "-y", "simSeq", "-file", "/"}, "Error in Sim : Could not open file / for writing"},
    };
    // EXPECT_EXIT runs the command in a child process and matches its stderr, so a refusal neither
    // ends the test nor leaves buffers behind for the next case.
    for (const auto& c : cases) EXPECT_EXIT(run(c.args), ::testing::ExitedWithCode(1), refusal(c.message));
}

TEST_F(SimTest, HamGraphIsNeverCheckedOrDrawn)
{
    SystemVar::insertSequence("simSeq", {{0, 1, 2}, {1}});
    // The same -xgraph 0 is refused under cos in the Refusals cases, so a normal report here shows
    // that ham skips the size check too.
    run({"-x", "simSeq", "-y", "simSeq", "-method", "ham", "-graph", "-xgraph", "0", "-nosum"});
    EXPECT_EQ(out.str(), "Similarity between X = simSeq and Y = simSeq using neurons 1...3 and method ham.\n");
}

TEST_F(SimTest, FileThatCannotBeWrittenWholeIsNotReported)
{
    // On Linux this device opens normally but fails writes for lack of space. With a buffered
    // stream the error may appear only on flush or close, so success must not be reported before
    // then.
    std::ifstream full("/dev/full");
    if (!full) GTEST_SKIP() << "no /dev/full";
    SystemVar::insertSequence("simSeq", {{0, 1, 2}, {1}});
    // The whole error text is matched, unlike in `refusal`: a failed write prints no help page.
    EXPECT_EXIT(run({"-x", "simSeq", "-y", "simSeq", "-file", "/dev/full"}), ::testing::ExitedWithCode(1),
                StrEq("ERROR\n\nError in Sim : Could not write file /dev/full\n\n"));
}

}  // namespace
