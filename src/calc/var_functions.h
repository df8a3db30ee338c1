// The ^ functions that read a script variable (^GetVar, also reached as
// ^( name )) and choose between two texts by a calculated condition (^If).
#pragma once

#include <string>

#include "core/arg_token.h"

// The calculator's text read back as a float, for conditions. A value beyond
// the float range reads as an infinity of its sign, so that it counts as
// true; the calculator writes an infinite value as "inf".
float conditionOf(const std::string& text);

// ^GetVar( name ): the value of a variable or loop iterator as text.
std::string GetVar(ArgTokenList& args);
// ^If( expression [then a [else b]] ): "1"/"0", or a/b, by the expression.
std::string If(ArgTokenList& args);
