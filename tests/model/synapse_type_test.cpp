// Synapse types: the linear rise and the fall tables with their cut-off, the
// rise-profile file with its warning and refusals, the registry look-up and
// the choice among several types for one neuron-type pair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/output.h"
#include "model/synapse_type.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {

// The fixture catches standard output in a string, so that warnings can be compared, and gives
// each test a directory for its profile files.
class SynapseTypeTest : public testrt::RuntimeTest {
protected:
    std::ostringstream out;
    std::filesystem::path dir;

    void SetUp() override
    {
        Output::StdOut = &out;
        // Process id and test name together keep the paths apart when several tests or several
        // runs are active at once.
        dir = std::filesystem::temp_directory_path() /
              ("synapse_type_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string writeFile(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = dir / name;
        // Binary mode writes line ends exactly as given, which the tokenizer tests rely on. The
        // temporary stream closes at the end of the statement, so the text is on disk before the
        // path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
};

// R = 2 unless given; the built type of a rule and alpha.
SynapseType makeType(LearningRuleType rule, std::uint32_t R, float alpha)
{
    return SynapseType(rule, 0.0f, R, alpha, 1.0f, 0.0f, "default", "default");
}

// The values cover the columns from 0 on, and the remaining ones up to RiseCols must be 0. A short
// list therefore still checks the whole row.
void expectRow(const SynapseType& s, int row, std::initializer_list<float> values)
{
    int k = 0;
    for (float v : values) {
        EXPECT_EQ(s.zBarRiseArray[row][k], v) << "row " << row << " column " << k;
        ++k;
    }
    for (; k < SynapseType::RiseCols; ++k) EXPECT_EQ(s.zBarRiseArray[row][k], 0.0f) << "row " << row;
}

TEST_F(SynapseTypeTest, LinearRiseByRule)
{
    const SynapseType post = makeType(LearningRuleType::PostSyn, 2, 0.5f);
    expectRow(post, 0, {0.0f, 0.5f, 1.0f});
    // Row 500 starts at level 500 / 1000 = 0.5. Column 1 adds 1/2 and reaches 1; column 2 would be
    // 1.5 and is capped at 1.
    expectRow(post, 500, {0.5f, 1.0f, 1.0f});
    expectRow(post, 1000, {1.0f, 1.0f, 1.0f});
    // L + k/R is formed in double and then rounded.
    expectRow(post, 1, {0.001f, static_cast<float>(static_cast<double>(0.001f) + 0.5), 1.0f});

    // PostSynB starts its rise one column later: column 1 still holds the starting level, and
    // column 2 is already at 1.
    const SynapseType postB = makeType(LearningRuleType::PostSynB, 2, 0.5f);
    expectRow(postB, 0, {0.0f, 0.0f, 1.0f});
    expectRow(postB, 500, {0.5f, 0.5f, 1.0f});
    expectRow(postB, 1000, {1.0f, 1.0f, 1.0f});

    // With no rise steps there is only column 0, and it is 1 in each row tested, whatever level
    // the row stands for.
    const SynapseType none = makeType(LearningRuleType::PostSyn, 0, 0.5f);
    for (int row : {0, 1, 999, 1000}) expectRow(none, row, {1.0f});

    // The columns run from 0 to R inclusive, so the longest rise of 20 steps needs 21 of them.
    const SynapseType longest = makeType(LearningRuleType::MvgAvg, 20, 0.5f);
    EXPECT_EQ(longest.zBarRiseArray[0][19], static_cast<float>(19.0 / 20.0));
    EXPECT_EQ(longest.zBarRiseArray[0][20], 1.0f);
}

TEST_F(SynapseTypeTest, FallTableAndCutOff)
{
    // Entry i of the fall table is alpha to the power i, starting from 1 at i = 0.
    const SynapseType half = makeType(LearningRuleType::PostSyn, 2, 0.5f);
    EXPECT_EQ(half.zBarFallArray[0], 1.0f);
    EXPECT_EQ(half.zBarFallArray[1], 0.5f);
    EXPECT_EQ(half.zBarFallArray[2], 0.25f);
    // No flush to zero: 2^-149 is the smallest float, 2^-150 rounds to 0.
    EXPECT_EQ(half.zBarFallArray[149], std::ldexp(1.0f, -149));
    EXPECT_EQ(half.zBarFallArray[150], 0.0f);
    EXPECT_EQ(half.fallCutOff, 499);

    const SynapseType slow = makeType(LearningRuleType::PostSyn, 2, 0.99f);
    // The power is taken in double from the float alpha and rounded once, so repeated float
    // multiplication could give a different last bit.
    EXPECT_EQ(slow.zBarFallArray[499], static_cast<float>(std::pow(static_cast<double>(0.99f), 499)));
    // Here 0.99^499 is about 0.0066, and the cut-off is 500. With alpha 0.5 the entry at 499 has
    // long been 0, and the cut-off is 499.
    EXPECT_EQ(slow.fallCutOff, 500);

    const SynapseType alternating = makeType(LearningRuleType::PostSyn, 2, -1.0f);
    EXPECT_EQ(alternating.zBarFallArray[1], -1.0f);
    EXPECT_EQ(alternating.zBarFallArray[2], 1.0f);
    // 499 is odd, so the last entry is -1. Although its magnitude never fades, the cut-off is the
    // same as for a table that ends in 0.
    EXPECT_EQ(alternating.fallCutOff, 499);

    const SynapseType zero = makeType(LearningRuleType::PostSyn, 2, 0.0f);
    // Zero to the power 0 counts as 1, so even an alpha of 0 keeps the full value at the first
    // entry.
    EXPECT_EQ(zero.zBarFallArray[0], 1.0f);
    EXPECT_EQ(zero.zBarFallArray[1], 0.0f);
    EXPECT_EQ(zero.fallCutOff, 499);
}

TEST_F(SynapseTypeTest, ConstructionAndDefaultLookUp)
{
    const SynapseType s(LearningRuleType::MvgAvg, 0.25f, 3, 0.5f, 2.0f, 0.1f, "a", "b");
    // The sixth argument is a failure rate, and the type stores its complement.
    EXPECT_EQ(s.transmitProb, 1.0f - 0.1f);
    EXPECT_EQ(s.filter, std::vector<float>{1.0f});
    EXPECT_EQ(s.NMDArise, 3u);
    EXPECT_EQ(s.preType, "a");
    EXPECT_EQ(s.postType, "b");

    // The registry is emptied first so that the size check counts just the entry that find() adds.
    SynapseType::Member.clear();
    // An unknown name is not an error: find() registers a default type under it and returns a
    // reference to that entry.
    SynapseType& absent = SynapseType::find("nowhere");
    EXPECT_EQ(SynapseType::Member.size(), 1u);
    EXPECT_EQ(absent.NMDArise, 1u);
    EXPECT_EQ(absent.alpha, 0.0f);
    EXPECT_EQ(absent.fallCutOff, 499);
    EXPECT_EQ(absent.learningRule, LearningRuleType::PostSyn);
    EXPECT_EQ(absent.preType, "default");
    // The default rise of one step gives two columns, the starting level and then 1.
    expectRow(absent, 0, {0.0f, 1.0f});
    expectRow(absent, 250, {0.25f, 1.0f});

    // Copies carry the tables.
    SynapseType copy = s;
    EXPECT_EQ(copy.zBarRiseArray[0][1], s.zBarRiseArray[0][1]);
    EXPECT_EQ(copy.fallCutOff, s.fallCutOff);
    SynapseType::Member.clear();
}

TEST_F(SynapseTypeTest, PreSynapticTypesLastNameWins)
{
    SynapseType::Member.clear();
    // "b" is added before "a" on purpose. Both join X to Y, and "b" wins below, so the order of
    // the names decides and not the order of adding.
    SynapseType::addMember("b", LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f, "X", "Y");
    SynapseType::addMember("a", LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f, "X", "Y");
    SynapseType::addMember("c", LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f, "Z", "Y");
    SynapseType::addMember("d", LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f, "X", "W");
    // The result is keyed by presynaptic type, so "a" and "b" share one entry. "d" ends in W and
    // is left out.
    const auto found = SynapseType::findPreSynapticTypes("Y");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at("X"), &SynapseType::Member.at("b"));
    EXPECT_EQ(found.at("Z"), &SynapseType::Member.at("c"));
    // Registry entries keep their addresses as others are added.
    const SynapseType* b = &SynapseType::Member.at("b");
    // The look-up hands out pointers into the registry, so they must survive later additions.
    // Twenty more entries would force a container that moves its elements to do so.
    for (int i = 0; i < 20; ++i)
        SynapseType::addMember("n" + std::to_string(i), LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f,
                               "X", "Y");
    EXPECT_EQ(b, &SynapseType::Member.at("b"));
    // A second entry of the same name ends the program instead of replacing the first, which other
    // code may already point to.
    EXPECT_EXIT(SynapseType::addMember("a", LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f, "X", "Y"),
                ::testing::ExitedWithCode(1), "^ERROR\n\nSynapseType a already exists\n\n$");
    SynapseType::Member.clear();
}

TEST_F(SynapseTypeTest, RiseProfileFile)
{
    SynapseType s = makeType(LearningRuleType::PostSyn, 2, 0.5f);
    // The file gives row 0 only, as R + 1 = 3 numbers. Each further row is the one before plus
    // 0.001 in every column, capped at 1.
    s.setRiseFile(writeFile("rise.txt", "0 0.3 1"));
    expectRow(s, 0, {0.0f, 0.3f, 1.0f});
    expectRow(s, 1, {0.001f, 0.3f + 0.001f, 1.0f});
    // The 0.001 steps accumulate in float.
    float level = 0.3f;
    // The expected level repeats the 600 float additions, since 0.3 + 0.6 computed at once may
    // round differently. It ends near 0.9, below the cap.
    for (int i = 1; i <= 600; ++i) level = level + 0.001f;
    EXPECT_EQ(s.zBarRiseArray[600][1], level);
    // Row 1000 of column 0 is a thousand float steps from 0, short of 1.
    float start = 0.0f;
    for (int i = 1; i <= 1000; ++i) start = start + 0.001f;
    EXPECT_LT(start, 1.0f);
    expectRow(s, 1000, {start, 1.0f, 1.0f});
    // A profile that never decreases prints nothing.
    EXPECT_EQ(out.str(), "");

    // Empty tokens are skipped, the rest of a token after its number is
    // ignored, and a line end inside the last token does no harm.
    s.setRiseFile(writeFile("gaps.txt", "0  0.5x   1\n"));
    expectRow(s, 0, {0.0f, 0.5f, 1.0f});
}

TEST_F(SynapseTypeTest, RiseProfileWarnsWhenDecreasing)
{
    SynapseType s = makeType(LearningRuleType::PostSyn, 3, 0.5f);
    const std::string file = writeFile("down.txt", "0 0.6 0.4 1");
    s.setRiseFile(file);
    // Entries are counted from 0, so the 0.6 in second place is entry #1. The drop from 0.6 to 0.4
    // triggers the message.
    EXPECT_EQ(out.str(), "\nentry #1 is: 0.6 entry #2 is: 0.4\nWARNING: zBarRiseArray is non-monotonic!\n"
                         "Possible ERROR in " + file + "\n\n");
    // The decrease only warns; the values are used as they stand in the file.
    expectRow(s, 0, {0.0f, 0.6f, 0.4f, 1.0f});
}

TEST_F(SynapseTypeTest, RiseProfileRefusals)
{
    SynapseType s = makeType(LearningRuleType::PostSyn, 2, 0.5f);
    const auto countMessage = [](const std::string& f) {
        return f + " does not agree with NMDArise in script file!\nPossible mismatch between NMDArise and the "
                   "length of " + f + ",\nor an error in the format of " + f + "\n";
    };
    const std::string missing = (dir / "missing.txt").string();
    // The messages contain the file's path, whose dots would act as wildcards in a regular
    // expression, so a plain substring match is used.
    EXPECT_EXIT(s.setRiseFile(missing), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("ERROR\n\nUnable to open " + missing + ".\n"));

    struct Case {
        const char* name;
        const char* text;
    };
    // One token across line ends; too few; a word; a token over 19
    // characters, which must not stall the reading.
    for (const Case& c : {Case{"lines.txt", "0\n0.3\n1"}, Case{"short.txt", "0 1"}, Case{"word.txt", "0 x 1"},
                          Case{"long.txt", "0 0.30000000000000000000 1"}}) {
        const std::string file = writeFile(c.name, c.text);
        EXPECT_EXIT(s.setRiseFile(file), ::testing::ExitedWithCode(1),
                    ::testing::HasSubstr("ERROR\n\n" + countMessage(file) + "\n\n"))
            << c.name;
    }

    // The count of three is right here, so reading gets as far as the check of the end values, and
    // 0.1 fails as the first.
    const std::string first = writeFile("first.txt", "0.1 0.3 1");
    EXPECT_EXIT(s.setRiseFile(first), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr(first + " is not valid.\nFirst number must be 0 and last number must be 1\n"
                                             "Possible mismatch between NMDArise and the length of " +
                                     first + ",\nor an error in the format of " + first + "\n"));
    const std::string last = writeFile("last.txt", "0 0.3 0.9");
    EXPECT_EXIT(s.setRiseFile(last), ::testing::ExitedWithCode(1), ::testing::HasSubstr(last + " is not valid."));
}

TEST_F(SynapseTypeTest, RiseBeyondTableRefused)
{
    // 21 is the first value past the limit; its last column would lie outside the table, so the
    // constructor exits instead of filling it.
    EXPECT_EXIT(makeType(LearningRuleType::PostSyn, 21, 0.5f), ::testing::ExitedWithCode(1),
                "ERROR\n\nNMDArise must be between zero and 20, inclusive\n\n");
}

TEST_F(SynapseTypeTest, LearningRuleNames)
{
    EXPECT_EQ(parseLearningRuleType("PostSyn"), LearningRuleType::PostSyn);
    EXPECT_EQ(parseLearningRuleType("MvgAvg"), LearningRuleType::MvgAvg);
    EXPECT_EQ(parseLearningRuleType("PostSynB"), LearningRuleType::PostSynB);
    EXPECT_EQ(parseLearningRuleType("MultiActPostSyn"), LearningRuleType::MultiActPostSyn);
    // Names must match in full and in case. Anything else gives None without an exit, so a caller
    // has to check for it.
    EXPECT_EQ(parseLearningRuleType("postsyn"), LearningRuleType::None);
    EXPECT_EQ(parseLearningRuleType("PostSynC"), LearningRuleType::None);
}

}  // namespace

namespace {

// @CreateSynapseType: the variables give the defaults, the -params pairs
// replace them in order, unknown names are ignored.
// The variables that synapse types read, at values of their own.
class CreateSynapseTypeTest : public testrt::RuntimeTest {
protected:
    void SetUp() override
    {
        // The rule, rise and alpha differ from those of a default entry made by find(), so a
        // variable that is not read shows in the checks.
        SystemVar::AddStrVar("LearningRuleType", "MvgAvg", false);
        SystemVar::AddFloatVar("mu", 0.05f, false);
        SystemVar::AddFloatVar("synFailRate", 0.25f, false);
        SystemVar::AddFloatVar("alpha", 0.5f, false);
        SystemVar::AddIntVar("NMDArise", 3, false);
        SystemVar::AddFloatVar("deltaT", 50.0f, false);
    }
};

TEST_F(CreateSynapseTypeTest, DefaultsFromVariables)
{
    ArgTokenList args = tokens({"-name", "s", "-pre", "A"});
    CreateSynapseType(args);
    const SynapseType& s = SynapseType::Member.at("s");
    EXPECT_EQ(s.learningRule, LearningRuleType::MvgAvg);
    EXPECT_EQ(s.mu, 0.05f);
    EXPECT_EQ(s.transmitProb, 0.75f);
    EXPECT_EQ(s.alpha, 0.5f);
    // The variable is taken as it is: no step is added.
    EXPECT_EQ(s.NMDArise, 3u);
    // No variable for Ksyn is set up here, so 1 is the command's own default.
    EXPECT_EQ(s.Ksyn, 1.0f);
    EXPECT_EQ(s.preType, "A");
    EXPECT_EQ(s.postType, "default");
}

TEST_F(CreateSynapseTypeTest, ParamsInOrder)
{
    // The number after -params counts words, not pairs: seven names with their values make 14.
    ArgTokenList args = tokens({"-name", "s", "-params", "14", "alpha", "0.9", "NMDAeFoldDecay", "2", "Ksyn",
                                "3", "mu", ".5", "NMDArise", "20", "colour", "red", "LearningRuleType", "Nope"});
    CreateSynapseType(args);
    const SynapseType& s = SynapseType::Member.at("s");
    // The e-fold decay is counted in steps, whatever deltaT is.
    EXPECT_EQ(s.alpha, std::exp(-1.0f / 2.0f));
    EXPECT_EQ(s.Ksyn, 3.0f);
    EXPECT_EQ(s.mu, 0.5f);
    EXPECT_EQ(s.NMDArise, 20u);
    // An unknown rule name does not leave the default MvgAvg in place; it sets None.
    EXPECT_EQ(s.learningRule, LearningRuleType::None);
    EXPECT_EQ(s.zBarRiseArray[0][20], 1.0f);

    // A name given twice is applied twice, so the last value stands.
    ArgTokenList later = tokens({"-name", "t", "-params", "4", "mu", "1", "mu", "2"});
    CreateSynapseType(later);
    EXPECT_EQ(SynapseType::Member.at("t").mu, 2.0f);
}

TEST_F(CreateSynapseTypeTest, RiseOutsideTableRefusedBeforeRegistering)
{
    // 4294967295 is 2^32 - 1, the value that -1 takes in 32 unsigned bits, so both spellings have
    // to be refused, along with the first value past the limit.
    for (const char* rise : {"21", "-1", "4294967295"}) {
        ArgTokenList args = tokens({"-name", "s", "-params", "2", "NMDArise", rise});
        EXPECT_EXIT(CreateSynapseType(args), ::testing::ExitedWithCode(1),
                    "^ERROR\n\nNMDArise must be between zero and 20, inclusive\n\n$")
            << rise;
    }
}

}  // namespace
