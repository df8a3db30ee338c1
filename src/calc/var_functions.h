// The ^ functions that read a script variable (^GetVar, also reached as
// ^( name )) and choose between two texts by a calculated condition (^If).
#pragma once

#include <string>

#include "args/convert.h"  // conditionOf, which ^If shares with ?If and ?While
#include "core/arg_token.h"

// ^GetVar( name ): the value of a variable or loop iterator as text.
std::string GetVar(ArgTokenList& args);
// ^If( expression [then a [else b]] ): "1"/"0", or a/b, by the expression.
std::string If(ArgTokenList& args);
