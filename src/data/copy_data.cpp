// @CopyData: reads its source as float rows, cuts the requested window into
// a dense table (cells the source does not reach take the pad value) and
// stores it under a kind, or writes it as a plain text table.
#include "data/copy_data.h"

#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>

#include "core/output.h"
#include "args/command_line.h"
#include "calc/string_eval.h"
#include "data/data_kinds.h"
#include "core/error_report.h"
#include "store/system_var.h"

// Copies a window of a sequence, matrix, analysis or function result into a new table, and either
// stores that table under a name or writes it to a text file. The flags are parsed first, then the
// source is read as float rows, the window is resolved against those rows, and Convert2Mat cuts,
// pads and optionally transposes it. Both destinations receive that same table. The progress line
// is written in pieces along the way, so the order of the steps is also the order of the printed
// text.
void CopyData(ArgTokenList& args)
{
    static const std::string FunctionName = "CopyData";
    static TArg<int> Pstart("-Pstart", "start pattern(or vector)", 1);
    static TArg<int> Pend("-Pend", "end pattern(or vector) {-1 gives end time}", -1);
    static TArg<int> Nstart("-Nstart", "start neuron", 1);
    static TArg<int> Nend("-Nend", "end neuron{-1 gives last neuron}", -1);
    static TArg<int> Width("-width", "spacing for file output", 2);
    static TArg<std::string> To("-to", "destination name");
    static TArg<std::string> Type("-type", "destination data type {seq,mat,ana,file}", "seq");
    static TArg<std::string> From("-from", "data structure to be copied from");
    static FlagArg Transpose("-T", "-noT", "transpose data", false);
    static FlagArg Pad("-pad", "-nopad", "pad data with -pval", false);
    static FlagArg Left("-left", "-right", "make the file output left justified", false);
    static FlagArg Noisy("-noisy", "-quiet", "display information", true);
    static TArg<double> Pval("-pval", "value to pad with for transpose or for -pad", 0.0);
    // Built on the first call only. It keeps the addresses of the flags above, which is why they
    // are static as well; the number leading each Set call has to match the count of flags after
    // it.
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
            "@CopyData( ... ) copies and converts one data structure to another.\n"
            "If you transpose or switch data types then CopyData automatically\n"
            "pads. The destination data structure cannot also be the copied\n"
            "data structure... You must copy to a temporary first.\n";
        c.IntSet(5, &Pstart, &Pend, &Nstart, &Nend, &Width);
        c.StrSet(3, &To, &Type, &From);
        c.FlagSet(4, &Transpose, &Pad, &Left, &Noisy);
        c.DblSet(1, &Pval);
        return c;
    }();
    ComL.Process(args);

    const std::string& from = From.value;
    const std::string& to = To.value;

    // The source, read whole before anything is stored, so -to may name it.
    Matrix rows;
    std::string sourceNoun;
    bool sourceIsSequence = false;
    // The prefix decides before any variable lookup, so a name that begins with fnName is
    // evaluated and not looked up. The result forms a table of a single row.
    if (from.compare(0, fnName.size(), fnName) == 0) {
        rows.push_back(CalcFn(from));
        sourceNoun = "function";
    } else {
        switch (SystemVar::GetVarType(from)) {
        case 'S':
            rows = UISeqToMatrix(SystemVar::getSequence(from, FunctionName, ComL));
            sourceNoun = "sequence";
            sourceIsSequence = true;
            break;
        case 'M':
            rows = SystemVar::getMatrix(from, FunctionName, ComL);
            sourceNoun = "matrix";
            break;
        case 'A':
            rows = SystemVar::getAnalysis(from, FunctionName, ComL);
            sourceNoun = "analysis";
            break;
        default: ErrorExit("Error in " + FunctionName + " : Sequence " + from + " not found", ComL);
        }
    }

    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    // Resolved against the source as read, before any transposing: with -T, patterns still select
    // source rows and neurons source columns.
    setMatrixRange(firstRow, lastRow, firstCol, lastCol, Pstart, Pend, Nstart, Nend, rows, ComL,
                   FunctionName);

    DataListType kind = NoData;
    std::string noun, unit;
    readDataType(Type, kind, noun, unit, FunctionName, ComL, true);

    const std::string window = "\tusing patterns(" + std::to_string(firstRow) + "..." +
                               std::to_string(lastRow) + ") and neurons(" + std::to_string(firstCol) +
                               "..." + std::to_string(lastCol) + ")";

    std::ostream& out = *Output::StdOut;
    const bool noisy = Noisy.value;
    if (noisy) out << "Copied ";
    const Matrix table = Convert2Mat(rows, firstRow, lastRow, firstCol, lastCol, Transpose.value,
                                     static_cast<float>(Pval.value));
    if (noisy)
        out << (Transpose.value ? "(transposed, pad = " : "(pad = ") << Pval.value << ") " << sourceNoun
            << " " << from << " to ";

    // This branch returns early, so a file copy neither checks for nor stores a variable.
    if (kind == FileData) {
        std::ofstream file(to, std::ios::out | std::ios::trunc);
        if (!file) ErrorExit("Error in " + FunctionName + " unable to open file " + to);
        // Justification stays set on the stream, whereas setw lasts for one value and is repeated
        // for each cell.
        file << (Left.value ? std::left : std::right);
        for (const auto& row : table) {
            for (float cell : row) {
                // The width is a minimum and cuts nothing off: at the default 2, right-justified,
                // 1 becomes " 1" while 0.25 keeps its four characters.
                file << std::setw(Width.value) << static_cast<double>(cell);
                // Sequence cells are separated by the width alone, so 1 0 1 gives " 1 0 1" at
                // width 2 but "101" at width 1. Other sources get a space after every cell, the
                // last included, which keeps wide values apart.
                if (!sourceIsSequence) file << ' ';
            }
            file << '\n';
        }
        // A table that did not reach the disk whole is not reported as copied.
        CloseWrittenFile(file, "Error in " + FunctionName + " unable to write file " + to);
        if (noisy) out << "file " << to << "\n" << window << std::endl;
        return;
    }

    // Asked before insertData, since afterwards the name would exist either way and the report
    // could not tell replace from create.
    const bool replace = chkDataExists(To, kind, FunctionName, ComL);
    if (noisy) out << (replace ? "replace " : "create ") << noun << " " << to << "\n" << window << std::endl;
    SystemVar::insertData(to, table, kind);
}
