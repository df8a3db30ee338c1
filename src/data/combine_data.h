// The @CombineData and @AppendData commands: build one named structure from
// two or more others, element by element or row after row.
#pragma once

#include "core/arg_token.h"

void CombineData(ArgTokenList& args);
void AppendData(ArgTokenList& args);
