// @SaveData: text and MATLAB level-4 writers for every kind of named data and
// for script variables. The data name is checked before the file is touched,
// and the file is checked after closing, so that a mistyped name never wipes
// a file and a failed write is never reported as written.
#include "data/save_data.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "core/output.h"
#include "args/command_line.h"
#include "args/convert.h"
#include "data/data_kinds.h"
#include "data/matlab_file.h"
#include "store/network_globals.h"
#include "core/error_report.h"
#include "store/system_var.h"

namespace {

std::int32_t nameLength(const std::string& name) { return static_cast<std::int32_t>(name.size() + 1); }

std::size_t longestRow(const Matrix& rows)
{
    std::size_t longest = 0;
    for (const auto& row : rows)
        if (row.size() > longest) longest = row.size();
    return longest;
}

// Matrices and analyses. MATLAB stores column by column, so the rows are
// transposed first: each written row is then one column of the structure.
void writeRows(std::ostream& out, const std::string& name, Matrix rows, bool pad, bool matlab)
{
    if (matlab) rows = transposeMatrix(rows);
    const std::size_t longest = longestRow(rows);
    if (matlab) {
        WriteMATLABHeader(out, static_cast<std::int32_t>(longest), static_cast<std::int32_t>(rows.size()),
                          nameLength(name), false, false);
        WriteMATLABName(out, name);
    }
    for (const auto& row : rows) {
        for (float v : row) {
            if (matlab)
                WriteMATLABDouble(out, static_cast<double>(v));
            else
                out << static_cast<double>(v) << " ";
        }
        if (pad)
            for (std::size_t k = row.size(); k < longest; ++k) {
                if (matlab)
                    WriteMATLABDouble(out, 0.0);
                else
                    out << "0 ";
            }
        if (!matlab) out << "\n";
    }
}

// A single number as a 1 x 1 record.
void writeScalarRecord(std::ostream& out, const std::string& name, double value)
{
    WriteMATLABHeader(out, 1, 1, nameLength(name), false, false);
    WriteMATLABName(out, name);
    WriteMATLABDouble(out, value);
}

// Text of a string variable as a 1 x length text record of signed byte codes.
void writeTextRecord(std::ostream& out, const std::string& name, const std::string& text)
{
    WriteMATLABHeader(out, 1, static_cast<std::int32_t>(text.size()), nameLength(name), false, true);
    WriteMATLABName(out, name);
    for (char c : text) WriteMATLABDouble(out, static_cast<double>(static_cast<signed char>(c)));
}

// Whether a sequence needs the closing entry (T, N, 0) that fixes its size:
// not when its last pattern already ends at neuron N (index N - 1).
bool needsClosing(const UISeq& seq, std::uint64_t N)
{
    if (seq.empty() || seq.back().empty()) return true;
    return static_cast<std::uint64_t>(seq.back().back()) + 1 != N;
}

// Sequences. N is the network's neuron count; text and MATLAB files count
// patterns and neurons from 1.
void writeSequence(std::ostream& out, const std::string& name, const UISeq& seq, bool pad, bool matlab)
{
    const std::uint64_t N = ni;
    const std::uint64_t T = seq.size();
    if (!matlab && !pad) {
        // One line "pattern neuron 1" per active neuron.
        for (std::uint64_t p = 0; p < T; ++p)
            for (unsigned i : seq[p]) out << p + 1 << " " << static_cast<std::uint64_t>(i) + 1 << " 1\n";
        if (needsClosing(seq, N)) out << T << " " << N << " 0\n";
    } else if (!matlab) {
        // One line of 0/1 per pattern, at least N values long.
        for (const auto& pattern : seq) {
            std::int64_t next = 0;  // first neuron not yet written
            for (unsigned i : pattern) {
                for (std::int64_t n = next; n < static_cast<std::int64_t>(i); ++n) out << "0 ";
                out << "1 ";
                next = static_cast<std::int64_t>(i) + 1;
            }
            for (std::int64_t n = next; n < static_cast<std::int64_t>(N); ++n) out << "0 ";
            out << "\n";
        }
    } else if (!pad) {
        // The sparse triplet form: count x 3, columns pattern, neuron, value.
        const bool closing = needsClosing(seq, N);
        std::uint64_t count = closing ? 1 : 0;
        for (const auto& pattern : seq) count += pattern.size();
        WriteMATLABHeader(out, static_cast<std::int32_t>(count), 3, nameLength(name), false, false);
        WriteMATLABName(out, name);
        for (std::uint64_t p = 0; p < T; ++p)
            for (std::size_t k = 0; k < seq[p].size(); ++k) WriteMATLABDouble(out, static_cast<double>(p + 1));
        if (closing) WriteMATLABDouble(out, static_cast<double>(T));
        for (const auto& pattern : seq)
            for (unsigned i : pattern) WriteMATLABDouble(out, static_cast<double>(i) + 1.0);
        if (closing) WriteMATLABDouble(out, static_cast<double>(N));
        for (const auto& pattern : seq)
            for (std::size_t k = 0; k < pattern.size(); ++k) WriteMATLABDouble(out, 1.0);
        if (closing) WriteMATLABDouble(out, 0.0);
    } else {
        // The full 0/1 matrix, T patterns by L neurons, L the highest index + 1.
        const PtnSeq neurons = transposeMatrix(UISeqToPtnSeq(seq, 0));
        WriteMATLABHeader(out, static_cast<std::int32_t>(T), static_cast<std::int32_t>(neurons.size()),
                          nameLength(name), false, false);
        WriteMATLABName(out, name);
        for (const auto& row : neurons)
            for (unsigned char on : row) WriteMATLABDouble(out, on ? 1.0 : 0.0);
    }
}

}  // namespace

void SaveData(ArgTokenList& args)
{
    static const std::string FunctionName = "SaveData";
    static TArg<std::string> DataName("-from", "data structure name");
    static TArg<std::string> FileName("-to", "file name");
    static FlagArg Pad("-pad", "-nopad", "Fill in with zeros", false);
    static FlagArg Append("-append", "-overwrite", "Append existing file", false);
    static FlagArg Matlab("-matlab", "-ascii", "Use the MATLAB format", false);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "@SaveData( ... ) saves data to file.\n";
        c.StrSet(2, &DataName, &FileName);
        c.FlagSet(3, &Pad, &Append, &Matlab);
        return c;
    }();
    ComL.Process(args);

    const std::string& name = DataName.value;
    const std::string& file = FileName.value;
    const bool pad = Pad.value;
    const bool matlab = Matlab.value;

    // Find what to write before the file is emptied or recorded.
    const char kind = SystemVar::GetVarType(name);
    UISeq sequence;
    Matrix rows;
    std::string word;  // the kind's word in the report line
    switch (kind) {
    case 'S':
        sequence = SystemVar::getSequence(name, FunctionName, ComL);
        word = "sequence";
        break;
    case 'M':
        rows = SystemVar::getMatrix(name, FunctionName, ComL);
        word = "matrix";
        break;
    case 'A':
        rows = SystemVar::getAnalysis(name, FunctionName, ComL);
        word = "analysis";
        break;
    case 'i': word = "integer"; break;
    case 'f': word = "float"; break;
    case 's': word = isNumeric(SystemVar::StrVar.at(name).value) ? "number" : "string"; break;
    default: ErrorExit("Error in " + FunctionName + " : Data Structure " + name + " not found", ComL);
    }

    if (!Append.value) std::ofstream(file, std::ios::out | std::ios::trunc).close();
    SystemVar::AddSavedFile(file, name);

    std::ios::openmode mode = std::ios::out;
    if (matlab) mode |= std::ios::binary;
    if (Append.value) mode |= std::ios::app;
    std::ofstream out(file, mode);
    if (!out) ErrorExit("Error in " + FunctionName + " : Unable to open " + file + " for writing", ComL);

    switch (kind) {
    case 'S': writeSequence(out, name, sequence, pad, matlab); break;
    case 'M':
    case 'A': writeRows(out, name, rows, pad, matlab); break;
    case 'i': {
        const int value = SystemVar::IntVar.at(name).value;
        if (matlab)
            writeScalarRecord(out, name, static_cast<double>(value));
        else
            out << value << "\n";
        break;
    }
    case 'f': {
        const double value = static_cast<double>(SystemVar::FloatVar.at(name).value);
        if (matlab)
            writeScalarRecord(out, name, value);
        else
            out << value << "\n";
        break;
    }
    default: {  // 's'
        const std::string text = SystemVar::StrVar.at(name).value;
        if (!matlab)
            out << text << "\n";
        else if (word == "number")
            writeScalarRecord(out, name, from_string<double>(text));
        else
            writeTextRecord(out, name, text);
        break;
    }
    }

    CloseWrittenFile(out, FunctionName, file);

    *Output::StdOut << "Wrote " << word << " " << name << " to file " << file << std::endl;
}
