// Drives the population-file statement reader, the struct parser and
// debracket with arbitrary bytes and checks what must hold of their results
// for every input. Shared by the fuzz target and the test that replays the
// fuzz corpus. Only the forms that hand refusals back are called, so no
// input ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "network/population_statements.h"

namespace population_statements_harness {

inline bool storesOnlyBlanks(const std::string& text)
{
    for (char c : text)
        if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return false;
    return true;
}

inline bool isTrimmed(const std::string& text)
{
    constexpr const char* blanks = " \t\r\n";
    if (text.empty()) return true;
    return std::string(blanks).find(text.front()) == std::string::npos &&
           std::string(blanks).find(text.back()) == std::string::npos;
}

// Parses text as a struct; returns what is wrong with the outcome, or "".
inline std::string checkStruct(const std::string& text)
{
    std::map<std::string, std::string> fields;
    const std::optional<StatementError> error = TryParseStruct(text, fields);
    if (error) return error->lineEnds == 2 ? "" : "struct refusal without two line ends";
    if (!fields.empty() && text.rfind("struct(", 0) != 0) return "struct fields from a text that is not a struct";
    for (const auto& [key, value] : fields)
        if (!isTrimmed(value)) return "struct value not trimmed: '" + value + "'";
    return "";
}

// Strips each pair that population files use; returns what is wrong, or "".
inline std::string checkDebracket(const std::string& text)
{
    static const char pairs[][2] = {{'{', '}'}, {'[', ']'}, {'\'', '\''}};
    for (const auto& pair : pairs) {
        const std::string rest = debracket(text, pair[0], pair[1]);
        if (rest.size() > text.size()) return "debracket made the text longer";
        if (rest.find(pair[1]) != std::string::npos) return "debracket left a closing character";
        if (text.find(rest) == std::string::npos) return "debracket result is not part of the text";
    }
    return "";
}

// Reads every statement of the bytes as a population file; returns the first
// violated property, or "" when all hold.
inline std::string run(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    // Every call consumes at least one character or meets the end.
    std::size_t calls = 0;
    while (in.good()) {
        if (++calls > size + 1) return "reader makes no progress";
        MatlabStatement statement;
        const std::optional<StatementError> error = TryReadMATLABcommand(in, "fuzz.pop", statement);
        if (error) {
            const std::string& m = error->message;
            if (error->lineEnds != 3 || m.rfind("Unexpected '", 0) != 0 || m.empty() || m.back() != ',')
                return "reader refusal of the wrong form: " + m;
            break;
        }
        const auto& [name, value] = statement;
        for (const std::string* part : {&name, &value}) {
            if (!storesOnlyBlanks(*part)) return "white space other than a blank was stored";
            if (part->find("  ") != std::string::npos) return "two blanks stored in a row";
            if (part->find('%') != std::string::npos) return "a comment character was stored";
            if (part->find(';') != std::string::npos) return "a ';' was stored";
        }
        if (name.find('=') != std::string::npos) return "name holds '='";
        if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) return "name starts or ends with a blank";
        if (!value.empty() && value.front() == ' ') return "value starts with a blank";
        if (std::string problem = checkStruct(value); !problem.empty()) return problem;
        if (std::string problem = checkDebracket(value); !problem.empty()) return problem;
    }
    // The parsers also meet the raw bytes, with every kind of white space.
    if (std::string problem = checkStruct(bytes); !problem.empty()) return problem;
    return checkDebracket(bytes);
}

}  // namespace population_statements_harness
