// @CreateAnalysis and @Analysis called directly: records and their names,
// values of each variable kind, rows replaced behind a record's back, and
// every refusal with its help text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "data/analysis_records.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {

using Names = std::vector<std::string>;


// Compared to the last newline: the refusals are matched with StrEq, so a changed space or blank
// line in the command's help fails them. It follows a report of malformed arguments and stands
// alone after "-help".
const std::string CreateHelp =
    "CreateAnalysis -help\n\n@CreateAnalysis(...) creates a running list of variables' over time.\n"
    "The syntax is:\nAnaName1 [ var1 ... varS ] ... AnaNameN [ var1 ... varT ]\n"
    "which creates N different analysis structures that can be referred to\n"
    "as AnaName1, ..., AnaNameN, respectively. Each of these structures\n"
    "has a list of variable names(in brackets) assigned to it. The brackets\n"
    "are part of the syntax. See @Analysis(...) for information about how to\n"
    "use analysis structures.\n\n\n";
// Expected whole for missing arguments and for "-help". The two cases of an unknown record expect
// just the heading "Analysis -help" and blank lines, so those reports are spelled out in the
// table.
const std::string AnalysisHelp =
    "Analysis -help\n\n@Analysis(...) updates a running list of variables' over time.\n"
    "The syntax is:\nAnaName1 ... AnaNameN\nwhere each AnaName is the name of an analysis structure created\n"
    "with @CreateAnalysis(...).\n\n";

class AnalysisRecordTest : public testrt::RuntimeTest {
protected:
    // One variable of each kind, plus a string that does not read as a number, so that a record
    // can mix them and the numeric conversion of strings shows in its rows.
    void SetUp() override
    {
        SystemVar::AddIntVar("anInt", 3, false);
        SystemVar::AddFloatVar("anFloat", 0.25f, false);
        SystemVar::AddStrVar("anStr", ".5", false);
        SystemVar::AddStrVar("anWord", "high", false);
    }
    // Uses at(), which throws for an unknown name, so a record that was not created fails the test
    // instead of being added empty by the lookup.
    static Matrix rows(const std::string& name) { return SystemVar::AnalysisList.at(name).value; }
    static Names names(const std::string& name) { return SystemVar::AnalysisNames.at(name).value; }
};

TEST_F(AnalysisRecordTest, RecordsCollectTheCurrentValues)
{
    // "[" glued to the first variable name opens the group too.
    ArgTokenList create = tokens({"anA", "[", "anInt", "anFloat", "]", "anB", "[anStr", "anWord", "anInt", "]"});
    CreateAnalysis(create);
    EXPECT_EQ(names("anA"), (Names{"anInt", "anFloat"}));
    EXPECT_EQ(names("anB"), (Names{"anStr", "anWord", "anInt"}));
    // A new record holds one empty row per variable. Each update then appends one value to every
    // row, so a row is the history of one variable.
    EXPECT_EQ(rows("anA"), (Matrix{{}, {}}));

    ArgTokenList update = tokens({"anA", "anB"});
    Analysis(update);
    SystemVar::SetIntVar("anInt", -7);
    SystemVar::SetFloatVar("anFloat", 1e-3f);
    SystemVar::SetStrVar("anStr", "2.5e1x");
    // The records are named in the other order this time. The rows below still have the same
    // layout, because a record's rows follow its own list of names.
    update = tokens({"anB", "anA"});
    Analysis(update);
    EXPECT_EQ(rows("anA"), (Matrix{{3, -7}, {0.25f, 1e-3f}}));
    // Strings are stored as numbers: ".5" gives 0.5, "2.5e1x" gives 25 because the tail after the
    // number is dropped, and "high" gives 0 both times.
    EXPECT_EQ(rows("anB"), (Matrix{{0.5f, 25}, {0, 0}, {3, -7}}));
}

TEST_F(AnalysisRecordTest, RecordWithoutVariables)
{
    // A group may be empty. The record then exists with no names and no rows, and updating it
    // succeeds and leaves it without rows.
    ArgTokenList create = tokens({"anEmpty", "[", "]"});
    CreateAnalysis(create);
    EXPECT_TRUE(names("anEmpty").empty());
    ArgTokenList update = tokens({"anEmpty"});
    Analysis(update);
    EXPECT_TRUE(rows("anEmpty").empty());
}

TEST_F(AnalysisRecordTest, RowsReplacedByAnotherCommand)
{
    ArgTokenList create = tokens({"anMore", "[", "anInt", "anFloat", "]", "anLess", "[", "anInt", "anFloat", "]",
                                  "anNone", "[", "anInt", "]"});
    CreateAnalysis(create);
    // Storing rows keeps the names: extra rows get nothing, missing rows fail.
    SystemVar::insertData("anMore", Matrix{{1}, {2}, {3}}, AnaData);
    ArgTokenList update = tokens({"anMore"});
    Analysis(update);
    // Two names meet three rows: anInt appends 3 to the first row, anFloat appends 0.25 to the
    // second, and the third row keeps its single value.
    EXPECT_EQ(rows("anMore"), (Matrix{{1, 3}, {2, 0.25f}, {3}}));

    // anLess has one row for two names and anNone has no row for one name, so in both an update
    // runs out of rows before it runs out of names.
    SystemVar::insertData("anLess", Matrix{{1}}, AnaData);
    SystemVar::insertData("anNone", Matrix{}, AnaData);
    const std::string fail = "ERROR\n\nError in Analysis Algorithm!!\n\n";
    for (const char* name : {"anLess", "anNone"}) {
        ArgTokenList args = tokens({name});
        // EXPECT_EXIT runs the command in a child process, so its exit with code 1 ends just the
        // child and the loop goes on to the next name. The matcher sees the child's stderr.
        EXPECT_EXIT(Analysis(args), ::testing::ExitedWithCode(1), ::testing::StrEq(fail)) << name;
    }
}

TEST_F(AnalysisRecordTest, Refusals)
{
    // insertData stores rows without a list of names. The record is therefore found, but its
    // description is not, which is a different refusal from that of an unknown name.
    SystemVar::insertData("anNoNames", Matrix{{1}}, AnaData);
    SystemVar::insertSequence("anSeq", UISeq{{0}});
    ArgTokenList create = tokens({"anBad", "[", "anInt", "anSeq", "]", "anGone", "[", "anNowhere", "]"});
    // Variable names are not looked up at creation, so this succeeds although anSeq is a sequence
    // and anNowhere does not exist. Both come to light when Analysis asks for their values.
    CreateAnalysis(create);
    const struct {
        bool create;
        std::vector<const char*> args;
        std::string report;
    } cases[] = {
        {true, {}, "ERROR\n\nError in CreateAnalysis: multiple arguments expected.\n\n" + CreateHelp},
        {true, {"anX", "[", "x"}, "ERROR\n\nError in CreateAnalysis: ] expected here -> x\n\n" + CreateHelp},
        // The last token is checked before a first "-help".
        {true, {"-help"}, "ERROR\n\nError in CreateAnalysis: ] expected here -> -help\n\n" + CreateHelp},
        {true, {"-help", "]"}, CreateHelp},
        {true, {"anX", "[", "x", "[", "]"}, "ERROR\n\nError in CreateAnalysis: Unexpected [ \n\n" + CreateHelp},
        {true, {"]"}, "ERROR\n\nError in CreateAnalysis: Unexpected ] \n\n" + CreateHelp},
        {true, {"anX", "[", "]", "]"}, "ERROR\n\nError in CreateAnalysis: Unexpected ] \n\n" + CreateHelp},
        {true, {"anX", "x", "]"}, "ERROR\n\nError in CreateAnalysis: [ expected here -> x\n\n" + CreateHelp},
        {true, {"anX", "]"}, "ERROR\n\nError in CreateAnalysis: [ expected here -> ]\n\n" + CreateHelp},
        {true, {"anInt", "[", "x", "]"}, "ERROR\n\nError in CreateAnalysis: anIntalready exists as a data structure.\n\n"},
        {true, {"anY", "[", "x", "]", "anY", "[", "y", "]"},
         "ERROR\n\nError in CreateAnalysis: anYalready exists as a data structure.\n\n"},
        {false, {}, "ERROR\n\nError in Analysis: multiple arguments expected.\n\n" + AnalysisHelp},
        {false, {"-help", "anBad"}, AnalysisHelp},
        {false, {"anNothing"},
         "ERROR\n\nError in Analysis: anNothing was not created with CreateAnalysis\n\n\nAnalysis -help\n\n\n\n"},
        {false, {"anNoNames"},
         "ERROR\n\nError in Analysis: Could not find Analysis Description anNoNames\n\nAnalysis -help\n\n\n\n"},
        {false, {"anBad"}, "ERROR\n\nAnalysis did not find anSeq\n\n"},
        {false, {"anGone"}, "ERROR\n\nAnalysis did not find anNowhere\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        ArgTokenList args;
        for (const char* t : c.args) args.emplace_back(t, false);
        if (c.create) {
            // What a case stores before it fails, such as the first anY of the duplicate, is lost
            // with the child process, so the cases do not depend on their order.
            EXPECT_EXIT(CreateAnalysis(args), ::testing::ExitedWithCode(1), ::testing::StrEq(c.report));
        } else {
            EXPECT_EXIT(Analysis(args), ::testing::ExitedWithCode(1), ::testing::StrEq(c.report));
        }
    }
}

}  // namespace
