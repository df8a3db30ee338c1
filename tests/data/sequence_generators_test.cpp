// @MakeSequence and @MakeRandSequence called directly: the refusals with
// their messages and help, forced patterns of exact size, repeatability for
// one seed, and indices at the top of the unsigned range.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "app/program.h"
#include "data/sequence_generators.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/arg_tokens.h"

namespace {

// Reports go to `out`; the generators are reseeded from `seed` at the first
// draw.
class SequenceGeneratorTest : public testrt::RuntimeTest {
protected:
    std::ostringstream out;
    void SetUp() override
    {
        Output::StdOut = &out;
        program::mainPgm->areSeedsSet = false;
    }
    // Returns a copy, so a later call that replaces the sequence does not change a value already
    // taken. A name that was not created makes at() throw, which fails the test.
    static UISeq sequence(const std::string& name) { return SystemVar::SequenceList.at(name).value; }
};

TEST_F(SequenceGeneratorTest, Refusals)
{
    // Takes the name sgMat for a matrix, so that MakeSequence finds it held by another kind of
    // data.
    SystemVar::insertData("sgMat", Matrix{{1}}, MatData);
    // Two groups of flags are left out on purpose to reach the defaults: a missing -Pend resolves
    // to the length, so -len 0 gives the range 1 , 0, and a missing -Nend to 3500 neurons. An
    // overlap error comes without the help page, the others with it. A negative overlap spreads
    // the groups apart: the step between them is -non minus -ol, so 1 + 2147483647 gives 2^31 for
    // the first index that is too large.
    const struct {
        bool random;
        std::vector<const char*> args;
        const char* message;
        bool withHelp;
    } cases[] = {
        {false, {"-name", "s", "-len", "3", "-non", "2", "-ol", "3"},
         "Error in MakeSequence : Invalid overlap : NumOn must be greater than Overlap.", false},
        // The overlap is checked before the pattern range.
        {false, {"-name", "s", "-len", "0", "-non", "1", "-ol", "2"},
         "Error in MakeSequence : Invalid overlap : NumOn must be greater than Overlap.", false},
        {false, {"-name", "s", "-len", "0", "-non", "1"},
         "Error in MakeSequence : Invalid pattern range : 1 , 0 with -len of 0", true},
        {false, {"-name", "s", "-len", "3", "-non", "1", "-Pstart", "0"},
         "Error in MakeSequence : Invalid pattern range : 0 , 3 with -len of 3", true},
        {false, {"-name", "s", "-len", "3", "-non", "1", "-Pend", "4"},
         "Error in MakeSequence : Invalid pattern range : 1 , 4 with -len of 3", true},
        {false, {"-name", "s", "-len", "3", "-non", "1", "-Pstart", "3", "-Pend", "2"},
         "Error in MakeSequence : Invalid pattern range : 3 , 2 with -len of 3", true},
        {false, {"-name", "s", "-len", "3", "-non", "1", "-Nstart", "0"},
         "Error in MakeSequence : Invalid start neuron : 0", true},
        {false, {"-name", "s", "-len", "3", "-non", "1", "-p", "1.5"},
         "Error in MakeSequence : Invalid probability of firing : 1.5", true},
        {false, {"-name", "s", "-len", "3", "-non", "1", "-p", "-0.25"},
         "Error in MakeSequence : Invalid probability of firing : -0.25", true},
        {false, {"-name", "s", "-len", "3", "-non", "1", "-st", "0"},
         "Error in MakeSequence : Invalid stutter : 0", true},
        {false, {"-name", "s", "-len", "3", "-non", "1", "-st", "-2"},
         "Error in MakeSequence : Invalid stutter : -2", true},
        // The third group would start at 2 * 2^31 = 4294967296.
        {false, {"-name", "s", "-len", "3", "-non", "1", "-ol", "-2147483647"},
         "Error in MakeSequence : Invalid neuron index : 4294967296 is above the largest index 4294967295",
         true},
        // The message names the highest index of the call: 2147483646 + 2147483650 + 1.
        {false, {"-name", "s", "-len", "2", "-non", "2", "-ol", "-2147483648", "-Nstart", "2147483647"},
         "Error in MakeSequence : Invalid neuron index : 4294967297 is above the largest index 4294967295",
         true},
        {false, {"-name", "sgMat", "-len", "2", "-non", "2"},
         "Error in MakeSequence : sgMat already exists as another data structure.", true},
        {true, {"-name", "r", "-len", "3", "-Nstart", "0", "-Nend", "10", "-p", "0.5"},
         "Error in MakeRandSequence : Neuron range invalid : 0 , 10", true},
        {true, {"-name", "r", "-len", "3", "-Nstart", "5", "-Nend", "4", "-p", "0.5"},
         "Error in MakeRandSequence : Neuron range invalid : 5 , 4", true},
        // -Nend -1 is the neuron count ni.
        {true, {"-name", "r", "-len", "3", "-Nstart", "3501", "-p", "0.5"},
         "Error in MakeRandSequence : Neuron range invalid : 3501 , 3500", true},
        {true, {"-name", "r", "-len", "4", "-Pend", "5", "-p", "0.5"},
         "Error in MakeRandSequence : Pattern range invalid : 1 , 5 with -len = 4", true},
        {true, {"-name", "r", "-len", "0", "-p", "0.5"},
         "Error in MakeRandSequence : Pattern range invalid : 1 , 0 with -len = 0", true},
        {true, {"-name", "r", "-len", "4", "-p", "2"},
         "Error in MakeRandSequence : Probability of firing invalid : 2", true},
        {true, {"-name", "ni", "-len", "2", "-Nend", "5", "-p", "0.5"},
         "Error in MakeRandSequence : ni already exists as another data structure.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ArgTokenList args;
        for (const char* t : c.args) args.emplace_back(t, false);
        const std::string err = std::string("ERROR\n\n") + c.message + "\n\n";
        // The help text is compared up to the first words of its description, enough to show that
        // the page belongs to the command that was called.
        const std::string help = c.random ? "MakeRandSequence -help\n\n@MakeRandSequence( ... ) creates"
                                          : "MakeSequence -help\n\n@MakeSequence( ... ) Makes";
        using Report = ::testing::Matcher<const std::string&>;
        // The exact comparison is used where no help may follow; the prefix comparison leaves the
        // rest of the page open.
        const Report report =
            c.withHelp ? Report(::testing::StartsWith(err + help)) : Report(::testing::StrEq(err));
        if (c.random) {
            EXPECT_EXIT(MakeRandSequence(args), ::testing::ExitedWithCode(1), report);
        } else {
            EXPECT_EXIT(MakeSequence(args), ::testing::ExitedWithCode(1), report);
        }
    }
    EXPECT_EQ(SystemVar::SequenceList.count("s"), 0u);
}

TEST_F(SequenceGeneratorTest, ForcedPatternsHoldExactlyTheExpectedCount)
{
    // 20 neurons at 0.25: 5 distinct indices per filled pattern.
    ArgTokenList args = tokens(
        {"-name", "sgForced", "-len", "200", "-Nstart", "11", "-Nend", "30", "-Pstart", "3", "-Pend", "198", "-p", "0.25"});
    MakeRandSequence(args);
    EXPECT_EQ(out.str(), "Created Sequence sgForced with a random sequence\n\tLength = 200, Rate = 0.25, "
                         "Patterns = 3..198, Neurons = 11..30\n");
    const UISeq seq = sequence("sgForced");
    ASSERT_EQ(seq.size(), 200u);
    std::set<unsigned> seen;
    for (std::size_t i = 0; i < seq.size(); ++i) {
        const auto& pattern = seq[i];
        // Patterns count from 1 and i from 0, so patterns 3 to 198 are i = 2 to 197. The two
        // patterns on either side are empty but still present, which keeps the length at 200.
        if (i < 2 || i >= 198) {
            EXPECT_TRUE(pattern.empty()) << i;
            continue;
        }
        // The assertion stops the test at the first wrong size.
        ASSERT_EQ(pattern.size(), 5u) << i;
        for (std::size_t j = 0; j < pattern.size(); ++j) {
            // Neurons 11 to 30 are stored as indices 10 to 29, one less than the number given in
            // the flags.
            EXPECT_GE(pattern[j], 10u);
            EXPECT_LE(pattern[j], 29u);
            // A strictly rising order also proves that the five indices of a pattern are distinct.
            if (j > 0) {
                EXPECT_LT(pattern[j - 1], pattern[j]) << i;
            }
            seen.insert(pattern[j]);
        }
    }
    // The 196 filled patterns hold 980 indices over 20 neurons. With even draws, a given neuron
    // stays out of one pattern with a chance of 0.75, so missing it in 196 of them is practically
    // impossible.
    EXPECT_EQ(seen.size(), 20u);  // both ends of the range are reachable
}

TEST_F(SequenceGeneratorTest, SameSeedSameSequences)
{
    // The three calls use the same name, so each replaces the sequence before it and the value
    // returned comes from the -nopForce call. The rates lie strictly between 0 and 1, because
    // certain firing and negligible rates draw nothing and would leave the stream where it was.
    const auto run = [this](const char* name) {
        ArgTokenList a = tokens({"-name", name, "-len", "20", "-non", "4", "-ol", "1", "-p", "0.6"});
        MakeSequence(a);
        ArgTokenList b = tokens({"-name", name, "-len", "20", "-Nend", "40", "-p", "0.2"});
        MakeRandSequence(b);
        ArgTokenList c = tokens({"-name", name, "-len", "20", "-Nend", "40", "-p", "0.2", "-nopForce"});
        MakeRandSequence(c);
        return sequence(name);
    };
    // SetUp has cleared the flag, so the first run starts from the seed, just as the second does
    // after the next line.
    const UISeq first = run("sgRep1");
    program::mainPgm->areSeedsSet = false;  // the next draw reseeds all generators
    const UISeq again = run("sgRep2");
    EXPECT_EQ(first, again);
    // Without reseeding the stream goes on and gives other patterns.
    EXPECT_NE(run("sgRep3"), first);
}

TEST_F(SequenceGeneratorTest, NegligibleRatesAndCertainFiringDrawNothing)
{
    // The probe makes the position in the random stream visible: twelve neurons at 0.5 give 4096
    // possible patterns, so two probes from different positions are unlikely to agree by chance.
    const auto probe = [this](const char* name) {
        ArgTokenList a = tokens({"-name", name, "-len", "1", "-non", "12", "-p", "0.5"});
        MakeSequence(a);
        return sequence(name);
    };
    program::mainPgm->areSeedsSet = false;
    const UISeq fresh = probe("sgProbe1");

    // The flag is cleared once, before the three calls, and not again before the second probe. If
    // one of them drew a number, it would reseed and move the stream on, and sgProbe2 would start
    // from a later position than sgProbe1.
    program::mainPgm->areSeedsSet = false;
    out.str("");
    ArgTokenList unforced = tokens({"-name", "sgNone1", "-len", "3", "-Nend", "5", "-p", "0", "-nopForce"});
    MakeRandSequence(unforced);
    // Ten neurons at 0.04 give an expected count of 0.4, which comes out as no neuron at all. The
    // report then shows a rate of 0 and the empty neuron range 1..0, not the values that were
    // passed.
    ArgTokenList forcedZero = tokens({"-name", "sgNone2", "-len", "2", "-Nend", "10", "-p", "0.04"});
    MakeRandSequence(forcedZero);
    // Without -p the firing rate is 1, so no draw is needed. Two patterns of three neurons without
    // overlap reach neuron 6.
    ArgTokenList certain = tokens({"-name", "sgAll", "-len", "2", "-non", "3"});
    MakeSequence(certain);
    EXPECT_EQ(out.str(), "Created Sequence sgNone1 with a random sequence\n\tLength = 3, Rate = 0, "
                         "Patterns = 1..3, Neurons = 1..0\n"
                         "Created Sequence sgNone2 with a random sequence\n\tLength = 2, Rate = 0, "
                         "Patterns = 1..2, Neurons = 1..0\n"
                         "Creating sequence 'sgAll' with a simple sequence:\n\tLength = 2, FireRate = 1, "
                         "Patterns = 1..2, Neurons = 1..6,\n\tNumber On = 3, Overlap = 0, Stutter = 1\n");
    // A rate of zero still creates the sequence with its full length, as empty patterns.
    EXPECT_EQ(sequence("sgNone1"), (UISeq{{}, {}, {}}));
    EXPECT_EQ(sequence("sgNone2"), (UISeq{{}, {}}));
    // None of the three spent a draw: the stream still starts afresh.
    EXPECT_EQ(probe("sgProbe2"), fresh);
}

TEST_F(SequenceGeneratorTest, IndicesUpToTheTopOfTheUnsignedRange)
{
    // The step between groups is 1 + 2147483648 = 2147483649. Neuron 2147483647 is index
    // 2147483646, and one step further is 4294967295, the largest 32-bit unsigned value. One more
    // would be refused, as the Refusals test shows.
    ArgTokenList args = tokens({"-name", "sgTop", "-len", "2", "-non", "1", "-ol", "-2147483648", "-Nstart", "2147483647"});
    MakeSequence(args);
    EXPECT_EQ(sequence("sgTop"), (UISeq{{2147483646u}, {4294967295u}}));
    // The report counts neurons from 1, so the last one is 4294967296. That no longer fits in 32
    // bits, and the number must be worked out in a wider type than the stored index.
    EXPECT_EQ(out.str(), "Creating sequence 'sgTop' with a simple sequence:\n\tLength = 2, FireRate = 1, "
                         "Patterns = 1..2, Neurons = 2147483647..4294967296,\n\tNumber On = 1, "
                         "Overlap = -2147483648, Stutter = 1\n");
}

}  // namespace
