// Reading one value of a weights file: which tokens are counts, neurons and
// delays (unsigned) and which are weights (float), as stream input reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "network/weights_file.h"

namespace {

struct TokenCase {
    const char* token;
    bool accepted;
    double value;  // when accepted
};

template <class T>
void expectReads(const TokenCase& c)
{
    SCOPED_TRACE(std::string("token '") + c.token + "'");
    // A comment line before the value is passed over on the way.
    std::istringstream in(std::string("# note\n  ") + c.token + " 9\n");
    T value{};
    std::string token;
    const ReadStatus status = read_without_comments(in, value, token);
    if (!c.accepted) {
        EXPECT_EQ(status, ReadStatus::Bad);
        EXPECT_EQ(token, c.token);
        return;
    }
    ASSERT_EQ(status, ReadStatus::Value);
    EXPECT_EQ(static_cast<double>(value), c.value);
}

TEST(WeightsFileValues, UnsignedTokens)
{
    const TokenCase cases[] = {
        {"0", true, 0},           {"+0", true, 0},   {"+17", true, 17},  {"4294967295", true, 4294967295.0},
        {"4294967296", false, 0}, {"-1", false, 0},  {"+", false, 0},    {"++0", false, 0},
        {"+-0", false, 0},        {"1.0", false, 0}, {"0x10", false, 0},
    };
    for (const TokenCase& c : cases) expectReads<unsigned int>(c);
}

TEST(WeightsFileValues, FloatTokens)
{
    const TokenCase cases[] = {
        {"0.400000005960464", true, 0.4f},
        {"+0.5", true, 0.5},
        {"-2.5e-3", true, static_cast<double>(-2.5e-3f)},
        {"1.", true, 1.0},
        {".25", true, 0.25},
        {"3e38", true, static_cast<double>(3e38f)},
        // An underflow keeps the nearest float: a subnormal number or 0.
        {"1.5e-40", true, static_cast<double>(1.5e-40f)},
        {"1e-50", true, 0.0},
        {"4e38", false, 0},
        {"nan", false, 0},
        {"NaN", false, 0},
        {"-nan", false, 0},
        {"inf", false, 0},
        {"-INF", false, 0},
        {"+Inf", false, 0},
        {"infinity", false, 0},
        {"0x1p3", false, 0},
        {"1e", false, 0},
        {"0.5abc", false, 0},
    };
    for (const TokenCase& c : cases) expectReads<float>(c);
}

}  // namespace
