// The calculator: expression results as text, the refusals with their exact
// reports, the statistics over named data, the gamma function, and the
// random functions against the generator's stream after seeding.
#include "calc/calculator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {


// Each string stands for one script argument, so {"2E", "-", "3"} is a number split over three
// arguments and {"2E-3"} is the same number in one. A refusal ends the process, so a call that is
// expected to be refused has to sit inside EXPECT_EXIT.
std::string calc(const std::vector<std::string>& texts)
{
    ArgTokenList args = tokens(texts);
    return CalcCaret(args);
}

// Twenty significant digits are more than a double needs to be told apart from its neighbours, so
// comparing these texts is an exact comparison: 0.1 becomes 0.10000000000000000555. Trailing zeros
// are dropped, so 8 stays "8".
std::string text20(double v)
{
    std::ostringstream os;
    os.precision(20);
    os << v;
    return os.str();
}

// The tests match this with StrEq against all that the dying process wrote to stderr, so one extra
// line or a missing blank line fails them too.
std::string report(const std::string& message) { return "ERROR\n\nError in Calc: " + message + "\n\n"; }

// The calculator's generator is left unseeded: the random functions seed it
// from `seed` at their first draw.
class CalcTest : public testrt::RuntimeTest {
protected:
    // Only the flag is cleared; the state in Calc::UserNoise stays as it was until a draw finds
    // the flag false and reseeds. A test that places its own generator state must set the flag to
    // true again, or the first draw overwrites that state.
    void SetUp() override { Calc::isNoiseInit = false; }
};

// Operators apply in reading order, so 2 + 3 * 4 is (2 + 3) * 4 = 20 and 3 + 4 ! is 7! = 5040,
// while a leading sign belongs to its operand: - 3 ^ 2 is (-3)^2 = 9. Equality has a tolerance but
// ordering has none, so 1 = 1.000000001 holds and 1 >= 1.000000001 does not. round goes half up,
// giving -2 for -2.5. max and min pass their arguments through float, which is why 2.2 comes back
// as 2.2000000476837158203.
TEST_F(CalcTest, Results)
{
    const struct {
        std::vector<std::string> args;
        const char* result;
    } cases[] = {
        // No precedence: strictly left to right, one primary per operand.
        {{"2 + 3 * 4"}, "20"},
        {{"2 + [3 * 4]"}, "14"},
        {{"3 + 4 !"}, "5040"},
        {{"[3]!"}, "6"},
        {{"[2][3]"}, "6"},
        {{"(2)", "{3}"}, "6"},
        {{"2", "+", "(", "3", "*", "4", ")"}, "14"},
        // Signs.
        {{"- 3 ^ 2"}, "9"},
        {{"2 ^ - 2"}, "0.25"},
        {{"4 - - 2"}, "6"},
        {{"4 + - 2"}, "2"},
        {{"4 - + 2"}, "2"},
        {{"+ 4 + + 2"}, "6"},
        {{"- .5 * 4"}, "-2"},
        {{"6 / - [2]"}, "-3"},
        {{"[ - [2] ] * 5"}, "-10"},
        {{"max[1, - [2]]"}, "1"},
        {{"~ ~ 5"}, "5"},
        {{"~ 5"}, "0"},
        {{"~ 0.000000001"}, "1"},
        {{"~ ~ ~ 0"}, "1"},
        // Numbers and exponents.
        {{"0.1"}, "0.10000000000000000555"},
        {{"1 / 3"}, "0.33333333333333331483"},
        {{"1e-3 * 2"}, "0.0020000000000000000416"},
        {{"2E", "-", "3"}, "0.0020000000000000000416"},
        {{"2E-3"}, "0.0020000000000000000416"},
        {{"2.5e+3"}, "2500"},
        {{"1E", "2"}, "100"},
        {{".5"}, "0.5"},
        {{"1e21"}, "1e+21"},
        {{"1e308 * 10"}, "inf"},
        {{"0 - 1e308 * 10"}, "-inf"},
        {{"_x"}, "0"},
        // Operators.
        {{"0 ^ 0"}, "1"},
        {{"0 ^ 2"}, "0"},
        {{"[0 - 8] ^ 3"}, "-512"},
        {{"7 % 3"}, "1"},
        {{"5 % 0"}, "nan"},
        {{"1 & 2"}, "1"},
        {{"1 & 0.000000001"}, "0"},
        {{"0 | 3"}, "1"},
        {{"0 | 0"}, "0"},
        {{"1 ~| 0"}, "1"},
        {{"1 ~| 1"}, "0"},
        {{"1 = 1.000000001"}, "1"},
        {{"1 >= 1.000000001"}, "0"},
        {{"1 ~= 1.000000001"}, "0"},
        {{"1 <> 2"}, "1"},
        {{"2 =< 2"}, "1"},
        {{"3 => 4"}, "0"},
        {{"1 < 2"}, "1"},
        {{"1 > 2"}, "0"},
        // A difference of exactly the single-precision 1e-8 is neither.
        {{"9.99999993922529029e-9 = 0"}, "0"},
        {{"9.99999993922529029e-9 ~= 0"}, "0"},
        // Tokens after a top-level "," are ignored.
        {{"1 , 2"}, "1"},
        // Functions.
        {{"abs[0 - 2]"}, "2"},
        {{"sqrt[16]"}, "4"},
        {{"sqrt[0 - 1]"}, "nan"},
        {{"round[-2.5]"}, "-2"},
        {{"round[2.5]"}, "3"},
        {{"floor[-1.5]"}, "-2"},
        {{"ceil[1.2]"}, "2"},
        {{"exp[0]"}, "1"},
        {{"log[1]"}, "0"},
        {{"log10[1000]"}, "3"},
        {{"cos[0] + sin[0]"}, "1"},
        {{"fact[5]"}, "120"},
        {{"gamma[5]"}, "24"},
        {{"mod[7, 3]"}, "1"},
        {{"pow[2, 10]"}, "1024"},
        {{"pow[0, 0]"}, "1"},
        {{"max[1.1, 2.2]"}, "2.2000000476837158203"},
        {{"min[1.1, 2.2, 3]"}, "1.1000000238418579102"},
        {{"max[3]"}, "3"},
        {{"2 * max[1, 2] + 1"}, "5"},
        {{"gampdf[0, 2, 1]"}, "0"},
        {{"strcmp[abc, abd]"}, "-1"},
        {{"strcmp[abc, abc]"}, "0"},
        {{"strcmp[ab, abc]"}, "-99"},
        {{"1 + strcmp[b, a]"}, "2"},
        {{"strcmp[b, a] + 1"}, "2"},
        {{"exists[seed]"}, "1"},
        {{"exists[noSuchThing]"}, "0"},
        {{"1 + exists[seed]"}, "2"},
        // Degenerate random calls return their first argument.
        {{"normal[5, 0]"}, "5"},
        {{"uniform[2, 2]"}, "2"},
        {{"randint[2.3, 2.3]"}, "2.2999999999999998224"},
    };
    for (const auto& c : cases) {
        // The angle brackets keep argument boundaries visible in a failure message: <2E><-><3> and
        // <2E-3> would otherwise print alike.
        std::string joined;
        for (const auto& a : c.args) joined += "<" + a + ">";
        EXPECT_EQ(calc(c.args), c.result) << joined;
    }
    // SetUp cleared the flag and the first draw sets it, so a single drawing row anywhere in the
    // table would show up here.
    EXPECT_FALSE(Calc::isNoiseInit);  // no degenerate call drew
}

// Messages about a bad operator name it together with the token that follows. The whole expression
// sits in an outer pair of brackets, so in "3 +" the operator meets the closing one and the report
// reads "+]". The brace number is opening minus closing: 1 for "[1 + 2", -1 for "1 + 2]". A
// divisor as small as 1e-9 already counts as zero.
TEST_F(CalcTest, Refusals)
{
    // The sequence exists so that mean[aSeq] fails on a name that is known but has the wrong kind;
    // kurt[seed] does the same with an integer variable.
    SystemVar::insertSequence("aSeq", UISeq{{0}});
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"[1 + 2"}, "unmatching braces (number of braces = 1)"},
        {{"1 + 2]"}, "unmatching braces (number of braces = -1)"},
        {{"3 +"}, "+] undefined"},
        {{"3 -"}, "-] undefined"},
        {{"~"}, "~] undefined"},
        {{"~ * 2"}, "~* undefined"},
        {{"1 + * 2"}, "+* undefined"},
        {{"[]"}, "[] undefined"},
        {{"2 * / 3"}, "*/ undefined"},
        {{"max[1,]"}, ",] undefined"},
        {{"2 ^ - x"}, "brackets are needed for this use of the unary minus: ^-x"},
        {{"1 > - [2]"}, "brackets are needed for this use of the unary minus: >-["},
        {{"1 / 0.000000001"}, "division by zero"},
        {{"[ 0 - 8 ] ^ [1/3]"}, "negative numbers cannot be raised to noninteger powers"},
        {{"0 ^ [0 - 1]"}, "0 cannot be raised to a negative power"},
        {{"pow[0, -1]"}, "0 cannot be raised to a negative power"},
        {{"2 3"}, "3 unexpected"},
        {{"2 [3]"}, "[ unexpected"},
        {{"x + 1"}, "bracket expected after x"},
        {{"foo[1]"}, "unknown function foo - possibly missing ^()"},
        {{"mod[1]"}, "mod takes two arguments: ',' expected here -> ]"},
        {{"mod[1, 2, 3]"}, "mod takes only two arguments: ']' expected here -> ,"},
        {{"gampdf[1, 2]"}, "gampdf takes three arguments: ',' expected here -> ]"},
        {{"gampdf[1, 2, 3, 4]"}, "gampdf takes only three arguments: ']' expected here -> ,"},
        {{"normal[0, -1]"}, "for normal[x,y], y must be >= 0"},
        {{"strcmp[ a ]"}, "strcmp takes two arguments: ',' expected here -> ]"},
        {{"strcmp[ a b ]"}, "strcmp takes two arguments: ',' expected here -> b"},
        {{"strcmp[a, b, c]"}, "strcmp takes only two arguments: ']' expected here -> ,"},
        {{"exists[a b]"}, "exists takes only one argument: ']' expected here -> b"},
        {{"mean[aSeq]"}, "mean currently does not work on aSeq"},
        {{"kurt[seed]"}, "kurt currently does not work on seed"},
        {{}, "no expression given"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += "<" + a + ">";
        // EXPECT_EXIT runs the call in a child process, so a refusal ends only the child, and
        // nothing the call changes there reaches the next row.
        EXPECT_EXIT(calc(c.args), ::testing::ExitedWithCode(1), ::testing::StrEq(report(c.message)))
            << joined;
    }
}

// An argument of max or min that ends at neither "," nor "]" is refused with
// the token it was read from: "[" for the first argument, "," for a later
// one. A list without normalisation reaches it: the "+" takes the closing
// "]" as its operand and the argument runs off the end of the list.
TEST_F(CalcTest, MultipleArgumentRefusalNamesTheOpeningToken)
{
    const struct {
        std::vector<std::string> nodes;
        const char* message;
    } cases[] = {
        {{"[", "max", "[", "1", "+", "]"}, "[ takes multiple arguments: , expected here -> "},
        {{"[", "min", "[", "1", ",", "2", "+", "]"}, ", takes multiple arguments: , expected here -> "},
    };
    for (const auto& c : cases) {
        // The list is linked by hand and given straight to Calc::Calculate, because going through
        // CalcCaret would normalise it first and the refusal under test would not be reached.
        auto* head = new CalcNode(c.nodes[0]);
        CalcNode* tail = head;
        for (std::size_t i = 1; i < c.nodes.size(); ++i) {
            auto* node = new CalcNode(c.nodes[i]);
            node->prev = tail;
            tail->next = node;
            tail = node;
        }
        CalcNode* cursor = nullptr;
        EXPECT_EXIT(Calc::Calculate(head, cursor), ::testing::ExitedWithCode(1),
                    ::testing::StrEq(report(c.message)))
            << c.message;
        // The calculation ran in the child process, so the nodes in this process are untouched and
        // still belong to the test.
        delete head;
    }
}

// ExitedWithCode(1) is what separates a refusal from a stack overflow, since a process killed by a
// signal does not match it. The 200-level case keeps the limit from being set so low that
// reasonable nesting is refused.
TEST_F(CalcTest, DeepNestingIsRefusedNotACrash)
{
    const std::string deep = std::string(100000, '[') + "1" + std::string(100000, ']');
    EXPECT_EXIT(calc({deep}), ::testing::ExitedWithCode(1),
                ::testing::StrEq(report("expression nested too deeply")));
    const std::string fine = std::string(200, '[') + "1" + std::string(200, ']');
    EXPECT_EQ(calc({fine}), "1");
}

// Help goes to the same stream and ends with the same status 1 as a refusal, but without the
// "ERROR" heading. Only the start and end of the text are pinned, so the middle can be reworded
// without touching this test.
TEST_F(CalcTest, HelpOnFirstArgumentOnly)
{
    EXPECT_EXIT(calc({"-help", "1"}), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::StartsWith("Calc -help\n\n^Calc(...) is a calculator."),
                                 ::testing::EndsWith("var[sequence]\t=\tvar(sequence)\t=\t"
                                                     "variance of sequence\n\n")));
    // Later in the list it is a minus and a word.
    EXPECT_EXIT(calc({"2", "-help"}), ::testing::ExitedWithCode(1),
                ::testing::StrEq(report("bracket expected after help")));
}

// Statistics pool all values of all rows instead of averaging row results: for {1, 2} and {3} the
// mean is 6 / 3 = 2, where the mean of the row means would be 2.25. The variance divides by the
// number of values, not by one less.
TEST_F(CalcTest, StatisticsOverRaggedRows)
{
    SystemVar::insertData("m", Matrix{{1, 2}, {3}}, MatData);
    SystemVar::insertData("an", Matrix{{1, 2, 3, 10}}, AnaData);
    SystemVar::insertData("empty", Matrix{}, MatData);
    EXPECT_EQ(calc({"mean[m]"}), "2");
    // The function stands once as the right and once as the left operand, which checks that
    // evaluation carries on correctly both into and out of the brackets.
    EXPECT_EQ(calc({"1 + mean[m]"}), "3");
    EXPECT_EQ(calc({"mean[m] + 1"}), "3");
    // E[x^2] = 14/3 in float, minus 2^2.
    EXPECT_EQ(calc({"var[m]"}), text20(static_cast<double>(14.0f / 3.0f) - 4.0));
    EXPECT_EQ(calc({"skew[m]"}), "0");
    EXPECT_EQ(calc({"mean[an]"}), "4");
    // Values 1 2 3 10 about 4: squares 9 4 1 36, cubes -27 -8 -1 216,
    // fourth powers 81 16 1 1296.
    EXPECT_EQ(calc({"var[an]"}), "12.5");
    // The third moment is (-27 - 8 - 1 + 216) / 4 = 45, scaled by the variance to the power 1.5.
    EXPECT_EQ(calc({"skew[an]"}), text20(45.0 / std::pow(12.5, 1.5)));
    // The fourth moment is (81 + 16 + 1 + 1296) / 4 = 348.5. The 3 taken off makes this excess
    // kurtosis, which is 0 for a normal distribution.
    EXPECT_EQ(calc({"kurt[an]"}), text20(348.5 / (12.5 * 12.5) - 3));
    // Data without values is not refused: the mean comes back as nan, and a caller has to expect
    // that text.
    EXPECT_EQ(calc({"mean[empty]"}), "nan");
    EXPECT_EQ(calc({"exists[m]"}), "1");
}

// Small whole arguments must be exact, as in gamma(5) = 4! = 24, because fact and gamma results
// are printed with all their digits. The negative halves follow from gamma(x) = gamma(x + 1) / x:
// gamma(-0.5) = sqrt(pi) / -0.5.
TEST(Gamma, CodyValues)
{
    EXPECT_EQ(myGamma(1), 1);
    EXPECT_EQ(myGamma(5), 24);
    EXPECT_EQ(myGamma(11), 3628800);
    EXPECT_NEAR(myGamma(0.5), std::sqrt(M_PI), 1e-15);
    EXPECT_NEAR(myGamma(1.5), std::sqrt(M_PI) / 2, 1e-15);
    EXPECT_NEAR(myGamma(-0.5), -2 * std::sqrt(M_PI), 1e-14);
    EXPECT_NEAR(myGamma(-1.5), 4 * std::sqrt(M_PI) / 3, 1e-14);
    EXPECT_NEAR(myGamma(-2.5), -8 * std::sqrt(M_PI) / 15, 1e-14);
    // For large results the ratio to the true value is compared with 1, since an absolute
    // tolerance of 1e-14 means nothing next to 19!, about 1.2e17.
    EXPECT_NEAR(myGamma(20) / 121645100408832000.0, 1, 1e-14);  // Stirling branch
    EXPECT_NEAR(myGamma(171) / 7.257415615307998967e306, 1, 1e-13);
    // Near zero gamma(x) is close to 1 / x; the allowance of 1e5 on 1e20 is a relative error of
    // 1e-15.
    EXPECT_NEAR(myGamma(1e-20), 1e20, 1e5);
    // Zero and the negative integers give plus infinity, the same value as an overflow such as
    // gamma(200), so the result alone does not tell a pole from a result that is too large.
    for (double pole : {0.0, -1.0, -2.0, -10.0}) EXPECT_EQ(myGamma(pole), INFINITY) << pole;
    EXPECT_EQ(myGamma(200), INFINITY);
    EXPECT_TRUE(std::isnan(myGamma(NAN)));
}

// The arguments are x, shape and scale. With shape 2 and scale 1 the density is x * exp(-x), about
// 1e-9 at x = 1e-9, yet exactly 0 is expected there: an x that close to zero is treated as zero.
TEST(Gamma, Density)
{
    EXPECT_EQ(gampdf(1e-9, 2, 1), 0);
    EXPECT_NEAR(gampdf(2, 2, 1), 2 * std::exp(-2.0), 1e-15);
    EXPECT_NEAR(gampdf(3, 3, 2), 9.0 / (2 * 8) * std::exp(-1.5), 1e-15);  // x^2 e^(-x/2)/(Gamma(3) 2^3)
}

// isinteger takes at most one sign followed by digits only, so a sign alone, a second sign, a
// leading blank or an exponent is turned down. max and min have no value to give for an empty list
// and end the process with a Calc report.
TEST_F(CalcTest, HelpersOnTheirOwn)
{
    for (const char* yes : {"", "0", "123", "+4", "-56"}) EXPECT_TRUE(isinteger(yes)) << yes;
    for (const char* no : {"+", "-", "1.5", "1e3", "a", "--1", " 1"}) EXPECT_FALSE(isinteger(no)) << no;
    EXPECT_EQ(max(std::vector<float>{1.5f, -2, 3}), 3);
    EXPECT_EQ(min(std::vector<float>{1.5f, -2, 3}), -2);
    EXPECT_EXIT(max(std::vector<float>{}), ::testing::ExitedWithCode(1),
                ::testing::StrEq(report("max takes at least one argument")));
    EXPECT_EXIT(min(std::vector<float>{}), ::testing::ExitedWithCode(1),
                ::testing::StrEq(report("min takes at least one argument")));
}

// The generator's stream: the calculator seeds itself from `seed` on its first
// draw and then takes deviates in order.
class CalcRandomTest : public CalcTest {
protected:
    // This generator runs in step with Calc::UserNoise: take one deviate here for each one the
    // calculator draws, in the same order, or all later expectations shift.
    Noise reference;
    // Only the variable and the reference are set. The calculator's own generator follows at its
    // first draw, provided isNoiseInit is still false. The cast through int64_t carries the sign
    // into the upper bits.
    void seedWith(int seed)
    {
        SystemVar::SetIntVar("seed", seed);
        reference.Reset(static_cast<unsigned long>(static_cast<std::int64_t>(seed)), 't');
    }
};

TEST_F(CalcRandomTest, DrawsFollowTheStreamOfSeed)
{
    seedWith(7);
    const std::string n = calc({"normal[2, 3]"});
    EXPECT_TRUE(Calc::isNoiseInit);
    // normal uses two deviates, the first for the radius and the second for the angle. Declarators
    // are initialised left to right, so u1 is drawn first; two draws inside one expression would
    // have no fixed order.
    const double u1 = reference.TRandDbl(), u2 = reference.TRandDbl();
    EXPECT_EQ(n, text20(2 + 3 * (std::cos(6.28318530718 * u2) * std::sqrt(-2 * std::log(u1)))));

    // Degenerate calls take nothing from the stream.
    EXPECT_EQ(calc({"normal[1, 0] + uniform[4, 4] + randint[3, 3]"}), "8");

    // The smaller argument is the low end, whichever comes first.
    const double u3 = reference.TRandDbl();
    // The low end is 1 and the width 5 - 1 = 4. Had any call in the degenerate line above drawn,
    // u3 would no longer match.
    EXPECT_EQ(calc({"uniform[5, 1]"}), text20(1 + u3 * 4));
    const double u4 = reference.TRandDbl();
    // The small constant keeps the top value in range: with u4 = 1 the sum is 1 + 5.99999988 =
    // 6.99999988, and floor gives 6, not 7.
    EXPECT_EQ(calc({"randint[1, 6]"}), text20(std::floor(1 + u4 * ((6 + 1) - 1.1920929e-7 - 1))));
}

TEST_F(CalcRandomTest, NegativeSeedIsWidenedWithItsSign)
{
    seedWith(-1);
    const double u = reference.TRandDbl();
    EXPECT_EQ(calc({"uniform[0, 1]"}), text20(u));
}

// The variable says 3 while the generator holds the stream of 99, so a reseed would show as a
// different number.
TEST_F(CalcRandomTest, SeededGeneratorIsNotReseeded)
{
    seedWith(3);
    Calc::UserNoise.Reset(99, 't');
    Calc::isNoiseInit = true;
    Noise other(99, 't');
    EXPECT_EQ(calc({"uniform[0, 1]"}), text20(other.TRandDbl()));
}

// randint of a negative range: every value from round(lo) to round(hi) and
// nothing else, drawn by floor (not truncation toward zero).
TEST_F(CalcRandomTest, RandintNegativeRangeIsUniform)
{
    seedWith(11);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        const double u = reference.TRandDbl();
        const std::string got = calc({"randint[-3, -1]"});
        // The sum runs from -3 to just below 0, and floor splits that into three equal parts.
        // Truncation would turn -0.5 into 0, outside the range, and would make -3 almost
        // impossible.
        ASSERT_EQ(got, text20(std::floor(-3 + u * ((-1 + 1) - 1.1920929e-7 + 3)))) << i;
        const int v = std::stoi(got);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, -1);
        // The range checks above must come first, because v + 3 is used directly as an index into
        // three counters. Each should end near 1000 of the 3000 draws.
        ++counts[v + 3];
    }
    for (int c : counts) EXPECT_GT(c, 800);
    // Bounds round half up: [-2.6, 0.4] covers -3 .. 0.
    bool seen[4] = {};
    // The bounds become floor(-2.6 + 0.5) = -3 and floor(0.4 + 0.5) = 0. They are passed high end
    // first, so swapping is covered as well.
    for (int i = 0; i < 400; ++i) {
        const int v = std::stoi(calc({"randint[0.4, -2.6]"}));
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 0);
        seen[v + 3] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

// A deviate of exactly 1 still lands on the high end, never beyond it.
TEST_F(CalcRandomTest, DeviateOfOneStaysInRange)
{
    // With the flag already true the calculator does not reseed, which would wipe out the state
    // placed below.
    Calc::isNoiseInit = true;
    const auto placeOne = [] {
        // The word 0xffffffff comes out of tempering from this state word.
        Calc::UserNoise.Reset(1, 't');
        // k selects the state word that the next draw reads, so it has to agree with the index
        // written at the end of the lambda.
        Calc::UserNoise.k = 24;
        // The output scrambling is undone last step first. Shifting by 16 is its own inverse:
        // 0xffffffff gives y = 0xffff0000, and y ^ (y >> 16) is all ones again.
        std::uint32_t z = 0xffffffffu;
        std::uint32_t y = z ^ (z >> 16);
        std::uint32_t a = y;
        // Each pass makes 15 more low bits correct, starting from 15, so three passes cover the
        // 32-bit word. The loop below gains 7 bits a pass and needs more of them.
        for (int i = 0; i < 3; ++i) a = y ^ ((a << 15) & 0xdb8b0000u);
        std::uint32_t b = a;
        for (int i = 0; i < 5; ++i) b = a ^ ((b << 7) & 0x2b5b2500u);
        Calc::UserNoise.x[24] = b;
    };
    placeOne();
    EXPECT_EQ(calc({"randint[1, 6]"}), "6");
    // Every draw uses up the placed word, so it has to be placed again before each call.
    placeOne();
    EXPECT_EQ(calc({"randint[-3, -1]"}), "-1");
    placeOne();
    EXPECT_EQ(calc({"uniform[2, 5]"}), "5");
}

}  // namespace
