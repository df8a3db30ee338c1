// The built-in output commands @Print, @Echo, @PrintVar and @System.
#pragma once

#include "core/arg_token.h"

void Print(ArgTokenList& args);
void Echo(ArgTokenList& args);
void PrintVar(ArgTokenList& args);
void System(ArgTokenList& args);
