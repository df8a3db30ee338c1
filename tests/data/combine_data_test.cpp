// @CombineData and @AppendData on data put straight into the store: every
// combining method, the padding of short sources, the report lines, the
// stored kinds and the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>

#include "core/output.h"
#include "data/combine_data.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {

// Reports go to `out`.
class CombineDataTest : public testrt::RuntimeTest {
protected:
    // Each test has its own fixture and so starts with an empty stream. Within a test the reports
    // pile up, so a test that runs several commands clears the stream or looks for the last report
    // in it.
    std::ostringstream out;
    void SetUp() override { Output::StdOut = &out; }
    static Matrix matrix(const std::string& name) { return SystemVar::MatrixList.at(name).value; }
};

// The fifth column tells the two kinds of comparison apart: 5e-9 counts as off for the logical
// methods and as equal to 0 for "=" and "~=", yet ">" gives 1 and "<=" gives 0 because ordering is
// exact. Arithmetic keeps the tiny value as well. The fourth column shows that a negative value
// counts as on.
TEST_F(CombineDataTest, EveryMethodElementByElement)
{
    // a and x side by side: zero, tiny (below the bound), signs, ties.
    SystemVar::insertData("cmbA", Matrix{{0, 0, 2, -3, 5e-9f, 1, 4, 2}}, MatData);
    SystemVar::insertData("cmbX", Matrix{{0, 1, 0, -3, 0, 3, 4, -1}}, MatData);
    const struct {
        const char* method;
        Matrix result;
    } cases[] = {
        {"|", {{0, 1, 1, 1, 0, 1, 1, 1}}},
        {"&", {{0, 0, 0, 1, 0, 1, 1, 1}}},
        {"~|", {{0, 1, 1, 0, 0, 0, 0, 0}}},
        {"~=", {{0, 1, 1, 0, 0, 1, 0, 1}}},
        {"=", {{1, 0, 0, 1, 1, 0, 1, 0}}},
        {"+", {{0, 1, 2, -6, 5e-9f, 4, 8, 1}}},
        {"-", {{0, -1, 2, 0, 5e-9f, -2, 0, 3}}},
        {"*", {{0, 0, 0, 9, 0, 3, 16, -2}}},
        {">", {{0, 0, 1, 0, 1, 0, 0, 1}}},
        {"<", {{0, 1, 0, 0, 0, 1, 0, 0}}},
        {">=", {{1, 0, 1, 1, 1, 0, 1, 1}}},
        {"<=", {{1, 1, 0, 1, 0, 1, 1, 0}}},
        {"max", {{0, 1, 2, -3, 5e-9f, 3, 4, 2}}},
        {"min", {{0, 0, 0, -3, 0, 1, 4, -1}}},
        {"mean", {{0, 0.5f, 1, -3, 2.5e-9f, 2, 4, 0.5f}}},
    };
    for (const auto& c : cases) {
        // The same destination serves all rounds: from the second one on it already exists as a
        // matrix, and a matrix may replace a matrix.
        ArgTokenList args = tokens({"-from", "2", "cmbA", "cmbX", "-to", "cmbOut", "-type", "mat", "-method", c.method});
        CombineData(args);
        EXPECT_EQ(matrix("cmbOut"), c.result) << c.method;
    }
}

// The corners of "^": 0 to the power 0 is 1, a negative base is accepted with a whole exponent (-8
// cubed is -512, -8 to the power -1 is -0.125), and a tiny base with a tiny negative exponent
// gives 1 instead of the refusal for zero.
TEST_F(CombineDataTest, Powers)
{
    SystemVar::insertData("powA", Matrix{{0, 0, -8, -8, 4, 1e-9f, 9}}, MatData);
    SystemVar::insertData("powX", Matrix{{0, 2, 3, -1, 0.5f, -1e-9f, 0.5f}}, MatData);
    ArgTokenList args = tokens({"-from", "2", "powA", "powX", "-to", "powOut", "-type", "mat", "-method", "^"});
    CombineData(args);
    EXPECT_EQ(matrix("powOut"), (Matrix{{1, 0, -512, -0.125f, 2, 1, 3}}));
}

TEST_F(CombineDataTest, ShortSourcesArePaddedAndTheReportCountsRows)
{
    SystemVar::insertData("padA", Matrix{{1, 2}, {3}}, MatData);
    SystemVar::insertData("padB", Matrix{{10, 20, 30}}, MatData);
    ArgTokenList args = tokens({"-from", "2", "padA", "padB", "-to", "padC", "-type", "mat", "-method", "+"});
    CombineData(args);
    // The result is as long as the longest source and as wide as the widest, with 0 for missing
    // cells: the first row is 1+10, 2+20, 0+30, the second 3+0 and two zeros.
    EXPECT_EQ(matrix("padC"), (Matrix{{11, 22, 30}, {3, 0, 0}}));
    EXPECT_EQ(out.str(), "Combining Data (+) ... padA padB \n\tto create padC with 2 vectors.\n");

    out.str("");
    // Three sources with mean, replacing the matrix; the destination is a source.
    args = tokens({"-from", "3", "padA", "padB", "padC", "-to", "padC", "-type", "mat", "-method", "mean"});
    CombineData(args);
    // The mean divides the sum of all three sources once: the first cell is (1+10+11)/3 = 22/3,
    // where averaging pair by pair would give 8.25. The old padC is read in full before it is
    // replaced.
    EXPECT_EQ(matrix("padC"), (Matrix{{22.0f / 3, 44.0f / 3, 20}, {2, 0, 0}}));
    EXPECT_EQ(out.str(), "Combining Data (mean) ... padA padB padC \n\tto replace padC with 2 vectors.\n");
}

// Sequences are combined as rows of 0 and 1, and the result is turned back into lists of active
// neurons. seqA has one pattern, so its missing second one counts as silent.
TEST_F(CombineDataTest, SequencesAndKinds)
{
    SystemVar::insertSequence("seqA", UISeq{{0, 1}});
    SystemVar::insertSequence("seqB", UISeq{{1, 2}, {}});
    const struct {
        const char* method;
        UISeq result;
    } cases[] = {
        {"&", {{1}, {}}},
        {"|", {{0, 1, 2}, {}}},
        {"~|", {{0, 2}, {}}},
        {"-", {{0, 2}, {}}},  // -1 counts as on
    };
    for (const auto& c : cases) {
        // There is no "-type" here, and the result is stored as a sequence, which is the default
        // kind.
        ArgTokenList args = tokens({"-from", "2", "seqA", "seqB", "-to", "seqOut", "-method", c.method});
        CombineData(args);
        EXPECT_EQ(SystemVar::SequenceList.at("seqOut").value, c.result) << c.method;
    }
    // The stream holds the reports of all four rounds, so the last one is cut out from its first
    // word. It says "replace" because the first round created seqOut.
    EXPECT_EQ(out.str().substr(out.str().rfind("Combining")),
              "Combining Data (-) ... seqA seqB \n\tto replace seqOut with 2 patterns.\n");

    // Without "-method" the sources are combined with "|", as the report below shows.
    ArgTokenList args = tokens({"-from", "2", "seqA", "seqB", "-to", "anaOut", "-type", "ana"});
    CombineData(args);
    EXPECT_EQ(SystemVar::AnalysisList.at("anaOut").value, (Matrix{{1, 1, 1}, {0, 0, 0}}));
    // Only the rows are stored for this kind. No list of variable names is made, so anaOut has
    // data but no description.
    EXPECT_EQ(SystemVar::AnalysisNames.count("anaOut"), 0u);
    EXPECT_EQ(out.str().substr(out.str().rfind("Combining")),
              "Combining Data (|) ... seqA seqB \n\tto create anaOut with 2 data lists.\n");
}

// The method is looked up when a pair of cells is combined. These sources have rows but no cells,
// so even an unknown name passes and is echoed in the report; with real cells it is refused, as
// the failures below show.
TEST_F(CombineDataTest, UnknownMethodWithNothingToCombine)
{
    SystemVar::insertData("emptyA", Matrix{}, MatData);
    SystemVar::insertData("emptyB", Matrix{{}, {}}, MatData);
    ArgTokenList args = tokens({"-from", "2", "emptyA", "emptyB", "-to", "emptyC", "-type", "mat", "-method", "bogus"});
    CombineData(args);
    EXPECT_EQ(matrix("emptyC"), (Matrix{{}, {}}));
    EXPECT_EQ(out.str(), "Combining Data (bogus) ... emptyA emptyB \n\tto create emptyC with 2 vectors.\n");
}

// The failure tests match just this start of the help page, so the wording further down can change
// without touching them.
std::string help(const char* name)
{
    // The first line of the command's help page.
    return std::string(name) + " -help\n\n";
}

TEST_F(CombineDataTest, Failures)
{
    // Dividing failB by failA gets through the first row (1/1, 4/2) and the first cell of the
    // second (0/3). The last cell is missing from both sources, so it becomes 0/0 and is refused.
    SystemVar::insertData("failA", Matrix{{1, 2}, {3}}, MatData);
    SystemVar::insertData("failB", Matrix{{1, 4}}, MatData);
    SystemVar::insertData("failZ", Matrix{{0}}, MatData);
    SystemVar::insertData("failM", Matrix{{-1}}, MatData);
    SystemVar::insertData("failN", Matrix{{-8, 1}}, MatData);
    SystemVar::insertData("failH", Matrix{{0.5f, 1}}, MatData);
    SystemVar::AddIntVar("failInt", 3, false);
    const struct {
        const char* what;
        // Brace initialisation of the table keeps the arrays behind these lists alive as long as
        // the table itself. A list assigned to a member later would be left pointing at a dead
        // array.
        std::initializer_list<const char*> args;
        const char* message;
        // True for faults in the arguments, which are followed by the help page. Arithmetic
        // failures print the message alone.
        bool withHelp;
    } cases[] = {
        {"one source", {"-from", "1", "failA", "-to", "x"}, "Error in CombineData : Must supply at least 2 data structures", true},
        {"division by a missing cell", {"-from", "2", "failB", "failA", "-to", "x", "-method", "/"},
         "Error in CombineData Division by zero ", false},
        {"zero to a negative power", {"-from", "2", "failZ", "failM", "-to", "x", "-method", "^"},
         "Error in CombineData: 0 cannot be raised to a negative power.", false},
        {"negative to a broken power", {"-from", "2", "failN", "failH", "-to", "x", "-method", "^"},
         "Error in CombineDatanegative numbers cannot be raised to noninteger powers.", false},
        {"unknown method", {"-from", "2", "failA", "failB", "-to", "x", "-method", "MAX"},
         "Error in CombineData : unknown method MAX", true},
        {"missing source", {"-from", "3", "failA", "nothere", "failB", "-to", "x"},
         "Error in CombineData: Could not find data nothere", true},
        {"file kind", {"-from", "2", "failA", "failB", "-to", "x", "-type", "file"},
         "Error in CombineData : unrecognized data type of file", true},
        {"name held by an int", {"-from", "2", "failA", "failB", "-to", "failInt", "-type", "mat"},
         "Error in CombineData : failInt already exists as an integer.", true},
        {"name held by a matrix", {"-from", "2", "failA", "failB", "-to", "failA"},
         "Error in CombineData : failA already exists as a matrix.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArgTokenList args;
        for (const char* t : c.args) args.emplace_back(t, false);
        const std::string err = std::string("ERROR\n\n") + c.message + "\n\n";
        using Report = ::testing::Matcher<const std::string&>;
        // The two matchers have different types, so both are converted to one type for the
        // conditional. An arithmetic failure must match exactly, which also proves that no help
        // follows it.
        const Report report = c.withHelp ? Report(::testing::StartsWith(err + help("CombineData")))
                                         : Report(::testing::StrEq(err));
        EXPECT_EXIT(CombineData(args), ::testing::ExitedWithCode(1), report);
    }
}

TEST_F(CombineDataTest, AppendData)
{
    SystemVar::insertSequence("appA", UISeq{{0, 2}, {}});
    SystemVar::insertSequence("appB", UISeq{{1}, {3}, {0}});
    SystemVar::insertData("appM", Matrix{{0, -2, 0}, {0}}, MatData);
    ArgTokenList args = tokens({"-from", "2", "appA", "appB", "-to", "appS"});
    AppendData(args);
    // The patterns are joined in the order of the sources, and empty ones are kept, so 2 and 3
    // patterns give 5.
    EXPECT_EQ(SystemVar::SequenceList.at("appS").value, (UISeq{{0, 2}, {}, {1}, {3}, {0}}));
    EXPECT_EQ(out.str(), "Appending Data Structures: appA appB \n\t to create appS with 5 patterns.\n");

    out.str("");
    // The destination is also the first and the last source. Both times its old five patterns must
    // be read, giving 5+2+5 = 12. The matrix rows become patterns of their non-zero cells: {0, -2,
    // 0} gives {1} and {0} gives an empty one.
    args = tokens({"-from", "3", "appS", "appM", "appS", "-to", "appS"});
    AppendData(args);
    EXPECT_EQ(SystemVar::SequenceList.at("appS").value,
              (UISeq{{0, 2}, {}, {1}, {3}, {0}, {1}, {}, {0, 2}, {}, {1}, {3}, {0}}));
    EXPECT_EQ(out.str(), "Appending Data Structures: appS appM appS \n\t to replace appS with 12 patterns.\n");

    out.str("");
    args = tokens({"-from", "2", "appM", "appA", "-to", "appMat", "-type", "mat", "-quiet"});
    AppendData(args);
    // Unlike combining, appending does not pad. Matrix rows are kept as they are, and a pattern
    // becomes a row that ends at its last active neuron: {0, 2} gives {1, 0, 1} and the empty
    // pattern an empty row.
    EXPECT_EQ(matrix("appMat"), (Matrix{{0, -2, 0}, {0}, {1, 0, 1}, {}}));
    EXPECT_EQ(out.str(), "");
}

TEST_F(CombineDataTest, AppendFailures)
{
    SystemVar::insertSequence("apfA", UISeq{{0}});
    const struct {
        std::initializer_list<const char*> args;
        const char* message;
    } cases[] = {
        {{"-from", "1", "apfA", "-to", "x"}, "Error in AppendData : Must supply at least 2 data structures"},
        {{"-from", "2", "apfA", "apfA", "-to", "x", "-type", "file"}, "Error in AppendData : unrecognized data type of file"},
        {{"-from", "2", "apfA", "apfA", "-to", "apfA", "-type", "mat"}, "Error in AppendData : apfA already exists as a sequence."},
        {{"-from", "2", "apfA", "none", "-to", "x"}, "Error in AppendData: Could not find data none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ArgTokenList args;
        for (const char* t : c.args) args.emplace_back(t, false);
        EXPECT_EXIT(AppendData(args), ::testing::ExitedWithCode(1),
                    ::testing::StartsWith(std::string("ERROR\n\n") + c.message + "\n\n" + help("AppendData")));
    }
}

}  // namespace
