// Command-line help: the lists of commands, variables and grammar symbols,
// the help of one command, and the usage page.
#include <cstring>
#include <ostream>

#include "core/output.h"
#include "app/program.h"
#include "core/error_report.h"
#include "script/parser.h"
#include "store/system_var.h"

namespace {

// Prints command-line help on the error output, driven by a topic and an optional name. PrintHelp
// passes through its sections in a fixed order, and an empty topic runs them all, so a bare -help
// prints every list and ends with this usage text. It calls itself with an empty name to show a
// list or the usage page after a bad request. Commands are looked up in the registered lists, so
// start-up must have finished before help is asked for.
const char* const UsageText =
    "\nUse -help @ to get a list of @ functions\nUse -help ^ to get a list of ^ functions\n"
    "Use -help int to get a list of int variable\nUse -help float to get a list of float variables\n"
    "Use -help string to get a list of string variables\n"
    "Use -help symbol to get a list of grammar symbols\n"
    "Use -help help to get a list of help commands\n"
    "Use -help @ FUNCTION to get the help for an @ function\n"
    "Use -help ^ FUNCTION to get the help for a ^ function\n"
    "Use -help int VARIABLE to get the help for an int variable\n"
    "Use -help float VARIABLE to get the help for a float variable\n"
    "Use -help string VARIABLE to get the help for a string variable\n"
    "Use -help symbol SYMBOL to get the help for a grammar symbol\n\n"
    "Solvane sends help information to standard error. To redirect\n"
    "standard error to standard out and then pipe to a command\n"
    "use '2>&1 |' in ksh and '|&' in csh or tcsh. To send to a\n"
    "file replace the '|' with a '>' in the above commands.";

// Ties a help topic to its heading, to the type letter that SystemVar::GetVarType returns for such
// a variable, and to the function that prints the list.
struct VariableSection {
    const char* topic;
    const char* title;
    char type;
    void (*list)();
};

const VariableSection VariableSections[] = {
    {"int", "int variables:", 'i', SystemVar::OutputIntVars},
    {"float", "float variables:", 'f', SystemVar::OutputFloatVars},
    {"string", "string variables:", 's', SystemVar::OutputStrVars},
};

// Returns the position of a one-character symbol in GrammarSymbolList, which is also its index in
// SymbolHelp. 0 means no symbol, so real symbols count from 1.
int symbolIndex(const std::string& name)
{
    if (name.size() != 1 || name[0] == ' ') return 0;
    const char* hit = std::strchr(GrammarSymbolList, name[0]);
    return hit ? static_cast<int>(hit - GrammarSymbolList) : 0;
}

}  // namespace

void program::PrintHelp(const std::string& topic, const std::string& name) const
{
    std::ostream& err = *Output::StdErr;
    // With topic "help" and no name only the usage section runs, so this nested call cannot
    // recurse further.
    const auto usage = [this] { PrintHelp("help", ""); };
    const auto runs = [&topic](const char* word) { return topic.empty() || topic == word; };

    // Accepts the joined form: "@Train" is split into "@" and "Train". The size test lets a bare
    // "@" or "^" fall through to its list below.
    if (topic.size() > 1 && (topic[0] == '@' || topic[0] == '^')) {
        if (!name.empty()) {
            // A joined topic followed by a name is ambiguous: "@Sim Train" asks whether @Sim or
            // @Train was meant, and exits with status 1.
            err << "conflict - did you want help on " << topic << " or " << topic[0] << name
                << "?\n\n";
            usage();
            Output::Exit(1);
        }
        PrintHelp(topic.substr(0, 1), topic.substr(1));
        err << std::endl;
        return;
    }

    // Set by each section that runs; if it is still false at the end, the topic matched none of
    // them.
    bool understood = false;
    if (runs("@")) {
        understood = true;
        if (name.empty()) {
            err << std::endl << "@ Functions:" << std::endl;
            SystemVar::OutputAtFuns();
        } else {
            auto it = SystemVar::AtFunList.find(name);
            if (it == SystemVar::AtFunList.end()) {
                err << name << " is not an @ function.\n\n";
                PrintHelp("@", "");
                usage();
                Output::Exit(1);
            }
            // A command holds its own help text, so it is called as a script would call it with
            // "-help". Commands such as Print end the process there, and then nothing below this
            // call runs.
            ArgTokenList request{ArgToken("-help", false)};
            it->second.value(request);
        }
    }
    if (runs("^")) {
        understood = true;
        if (name.empty()) {
            err << std::endl << "^ Functions:" << std::endl;
            SystemVar::OutputCaretFuns();
        } else {
            auto it = SystemVar::CaretFunList.find(name);
            if (it == SystemVar::CaretFunList.end()) {
                err << name << " is not a ^ function.\n\n";
                PrintHelp("^", "");
                usage();
                Output::Exit(1);
            }
            // Same request for a ^ function; its returned string is of no use here and is dropped.
            ArgTokenList request{ArgToken("-help", false)};
            (void)it->second.value(request);
        }
    }
    for (const VariableSection& s : VariableSections) {
        if (!runs(s.topic)) continue;
        understood = true;
        if (name.empty()) {
            err << std::endl << s.title << std::endl;
            // The variable must have the type of the topic, not merely exist: asking for "int"
            // with the name of a float variable is refused, then the int list and the usage page
            // follow.
            s.list();
        } else if (SystemVar::GetVarType(name) != s.type) {
            err << name << " is not " << (s.type == 'i' ? "an " : "a ") << s.topic
                << " variable.\n\n";
            PrintHelp(s.topic, "");
            usage();
            Output::Exit(1);
        } else {
            err << name << " : Sorry, no help currently available.\n";
        }
    }
    if (runs("symbol")) {
        understood = true;
        if (name.empty()) {
            err << std::endl << "grammar symbols:" << std::endl;
            // Starts at 1 because index 0 is the value symbolIndex uses for "not found".
            for (int i = 1; i <= 13; ++i)
                err << " " << GrammarSymbolList[i] << "\t" << SymbolHelp[i] << std::endl;
        } else if (int i = symbolIndex(name); i >= 1) {
            err << std::endl << GrammarSymbolList[i] << "\t" << SymbolHelp[i] << std::endl;
        } else {
            err << name << " is not a grammar symbol.\n\n";
            PrintHelp("symbol", "");
            usage();
        }
    }
    if (runs("help")) {
        understood = true;
        // The usage topic takes no name, so "help Train" is an error that shows the usage page and
        // exits with status 1.
        if (!name.empty()) {
            err << ErrorText(topic + " " + name + " is an invalid help sequence.\n\n");
            usage();
            Output::Exit(1);
        }
        err << std::endl << UsageText << std::endl;
    }
    // Reached with an unknown topic such as "foo"; an empty topic has run every section and never
    // gets here unset.
    if (!understood) {
        err << ErrorText(topic + " " + name + " is an invalid help sequence.\n\n");
        usage();
        Output::Exit(1);
    }
    err << std::endl;
}
