// ^GetVar and ^If: variable values as text, and a two-way choice on the
// calculator's value of an expression.
#include "calc/var_functions.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "args/command_line.h"
#include "args/convert.h"
#include "calc/calculator.h"
#include "core/error_report.h"
#include "store/system_var.h"

namespace {

const std::string GetVarHelp =
    "GetVar -help\n\n^GetVar( ... ) takes a single variable name and returns its value.\n"
    "Unlike most functions, GetVar does not require any preceeding flags.\n"
    "^( ... ) is a shortcut for ^GetVar( ... ).\n";

const std::string IfHelp =
    "If -help\n\n^If(...) evaluates a numerical expression and returns a true string\n"
    "or a false string.\nThe syntax is ^If( expression 'then' string1 'else' string2 )\n"
    "Expression can be number or a ^Calc expression.\n"
    "'then' and 'else' default to 1 and 0 respectively.";

}  // namespace

std::string GetVar(ArgTokenList& args)
{
    // The count is tested before the name is looked at, so "-help" is recognised only as the sole
    // argument.
    if (args.size() != 1) ErrorExit("Error in GetVar: expects exactly one argument.");
    const std::string& name = args[0].first;
    if (name == "-help") ExitWithHelp(GetVarHelp, 1);
    // The type letter picks the map to search, and the result of find is dereferenced without a
    // test, so a letter must be returned only for a name that its map holds.
    switch (SystemVar::GetVarType(name)) {
    case 'i': return std::to_string(SystemVar::IntVar.find(name)->second.value);
    case 'f': {
        std::ostringstream text;
        // Twenty digits show the stored float exactly enough to read the same value back: 0.1 held
        // as a float comes out as 0.10000000149011611938.
        text.precision(20);
        text << static_cast<double>(SystemVar::FloatVar.find(name)->second.value);
        return text.str();
    }
    case 's': return SystemVar::StrVar.find(name)->second.value;
    case 'I': return std::to_string(SystemVar::IteratorList.find(name)->second.value.current);
    default: ErrorExit("GetVar did not find " + name);
    }
}

std::string If(ArgTokenList& args)
{
    if (args.empty()) ErrorExit("Error in If: At least one argument expected.");
    if (FirstIsHelp(args)) ExitWithHelp(IfHelp, 1);

    // Stops at the first "then", or at args.size() when there is none, which makes the whole list
    // the expression. For the tokens x, >, 1, then, a, else, b, split is 3 and rest is 3.
    std::size_t split = 0;
    while (split < args.size() && args[split].first != "then") ++split;
    ArgTokenList expression(args.begin(), args.begin() + static_cast<long>(split));
    std::string whenTrue = "1", whenFalse = "0";
    if (split < args.size()) {
        const std::size_t rest = args.size() - split - 1;
        // One token after "then" replaces only the true text and leaves the false text at "0";
        // three must be a text, "else" and a text.
        if (rest != 1 && rest != 3) ErrorExit("Error in If: 1 or 3 arguments expected after 'then'.");
        whenTrue = args[split + 1].first;
        if (rest == 3) {
            if (args[split + 2].first != "else")
                ErrorExit("Error in If: 'else' expected here -> " + args[split + 2].first);
            whenFalse = args[split + 3].first;
        }
    }
    const float value = conditionOf(CalcCaret(expression));
    // Negative values count as true as well, while NaN fails the comparison and selects the false
    // text.
    return std::fabs(value) > 0 ? whenTrue : whenFalse;
}
