// The utility commands that act on the runtime itself: exporting variables,
// deleting entries, creating string variables, reseeding and drawing random
// numbers, emptying files, reading integers, picking a string at random and
// redirecting the two output streams.
#pragma once

#include <string>

#include "core/arg_token.h"

void ExportVars(ArgTokenList& args);
void DeleteData(ArgTokenList& args);
void CreateVar(ArgTokenList& args);
void SeedRNG(ArgTokenList& args);
void FileReset(ArgTokenList& args);
void SetStream(ArgTokenList& args);

std::string RandomSeed(ArgTokenList& args);
std::string Num2Int(ArgTokenList& args);
std::string PickSeq(ArgTokenList& args);
