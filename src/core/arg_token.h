// The argument list that every @ command and ^ function receives: one token
// per argument, each a text and a flag that the argument framework sets when
// it consumes the token.
#pragma once

#include <string>
#include <utility>
#include <vector>

using ArgToken = std::pair<std::string, bool>;
using ArgTokenList = std::vector<ArgToken>;

using AtFunction = void (*)(ArgTokenList&);
using CaretFunction = std::string (*)(ArgTokenList&);

inline const std::string EMPTYSTR;
inline const ArgToken EMPTYARG{std::string(), false};
