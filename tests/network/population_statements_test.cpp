// Tests of the population-file statement reader, the struct parser and
// debracket: statement texts and the (name, value) pairs they give, struct
// texts and their tables, and the refusals with their exact reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/script_state.h"
#include "network/population_statements.h"

namespace {

using Statements = std::vector<MatlabStatement>;
using Fields = std::map<std::string, std::string>;

// Every statement of text, read the way a population file is read: until the
// stream is no longer good. The end of the file after a closed statement
// gives one more, empty statement.
Statements readAll(const std::string& text)
{
    // A fresh stream is good even when the text is empty, so the loop reads at least once and ""
    // gives one empty statement. A refusal in this form ends the process, so texts that are
    // refused may be passed only inside a death test.
    std::istringstream in(text);
    Statements out;
    while (in.good()) out.push_back(ReadMATLABcommand(in, "net.pop"));
    return out;
}

// The same with the form that hands refusals back; the refusal, if any, ends
// the list.
std::optional<StatementError> tryReadAll(const std::string& text, Statements& out)
{
    // Statements read before a refusal stay in out. The list is appended to and not cleared, so
    // callers pass an empty one.
    std::istringstream in(text);
    while (in.good()) {
        MatlabStatement statement;
        if (std::optional<StatementError> error = TryReadMATLABcommand(in, "net.pop", statement)) return error;
        out.push_back(statement);
    }
    return std::nullopt;
}

// The text is a std::string and not a plain character pointer, because one row holds a zero byte
// in its middle.
struct ReadCase {
    const char* what;
    std::string text;
    Statements expected;
};

TEST(ReadMATLABcommand, StatementsAndTheirNamesAndValues)
{
    const std::string s12 = "struct('first', 1, 'last', 2)";
    // Blanks after "=" are dropped and those before it are kept in a value, so "a = b = c" gives
    // "b =c". A comment runs through its line feed, even inside quotes: in "s = 'a%b'" the closing
    // quote disappears with the comment, the string stays open, and the next line "c = 1" joins it
    // as "'ac =1". An operator as the last non-blank character carries the statement over the line
    // end, which is why "a = 1," takes in the 2 of the next line.
    const ReadCase cases[] = {
        {"no blanks", "p1=" + s12, {{"p1", s12}}},
        {"blanks around = dropped", "p1 = " + s12, {{"p1", s12}}},
        {"blank before a separator is stored, name loses it", "p1 = x", {{"p1", "x"}}},
        {"blanks after ( dropped, after , and before ) kept", "p = struct( 'a',  1 )", {{"p", "struct('a', 1 )"}}},
        {"; and line feed end statements", "a = 1;b = 2\nc = 3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"closed last statement gives an empty one", "a = 1;\n", {{"a", "1"}, {"", ""}}},
        {"empty lines and leading blanks", "\n\n  \t a = 1", {{"a", "1"}}},
        {"statement without = is all value", "createPopulation(p, n, c);",
         {{"", "createPopulation(p, n, c)"}, {"", ""}}},
        {"first = splits", "a = b = c", {{"a", "b =c"}}},
        {"empty name", "= 5", {{"", "5"}}},
        {"empty value", "a =\n", {{"a", ""}}},
        // Line ends inside brackets are white space.
        {"braces over lines", "c = struct('c', {[2 1],\n [1]})\nd = 1",
         {{"c", "struct('c', {[2 1], [1]})"}, {"d", "1"}}},
        {"brackets over lines", "a = [1 2\n3 4]", {{"a", "[1 2 3 4]"}}},
        {"nested same kind", "a = {{1},\n{2}}\nb = 3", {{"a", "{{1}, {2}}"}, {"b", "3"}}},
        {"other kind inside is plain", "a = [1 (2\n3]\nb = 4", {{"a", "[1 (2 3]"}, {"b", "4"}}},
        {"unbalanced other kind ends with the tracked one", "a = (1 [2)\nb = 4", {{"a", "(1 [2)"}, {"b", "4"}}},
        // Quotes.
        {"line end inside quotes", "s = 'a\nb'\nt = 1", {{"s", "'a b'"}, {"t", "1"}}},
        {"double quotes", "s = \"a\nb\"\nt = 1", {{"s", "\"a b\""}, {"t", "1"}}},
        {"other quote inside is plain", "s = 'a\"b'\nt = 1", {{"s", "'a\"b'"}, {"t", "1"}}},
        {"closing quote does not reopen", "s = 'x''y'\nt = 1", {{"s", "'x''y'"}, {"t", "1"}}},
        {"bracket inside quotes is not tracked", "s = '['\nt = 1", {{"s", "'['"}, {"t", "1"}}},
        {"quote inside brackets is not tracked", "s = [']\nt = 1", {{"s", "[']"}, {"t", "1"}}},
        // Operators carry a statement over the line end, outside brackets
        // and quotes only.
        {"line ending in ,", "a = 1,\n2\nb = 3", {{"a", "1, 2"}, {"b", "3"}}},
        {"line ending in = ", "a = \n\n 5\nb = 3", {{"a", "5"}, {"b", "3"}}},
        {"operator then blanks", "a = 1 + \t\n2", {{"a", "1 + 2"}}},
        {"operator inside quotes does not carry", "a = 'x,'\nb = 2", {{"a", "'x,'"}, {"b", "2"}}},
        {"operator flag ends at a non-blank", "a = -1\nb = 2", {{"a", "-1"}, {"b", "2"}}},
        // Continuations.
        {"... after =", "p = ...\n" + s12, {{"p", s12}}},
        {"... takes the rest of its line", "x = 1 + ... note; 1..2\n2", {{"x", "1 + 2"}}},
        {"... before =", "p ...\n= 1", {{"p", "1"}}},
        {"... at the start", "...\na = 1", {{"a", "1"}}},
        {"... at the end of the file", "a = 1 ...", {{"a", "1 "}}},
        {"four dots", "a = 1....\n2", {{"a", "1 2"}}},
        // Comments take their line end along.
        {"comment joins lines", "x = 1 % note\ny = 2", {{"x", "1 y =2"}}},
        {"header comments", "% header\n% more header\nx = 1\n", {{"x", "1"}, {"", ""}}},
        {"comment at the end of the file", "a = 1 % c", {{"a", "1 "}}},
        {"comment inside quotes", "s = 'a%b'\nc = 1", {{"s", "'ac =1"}}},
        {"comment inside brackets", "a = [1 % x]\n2]", {{"a", "[1 2]"}}},
        // White space of every kind is one blank; CR is not a line end.
        {"CR LF lines keep a blank", "a = 1\r\nb = 2\r\n", {{"a", "1 "}, {"b", "2 "}, {"", ""}}},
        {"tabs, vertical tabs, form feeds", "a\t=\t1\v\f2", {{"a", "1 2"}}},
        {"other bytes unchanged", std::string("a = \0\xff", 6), {{"a", std::string("\0\xff", 2)}}},
        {"empty file", "", {{"", ""}}},
    };
    // Both forms of the reader must give the same statements, and the one that hands refusals back
    // must report none.
    for (const auto& c : cases) {
        EXPECT_EQ(readAll(c.text), c.expected) << c.what;
        Statements tried;
        EXPECT_EQ(tryReadAll(c.text, tried), std::nullopt) << c.what;
        EXPECT_EQ(tried, c.expected) << c.what;
    }
}

// A call consumes the end of its own statement and nothing beyond it, so the next call starts at
// the following one, also when a statement spans two lines.
TEST(ReadMATLABcommand, ReadsFromAStreamPositionOnward)
{
    std::istringstream in("a = 1\nb = [2\n3]\n");
    EXPECT_EQ(ReadMATLABcommand(in, "net.pop"), (MatlabStatement{"a", "1"}));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(ReadMATLABcommand(in, "net.pop"), (MatlabStatement{"b", "[2 3]"}));
    // The last line feed closes the second statement without meeting the end of the stream. It
    // takes this third call to meet it, and that call returns an empty statement.
    EXPECT_EQ(ReadMATLABcommand(in, "net.pop"), (MatlabStatement{"", ""}));
    EXPECT_FALSE(in.good());
}

class StatementReportDeath : public ::testing::Test {
protected:
    // EXPECT_EXIT compares what the child process writes to standard error, so the reports must
    // not go to a stream that an earlier test has set.
    void SetUp() override { Output::UseStandardStreams(); }
};

// Used for the reader and for the struct parser. The message excludes the "ERROR" heading, the
// script position and the line ends, which the tests add where they compare a whole report.
struct RefusalCase {
    const char* what;
    std::string text;
    const char* message;  // what stands before the position
    int lineEnds;
};

TEST_F(StatementReportDeath, ReaderRefusals)
{
    // The message ends in a comma because the script position follows it when a script is running;
    // without one the comma is the last character.
    const char* semicolon = "Unexpected ';' in population file net.pop,";
    const char* dots = "Unexpected '..' in population file net.pop,";
    // A ";" is accepted only where it closes a statement that has some text. In "x = 1;;" the
    // first one does and the second finds nothing to close. Brackets, quotes and a preceding
    // operator do not protect it. Two dots are refused unless a third follows to make a
    // continuation.
    const RefusalCase cases[] = {
        {"second ; of ;;", "x = 1;;", semicolon, 3},
        {"; starting a file", ";", semicolon, 3},
        {"; after a blank line", "x = 1;\n\n;", semicolon, 3},
        {"; inside brackets", "a = [1;2]", semicolon, 3},
        {"; inside quotes", "a = 'x;y'", semicolon, 3},
        {"; after an operator", "a = 1 +;", semicolon, 3},
        {"..5", "1..5", dots, 3},
        {".. inside quotes", "s = 'a..b'", dots, 3},
        {".. at the end of the file", "a = 1..", dots, 3},
        {".. then a comment", "a = 1..% x\n", dots, 3},
        // A comment stores nothing, so the "." before it is still the
        // previous character.
        {". comment .", "a = 1.% x\n.5", dots, 3},
    };
    for (const auto& c : cases) {
        Statements tried;
        const std::optional<StatementError> error = tryReadAll(c.text, tried);
        ASSERT_TRUE(error.has_value()) << c.what;
        EXPECT_EQ(error->message, c.message) << c.what;
        EXPECT_EQ(error->lineEnds, c.lineEnds) << c.what;
        // The three line feeds are written out here, so this comparison fits only rows whose
        // lineEnds is 3.
        const std::string report = "ERROR\n\n" + std::string(c.message) + "\n\n\n";
        // The reading runs in a child process, which must end with exit code 1. The whole error
        // output has to match, so one extra character printed before or after the report fails the
        // row.
        EXPECT_EXIT(readAll(c.text), ::testing::ExitedWithCode(1), ::testing::StrEq(report)) << c.what;
    }
}

// With a current script state the report also names the script and its line, placed between the
// message and the closing line feeds.
TEST_F(StatementReportDeath, ReaderReportCarriesTheScriptPosition)
{
    ScriptState state;
    state.name = "net.scr";
    state.line = 3;
    // The global pointer is about to refer to a local object, so the old value is kept and put
    // back before that object goes away. The checks in between do not stop the test on failure, so
    // the restoring line is reached.
    ScriptState* saved = ScriptState::ms_curScriptState;
    ScriptState::ms_curScriptState = &state;
    EXPECT_EXIT(readAll("a = [1;2]"), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nUnexpected ';' in population file net.pop, in net.scr at line number 3\n\n\n"));
    // The struct message has no comma before the position and its report ends in two line feeds,
    // against three for the reader.
    EXPECT_EXIT(ParseStruct("x(1)"), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nIn statement 'x(1)', found 'x' where 'struct' was expected in net.scr at "
                                 "line number 3\n\n"));
    ScriptState::ms_curScriptState = saved;
}

struct StructCase {
    const char* what;
    std::string text;
    Fields expected;
};

TEST(ParseStruct, KeysAndValues)
{
    // A key loses its first and last character whatever they are, while a value keeps its quotes
    // and brackets. The closing parenthesis is not checked either: the last character of the text
    // is simply cut, so "struct('a', 12" gives the value 1. Empty fields vanish before keys and
    // values are paired, so in "struct('a',,1)" the 1 still belongs to 'a'.
    const StructCase cases[] = {
        {"numbers", "struct('first', 1, 'last', 2)", {{"first", "1"}, {"last", "2"}}},
        {"braced value", "struct('first', {10}, 'last', 20)", {{"first", "{10}"}, {"last", "20"}}},
        {"lists keep their commas", "struct('c', {[2 1], [1]}, 'w', {[0.5 0.25], [1]})",
         {{"c", "{[2 1], [1]}"}, {"w", "{[0.5 0.25], [1]}"}}},
        {"quotes keep their commas", "struct('t', {'a,b'}, 'u', \"x,y\")", {{"t", "{'a,b'}"}, {"u", "\"x,y\""}}},
        {"parentheses keep their commas", "struct('f', g(1, 2))", {{"f", "g(1, 2)"}}},
        {"trimmed, then the quotes go", "struct( \t' first '\r\n,\n [1 2] \t)", {{" first ", "[1 2]"}}},
        {"any first and last character go", "struct(xkeyx, 1)", {{"key", "1"}}},
        {"two-character key is empty", "struct('', 1)", {{"", "1"}}},
        {"later key wins", "struct('a', 1, 'a', 2)", {{"a", "2"}}},
        {"last key without value ignored", "struct('a', 1, 'b')", {{"a", "1"}}},
        {"one item only", "struct('first')", {}},
        {"empty fields are dropped", "struct('a',,1)", {{"a", "1"}}},
        {"empty parentheses", "struct()", {}},
        {"no items after (", "struct(", {}},
        {"no parenthesis", "struct", {}},
        {"the last character is cut whatever it is", "struct('a', 12", {{"a", "1"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseStruct(c.text), c.expected) << c.what;
        // The table starts with an entry that no row expects, so the parser must replace what it
        // is given and not merely add to it.
        Fields tried{{"stale", "x"}};
        EXPECT_EQ(TryParseStruct(c.text, tried), std::nullopt) << c.what;
        EXPECT_EQ(tried, c.expected) << c.what;
    }
}

TEST_F(StatementReportDeath, StructRefusals)
{
    // The head is the text before the first "(", or the whole text when there is none, and it is
    // compared without trimming. A key needs at least two characters, because one is cut from
    // either end. In "struct('a', 1))" the last ")" is cut as the end of the struct, and the one
    // left over has no opener.
    const RefusalCase cases[] = {
        {"capital head", "Struct('first', 1)",
         "In statement 'Struct('first', 1)', found 'Struct' where 'struct' was expected", 2},
        {"blank before head", " struct('a', 1)",
         "In statement ' struct('a', 1)', found ' struct' where 'struct' was expected", 2},
        {"no parenthesis", "5", "In statement '5', found '5' where 'struct' was expected", 2},
        {"empty text", "", "In statement '', found '' where 'struct' was expected", 2},
        {"one-character key", "struct(a, 1)", "In statement 'struct(a, 1)', found the key 'a' where a quoted key was expected",
         2},
        {"blank key", "struct( , 1)", "In statement 'struct( , 1)', found the key '' where a quoted key was expected", 2},
        {"short key after a good pair", "struct('a', 1, x, 2)",
         "In statement 'struct('a', 1, x, 2)', found the key 'x' where a quoted key was expected", 2},
        {"unmatched ) among the items", "struct('a', 1))", "Mismatching )", 2},
        {"unmatched ] among the items", "struct('a', [1]])", "Mismatching ]", 2},
        // The items are split before the head is checked.
        {"unmatched closer before a bad head", "x(})", "Mismatching }", 2},
    };
    for (const auto& c : cases) {
        Fields tried;
        const std::optional<StatementError> error = TryParseStruct(c.text, tried);
        ASSERT_TRUE(error.has_value()) << c.what;
        EXPECT_EQ(error->message, c.message) << c.what;
        EXPECT_EQ(error->lineEnds, c.lineEnds) << c.what;
        // Struct refusals end in two line feeds, in agreement with the lineEnds of the rows above.
        const std::string report = "ERROR\n\n" + std::string(c.message) + "\n\n";
        EXPECT_EXIT(ParseStruct(c.text), ::testing::ExitedWithCode(1), ::testing::StrEq(report)) << c.what;
    }
}

TEST(Debracket, CutsThroughTheFirstOpenerAndFromTheFirstCloser)
{
    struct Case {
        std::string text;
        char open, close;
        std::string expected;
    };
    // A missing opener or closer leaves its side uncut, so "5}x" and "x{5" both give 5. The closer
    // is looked for after the opener: "}{5}" gives 5. Nesting is not followed, so "{{1}}" gives
    // "{1". When both characters are the same, the first one found is the opener and the next the
    // closer.
    const Case cases[] = {
        {"{5}", '{', '}', "5"},       {"'pyr'", '\'', '\'', "pyr"}, {"5", '{', '}', "5"},
        {"[1 2]", '[', ']', "1 2"},   {"x{5", '{', '}', "5"},       {"5}x", '{', '}', "5"},
        {"}{5}", '{', '}', "5"},      {"{a}b}", '{', '}', "a"},     {"{{1}}", '{', '}', "{1"},
        {"''", '\'', '\'', ""},       {"'", '\'', '\'', ""},        {"", '[', ']', ""},
        {" {7} ", '{', '}', "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(debracket(c.text, c.open, c.close), c.expected) << "text \"" << c.text << "\"";
}

}  // namespace
