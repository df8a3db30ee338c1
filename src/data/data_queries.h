// The data query functions ^SequenceLength, ^PatternLength and ^SumData:
// row counts, row lengths and window sums of any named sequence, matrix or
// analysis, answered as text.
#pragma once

#include <string>

#include "core/arg_token.h"

// The number of rows (patterns, vectors, variables) of -from.
std::string SequenceLength(ArgTokenList& args);
// The length of row -pat of -from; for a sequence its last index + 1.
std::string PatternLength(ArgTokenList& args);
// The sum of rows -pat..-patend, positions -Nstart..-Nend, of -from;
// positions past a row's end add -pval.
std::string SumData(ArgTokenList& args);
