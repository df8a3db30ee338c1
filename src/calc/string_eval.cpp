// Expressions that arrive as one text: read as a script argument list and
// evaluated by the calculator, or sampled over time as "^Fn(start, stop, f)".
#include "calc/string_eval.h"

#include <cmath>
#include <sstream>

#include "args/convert.h"
#include "calc/calculator.h"
#include "core/error_report.h"
#include "script/parser.h"
#include "core/script_state.h"
#include "store/system_var.h"
#include "core/tolerance.h"

double CalcFromStr(const std::string& text)
{
    const ScriptState* state = ScriptState::ms_curScriptState;
    const unsigned long line = state ? state->line : 0;
    // The text is tokenized as a script line closed by ")" so that ^ calls
    // and loop values in it expand exactly as in a call's argument list.
    StackNode head;
    StackNode* tail = &head;
    Parser::ParseLine(text + ")", tail, line);
    ArgTokenList args;
    Parser::GetArgs(&head, args);
    return from_string<double>(CalcCaret(args));
}

std::vector<float> CalcFn(const std::string& text)
{
    const std::size_t prefix = fnName.size();
    const std::string inner =
        text.size() > prefix ? text.substr(prefix, text.size() - prefix - 1) : std::string();
    const std::vector<std::string> parts = tokenize(inner, ',', "\"\"[]()");
    if (parts.size() != 3)
        ErrorExit("Incorrect number of arguments (" + std::to_string(parts.size()) + ") to ^Fn()");

    const auto start = static_cast<float>(CalcFromStr(parts[0]));
    const double stop = CalcFromStr(parts[1]);
    const float dt = SystemVar::GetFloatVar("deltaT");
    if (dt < FloatTolerance) ErrorExit("deltaT must be defined before using ^Fn()");
    const float end = dt * 0.5f + static_cast<float>(stop);

    std::vector<float> samples;
    double t = start;
    // An infinite end is only reached by an infinite step.
    if (t < end && std::isinf(end) && !std::isinf(dt))
        ErrorExit("^Fn() stop time must be finite");
    for (; t < end; t += dt) {
        // Refuse a loop that could never reach the end.
        if (t + dt == t) {
            std::ostringstream at;
            at.precision(20);
            at << t;
            ErrorExit("^Fn() time step deltaT is too small to advance from " + at.str());
        }
        SystemVar::SetFloatVar("tFn", static_cast<float>(t));
        samples.push_back(static_cast<float>(CalcFromStr(parts[2])));
    }
    return samples;
}
