// @CopyData on data put straight into the store: windows, padding,
// transposes, conversions between kinds, the text table of a file
// destination, the report lines and the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>

#include "core/output.h"
#include "data/copy_data.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {


// Binary mode keeps the line ends as written, so the tables can be compared byte for byte. A path
// that cannot be opened gives an empty string and no failure of its own; the comparison in the
// caller then reports it.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CopyDataTest : public testrt::RuntimeTest {
protected:
    std::ostringstream out;
    std::filesystem::path dir;
    void SetUp() override
    {
        Output::StdOut = &out;
        // The test's name is part of the directory name, so tests of this fixture do not meet in
        // one directory when they run at the same time.
        dir = std::filesystem::temp_directory_path() /
              ("copy_data_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // A sequence row lists the indices of the neurons that are on, counted from 0, while the
        // flags and reports count from 1. The longest row ends at index 2, so cpS is 3 neurons
        // wide and its second row is one cell short.
        SystemVar::insertSequence("cpS", UISeq{{0, 2}, {1}});
        SystemVar::insertData("cpM", Matrix{{1.5f, 2}, {3}}, MatData);
        SystemVar::insertData("cpNeg", Matrix{{1, -2}, {0, 3}}, MatData);
        // The empty middle row and the one-cell last row make windows that consist of padding
        // alone possible; the width of 3 comes from the first row.
        SystemVar::insertData("cpA", Matrix{{0.25f, 0.5f, 0.75f}, {}, {7}}, AnaData);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // CopyData runs in the test process here, so this helper suits calls that succeed. A refused
    // call ends the process with code 1 and has to go through EXPECT_EXIT, as in the Failures
    // test.
    void copy(std::initializer_list<const char*> texts)
    {
        ArgTokenList args = tokens(texts);
        CopyData(args);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
};

TEST_F(CopyDataTest, ConvertsBetweenKinds)
{
    copy({"-from", "cpS", "-to", "cpOut", "-type", "mat"});
    // Index row {0, 2} becomes 1 0 1. Row {1} covers two cells, 0 1, and its third cell is the pad
    // value 0.
    EXPECT_EQ(SystemVar::MatrixList.at("cpOut").value, (Matrix{{1, 0, 1}, {0, 1, 0}}));
    EXPECT_EQ(out.str(), "Copied (pad = 0) sequence cpS to create matrix cpOut\n"
                         "\tusing patterns(1...2) and neurons(1...3)\n");

    out.str("");
    copy({"-from", "cpS", "-to", "cpOut", "-type", "mat", "-T"});
    // Two patterns of three neurons become three rows of two. The report still gives the window in
    // terms of the source, patterns 1 to 2 and neurons 1 to 3, and says "replace" because the
    // first copy already made cpOut.
    EXPECT_EQ(SystemVar::MatrixList.at("cpOut").value, (Matrix{{1, 0}, {0, 1}, {1, 0}}));
    EXPECT_EQ(out.str(), "Copied (transposed, pad = 0) sequence cpS to replace matrix cpOut\n"
                         "\tusing patterns(1...2) and neurons(1...3)\n");

    // The padded cell past the short row turns on.
    out.str("");
    copy({"-from", "cpS", "-to", "cpSeq", "-pval", "1", "-pad"});
    EXPECT_EQ(SystemVar::SequenceList.at("cpSeq").value, (UISeq{{0, 2}, {1, 2}}));
    EXPECT_EQ(out.str(), "Copied (pad = 1) sequence cpS to create sequence cpSeq\n"
                         "\tusing patterns(1...2) and neurons(1...3)\n");

    copy({"-from", "cpNeg", "-to", "cpSeq2", "-quiet"});
    // A cell turns its neuron on when it is not zero, whatever its sign: {1, -2} gives indices 0
    // and 1, and {0, 3} gives index 1.
    EXPECT_EQ(SystemVar::SequenceList.at("cpSeq2").value, (UISeq{{0, 1}, {1}}));

    copy({"-from", "cpA", "-to", "cpAna", "-type", "ana", "-Pstart", "2", "-Nstart", "2", "-pval", "-0.5", "-quiet"});
    // The window is patterns 2 to 3 and neurons 2 to 3. Row {} has no cells and row {7} ends at
    // neuron 1, so the four cells are padding. Both end flags are left out and resolve to the last
    // pattern and to the longest row.
    EXPECT_EQ(SystemVar::AnalysisList.at("cpAna").value, (Matrix{{-0.5f, -0.5f}, {-0.5f, -0.5f}}));
    // The stream still holds the report of the copy to cpSeq, so the check looks for the quiet
    // copy's name instead of expecting empty text.
    EXPECT_EQ(out.str().find("cpSeq2"), std::string::npos);  // -quiet writes nothing
}

TEST_F(CopyDataTest, WindowAndPadValueFormat)
{
    out.precision(3);  // the pad value follows the stream's current format
    copy({"-from", "cpA", "-to", "cpWin", "-type", "mat", "-Pend", "1", "-Nstart", "2", "-Nend", "3", "-pval",
          "0.123456"});
    // Pattern 1 has cells at neurons 2 and 3, so nothing is padded, yet the report names the pad
    // value: 0.123456 shown with three digits is 0.123.
    EXPECT_EQ(SystemVar::MatrixList.at("cpWin").value, (Matrix{{0.5f, 0.75f}}));
    EXPECT_EQ(out.str(), "Copied (pad = 0.123) analysis cpA to create matrix cpWin\n"
                         "\tusing patterns(1...1) and neurons(2...3)\n");
    // An empty column range gives empty rows.
    copy({"-from", "cpM", "-to", "cpEmpty", "-type", "mat", "-Nstart", "3", "-quiet"});
    // The matrix is 2 wide, so the missing -Nend resolves to 2 and the range 3...2 is empty. That
    // is accepted, and the two source patterns remain as two rows without cells.
    EXPECT_EQ(SystemVar::MatrixList.at("cpEmpty").value, (Matrix{{}, {}}));
}

TEST_F(CopyDataTest, CopyOntoItself)
{
    SystemVar::insertData("cpSelf", Matrix{{1, 2, 3}, {4, 5}}, MatData);
    // Source and destination are the same entry, so the old rows must have been read before the
    // new value takes their place. Pattern 2, neurons 1 to 2 of the old matrix is {4, 5}; the old
    // first row must be gone afterwards.
    copy({"-from", "cpSelf", "-to", "cpSelf", "-type", "mat", "-Pstart", "2", "-Nend", "2"});
    EXPECT_EQ(SystemVar::MatrixList.at("cpSelf").value, (Matrix{{4, 5}}));
    EXPECT_EQ(out.str(), "Copied (pad = 0) matrix cpSelf to replace matrix cpSelf\n"
                         "\tusing patterns(2...2) and neurons(1...2)\n");
}

TEST_F(CopyDataTest, FileTables)
{
    // The tables show the default layout: cells are right-aligned in a width of 2, a matrix cell
    // is followed by a blank and a sequence cell is not. A number wider than its cell is written
    // in full, so 1.5 takes three places and shifts the rest of its line. With -left and -width 4,
    // the 2 becomes "2", three blanks of filling and the separating blank.
    const struct {
        const char* what;
        std::initializer_list<const char*> flags;
        const char* table;
    } cases[] = {
        {"matrix, defaults", {"-from", "cpM"}, "1.5  2 \n 3  0 \n"},
        {"sequence: no blanks", {"-from", "cpS"}, " 1 0 1\n 0 1 0\n"},
        {"transposed", {"-from", "cpM", "-T"}, "1.5  3 \n 2  0 \n"},
        {"left, wider", {"-from", "cpM", "-left", "-width", "4"}, "1.5  2    \n3    0    \n"},
        {"width 0", {"-from", "cpS", "-width", "0"}, "101\n010\n"},
        {"six digits, pad", {"-from", "cpA", "-Nend", "2", "-pval", "0.1234567"},
         "0.25 0.5 \n0.123457 0.123457 \n 7 0.123457 \n"},
        {"window", {"-from", "cpS", "-Pstart", "2", "-Nstart", "2", "-right"}, " 1 0\n"},
    };
    for (const auto& c : cases) {
        ArgTokenList args;
        for (const char* t : c.flags) args.emplace_back(t, false);
        // The cases share one file name, so a copy must replace what the previous case wrote;
        // appended text would fail the next comparison.
        const std::string file = path("table.txt");
        for (const char* t : {"-to", file.c_str(), "-type", "file", "-quiet"}) args.emplace_back(t, false);
        CopyData(args);
        EXPECT_EQ(readFile(file), c.table) << c.what;
    }
    EXPECT_EQ(out.str(), "");

    // The stream's state does not reach the file; the report names it.
    out.precision(2);
    // With a precision of 2 the report shows the pad 0.125 as 0.12. Pattern 1 has its three cells,
    // so the file itself holds no padding.
    const std::string file = path("m.txt");
    ArgTokenList args = tokens({"-from", "cpA", "-to", file.c_str(), "-type", "file", "-Pend", "1", "-pval", "0.125"});
    CopyData(args);
    EXPECT_EQ(readFile(file), "0.25 0.5 0.75 \n");
    EXPECT_EQ(out.str(), "Copied (pad = 0.12) analysis cpA to file " + file +
                             "\n\tusing patterns(1...1) and neurons(1...3)\n");
    EXPECT_EQ(SystemVar::GetVarType(file), 'u');  // nothing stored
}

std::string help() { return "CopyData -help\n\n"; }

TEST_F(CopyDataTest, Failures)
{
    SystemVar::AddIntVar("cpInt", 1, false);
    const std::string missingDir = path("no/such/dir/out.txt");
    // The bogus type together with -Pend 0 fixes the order of the checks: the window error is the
    // one reported. In the "rows" case the missing end resolves to 2, which gives 3...2. On Linux,
    // /dev/full can be opened but refuses the data, so that case reaches the error for writing and
    // not the one for opening.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string message;
        bool withHelp;
    } cases[] = {
        {"missing source", {"-from", "cpNone", "-to", "x"}, "Error in CopyData : Sequence cpNone not found", true},
        {"an int is no source", {"-from", "cpInt", "-to", "x"}, "Error in CopyData : Sequence cpInt not found", true},
        {"past the longest row", {"-from", "cpS", "-to", "x", "-Nend", "4"},
         "Error in CopyData: Neuron range of 1...4 in a sequence with 3 neurons is invalid.", true},
        {"rows", {"-from", "cpS", "-to", "x", "-Pstart", "3"}, "Error in CopyData: Time range of 3...2 is invalid.",
         true},
        {"window before type", {"-from", "cpS", "-to", "x", "-Pend", "0", "-type", "bogus"},
         "Error in CopyData: Time range of 1...0 is invalid.", true},
        {"type", {"-from", "cpS", "-to", "x", "-type", "Mat"}, "Error in CopyData : unrecognized data type of Mat",
         true},
        {"held by an int", {"-from", "cpS", "-to", "cpInt", "-type", "mat"},
         "Error in CopyData : cpInt already exists as an integer.", true},
        {"held by a sequence", {"-from", "cpS", "-to", "cpS", "-type", "mat"},
         "Error in CopyData : cpS already exists as a sequence.", true},
        {"file cannot be opened", {"-from", "cpS", "-to", missingDir, "-type", "file"},
         "Error in CopyData unable to open file " + missingDir, false},
        {"file cannot be written", {"-from", "cpS", "-to", "/dev/full", "-type", "file"},
         "Error in CopyData unable to write file /dev/full", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArgTokenList args;
        for (const auto& t : c.args) args.emplace_back(t, false);
        const std::string err = "ERROR\n\n" + c.message + "\n\n";
        using Report = ::testing::Matcher<const std::string&>;
        // Where help is expected, the start of the page is enough, so its body may change freely.
        // Where it is not, the whole error text must match, which proves that no help follows.
        // Naming the matcher type gives both branches of the conditional one common type.
        const Report report =
            c.withHelp ? Report(::testing::StartsWith(err + help())) : Report(::testing::StrEq(err));
        // EXPECT_EXIT runs the command in a child process, so its exit leaves the remaining cases
        // to run.
        EXPECT_EXIT(CopyData(args), ::testing::ExitedWithCode(1), report);
    }
}

}  // namespace
