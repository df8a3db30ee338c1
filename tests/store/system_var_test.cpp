// The name space and the named data store: type tests, read-only flags,
// conversions between sequences and rows, deletion and the export file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "args/command_line.h"
#include "runtime_fixture.h"
#include "store/system_var.h"

namespace {

// Gives the deletion test a function to register as a command. The body stays empty because that
// test needs only the name to be present.
void dummyAt(ArgTokenList&) {}

using SystemVarTest = testrt::RuntimeTest;
using SystemVarDeath = testrt::RuntimeTest;

// Puts one name in two maps to show which wins: "seed" is both an integer and an iterator and must
// report as an integer, while "loopOnly", an iterator alone, reports as one.
TEST_F(SystemVarTest, TypeTestFollowsMapOrder)
{
    SystemVar::IteratorList["seed"].value.current = 7;  // hidden by the int variable
    SystemVar::IteratorList["loopOnly"].value.current = 3;
    SystemVar::insertSequence("aSeq", UISeq{{0}});
    SystemVar::insertData("aMat", Matrix{{1}}, MatData);
    SystemVar::insertData("anAna", Matrix{{1}}, AnaData);
    // Case matters in the letters: 'i' is an integer but 'I' an iterator, and 's' is a string but
    // 'S' a sequence.
    const struct {
        const char* name;
        char letter;
        const char* word;
    } cases[] = {
        {"seed", 'i', "integer"},    {"deltaT", 'f', "float"},      {"Version", 's', "string"},
        {"Print", '@', "@ function"}, {"Calc", '^', "^ function"},   {"loopOnly", 'I', "iterator"},
        {"aSeq", 'S', "sequence"},   {"aMat", 'M', "matrix"},       {"anAna", 'A', "analysis"},
        {"nothing", 'u', "unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemVar::GetVarType(c.name), c.letter) << c.name;
        EXPECT_EQ(SystemVar::GetVarTypeName(c.name), c.word) << c.name;
    }
    // The type test must not create entries.
    EXPECT_EQ(SystemVar::IntVar.count("nothing"), 0u);
    EXPECT_EQ(SystemVar::StrVar.count("nothing"), 0u);
}

TEST_F(SystemVarTest, ReadOnlyFlags)
{
    EXPECT_TRUE(SystemVar::IsReadOnly("Version"));
    EXPECT_FALSE(SystemVar::IsReadOnly("seed"));
    EXPECT_FALSE(SystemVar::IsReadOnly("Print"));
    SystemVar::SetIntVar("TrainingCount", 5);  // Set* keeps the flag
    EXPECT_EQ(SystemVar::GetIntVar("TrainingCount"), 5);
    EXPECT_TRUE(SystemVar::IsReadOnly("TrainingCount"));
    SystemVar::AddFloatVar("AveTrainAct", 0.5f, false);  // Add* sets it
    EXPECT_FALSE(SystemVar::IsReadOnly("AveTrainAct"));
}

TEST_F(SystemVarTest, RegisteredDefaults)
{
    EXPECT_EQ(SystemVar::GetIntVar("ni"), 3500);
    EXPECT_EQ(SystemVar::GetFloatVar("wStart"), 0.4f);
    EXPECT_EQ(SystemVar::GetStrVar("LearningRuleType"), "PostSyn");
    std::ostringstream text;
    // Ten digits expose the stored single-precision value: the float nearest 0.4 is about
    // 0.40000000596, which prints as 0.400000006, where a double would print 0.4.
    text.precision(10);
    text << SystemVar::GetFloatVar("wStart");
    EXPECT_EQ(text.str(), "0.400000006");
}

TEST_F(SystemVarTest, DeletedVariableReadsItsDefault)
{
    SystemVar::SetIntVar("seed", 9);
    SystemVar::deleteData("seed");
    EXPECT_EQ(SystemVar::IntVar.count("seed"), 0u);
    // The value is the start-up default 1, not the 9 set before the deletion.
    EXPECT_EQ(SystemVar::GetIntVar("seed"), 1);
}

TEST_F(SystemVarDeath, DeleteOfACommandIsFatal)
{
    SystemVar::AddAtFun("Train", dummyAt);
    // The call runs in a child process, so its exit leaves this one running. The pattern is
    // anchored at both ends, so the report must be the whole error output.
    EXPECT_EXIT(SystemVar::deleteData("Train"), ::testing::ExitedWithCode(1),
                "^ERROR\n\nWarning: Unable to find Train for deletion.\n\n$");
}

TEST_F(SystemVarTest, SequenceAndRowConversions)
{
    // Each inner list holds the indices of the ones in its row, and a row ends at its highest
    // index: {0, 2} becomes 1 0 1, {1} becomes 0 1, and an empty list an empty row.
    const UISeq seq{{0, 2}, {}, {1}};
    const Matrix rows = UISeqToMatrix(seq);
    EXPECT_EQ(rows, (Matrix{{1, 0, 1}, {}, {0, 1}}));
    // A negative value counts as set, but 1e-9 is treated as zero, so only indices 1 and 3 remain.
    EXPECT_EQ(MatrixToUISeq(Matrix{{0, -0.5f, 1e-9f, 2}}), (UISeq{{1, 3}}));
    // Stored as a sequence and read back as rows, trailing zero columns go.
    SystemVar::insertData("s", Matrix{{0, 1, 0}}, SeqData);
    CommandLine help("Test");
    // The row 0 1 0 is kept as the index list {1}, which has no record of the width 3, so it comes
    // back as 0 1.
    EXPECT_EQ(SystemVar::getData("s", "Test", help), (Matrix{{0, 1}}));
}

TEST_F(SystemVarTest, AnalysisNamesSurviveReplacementButNotDeletion)
{
    CommandLine help("Test");
    SystemVar::insertAnalysis("A", Matrix{{}, {}}, {"x", "y"});
    // Replaces the rows under an existing name without giving descriptions; the x and y stored
    // before must still be found.
    SystemVar::insertData("A", Matrix{{1}, {2}}, AnaData);
    std::vector<std::string> names;
    Matrix* rows = SystemVar::getAnalysis("A", names, "Test", help);
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(*rows, (Matrix{{1}, {2}}));
    SystemVar::deleteData("A");
    SystemVar::insertData("A", Matrix{{1}}, AnaData);
    // Deletion dropped the descriptions with the rows, so rows inserted again under the same name
    // have none and the lookup ends the process.
    EXPECT_EXIT(SystemVar::getAnalysis("A", names, "Test", help), ::testing::ExitedWithCode(1),
                "Error in Test: Could not find Analysis Description A");
}

TEST_F(SystemVarTest, ExportListsFloatsIntsStringsThenFiles)
{
    SystemVar::AddSavedFile("out.dat", "S1");
    // The process id keeps test processes running at the same time from writing to one another's
    // export.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-export.txt";
    SystemVar::exportVars(path);
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // Floats first (in byte order, capitals first), then ints, strings, files.
    const auto firstFloat = text.find("Activity\t0\n");
    const auto zeroCut = text.find("ZeroCutOff\t0.001\n");
    const auto firstInt = text.find("DumpDendrite\t0\n");
    const auto firstStr = text.find("DendriteToSomaFilter\t\n");
    const auto file = text.find("*file\tout.dat\tS1\n");
    // These checks must stop the test on a miss: npos is the largest size value, so a missing
    // later entry would pass the order comparisons below.
    ASSERT_NE(firstFloat, std::string::npos);
    ASSERT_NE(zeroCut, std::string::npos);
    ASSERT_NE(firstInt, std::string::npos);
    ASSERT_NE(firstStr, std::string::npos);
    ASSERT_NE(file, std::string::npos);
    EXPECT_EQ(text.find("Activity\t0\n"), 0u);
    EXPECT_LT(zeroCut, firstInt);
    EXPECT_LT(firstInt, firstStr);
    EXPECT_LT(firstStr, file);
    // The export writes the short form 0.4, not the 0.400000006 that ten digits would give.
    EXPECT_NE(text.find("wStart\t0.4\n"), std::string::npos);
}

}  // namespace
