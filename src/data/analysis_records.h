// Analysis records: @CreateAnalysis declares named records of script
// variables, @Analysis appends the variables' current values to them.
#pragma once

#include <string>

#include "core/arg_token.h"

// @CreateAnalysis( Name1 [ var ... ] ... NameN [ var ... ] ): stores each
// record with its variable names and one empty row per name.
void CreateAnalysis(ArgTokenList& args);

// @Analysis( Name1 ... NameN ): appends the current value of every variable
// of each named record to that variable's row. @Train calls it after each
// trial with the names of its -anacalls list.
void Analysis(ArgTokenList& args);

// Appends the current values of the record's variables to its rows.
void UpdateAnalysis(const std::string& name);
