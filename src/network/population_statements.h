// The statement reader of population files: turns their MATLAB-like text
// ("name = value" assignments and commands, ";" or line ends between them,
// "%" comments, "..." continuations, values running over lines inside
// brackets) into (name, value) statements; parses struct('key', value, ...)
// texts into tables of key and value texts; and strips one bracket pair from
// a text. They keep no state between calls and know nothing of networks.
//
// The readers come in two forms. The Try forms never end the process: they
// hand a refusal back, so that callers that must survive any input (the fuzz
// harness) can go on. The plain forms end the process with the common error
// report on the same refusals.
#pragma once

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A refusal of bad population-file text: the message that stands before the
// script position in the error report, and how many line ends follow the
// position.
struct StatementError {
    std::string message;
    int lineEnds = 2;
};

// The full report of a refusal: "ERROR\n\n", the message, the script
// position, the line ends.
std::string StatementErrorText(const StatementError& error);

// Writes StatementErrorText(error) on the error output and ends the process
// with status 1.
[[noreturn]] void StatementErrorExit(const StatementError& error);

// One statement: the text before its first "=" (without a trailing blank)
// and the text after it; a statement without "=" has an empty name and its
// whole text as value.
using MatlabStatement = std::pair<std::string, std::string>;

// Reads the next statement of a population file from in into statement.
// At the end of the stream (or when it fails) the statement holds what was
// read, possibly nothing, and the stream is no longer good. fileName serves
// the messages. On a stray ";" or a ".." that does not start "..." it returns
// the refusal; statement is then unspecified.
std::optional<StatementError> TryReadMATLABcommand(std::istream& in, const std::string& fileName,
                                                   MatlabStatement& statement);

// TryReadMATLABcommand that ends the process on a refusal.
MatlabStatement ReadMATLABcommand(std::istream& in, const std::string& fileName);

// Splits a call text "head(item, ...)": head is the text before the first
// "(" (all of it when there is none); the items are the text between that
// "(" and the last character (its ")"), split at "," outside the pairs '',
// "", [], () and {}, empty items dropped. Refuses an unmatched closing
// bracket among the items.
std::optional<StatementError> TrySplitCall(const std::string& text, std::string& head,
                                           std::vector<std::string>& items);

// The text without blanks, tabs, carriage returns and line feeds at both ends.
std::string trimmed(const std::string& text);

// Parses "struct('key', value, ...)" into fields (key without its quotes ->
// value, both trimmed; a later key replaces an earlier one; a last key
// without a value is ignored). Refuses a head other than "struct", a key too
// short to carry its two quotes, and an unmatched closing bracket among the
// items; fields is then unspecified.
std::optional<StatementError> TryParseStruct(const std::string& text, std::map<std::string, std::string>& fields);

// TryParseStruct that ends the process on a refusal.
std::map<std::string, std::string> ParseStruct(const std::string& text);

// Removes everything up to and including the first open character (when
// there is one), then everything from the first close character on (when
// there is one) in what remains: "{5}" -> "5", "'pyr'" -> "pyr", "5" -> "5".
std::string debracket(const std::string& text, char open, char close);
