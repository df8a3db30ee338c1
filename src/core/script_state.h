// The token list of a script (StackNode) and the position of each running
// script (ScriptState), which the error report turns into a location text.
#pragma once

#include <cstdint>
#include <string>

// One token of a script in a singly linked list. Destroying the head
// destroys the whole list, iteratively so that long scripts do not exhaust
// the call stack.
struct StackNode {
    std::string text;
    std::uint32_t line = 0;
    StackNode* next = nullptr;

    StackNode() = default;
    StackNode(std::string t, std::uint32_t l) : text(std::move(t)), line(l) {}
    StackNode(const StackNode&) = delete;
    StackNode& operator=(const StackNode&) = delete;
    ~StackNode();
};

class ScriptState {
public:
    std::uint32_t line = 0;            // line of the statement token reached last
    std::string name;                  // script file name as given
    ScriptState* enclosing = nullptr;  // the script that ran this one with ?Read
    StackNode* head = nullptr;         // first node of this script's token list

    // Number of scripts in the chain, this one included.
    int depth() const;

    // " in NAME at line number LINE" (when line is not 0), then "\n\t" and
    // the enclosing state's text, outwards.
    std::string desc() const;

    // desc() of the innermost running script, or "" when none runs.
    static std::string getLocation();

    static ScriptState* ms_curScriptState;
};
