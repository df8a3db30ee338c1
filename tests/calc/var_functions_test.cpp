// ^GetVar and ^If: values of each variable kind as text, the refusals, and
// the two-way choice with its exact-zero truth test.
#include "calc/var_functions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "calc/calculator.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {


// Wraps each string as one argument. GetVar ends the process when it refuses, so refusals are
// called through EXPECT_EXIT.
std::string getVar(const std::vector<std::string>& texts)
{
    ArgTokenList args = tokens(texts);
    return GetVar(args);
}

std::string ifFn(const std::vector<std::string>& texts)
{
    ArgTokenList args = tokens(texts);
    return If(args);
}

// Unlike the calculator's reports, no "Error in ..." prefix is added here, since messages such as
// "GetVar did not find Calc" come without one; a row that expects the prefix spells it out.
std::string report(const std::string& message) { return "ERROR\n\n" + message + "\n\n"; }

using VarFunctionsTest = testrt::RuntimeTest;

// A float is widened to double before it is printed with 20 digits, so 0.1f reads
// 0.10000000149011611938. seed and deltaT are not set here: their values 1 and 100 are already in
// place when the test starts.
TEST_F(VarFunctionsTest, GetVarOfEachKind)
{
    SystemVar::SetFloatVar("Activity", 0.1f);
    SystemVar::SetStrVar("InputFile", "my script");
    // Indexing creates the entry if it is absent. The list is static and shared by all tests in
    // the process, so the entry is erased at the end; EXPECT_EQ does not return on failure, so
    // that line is still reached.
    SystemVar::IteratorList["i"].value.current = -3;
    EXPECT_EQ(getVar({"seed"}), "1");
    EXPECT_EQ(getVar({"Activity"}), "0.10000000149011611938");
    EXPECT_EQ(getVar({"deltaT"}), "100");
    EXPECT_EQ(getVar({"InputFile"}), "my script");
    EXPECT_EQ(getVar({"i"}), "-3");
    SystemVar::IteratorList.erase("i");
}

// A sequence, a matrix and a function name are all known to the system, yet they get the same
// answer as a name that does not exist. The argument count is checked before help, so "-help"
// works only as the sole argument.
TEST_F(VarFunctionsTest, GetVarRefusals)
{
    SystemVar::insertSequence("gvSequence", UISeq{{1}});
    SystemVar::insertData("aMatrix", Matrix{{1}}, MatData);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Error in GetVar: expects exactly one argument."},
        {{"a", "b"}, "Error in GetVar: expects exactly one argument."},
        {{"-help", "seed"}, "Error in GetVar: expects exactly one argument."},
        {{"gvSequence"}, "GetVar did not find gvSequence"},
        {{"aMatrix"}, "GetVar did not find aMatrix"},
        {{"Calc"}, "GetVar did not find Calc"},
        {{"noSuchName"}, "GetVar did not find noSuchName"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(getVar(c.args), ::testing::ExitedWithCode(1), ::testing::StrEq(report(c.message)))
            << c.message;
    EXPECT_EXIT(getVar({"-help"}), ::testing::ExitedWithCode(1),
                ::testing::StrEq("GetVar -help\n\n^GetVar( ... ) takes a single variable name and "
                                 "returns its value.\nUnlike most functions, GetVar does not require "
                                 "any preceeding flags.\n^( ... ) is a shortcut for ^GetVar( ... ).\n\n"));
    SystemVar::SequenceList.erase("gvSequence");
    SystemVar::MatrixList.erase("aMatrix");
}

// Everything before "then" is one Calc expression, however many arguments it spans. Without "then"
// the answer is "1" or "0", and those also stand in for a missing text: 1 - 1 then yes gives "0".
TEST_F(VarFunctionsTest, IfForms)
{
    const struct {
        std::vector<std::string> args;
        const char* result;
    } cases[] = {
        {{"2 > 1"}, "1"},
        {{"0"}, "0"},
        {{"2", "+", "3"}, "1"},
        {{"1 - 1", "then", "yes"}, "0"},
        {{"1", "then", "yes"}, "yes"},
        {{"1", "then", "yes", "else", "no"}, "yes"},
        {{"0", "then", "yes", "else", "no"}, "no"},
        {{"2", "-", "2", "then", "yes", "else", "no"}, "no"},
        // Only an exact zero is false.
        {{"0.000000001", "then", "yes", "else", "no"}, "yes"},
        {{"1e-50", "then", "yes", "else", "no"}, "no"},  // zero once read as a float
        // Beyond the float range the condition is infinite, so true.
        {{"1e39", "then", "big", "else", "no"}, "big"},
        {{"0 - 1e39", "then", "big", "else", "no"}, "big"},
        {{"1e308 * 10", "then", "inf", "else", "no"}, "inf"},
        {{"0 - 1e308 * 10", "then", "inf", "else", "no"}, "inf"},
        {{"0 % 0", "then", "nan", "else", "no"}, "no"},
        // The texts come back unevaluated; the first "then" splits.
        {{"1", "then", "2 + 3"}, "2 + 3"},
        {{"1", "then", "then"}, "then"},
        {{"0", "then", "a", "else", "else"}, "else"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += "<" + a + ">";
        EXPECT_EQ(ifFn(c.args), c.result) << joined;
    }
}

// The condition is read back from the calculator's text as a float, and these rows fix the edges.
// 1e-50 underflows to 0 and is false, 1e39 exceeds the largest float and becomes infinite, so
// true, while 3.4028235e38 still rounds to the largest float. nan maps to 0, because a plain
// comparison with zero would make it true.
TEST(ConditionOf, BeyondTheFloatRangeIsInfinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"1.0000000000000000304e+39", inf}, {"-1e39", -inf},       {"inf", inf},
        {"-inf", -inf},                     {"3.4028235e38", std::numeric_limits<float>::max()},
        {"0.5", 0.5f},                      {".5", 0.5f},           {"1e-50", 0.0f},
        {"0", 0.0f},                        {"nan", 0.0f},          {"", 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(conditionOf(c.text), c.expected) << c.text;
}

// The division by zero shows the order of the checks: with a wrong word in place of "else" the
// form is reported, and with a correct form the same expression reaches Calc and fails there. An
// empty condition is also left for Calc to refuse.
TEST_F(VarFunctionsTest, IfRefusals)
{
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "Error in If: At least one argument expected."},
        {{"1", "then"}, "Error in If: 1 or 3 arguments expected after 'then'."},
        {{"1", "then", "yes", "no"}, "Error in If: 1 or 3 arguments expected after 'then'."},
        {{"1", "then", "a", "else", "b", "c"}, "Error in If: 1 or 3 arguments expected after 'then'."},
        {{"1", "then", "yes", "or", "no"}, "Error in If: 'else' expected here -> or"},
        // The form is checked before the expression is evaluated.
        {{"1 / 0", "then", "yes", "or", "no"}, "Error in If: 'else' expected here -> or"},
        {{"1 / 0", "then", "yes"}, "Error in Calc: division by zero"},
        {{"then", "a"}, "Error in Calc: no expression given"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(ifFn(c.args), ::testing::ExitedWithCode(1), ::testing::StrEq(report(c.message)))
            << c.message;
    // Here "-help" counts as first argument even when others follow, unlike GetVar, which wants it
    // alone.
    EXPECT_EXIT(ifFn({"-help", "1"}), ::testing::ExitedWithCode(1),
                ::testing::StrEq("If -help\n\n^If(...) evaluates a numerical expression and returns a "
                                 "true string\nor a false string.\nThe syntax is ^If( expression "
                                 "'then' string1 'else' string2 )\nExpression can be number or a "
                                 "^Calc expression.\n'then' and 'else' default to 1 and 0 "
                                 "respectively.\n"));
}

}  // namespace
