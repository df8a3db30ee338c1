// Text evaluation: a text read as a script argument list (with ^ calls
// expanded) and sampled functions of time with their refusals.
#include "calc/string_eval.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/calculator.h"
#include "calc/var_functions.h"
#include "runtime_fixture.h"
#include "store/system_var.h"

namespace {

std::string report(const std::string& message) { return "ERROR\n\n" + message + "\n\n"; }

using StringEvalTest = testrt::RuntimeTest;

TEST_F(StringEvalTest, CalcFromStrExpandsLikeAnArgumentList)
{
    EXPECT_EQ(CalcFromStr("2 * 3"), 6);
    EXPECT_EQ(CalcFromStr(".5"), 0.5);
    EXPECT_EQ(CalcFromStr("^( seed ) + 1"), 2);
    EXPECT_EQ(CalcFromStr("^Calc( 2 * 3 ) + 1"), 7);
    EXPECT_EQ(CalcFromStr("\"2 ^ 3\""), 8);
    EXPECT_EQ(CalcFromStr("1:0 + 5"), 15);  // the join makes "10"
    EXPECT_EQ(CalcFromStr("0.1"), 0.1);     // read back as a double
    EXPECT_EXIT(CalcFromStr(""), ::testing::ExitedWithCode(1),
                ::testing::StrEq(report("Error in Calc: no expression given")));
    EXPECT_EXIT(CalcFromStr("^Nope( 1 )"), ::testing::ExitedWithCode(1),
                ::testing::StrEq(report("Could not find function ^Nope")));
}

TEST_F(StringEvalTest, SamplesOverTime)
{
    SystemVar::SetFloatVar("deltaT", 1);
    EXPECT_EQ(CalcFn("^Fn(0, 3, ^(tFn) * 2)"), (std::vector<float>{0, 2, 4, 6}));
    EXPECT_EQ(SystemVar::FloatVar.at("tFn").value, 3);
    EXPECT_EQ(CalcFn("^Fn(0, max[1, 2], 1)"), (std::vector<float>{1, 1, 1}));
    SystemVar::SetFloatVar("deltaT", 0.5f);
    EXPECT_EQ(CalcFn("^Fn(1, 2, 5)"), (std::vector<float>{5, 5, 5}));
    EXPECT_EQ(SystemVar::FloatVar.at("tFn").value, 2);
    EXPECT_TRUE(CalcFn("^Fn(2, 1, 5)").empty());
    // An infinite step makes the end infinite too: one sample, then the time
    // is past it.
    SystemVar::SetFloatVar("deltaT", INFINITY);
    EXPECT_EQ(CalcFn("^Fn(1, 2, 5)"), (std::vector<float>{5}));
    EXPECT_EQ(SystemVar::FloatVar.at("tFn").value, 1);
    // Samples and start are rounded to float; time advances in double.
    SystemVar::SetFloatVar("deltaT", 0.1f);
    const std::vector<float> t = CalcFn("^Fn(0.1, 0.3, ^(tFn))");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], 0.1f);
    EXPECT_EQ(t[2], static_cast<float>(static_cast<double>(0.1f) + 2 * static_cast<double>(0.1f)));
}

TEST_F(StringEvalTest, SamplingRefusals)
{
    SystemVar::SetFloatVar("deltaT", 1);
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"^Fn(0, 1)", "Incorrect number of arguments (2) to ^Fn()"},
        {"^Fn(0, 1, 2, 3)", "Incorrect number of arguments (4) to ^Fn()"},
        {"^Fn()", "Incorrect number of arguments (0) to ^Fn()"},
        {"^Fn(", "Incorrect number of arguments (0) to ^Fn()"},
        // A step that no longer moves the time would never end (start is
        // 1e17 rounded to float).
        {"^Fn(1e17, 2e17, 1)", "^Fn() time step deltaT is too small to advance from 99999998430674944"},
        {"^Fn(0, 1e39, 1)", "^Fn() stop time must be finite"},
        {"^Fn(0, 1 / 0, 1)", "Error in Calc: division by zero"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(CalcFn(c.text), ::testing::ExitedWithCode(1), ::testing::StrEq(report(c.message)))
            << c.text;
    SystemVar::SetFloatVar("deltaT", 0);
    EXPECT_EXIT(CalcFn("^Fn(0, 1, 1)"), ::testing::ExitedWithCode(1),
                ::testing::StrEq(report("deltaT must be defined before using ^Fn()")));
    SystemVar::SetFloatVar("deltaT", 9e-9f);
    EXPECT_EXIT(CalcFn("^Fn(0, 1, 1)"), ::testing::ExitedWithCode(1),
                ::testing::StrEq(report("deltaT must be defined before using ^Fn()")));
}

}  // namespace
