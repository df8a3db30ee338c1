// The ^Calc calculator (placeholder until the evaluator lands).
#include "calc/calculator.h"

#include "script/error_report.h"

Noise Calc::UserNoise;
bool Calc::isNoiseInit = false;

std::string CalcCaret(ArgTokenList& args)
{
    if (args.size() == 1) return args[0].first;
    ErrorExit("Error in Calc: expressions are not available yet");
}
