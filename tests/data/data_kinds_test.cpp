// Data kinds and the conversions the data commands share: -type words, the
// destination-name check, row/column windows, dense tables, transposes and
// the 0/1 pattern form of sequences.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "args/command_line.h"
#include "data/data_kinds.h"
#include "runtime_fixture.h"
#include "store/system_var.h"

namespace {

using Bytes = std::vector<std::vector<unsigned char>>;

// A command table with a recognisable help page for the failure reports.
struct Command {
    // The help page takes its name from this table, while the error line takes it from the
    // function name passed to the call under test. Tests that pass "LoadData" or "CombineData"
    // therefore expect that name in the message and a CopyData page below it.
    CommandLine ComL{"CopyData"};
    TArg<std::string> type{"-type", "destination data type {seq,mat,ana,file}", "seq"};
    TArg<std::string> to{"-to", "destination name"};
    TArg<int> firstRow{"-Pstart", "start pattern(or vector)", 1};
    TArg<int> lastRow{"-Pend", "end pattern(or vector) {-1 gives end time}", -1};
    TArg<int> firstCol{"-Nstart", "start neuron", 1};
    TArg<int> lastCol{"-Nend", "end neuron{-1 gives last neuron}", -1};

    Command()
    {
        ComL.description = "@CopyData( ... ) test page.\n";
        // The leading number tells how many flags follow, four here and two in the next call; it
        // has to change along with the list.
        ComL.IntSet(4, &firstRow, &lastRow, &firstCol, &lastCol);
        ComL.StrSet(2, &to, &type);
    }
    // Builds the complete expected error output. The help part is rendered from this same table,
    // so the tests can compare the whole text without holding a copy of the page.
    std::string report(const std::string& message) const
    {
        std::ostringstream help;
        ComL.DisplayHelp(help);
        return "ERROR\n\n" + message + "\n\n" + help.str();
    }
};

using DataKindsTest = testrt::RuntimeTest;

TEST_F(DataKindsTest, ReadDataTypeWords)
{
    const struct {
        const char* word;
        bool allowFile;
        DataListType kind;
        const char* noun;
        const char* unit;
    } cases[] = {
        {"seq", false, SeqData, "sequence", "patterns"},
        {"mat", false, MatData, "matrix", "vectors"},
        {"ana", true, AnaData, "analysis", "data lists"},
        {"file", true, FileData, "file", "lines"},
    };
    // The kind starts as NoData and the two strings start empty, so a call that left an output
    // untouched would fail. The ana case passes allowFile as true to show that the flag does not
    // shut out the other words.
    for (const auto& c : cases) {
        Command cmd;
        cmd.type.value = c.word;
        DataListType kind = NoData;
        std::string noun, unit;
        readDataType(cmd.type, kind, noun, unit, "CopyData", cmd.ComL, c.allowFile);
        EXPECT_EQ(kind, c.kind) << c.word;
        EXPECT_EQ(noun, c.noun) << c.word;
        EXPECT_EQ(unit, c.unit) << c.word;
    }
}

TEST_F(DataKindsTest, ReadDataTypeRefusesOtherWords)
{
    // The words must match exactly: a capital, the long noun, a trailing blank and the empty
    // string are refused even with files allowed. The word "file" is refused here just because
    // allowFile is false; the test above accepts it with true.
    const struct {
        const char* word;
        bool allowFile;
    } cases[] = {{"Seq", true}, {"sequence", true}, {"file", false}, {"", true}, {"seq ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Command cmd;
        cmd.type.value = c.word;
        DataListType kind = MatData;
        std::string noun, unit;
        EXPECT_EXIT(readDataType(cmd.type, kind, noun, unit, "LoadData", cmd.ComL, c.allowFile),
                    ::testing::ExitedWithCode(1),
                    ::testing::StrEq(cmd.report(std::string("Error in LoadData : unrecognized data type of ") +
                                                c.word)));
    }
}

// Gives the @ function entry something to point to. The name check needs the name to be taken, not
// the function to run.
void dummyCommand(ArgTokenList&) {}

TEST_F(DataKindsTest, ChkDataExists)
{
    // One name is stored for each kind of holder the check can report, so the refusals below can
    // name eight different ones.
    SystemVar::AddIntVar("kindsInt", 1, false);
    SystemVar::AddFloatVar("kindsFloat", 1.0f, false);
    SystemVar::AddStrVar("kindsStr", "x", false);
    SystemVar::AddAtFun("kindsAt", dummyCommand);
    SystemVar::IteratorList["kindsIter"].value.current = 1;
    SystemVar::insertSequence("kindsSeq", UISeq{{0}});
    SystemVar::insertData("kindsMat", Matrix{{1}}, MatData);
    SystemVar::insertData("kindsAna", Matrix{{1}}, AnaData);

    // The result tells the caller which case it has: false for a free name, which will be created,
    // and true for a name already held by the same kind, which will be replaced.
    const struct {
        const char* name;
        DataListType kind;
        bool replace;
    } accepted[] = {
        {"kindsFree", SeqData, false}, {"kindsFree", AnaData, false}, {"kindsSeq", SeqData, true},
        {"kindsMat", MatData, true},   {"kindsAna", AnaData, true},
    };
    for (const auto& c : accepted) {
        Command cmd;
        cmd.to.value = c.name;
        EXPECT_EQ(chkDataExists(cmd.to, c.kind, "CopyData", cmd.ComL), c.replace) << c.name;
    }

    // A name held by another kind is refused. Matrix and analysis entries are both inserted here
    // from a Matrix value, but they still count as different kinds, so kindsMat is refused for
    // AnaData and kindsAna for MatData.
    const struct {
        const char* name;
        DataListType kind;
        const char* held;
    } refused[] = {
        {"kindsInt", MatData, "an integer"},   {"kindsFloat", MatData, "a float"},
        {"kindsStr", SeqData, "a string"},     {"kindsAt", SeqData, "an @ function"},
        {"kindsIter", AnaData, "an iterator"}, {"kindsSeq", MatData, "a sequence"},
        {"kindsMat", SeqData, "a matrix"},     {"kindsAna", MatData, "an analysis"},
        {"kindsMat", AnaData, "a matrix"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Command cmd;
        cmd.to.value = c.name;
        EXPECT_EXIT(chkDataExists(cmd.to, c.kind, "CombineData", cmd.ComL), ::testing::ExitedWithCode(1),
                    ::testing::StrEq(cmd.report(std::string("Error in CombineData : ") + c.name +
                                                " already exists as " + c.held + ".")));
    }
}

// Rows and columns count from 1 and both ends belong to the window. The same type carries the raw
// flag values, where -1 as an end means the last one, and the resolved values. The cases fill it
// by position, so the order of the fields matters.
struct Window {
    int firstRow, lastRow, firstCol, lastCol;
};

// Runs setMatrixRange with the four flag values given.
template <class T>
Window resolve(Command& cmd, const Window& flags, const std::vector<std::vector<T>>& rows)
{
    cmd.firstRow.value = flags.firstRow;
    cmd.lastRow.value = flags.lastRow;
    cmd.firstCol.value = flags.firstCol;
    cmd.lastCol.value = flags.lastCol;
    Window w{0, 0, 0, 0};
    setMatrixRange(w.firstRow, w.lastRow, w.firstCol, w.lastCol, cmd.firstRow, cmd.lastRow, cmd.firstCol,
                   cmd.lastCol, rows, cmd.ComL, "CopyData");
    return w;
}

// The digits in the name are the row lengths. The longest row stands in the middle, so a width
// taken from the first or the last row would give a wrong limit.
const Matrix rows352 = {{1, 2, 3}, {1, 2, 3, 4, 5}, {1, 2}};

TEST_F(DataKindsTest, SetMatrixRangeAccepts)
{
    // Columns are measured against the longest row, not the rows in the window: row 3 has two
    // cells, yet column 5 is valid for it. A start one past the end, as in 6...5 or 1...0, is an
    // accepted empty column range.
    const struct {
        Window flags;
        Window resolved;
    } cases[] = {
        {{1, -1, 1, -1}, {1, 3, 1, 5}},
        {{2, 2, 3, 4}, {2, 2, 3, 4}},
        {{3, -1, 5, -1}, {3, 3, 5, 5}},
        {{1, 3, 6, 5}, {1, 3, 6, 5}},  // empty column range
        {{1, 1, 1, 0}, {1, 1, 1, 0}},  // last column 0, first 1: empty too
    };
    for (const auto& c : cases) {
        Command cmd;
        const Window w = resolve(cmd, c.flags, rows352);
        EXPECT_EQ(w.firstRow, c.resolved.firstRow);
        EXPECT_EQ(w.lastRow, c.resolved.lastRow);
        EXPECT_EQ(w.firstCol, c.resolved.firstCol);
        EXPECT_EQ(w.lastCol, c.resolved.lastCol);
    }
    // Byte rows of the same lengths resolve the same way.
    const Bytes bytes = {{1, 0, 1}, {0, 0, 0, 0, 1}, {0, 1}};
    Command cmd;
    // With -1 for both ends, the last row resolves to 3 and the last column to 5, the length of
    // the second byte row.
    const Window w = resolve(cmd, {1, -1, 2, -1}, bytes);
    EXPECT_EQ(w.lastRow, 3);
    EXPECT_EQ(w.lastCol, 5);
}

TEST_F(DataKindsTest, SetMatrixRangeRefuses)
{
    // Column 6...5 is accepted in the test above, but 7...5 is too far past the end. Rows have no
    // such allowance, so 3...2 fails. Only -1 stands for the end; -2 is taken as it is and
    // refused. The messages print resolved values, which is why a flag of -1 shows as 5 or 3. The
    // cases with 2147483647 make sure that the comparison does not overflow an int.
    const struct {
        Window flags;
        const char* message;
    } cases[] = {
        {{1, -1, 1, 6}, "Neuron range of 1...6 in a sequence with 5 neurons is invalid."},
        {{1, -1, 0, -1}, "Neuron range of 0...5 in a sequence with 5 neurons is invalid."},
        {{1, -1, 7, 5}, "Neuron range of 7...5 in a sequence with 5 neurons is invalid."},
        {{1, -1, 1, -2}, "Neuron range of 1...-2 in a sequence with 5 neurons is invalid."},
        // The column check comes first.
        {{3, 2, 1, 9}, "Neuron range of 1...9 in a sequence with 5 neurons is invalid."},
        {{3, 2, 1, -1}, "Time range of 3...2 is invalid."},
        {{1, 4, 1, -1}, "Time range of 1...4 is invalid."},
        {{0, -1, 1, -1}, "Time range of 0...3 is invalid."},
        {{1, 0, 1, -1}, "Time range of 1...0 is invalid."},
        {{1, -2, 1, -1}, "Time range of 1...-2 is invalid."},
        {{2147483647, 2147483647, 2147483647, 2147483647},
         "Neuron range of 2147483647...2147483647 in a sequence with 5 neurons is invalid."},
        {{1, -1, 2147483647, -1}, "Neuron range of 2147483647...5 in a sequence with 5 neurons is invalid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Command cmd;
        EXPECT_EXIT(resolve(cmd, c.flags, rows352), ::testing::ExitedWithCode(1),
                    ::testing::StrEq(cmd.report(std::string("Error in CopyData: ") + c.message)));
    }
}

TEST_F(DataKindsTest, SetMatrixRangeOnNoRowsAlwaysFails)
{
    // With no rows the width is 0 and an end of -1 resolves to 0. The columns 1...0 then pass as
    // an empty range, and it is the row check that refuses the call: there is no row 1 to start
    // from.
    const struct {
        Window flags;
        const char* message;
    } cases[] = {
        {{1, -1, 1, -1}, "Time range of 1...0 is invalid."},
        {{1, 1, 1, 0}, "Time range of 1...1 is invalid."},
        {{1, 0, 1, -1}, "Time range of 1...0 is invalid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Command cmd;
        EXPECT_EXIT(resolve(cmd, c.flags, Matrix{}), ::testing::ExitedWithCode(1),
                    ::testing::StrEq(cmd.report(std::string("Error in CopyData: ") + c.message)));
    }
    // Empty rows give a longest row of 0: only an empty column range fits.
    Command cmd;
    const Window w = resolve(cmd, {1, -1, 1, -1}, Matrix{{}, {}});
    EXPECT_EQ(w.lastRow, 2);
    EXPECT_EQ(w.lastCol, 0);
    // The width is 0, so column 1 as an explicit end lies past it, while the end of -1 in the call
    // above resolved to 0 and was accepted.
    EXPECT_EXIT(resolve(cmd, {1, -1, 1, 1}, Matrix{{}, {}}), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("Neuron range of 1...1 in a sequence with 0 neurons is invalid."));
}

TEST_F(DataKindsTest, Convert2Mat)
{
    // The source does not contain 9, so a 9 in a result can only be padding.
    const Matrix rows = {{1, 2, 3}, {4}};
    const struct {
        const char* what;
        Window w;
        bool transpose;
        Matrix table;
    } cases[] = {
        {"whole, padded", {1, 2, 1, 3}, false, {{1, 2, 3}, {4, 9, 9}}},
        {"whole, transposed", {1, 2, 1, 3}, true, {{1, 4}, {2, 9}, {3, 9}}},
        {"past the short row", {2, 2, 2, 3}, false, {{9, 9}}},
        {"inner window", {1, 1, 2, 2}, false, {{2}}},
        {"inner window, transposed", {1, 2, 2, 3}, true, {{2, 9}, {3, 9}}},
        {"empty column range", {1, 2, 4, 3}, false, {{}, {}}},
        {"empty column range, transposed", {1, 2, 4, 3}, true, {}},
    };
    // In the transposed window {1, 2, 2, 3}, columns 2 and 3 become rows: {2, 9} and {3, 9}, where
    // the nines stand for the cells that row {4} lacks. An empty column range keeps its two rows
    // when copied straight, but gives no rows when transposed, because there is no column to turn
    // into one.
    for (const auto& c : cases) {
        EXPECT_EQ(Convert2Mat(rows, c.w.firstRow, c.w.lastRow, c.w.firstCol, c.w.lastCol, c.transpose, 9.0f),
                  c.table)
            << c.what;
    }
    // A source row of no cells at all: the whole row is padding.
    EXPECT_EQ(Convert2Mat(Matrix{{}, {5, 6}}, 1, 2, 1, 2, false, -1.5f), (Matrix{{-1.5f, -1.5f}, {5, 6}}));
}

TEST_F(DataKindsTest, TransposeMatrix)
{
    // The result has one row per column of the longest source row, and missing cells become 0. Row
    // {4} therefore supplies 4, 0, 0 to the second column.
    EXPECT_EQ(transposeMatrix(Matrix{{1, 2, 3}, {4}}), (Matrix{{1, 4}, {2, 0}, {3, 0}}));
    // Rows without cells have no columns to turn into rows, so the number of source rows is lost:
    // three empty rows and no rows at all give the same result.
    EXPECT_EQ(transposeMatrix(Matrix{{}, {}, {}}), Matrix{});
    EXPECT_EQ(transposeMatrix(Matrix{}), Matrix{});
    // The first row is empty, so the number of result rows has to come from the longest row.
    EXPECT_EQ(transposeMatrix(Matrix{{}, {7, 8}}), (Matrix{{0, 7}, {0, 8}}));
    EXPECT_EQ(transposeMatrix(Bytes{{1, 0, 1}, {}, {0, 1}}), (Bytes{{1, 0, 0}, {0, 0, 1}, {1, 0, 0}}));
}

TEST_F(DataKindsTest, UISeqToPtnSeq)
{
    const UISeq seq = {{0, 3}, {}, {1}};
    // Without a length, a row ends at its highest index: {0, 3} gives four cells, {1} gives two
    // and the empty pattern gives none. The rows are therefore ragged.
    EXPECT_EQ(UISeqToPtnSeq(seq), (Bytes{{1, 0, 0, 1}, {}, {0, 1}}));
    // A given length applies to each row, so the shorter ones are filled with zeros and the empty
    // pattern becomes five of them.
    EXPECT_EQ(UISeqToPtnSeq(seq, 5), (Bytes{{1, 0, 0, 1, 0}, {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}}));
    // An index at or past a given length stays out of the row.
    EXPECT_EQ(UISeqToPtnSeq(seq, 3), (Bytes{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(UISeqToPtnSeq(UISeq{}), Bytes{});
}

}  // namespace
