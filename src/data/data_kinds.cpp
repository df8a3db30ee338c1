// Data kinds, destination checks and shared conversions of the data commands.
#include "data/data_kinds.h"

#include <algorithm>

// Looks the type text up in a fixed table and hands back the kind with the words the commands use
// in their messages: noun names the structure, unit its rows.
void readDataType(const TArg<std::string>& typeArg, DataListType& kind, std::string& noun,
                  std::string& unit, const std::string& fn, const CommandLine& ComL, bool allowFile)
{
    struct KindWord {
        const char* word;
        DataListType kind;
        const char* noun;
        const char* unit;
    };
    static const KindWord words[] = {
        {"seq", SeqData, "sequence", "patterns"},
        {"mat", MatData, "matrix", "vectors"},
        {"ana", AnaData, "analysis", "data lists"},
        {"file", FileData, "file", "lines"},
    };
    kind = NoData;
    for (const KindWord& w : words) {
        // Without allowFile the word "file" is skipped, so it ends in the same error as an unknown
        // type.
        if (w.kind == FileData && !allowFile) continue;
        if (typeArg.value == w.word) {
            kind = w.kind;
            noun = w.noun;
            unit = w.unit;
            return;
        }
    }
    ErrorExit("Error in " + fn + " : unrecognized data type of " + typeArg.value, ComL);
}

// Returns true if the name holds data of the requested kind and may be replaced, false if it is
// free. Any other existing variable stops the command, so a matrix cannot overwrite a sequence of
// the same name.
bool chkDataExists(const TArg<std::string>& nameArg, DataListType kind, const std::string& fn,
                   const CommandLine& ComL)
{
    const std::string& name = nameArg.value;
    const std::string type = SystemVar::GetVarTypeName(name);
    if (type == "unknown") return false;
    if ((type == "sequence" && kind == SeqData) || (type == "matrix" && kind == MatData) ||
        (type == "analysis" && kind == AnaData))
        return true;
    const char first = type[0];
    const std::string article = (first == '@' || first == 'a' || first == 'i') ? "an " : "a ";
    // No value is returned after this, so the function depends on ErrorExit not coming back.
    ErrorExit("Error in " + fn + " : " + name + " already exists as " + article + type + ".", ComL);
}

// Bounds are 1-based and inclusive, and the rows firstRow..lastRow must exist in the source.
// Columns may run past a row's end.
std::vector<std::vector<float>> Convert2Mat(const Matrix& rows, int firstRow, int lastRow,
                                            int firstCol, int lastCol, bool transpose, float pad)
{
    const int nP = lastRow - firstRow + 1;
    const int nN = lastCol - firstCol + 1;
    std::vector<std::vector<float>> table;
    // The table is filled with pad first and then overwritten where the source has data. The max
    // guards keep a negative extent from becoming a huge unsigned size.
    if (transpose)
        table.assign(static_cast<std::size_t>(std::max(nN, 0)),
                     std::vector<float>(static_cast<std::size_t>(std::max(nP, 0)), pad));
    else
        table.assign(static_cast<std::size_t>(std::max(nP, 0)),
                     std::vector<float>(static_cast<std::size_t>(std::max(nN, 0)), pad));
    for (int i = 0; i < nP; ++i) {
        const std::vector<float>& row = rows[static_cast<std::size_t>(firstRow - 1 + i)];
        // Stops at the row's end or at lastCol, whichever comes first. With columns 2 to 4 and a
        // row of 3 values, j runs over 1 and 2 and fills cells 0 and 1; the third cell keeps the
        // pad.
        const long long end = std::min<long long>(static_cast<long long>(row.size()), lastCol);
        for (long long j = firstCol - 1; j < end; ++j) {
            const auto c = static_cast<std::size_t>(j - firstCol + 1);
            if (transpose)
                table[c][static_cast<std::size_t>(i)] = row[static_cast<std::size_t>(j)];
            else
                table[static_cast<std::size_t>(i)][c] = row[static_cast<std::size_t>(j)];
        }
    }
    return table;
}

// Expands lists of firing neuron indices into rows of 0 and 1. A non-zero n fixes the length of
// every row; 0 lets each pattern set its own.
PtnSeq UISeqToPtnSeq(const UISeq& sequence, unsigned n)
{
    PtnSeq rows;
    rows.reserve(sequence.size());
    for (const auto& pattern : sequence) {
        std::size_t length = n;
        // Takes the last index as the highest, which holds for ascending patterns: {0, 3} gives
        // the four cells 1 0 0 1. An empty pattern gives an empty row.
        if (n == 0) length = pattern.empty() ? 0 : static_cast<std::size_t>(pattern.back()) + 1;
        std::vector<unsigned char> row(length, 0);
        // Indices at or beyond the row length are dropped, which is how a fixed n cuts off higher
        // neurons.
        for (unsigned index : pattern)
            if (index < length) row[index] = 1;
        rows.push_back(std::move(row));
    }
    return rows;
}
