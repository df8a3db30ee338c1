// The @CopyData command: copies a window of a named sequence, matrix or
// analysis, or the samples of a function of time, into a new or replaced
// structure of any kind or into a text table, optionally transposed.
#pragma once

#include "core/arg_token.h"

void CopyData(ArgTokenList& args);
