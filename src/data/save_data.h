// The @SaveData command: writes one named sequence, matrix or analysis, or one
// int, float or string variable, to a file as text or as a MATLAB level-4
// record, replacing the file's content or appending to it.
#pragma once

#include "core/arg_token.h"

void SaveData(ArgTokenList& args);
