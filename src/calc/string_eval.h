// Evaluation of expressions that arrive as one text: CalcFromStr reads the
// text as a script argument list and runs the calculator on it; CalcFn
// samples a function of time written as "^Fn(start, stop, expression)".
#pragma once

#include <string>
#include <vector>

// The prefix that marks a sampled function of time.
inline const std::string fnName = "^Fn(";

double CalcFromStr(const std::string& text);
std::vector<float> CalcFn(const std::string& text);
