// The script interpreter: tokenizer, statement walker, argument-list builder,
// conditionals, loops and nested scripts.
#pragma once

#include <string>

#include "core/arg_token.h"
#include "core/script_state.h"

// The grammar symbols; a character is a symbol when it stands at index 1..13.
inline constexpr const char* GrammarSymbolList = " {}#@^%$]()\":?";
extern const char* const SymbolHelp[14];

class Parser {
public:
    static void ParseScript(const std::string& file);
    static void FillStack(const std::string& file);
    static void ParseLine(const std::string& line, StackNode*& tail, unsigned long lineNumber);
    static StackNode* ParseStack(StackNode* first);
    static StackNode* CallAtFunction(StackNode* node);
    static StackNode* GetArgs(StackNode* node, ArgTokenList& out);
    static StackNode* CallCaretFunction(StackNode* node, std::string& out);
    static StackNode* GetLoopVal(StackNode* node, std::string& out);
    static StackNode* SkipStatement(StackNode* node);
    static StackNode* DoConditional(StackNode* node);
    static StackNode* DoLoop(StackNode* node);
};
