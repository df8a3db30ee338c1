// @CreateAnalysis, @Analysis and the update of one analysis record. Both
// commands read their tokens themselves; their help texts are fixed pages.
#include "data/analysis_records.h"

#include <ostream>
#include <vector>

#include "core/output.h"
#include "args/command_line.h"
#include "args/convert.h"
#include "core/error_report.h"
#include "store/system_var.h"

namespace {

const char* const CreateAnalysisHelp =
    "CreateAnalysis -help\n\n@CreateAnalysis(...) creates a running list of variables' over time.\n"
    "The syntax is:\nAnaName1 [ var1 ... varS ] ... AnaNameN [ var1 ... varT ]\n"
    "which creates N different analysis structures that can be referred to\n"
    "as AnaName1, ..., AnaNameN, respectively. Each of these structures\n"
    "has a list of variable names(in brackets) assigned to it. The brackets\n"
    "are part of the syntax. See @Analysis(...) for information about how to\n"
    "use analysis structures.\n\n\n";

const char* const AnalysisHelp =
    "Analysis -help\n\n@Analysis(...) updates a running list of variables' over time.\n"
    "The syntax is:\nAnaName1 ... AnaNameN\nwhere each AnaName is the name of an analysis structure created\n"
    "with @CreateAnalysis(...).\n\n";

// The common ERROR report followed by the command's help page.
[[noreturn]] void failWithHelp(const std::string& message, const char* help)
{
    *Output::StdErr << ErrorText(message);
    // ErrorText only builds the text, so the process is still running here and the help page can
    // follow the report; this call ends it.
    ExitWithHelp(help, 0);
}

}  // namespace

void CreateAnalysis(ArgTokenList& args)
{
    if (args.empty()) failWithHelp("Error in CreateAnalysis: multiple arguments expected.", CreateAnalysisHelp);
    // With "]" as the last token, the loop cannot finish inside an open group, so no collected
    // names are left unstored.
    if (args.back().first != "]")
        failWithHelp("Error in CreateAnalysis: ] expected here -> " + args.back().first, CreateAnalysisHelp);
    if (FirstIsHelp(args)) ExitWithHelp(CreateAnalysisHelp, 0);

    // The tokens A, [x, y, ] run as follows: A sets record, takes x from the glued bracket and
    // skips that token; y is added to names; "]" stores A with two names and resets the state for
    // the next record.
    bool inGroup = false;
    std::string record;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& token = args[i].first;
        // The bracket that opens a group is skipped together with its record name, so a lone "["
        // seen here is either nested or has no name before it.
        if (token == "[") failWithHelp("Error in CreateAnalysis: Unexpected [ ", CreateAnalysisHelp);
        if (token == "]") {
            if (!inGroup) failWithHelp("Error in CreateAnalysis: Unexpected ] ", CreateAnalysisHelp);
            // Creates one empty row per variable, with row k belonging to names[k]. UpdateAnalysis
            // relies on this pairing. The variables themselves are not looked up here, so they
            // need to exist only when the record is updated.
            SystemVar::insertAnalysis(record, Matrix(names.size()), names);
            inGroup = false;
            record.clear();
            names.clear();
        } else if (inGroup) {
            names.push_back(token);
        } else {
            // A record name; its group opens with "[" alone or glued to the
            // first variable name. The last token is "]", so one follows.
            const std::string& next = i + 1 < args.size() ? args[i + 1].first : EMPTYSTR;
            if (next.empty() || next[0] != '[')
                failWithHelp("Error in CreateAnalysis: [ expected here -> " + next, CreateAnalysisHelp);
            // Only a name whose type is 'u', meaning not in use, may become a record.
            if (SystemVar::GetVarType(token) != 'u')
                ErrorExit("Error in CreateAnalysis: " + token + "already exists as a data structure.");
            record = token;
            if (next.size() > 1) names.push_back(next.substr(1));
            inGroup = true;
            ++i;
        }
    }
}

void Analysis(ArgTokenList& args)
{
    if (args.empty()) failWithHelp("Error in Analysis: multiple arguments expected.", AnalysisHelp);
    if (FirstIsHelp(args)) ExitWithHelp(AnalysisHelp, 0);
    // Records are updated in argument order, and a name given twice receives two samples.
    for (const ArgToken& token : args) UpdateAnalysis(token.first);
}

void UpdateAnalysis(const std::string& name)
{
    // Only the store's refusals show this (empty) help page.
    static const CommandLine ComL("Analysis");

    std::vector<std::string> names;
    Matrix* rows = SystemVar::getAnalysis(name, names, "Analysis", ComL);
    // A record made with empty brackets has no rows either, so it must leave before the next test,
    // which would end the run.
    if (names.empty()) return;
    if (rows->empty()) ErrorExit("Error in Analysis Algorithm!!");
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& var = names[k];
        float value = 0;
        // Types are looked up afresh at each update, so a variable may have changed type since the
        // last one. Loop iterators, type 'I' in GetVar, fall to the default and are refused.
        switch (SystemVar::GetVarType(var)) {
        // Samples are floats, so integers beyond 16777216 may be rounded: 16777217 is stored as
        // 16777216.
        case 'i': value = static_cast<float>(SystemVar::IntVar.find(var)->second.value); break;
        case 'f': value = SystemVar::FloatVar.find(var)->second.value; break;
        case 's': value = from_string<float>(SystemVar::StrVar.find(var)->second.value); break;
        default: ErrorExit("Analysis did not find " + var);
        }
        (*rows)[k].push_back(value);
        // Checks the row for the next pass, as the test before the loop did for row 0, so the
        // index k stays in range. With two names and one row, the run ends after the first value.
        if (k + 1 < names.size() && k + 1 >= rows->size()) ErrorExit("Error in Analysis Algorithm!!");
    }
}
