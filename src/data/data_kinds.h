// Kinds of named data structure with their -type words, the check that a
// destination name may be created or replaced, and the conversions that the
// data commands share: row/column windows, dense tables, transposes and the
// 0/1 pattern form of sequences.
#pragma once

#include <string>
#include <vector>

#include "args/command_line.h"
#include "core/error_report.h"
#include "store/system_var.h"

// A sequence as rows of 0/1 bytes, one per pattern.
using PtnSeq = std::vector<std::vector<unsigned char>>;

// Sets kind, noun and unit word from the -type flag's word ("seq", "mat",
// "ana", and "file" when allowFile is set); anything else is fatal.
void readDataType(const TArg<std::string>& typeArg, DataListType& kind, std::string& noun,
                  std::string& unit, const std::string& fn, const CommandLine& ComL,
                  bool allowFile = false);

// False when the destination name is free, true when a structure of the same
// kind holds it; any other holder is fatal.
bool chkDataExists(const TArg<std::string>& nameArg, DataListType kind, const std::string& fn,
                   const CommandLine& ComL);

// Resolves the 1-based inclusive window of rows (first/last) and columns
// (first/last) from its four flags, -1 standing for the end; fatal when the
// window does not fit the rows.
template <class T>
void setMatrixRange(int& firstRow, int& lastRow, int& firstCol, int& lastCol,
                    const TArg<int>& firstRowArg, const TArg<int>& lastRowArg,
                    const TArg<int>& firstColArg, const TArg<int>& lastColArg,
                    const std::vector<std::vector<T>>& rows, const CommandLine& ComL,
                    const std::string& fn)
{
    firstRow = firstRowArg.value;
    lastRow = lastRowArg.value;
    firstCol = firstColArg.value;
    lastCol = lastColArg.value;
    long long longest = 0;
    for (const auto& row : rows)
        if (static_cast<long long>(row.size()) > longest) longest = static_cast<long long>(row.size());
    const long long count = static_cast<long long>(rows.size());
    if (lastCol == -1) lastCol = static_cast<int>(longest);
    if (lastRow == -1) lastRow = static_cast<int>(count);
    if (!(lastCol <= longest && firstCol >= 1 && firstCol <= static_cast<long long>(lastCol) + 1))
        ErrorExit("Error in " + fn + ": Neuron range of " + std::to_string(firstCol) + "..." +
                      std::to_string(lastCol) + " in a sequence with " + std::to_string(longest) +
                      " neurons is invalid.",
                  ComL);
    if (!(1 <= lastRow && lastRow <= count && 1 <= firstRow && firstRow <= lastRow))
        ErrorExit("Error in " + fn + ": Time range of " + std::to_string(firstRow) + "..." +
                      std::to_string(lastRow) + " is invalid.",
                  ComL);
}

// A dense table of the window, every cell first set to pad; transposed on
// request (columns become rows).
std::vector<std::vector<float>> Convert2Mat(const Matrix& rows, int firstRow, int lastRow,
                                            int firstCol, int lastCol, bool transpose, float pad);

// The transpose of ragged rows: L rows (L the longest row) of R elements,
// missing elements 0. No rows, or only empty rows, give no rows.
template <class T>
std::vector<std::vector<T>> transposeMatrix(const std::vector<std::vector<T>>& rows)
{
    std::size_t longest = 0;
    for (const auto& row : rows) longest = row.size() > longest ? row.size() : longest;
    std::vector<std::vector<T>> result(longest, std::vector<T>(rows.size(), T(0)));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j) result[j][i] = rows[i][j];
    return result;
}

// The 0/1 byte rows of a sequence; a row is n long, or with n = 0 as long as
// its pattern's last index + 1. Indices at or past n are left out.
PtnSeq UISeqToPtnSeq(const UISeq& sequence, unsigned n = 0);
