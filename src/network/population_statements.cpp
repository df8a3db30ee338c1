// The statement reader of population files, the call splitter, the struct
// parser, trimming and debracket.
#include "network/population_statements.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "args/convert.h"
#include "core/error_report.h"

namespace {

using Traits = std::istream::traits_type;

// Characters after which a blank is not stored.
constexpr std::string_view kSeparators = " ;{}[]=()";
// The calculator's operator characters other than "%": a statement whose
// last character outside brackets is one of them goes on past the line end.
constexpr std::string_view kOperators = ",+-*/^!&|=<>~";
// The pairs that keep the items of a call (a struct or a command) together.
constexpr const char* kCallPairs = "''\"\"[](){}";

bool isEof(Traits::int_type c)
{
    return Traits::eq_int_type(c, Traits::eof());
}

bool isSeparator(char c)
{
    return kSeparators.find(c) != std::string_view::npos;
}

bool isOperator(char c)
{
    return kOperators.find(c) != std::string_view::npos;
}

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char closerOf(char open)
{
    switch (open) {
    case '[': return ']';
    case '(': return ')';
    default: return '}';
    }
}

// Reads up to and including the next line feed; false when the stream ends
// first.
bool skipLine(std::istream& in)
{
    for (;;) {
        const Traits::int_type c = in.get();
        if (isEof(c)) return false;
        if (Traits::to_char_type(c) == '\n') return true;
    }
}

// What the reader knows while it reads one statement.
struct ReaderState {
    std::string text;
    bool inSingle = false;        // a '...' stretch is open
    bool inDouble = false;        // a "..." stretch is open
    bool afterOperator = false;   // an operator character was seen last, outside brackets
    char tracked = 0;             // the bracket kind followed ("[", "(" or "{"), 0 for none
    std::size_t depth = 0;        // nesting depth of the tracked kind
    bool lastSeparator = true;    // the last stored character is a separator (or none is stored)
    bool previousIsDot = false;   // the character handled last was "."

    bool mayEnd() const { return !text.empty() && !inSingle && !inDouble && !afterOperator && tracked == 0; }

    // Stores c (white space as one blank) and follows quotes, brackets and
    // operators with it.
    void take(char c)
    {
        const bool white = isWhite(c);
        const char ch = white ? ' ' : c;
        if (!(white && lastSeparator)) text += ch;
        lastSeparator = isSeparator(ch);

        bool justClosed = false;
        if (ch == '"' && inDouble) {
            inDouble = false;
            justClosed = true;
        } else if (ch == '\'' && inSingle) {
            inSingle = false;
            justClosed = true;
        }
        afterOperator = afterOperator && ch == ' ';
        if (tracked != 0) {
            // Only the tracked kind counts; other brackets and quotes inside
            // it are plain characters.
            if (ch == tracked) {
                ++depth;
            } else if (ch == closerOf(tracked) && --depth == 0) {
                tracked = 0;
            }
        } else if (!inSingle && !inDouble && !justClosed) {
            if (ch == '[' || ch == '(' || ch == '{') {
                tracked = ch;
                depth = 1;
            } else if (ch == '"') {
                inDouble = true;
            } else if (ch == '\'') {
                inSingle = true;
            } else if (isOperator(ch)) {
                afterOperator = true;
            }
        }
        previousIsDot = c == '.';
    }
};

MatlabStatement splitStatement(const std::string& text)
{
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) return {std::string(), text};
    std::string name = text.substr(0, eq);
    if (!name.empty() && name.back() == ' ') name.pop_back();
    return {std::move(name), text.substr(eq + 1)};
}

StatementError readerError(const std::string& what, const std::string& fileName)
{
    return {"Unexpected '" + what + "' in population file " + fileName + ",", 3};
}

}  // namespace

std::string StatementErrorText(const StatementError& error)
{
    std::string text = ErrorText(error.message);
    // ErrorText closes with two line ends.
    if (error.lineEnds > 2) text.append(static_cast<std::size_t>(error.lineEnds - 2), '\n');
    return text;
}

void StatementErrorExit(const StatementError& error) { ReportAndExit(StatementErrorText(error)); }

std::optional<StatementError> TryReadMATLABcommand(std::istream& in, const std::string& fileName,
                                                   MatlabStatement& statement)
{
    ReaderState s;
    for (;;) {
        Traits::int_type next = in.get();
        // A comment runs through its line end; the character after it is
        // tested again, so consecutive comment lines are all skipped. The
        // comment stores nothing, so the character before it stays the
        // previous one.
        while (!isEof(next) && Traits::to_char_type(next) == '%') next = skipLine(in) ? in.get() : Traits::eof();
        if (isEof(next)) break;
        char c = Traits::to_char_type(next);

        if ((c == ';' || c == '\n') && s.mayEnd()) break;

        if (c == '.' && s.previousIsDot) {
            // ".." must be "...": the statement goes on after the line end.
            const Traits::int_type third = in.get();
            if (isEof(third) || Traits::to_char_type(third) != '.')
                return readerError("..", fileName);
            if (!s.text.empty() && s.text.back() == '.') s.text.pop_back();
            s.lastSeparator = s.text.empty() || isSeparator(s.text.back());
            if (!skipLine(in)) break;
            c = '\n';  // the line end counts as white space
        } else if (c == ';') {
            return readerError(";", fileName);
        }
        s.take(c);
    }
    statement = splitStatement(s.text);
    return std::nullopt;
}

MatlabStatement ReadMATLABcommand(std::istream& in, const std::string& fileName)
{
    MatlabStatement statement;
    if (const std::optional<StatementError> error = TryReadMATLABcommand(in, fileName, statement))
        StatementErrorExit(*error);
    return statement;
}

std::string trimmed(const std::string& text)
{
    constexpr const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<StatementError> TrySplitCall(const std::string& text, std::string& head,
                                           std::vector<std::string>& items)
{
    const std::size_t open = text.find('(');
    head = text.substr(0, open);
    items.clear();
    if (open == std::string::npos) return std::nullopt;
    const std::size_t last = text.size() - 1;
    const std::string inner = open + 1 < last ? text.substr(open + 1, last - open - 1) : std::string();
    if (const std::optional<char> closer = tryTokenize(inner, ',', kCallPairs, items))
        return StatementError{std::string("Mismatching ") + *closer};
    return std::nullopt;
}

std::optional<StatementError> TryParseStruct(const std::string& text, std::map<std::string, std::string>& fields)
{
    fields.clear();
    std::string head;
    std::vector<std::string> items;
    if (std::optional<StatementError> error = TrySplitCall(text, head, items)) return error;
    if (head != "struct")
        return StatementError{"In statement '" + text + "', found '" + head + "' where 'struct' was expected"};

    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        const std::string key = trimmed(items[i]);
        if (key.size() < 2)
            return StatementError{"In statement '" + text + "', found the key '" + key +
                                  "' where a quoted key was expected"};
        fields[key.substr(1, key.size() - 2)] = trimmed(items[i + 1]);
    }
    return std::nullopt;
}

std::map<std::string, std::string> ParseStruct(const std::string& text)
{
    std::map<std::string, std::string> fields;
    if (const std::optional<StatementError> error = TryParseStruct(text, fields)) StatementErrorExit(*error);
    return fields;
}

std::string debracket(const std::string& text, char open, char close)
{
    std::string rest = text;
    const std::size_t first = rest.find(open);
    if (first != std::string::npos) rest.erase(0, first + 1);
    const std::size_t end = rest.find(close);
    if (end != std::string::npos) rest.erase(end);
    return rest;
}
