// Tests of the text conversion helpers: number, word and switch reading, the
// plain-number test, field splitting and the bracket follower.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/output.h"
#include "args/convert.h"
#include "core/script_state.h"

namespace {

// Runs tables of short texts through the conversion helpers and compares the results exactly. The
// number readers take the longest usable prefix and answer 0 for text they cannot read or fit,
// with no error signal, so the tables concentrate on where reading stops and on range limits.
// Splitting text into fields relies on bracket pairs, and an unmatched closer ends the process
// through the common error report. The bracket follower is tested by itself, with its state held
// by the caller between calls.
template <class T>
struct ReadCase {
    const char* text;
    T expected;
};

TEST(FromString, Int)
{
    // Leading white space is skipped and reading stops at the first character that does not fit,
    // so 1e3 gives 1 and 0x10 gives 0. A value outside the int range gives 0 and is not clamped to
    // the nearest limit.
    const ReadCase<int> cases[] = {
        {".5", 0},          {"  42", 42},     {"7 8", 7},         {"", 0},
        {"12abc", 12},      {"3.7", 3},       {"1e3", 1},         {"0x10", 0},
        {"-", 0},           {"+", 0},         {"+5", 5},          {"-12", -12},
        {"+-5", 0},         {"- 5", 0},       {"abc", 0},         {"\t\n 9", 9},
        {"2147483647", 2147483647},           {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},  {"-2147483649", 0}, {"99999999999999999999999", 0},
        {"-.5", 0},         {".9e3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(from_string<int>(c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST(FromString, UnsignedNegativeAndRange)
{
    // A minus sign gives 0 instead of wrapping around: modulo 2^32, -4294967295 would come out as
    // 1.
    const ReadCase<unsigned int> cases[] = {
        {"-5", 0u},        {"-0", 0u},       {"-4294967295", 0u}, {"+7", 7u},
        {"4294967295", 4294967295u},         {"4294967296", 0u},  {".9", 0u},
        {" 12x", 12u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_string<unsigned int>(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(FromString, Double)
{
    // An exponent without digits is ignored, so 1e+ reads as 1. Words such as inf and nan give 0,
    // and hexadecimal text stops at the x. In the last row the exponent alone is within range, but
    // together with the leading zeros the value falls below the smallest double and becomes 0.
    const ReadCase<double> cases[] = {
        {".25", 0.25},      {"1e-3x", 0.001},     {"1e5", 100000.0},   {"1E5", 100000.0},
        {"1e", 1.0},        {"1e+", 1.0},         {"1e-x", 1.0},       {"2.5e-3", 0.0025},
        {"-.5", -0.5},      {"5.", 5.0},          {"1.e2", 100.0},     {"  -3.5abc", -3.5},
        {"+.5e1", 5.0},     {".", 0.0},           {"-", 0.0},          {"", 0.0},
        {"abc", 0.0},       {"e5", 0.0},          {"inf", 0.0},        {"-inf", 0.0},
        {"nan", 0.0},       {"infinity", 0.0},    {"0x10", 0.0},       {"0x1p3", 0.0},
        {"1e400", 0.0},     {"-1e400", 0.0},      {"1e-400", 0.0},     {"1e99999999999999999999999", 0.0},
        {"0.1", 0.1},       {"1e39", 1e39},       {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"0.0000000000000000000000000000000000000001e-290", 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(from_string<double>(c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST(FromString, FloatOutOfRangeGivesZero)
{
    const ReadCase<float> cases[] = {
        // Too large for a float: 0, not an infinity (and not the largest float).
        {"1e39", 0.0f},
        {"-1e39", 0.0f},
        {"1e400", 0.0f},
        {"3.40282357e38", 0.0f},  // rounds past the largest float
        {"123456789012345678901234567890123456789012", 0.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"-3.4028235e38", -std::numeric_limits<float>::max()},
        {"0.1", 0.1f},
        {"1e5", 100000.0f},
        {".5", 0.5f},
        {"1e", 1.0f},
        {"1e-50", 0.0f},  // too small: 0
        {"-1e-50", 0.0f},
        {"1e-40", 1e-40f},  // subnormal, still representable
        {"inf", 0.0f},
        {"nan", 0.0f},
        {"", 0.0f},
    };
    for (const auto& c : cases) {
        const float v = from_string<float>(c.text);
        // The comparison treats 0.0 and -0.0 as equal, so the sign of a zero result is not
        // checked.
        EXPECT_EQ(v, c.expected) << "text \"" << c.text << "\"";
        EXPECT_FALSE(std::isinf(v)) << "text \"" << c.text << "\"";
    }
}

TEST(FromString, FloatIsReadAsFloatNotThroughDouble)
{
    // This text rounds differently when read as a double first and then
    // narrowed to float (double rounding); the float read must be direct.
    const char* text = "1.00000005960464477550";
    // The text lies just above 1 + 2^-24, the midpoint between 1 and the next float, so a direct
    // read rounds up. A double cannot hold the tiny excess and lands exactly on the midpoint;
    // narrowing then ties to even and gives 1.
    EXPECT_EQ(from_string<float>(text), 1.00000011920928955078125f);
    EXPECT_NE(static_cast<float>(from_string<double>(text)), from_string<float>(text));
}

TEST(FromString, String)
{
    // The 0 is put in front only when the very first character is a dot: \" .x\" starts with a
    // space and -.5 with a minus, so both keep their dot as it is. Otherwise the first word is
    // returned without the white space around it.
    const ReadCase<std::string> cases[] = {
        {".x", "0.x"},  {"./out", "0./out"}, {".hidden", "0.hidden"}, {"  ab cd", "ab"},
        {"a b", "a"},   {"   ", ""},         {"", ""},                {"-.5", "-.5"},
        {" .x", ".x"},  {"\tword\n", "word"}, {".", "0."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_string<std::string>(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(FromString, BoolOnlyZeroAndOne)
{
    // The text is read as a whole number, so 01 and 1abc count as 1. The last row is 2^32 + 1,
    // which would pass for 1 if it were cut to 32 bits.
    const ReadCase<bool> cases[] = {
        {"1", true},    {"0", false},     {" 1", true},   {"01", true},     {"1abc", true},
        {"+1", true},   {"2", false},     {"-1", false},  {"true", false},  {"", false},
        {".1", false},  {"11", false},    {"4294967297", false},
    };
    for (const auto& c : cases) EXPECT_EQ(from_string<bool>(c.text), c.expected) << "text \"" << c.text << "\"";
}

TEST(IsNumeric, Table)
{
    // The test looks at which characters may follow each other, not at whether a number results,
    // so the empty text, a lone sign and 1.5e pass. A sign may stand at the start or right after
    // the exponent letter, and that letter may appear once but not first: -e5 passes, e5 does not.
    const ReadCase<bool> cases[] = {
        {"", true},       {"12", true},     {"-3.5", true},   {"1e-8", true},   {"+2E5", true},
        {"1E.5", true},   {"+", true},      {"-", true},      {".", true},      {"1.5e", true},
        {"-e5", true},    {"1e+", true},
        {"1-2", false},   {"1.2.3", false}, {"e5", false},    {"E5", false},    {"1e5e2", false},
        {" 1", false},    {"1 ", false},    {"e1", false},    {"1e+-2", false}, {"abc", false},
        {"1e5-", false},  {"--1", false},   {"0x10", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isNumeric(c.text), c.expected) << "text \"" << c.text << "\"";
}

// The brackets string is read two characters at a time, opener then closer; a quote is a pair
// whose two characters are the same.
struct TokenizeCase {
    std::string text;
    char separator;
    std::string brackets;
    std::vector<std::string> expected;
};

TEST(Tokenize, Table)
{
    const std::string all = "''\"\"[](){}";
    // A separator splits only outside all pairs: in ((a,b),c),d the depth is 2 at the first comma,
    // 1 at the second and 0 at the third, which alone splits. Empty fields are dropped, but a
    // field of spaces is kept, and spaces around a field are not trimmed.
    const TokenizeCase cases[] = {
        {"a, b(c, d), 'e,f', {[1,2],[3]}", ',', all, {"a", " b(c, d)", " 'e,f'", " {[1,2],[3]}"}},
        {"a,,b,", ',', "()", {"a", "b"}},
        {",a", ',', "()", {"a"}},
        {"", ',', "()", {}},
        {",,", ',', "()", {}},
        {" , ", ',', "()", {" ", " "}},
        {"f(a,b)", ',', "()", {"f(a,b)"}},
        {"((a,b),c),d", ',', "()", {"((a,b),c)", "d"}},
        {"'x,y',z", ',', "''", {"'x,y'", "z"}},
        {"\"a,b\",'c,d'", ',', "\"\"[]()", {"\"a,b\"", "'c", "d'"}},
        // An open pair at the end is no error; the rest is one field.
        {"(a,b", ',', "()", {"(a,b"}},
        // Quotes do not shield brackets: the paren inside quotes stays open.
        {"'(',x", ',', "''()", {"'(',x"}},
        // The first pair holding a character decides: here "]" opens.
        {"a],b", ',', "][", {"a],b"}},
        {"x|y", '|', "", {"x", "y"}},
        {"a b,c", ' ', "()", {"a", "b,c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tokenize(c.text, c.separator, c.brackets), c.expected) << "text \"" << c.text << "\"";
    }
}

class TokenizeDeath : public ::testing::Test {
protected:
    void SetUp() override { Output::UseStandardStreams(); }
};

TEST_F(TokenizeDeath, UnmatchedCloserEndsTheProcess)
{
    EXPECT_EXIT(tokenize("a)", ',', "()"), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nMismatching )\n\n"));
    // The first ] closes the [ and the second finds nothing open, so the error comes before the
    // comma is reached.
    EXPECT_EXIT(tokenize("[a]],b", ',', "\"\"[]()"), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nMismatching ]\n\n"));
    // Quotes do not shield brackets.
    EXPECT_EXIT(tokenize("')',b", ',', "''()"), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nMismatching )\n\n"));
    // The first pair holding ")" is "()", where it closes.
    EXPECT_EXIT(tokenize("a)", ',', "())("), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nMismatching )\n\n"));
}

TEST_F(TokenizeDeath, ReportCarriesTheScriptPosition)
{
    ScriptState state;
    state.name = "net.pop";
    state.line = 7;
    // The current script state is global and state is a local object, so the old pointer must be
    // restored before the test returns.
    ScriptState* saved = ScriptState::ms_curScriptState;
    ScriptState::ms_curScriptState = &state;
    EXPECT_EXIT(tokenize("x}", ',', "{}"), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nMismatching } in net.pop at line number 7\n\n"));
    ScriptState::ms_curScriptState = saved;
}

TEST(CheckNextChar, FollowsNestedPairs)
{
    const std::string text = "x(a(b)c)y(";
    // The values hold after each character has been processed: an opener already counts as inside,
    // and the closer that brings the depth back to 0, at position 7, already counts as outside.
    // The inner closer at position 5 only lowers the depth from 2 to 1.
    const bool expectInside[] = {false, true, true, true, true, true, true, false, false, true};
    const unsigned expectDepth[] = {0, 1, 1, 2, 2, 1, 1, 0, 0, 1};
    bool inside = false;
    unsigned depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The caller owns inside and depth and must pass the same two variables for each character
        // in order.
        checkNextChar(inside, depth, false, text[i], '(', ')');
        EXPECT_EQ(inside, expectInside[i]) << "after position " << i;
        EXPECT_EQ(depth, expectDepth[i]) << "after position " << i;
    }
}

TEST(CheckNextChar, SkipKeepsAnOpenerOutside)
{
    bool inside = false;
    unsigned depth = 0;
    checkNextChar(inside, depth, true, '(', '(', ')');
    EXPECT_FALSE(inside);
    EXPECT_EQ(depth, 0u);
    // Skip only matters outside: once inside, nesting is still counted.
    checkNextChar(inside, depth, false, '(', '(', ')');
    checkNextChar(inside, depth, true, '(', '(', ')');
    EXPECT_TRUE(inside);
    EXPECT_EQ(depth, 2u);
}

TEST(CheckNextChar, CloserNeverTakesDepthBelowZero)
{
    // Inside with a depth of 0 is set up by hand. The depth is unsigned, so a plain decrement
    // would wrap to its largest value instead of staying at 0.
    bool inside = true;
    unsigned depth = 0;
    checkNextChar(inside, depth, false, ')', '(', ')');
    EXPECT_FALSE(inside);
    EXPECT_EQ(depth, 0u);
    // A closer outside any pair changes nothing.
    checkNextChar(inside, depth, false, ')', '(', ')');
    EXPECT_FALSE(inside);
    EXPECT_EQ(depth, 0u);
}

}  // namespace
