// Setting model variables: the checks and model effects of every
// assignment made by @SetVar and @SetLoopVar, and the model defaults that
// the first assignment creates.
#pragma once

#include <cstdint>
#include <string>

#include "core/arg_token.h"

// Sets one script variable from text and applies its effect on the model;
// caller ("SetVar" or "SetLoopVar") names the command in error reports.
// Every refusal ends the run.
void UpdateParams(const std::string& name, const std::string& value, const std::string& caller);

// Creates the neuron type and synapse type "default" and one population
// over neurons 0..n-1 of that type.
void setDefaults(std::uint32_t n);

// @SetVar( name value [name value ...] )
void SetVar(ArgTokenList& args);
// @SetLoopVar( -var name -loop iterator -start a -end b )
void SetLoopVar(ArgTokenList& args);
