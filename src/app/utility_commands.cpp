// The utility commands. @ExportVars, ^PickSeq and @SetStream declare flags;
// the other six read their tokens themselves, and a first "-help" prints
// their help text and ends the process with status 1.
#include "app/utility_commands.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "core/output.h"
#include "app/program.h"
#include "args/command_line.h"
#include "args/convert.h"
#include "calc/calculator.h"
#include "random/noise.h"
#include "core/error_report.h"
#include "store/program_state.h"
#include "store/system_var.h"
#include "core/tolerance.h"

namespace {

// One deviate of the ^PickSeq generator, seeding all generators first when
// that has not happened yet.
double pickSeqDraw()
{
    program::mainPgm->ensureSeeds();
    return program::mainPgm->PickSeqNoise.TRandDbl();
}

// Index of a uniformly chosen string among n. The factor stays below n for
// every deviate in [0, 1], so the index lies in 0..n-1.
std::size_t uniformPick(std::size_t n)
{
    const double u = pickSeqDraw();
    const double scale = static_cast<double>(n) - FloatEpsilon;
    return static_cast<std::size_t>(u * scale);
}

// Redirects one output. out is the pointer to change, file the redirection
// file that this output owns and path the path it was opened on.
void redirect(const std::string& target, std::ostream*& out, std::unique_ptr<std::ofstream>& file,
              std::string& path)
{
    if (target == "{noarg}") return;
    if (target == "StdOut") {
        out = &std::cout;
        return;
    }
    if (target == "StdErr") {
        out = &std::cerr;
        return;
    }
    // The file given up is flushed and checked first: one that could not take
    // its text is reported before anything else happens.
    if (file) {
        file->flush();
        Output::CheckWritten(file.get(), path);
    }
    // Open the new file before giving up the old one, so that a failure is
    // reported on the error output that was in force before this call.
    auto opened = std::make_unique<std::ofstream>(target.c_str(), std::ios::out | std::ios::app);
    if (!opened->is_open()) ErrorExit("Error in SetStream : Unable to open " + target + " for writing");
    if (file) file->close();
    file = std::move(opened);
    path = target;
    out = file.get();
}

// The two outputs may name one file, each appending through its own stream.
// Like the standard error stream, the error file then writes every text at
// once and first flushes the normal output, so the file holds all texts in
// the order they were written, a fatal report included. Re-tied after every
// change, so that it never refers to a file that has been closed.
void keepErrorFileInOrder()
{
    if (!Output::StdErrFile) return;
    Output::StdErrFile->setf(std::ios::unitbuf);
    Output::StdErrFile->tie(Output::StdOut);
}

}  // namespace

void ExportVars(ArgTokenList& args)
{
    static const std::string FunctionName = "ExportVars";
    static TArg<std::string> FileName("-to", "file name");
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "@ExportVars(...) exports variable data to a file.\n";
        c.StrSet(1, &FileName);
        return c;
    }();
    ComL.Process(args);
    SystemVar::exportVars(FileName.value);
}

void DeleteData(ArgTokenList& args)
{
    if (args.empty()) ErrorExit("Error in : DeleteData : expects at least one argument.");
    if (FirstIsHelp(args))
        ExitWithHelp(
            "DeleteData -help\n\n@DeleteData( data1 ... dataN ) removes a list of data structures from "
            "memory.",
            2);
    for (const ArgToken& a : args) SystemVar::deleteData(a.first);
}

void CreateVar(ArgTokenList& args)
{
    if (args.empty()) ErrorExit("Error in CreateVar: expects at least one argument.");
    if (FirstIsHelp(args))
        ExitWithHelp(
            "CreateVar -help\n\n@CreateVar( ... ) takes a list of one or more variables,\neach followed by "
            "its new value, and creates the variables.\nUnlike most functions, CreateVar does not require "
            "any preceeding flags.\n",
            1);
    if (args.size() % 2 != 0) ErrorExit("Error in CreateVar: You do not have and even number of arguments.");
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& name = args[i].first;
        if (SystemVar::GetVarType(name) != 'u')
            ErrorExit("Error in CreateVar: " + name + " already exists as a variable.");
        SystemVar::AddStrVar(name, args[i + 1].first, false);
    }
}

void SeedRNG(ArgTokenList& args)
{
    if (!args.empty()) {
        if (FirstIsHelp(args))
            ExitWithHelp(
                "SeedRNG -help\n\n@SeedRNG() resets the random number generators with\ncurrent value of "
                "seed.",
                2);
        ErrorExit("Error in SeedRNG: no arguments expected.");
    }
    program::mainPgm->setAllSeeds();
}

std::string RandomSeed(ArgTokenList& args)
{
    if (!args.empty()) {
        if (FirstIsHelp(args))
            ExitWithHelp("RandomSeed -help\n\n^RandomSeed() returns a random integer from 0 to 32767.", 2);
        ErrorExit("Error in RandomSeed: no arguments expected.");
    }
    ProgramState::ensureUserNoise();
    const double u = Calc::UserNoise.TRandDbl();
    // 1 to 32767, and 32768 when the deviate is exactly 1.
    const auto value = static_cast<long>(u * 32767.0 + 1.0);
    return std::to_string(value);
}

void FileReset(ArgTokenList& args)
{
    if (args.empty()) ErrorExit("Error in FileReset... no arguments given");
    if (FirstIsHelp(args))
        ExitWithHelp("FileReset -help\n\n@FileReset( file1 file2 ... fileN ) deletes the given files.", 2);
    for (const ArgToken& a : args) {
        // Opening with truncation creates or empties the file; a path that
        // cannot be opened is passed over.
        std::ofstream file(a.first.c_str(), std::ios::out | std::ios::trunc);
    }
}

std::string Num2Int(ArgTokenList& args)
{
    if (args.size() == 1 && FirstIsHelp(args))
        ExitWithHelp(
            "Num2Int -help\n\n^Num2Int( ... ) converts a numerical string into an integer.\nUnlike most "
            "functions, Num2Int does not require any preceeding flags.\n",
            1);
    if (args.size() != 1) ErrorExit("Error in Num2Int: expects exactly one argument.");
    return std::to_string(from_string<int>(args[0].first));
}

std::string PickSeq(ArgTokenList& args)
{
    static const std::string FunctionName = "PickSeq";
    static StrArgList SeqList("-seq", "# of sequences and list of sequences", false);
    static DblArgList ProbList("-prob", "# of sequences and ratio to pick sequence");
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
            "^PickSeq( ... ) randomly selects a sequence name(or any string)\nfrom a list. The ratio to pick "
            "each sequence can also be specified.\n";
        c.DblListSet(1, &ProbList);
        c.StrListSet(1, &SeqList);
        return c;
    }();
    ComL.Process(args);

    const std::vector<std::string>& names = SeqList.value;
    const std::vector<double>& probs = ProbList.value;
    const std::size_t n = names.size();
    if (n == 0) ErrorExit("Error in PickSeq : no strings given.", ComL);
    if (n == 1) return names[0];
    if (probs.empty()) return names[uniformPick(n)];
    if (probs.size() != n) ErrorExit("Error in PickSeq : string list and prob list have different sizes.", ComL);

    double sum = 0.0;
    for (double p : probs) {
        if (p < 0) {
            // The value is written in the error output's current number format.
            std::ostringstream text;
            text.flags(Output::StdErr->flags());
            text.precision(Output::StdErr->precision());
            text << p;
            ErrorExit("Error in PickSeq : invalid probability : " + text.str(), ComL);
        }
        sum += p;
    }
    if (std::fabs(sum) < FloatTolerance) return names[uniformPick(n)];
    // Weights that overflow to an infinite total leave nothing to choose by.
    if (!std::isfinite(sum)) ErrorExit("Error in PickSeq algorithm.");

    const double u = pickSeqDraw();
    double x = std::min(sum, u * sum);
    for (std::size_t j = 0; j < n; ++j) {
        x -= probs[j];
        if (x <= 0) return names[j];
    }
    // Rounding can leave a little above 0 after the last subtraction of a
    // finite total; the deviate then lies at the very top of the range, which
    // belongs to the last string that can be chosen at all.
    for (std::size_t j = n; j-- > 0;)
        if (probs[j] > 0) return names[j];
    // Not reached: a finite sum of at least 1e-8 has a positive weight in it.
    ErrorExit("Error in PickSeq algorithm.");
}

void SetStream(ArgTokenList& args)
{
    static const std::string FunctionName = "SetStream";
    static TArg<std::string> StdOutFile("-StdOut", "Standard Out File(no argument ignores)", "{noarg}");
    static TArg<std::string> StdErrFile("-StdErr", "Error Out File(no argument ignores)", "{noarg}");
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
            "@SetStream( ... ) redirects output to files and / or screen.\nStdOut or StdErr as filenames will "
            "redirect output to standard out\nand standard error, respectively.\n";
        c.StrSet(2, &StdOutFile, &StdErrFile);
        return c;
    }();
    ComL.Process(args);
    redirect(StdOutFile.value, Output::StdOut, Output::StdOutFile, Output::StdOutPath);
    keepErrorFileInOrder();
    redirect(StdErrFile.value, Output::StdErr, Output::StdErrFile, Output::StdErrPath);
    keepErrorFileInOrder();
}
