// Test helper: an argument list built from plain texts, every token
// unconsumed, as the interpreter hands it to a command.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/arg_token.h"

inline ArgTokenList tokens(const std::vector<std::string>& texts)
{
    ArgTokenList list;
    for (const std::string& t : texts) list.emplace_back(t, false);
    return list;
}

inline ArgTokenList tokens(std::initializer_list<const char*> texts)
{
    ArgTokenList list;
    for (const char* t : texts) list.emplace_back(t, false);
    return list;
}
