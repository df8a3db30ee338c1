// The built-in output commands. They read their arguments themselves: a
// first "-help" prints the help and ends the process with status 1.
#include "app/builtins.h"

#include <cstdlib>
#include <ostream>

#include "args/command_line.h"
#include "core/output.h"
#include "core/error_report.h"
#include "store/system_var.h"

namespace {

void writeAll(const ArgTokenList& args)
{
    for (const ArgToken& a : args) *Output::StdOut << a.first;
}

}  // namespace

void Print(ArgTokenList& args)
{
    if (FirstIsHelp(args))
        ExitWithHelp(
            "Print -help\n\n@Print( ... ) takes a list of one or more strings and displays\n"
            "them to StdOut. Unlike most functions, Print does not require\n"
            "any preceeding flags.\n",
            1);
    writeAll(args);
}

void Echo(ArgTokenList& args)
{
    if (FirstIsHelp(args))
        ExitWithHelp(
            "Echo -help\n\n@Echo( ... ) takes a list of one or more strings and displays\n"
            "them to StdOut separated by spaces and terminated with a new line.\n"
            "Unlike most functions, Echo does not require any preceeding flags.\n",
            1);
    writeAll(args);
    *Output::StdOut << std::endl;
}

void PrintVar(ArgTokenList& args)
{
    if (FirstIsHelp(args))
        ExitWithHelp(
            "PrintVar -help\n\n@PrintVar( ... ) takes a list of one or more variables and prints "
            "their\nvalues on StdOut in the form 'VarName = VarValue'.\n"
            "Unlike most functions, PrintVar does not require any preceeding flags.\n",
            1);
    if (args.empty()) ErrorExit("Error in PrintVar: expects at least one argument.");
    std::ostream& out = *Output::StdOut;
    for (const ArgToken& a : args) {
        const std::string& name = a.first;
        out << name << " = ";
        switch (SystemVar::GetVarType(name)) {
        case 'i': out << SystemVar::IntVar.find(name)->second.value << std::endl; break;
        case 'f':
            // The precision stays at 10 for all later output on this stream.
            out.precision(10);
            out << SystemVar::FloatVar.find(name)->second.value << std::endl;
            break;
        case 's': out << SystemVar::StrVar.find(name)->second.value << std::endl; break;
        case 'I': out << SystemVar::IteratorList.find(name)->second.value.current << std::endl; break;
        default: ErrorExit("Error in PrintVar: " + name + " not found. \n\n");
        }
    }
}

void System(ArgTokenList& args)
{
    if (args.size() == 1 && FirstIsHelp(args))
        ExitWithHelp(
            "System -help\n\n@System( ... ) passes a single argument to be executed outside of "
            "the program.\nUnlike most functions, System does not require any preceeding flags.\n",
            1);
    if (args.size() != 1)
        ErrorExit("Error in System: Can call with only one argument.\nTry putting quotes around your "
                  "arguments.");
    // The child writes to the same descriptors; flush first so that its
    // output comes after everything the script has printed so far.
    Output::FlushAll();
    const int status = std::system(args[0].first.c_str());
    (void)status;  // a failing command does not stop the script
}
