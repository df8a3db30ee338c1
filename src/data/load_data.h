// The @LoadData command: reads a text file of 0/1 patterns or of numbers into
// a named sequence, matrix or analysis.
#pragma once

#include "core/arg_token.h"

void LoadData(ArgTokenList& args);
