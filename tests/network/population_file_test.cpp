// Network files of population files read through the Try forms: every kind
// of malformed file is refused with its message and leaves the populations
// and the network state untouched; built networks get their rows, delays,
// slots, and synapse kinds and types from the neuron types of the populations
// that hold their neurons, also when the populations are declared out of
// order; the conversion of delays to time steps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "model/neuron_type.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "network/network_state.h"
#include "network/population_file.h"
#include "runtime_fixture.h"
#include "store/system_var.h"

namespace {

// Size of the network in most tests; the expected messages quote it as "1..4" and "ni was
// specified as 4", so a change here means changing those texts too.
constexpr std::uint32_t Neurons = 4;

// Truncation lets one test reuse net.txt and f.pop for row after row without leftovers of a longer
// predecessor, and binary mode passes control bytes through as given. The stream closes on return,
// so the reader finds the whole content on disk.
void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reports go to `out`; the current directory is a scratch directory, the
// model holds the neuron and synapse types below, and the network state is
// one population over all Neurons neurons with no synapses.
class PopulationFileTest : public testrt::RuntimeTest {
protected:
    std::ostringstream out;
    std::filesystem::path previous;
    std::filesystem::path dir;

    void SetUp() override
    {
        // Collects what the reader reports, so that a test can compare the text exactly, as
        // TheExampleBuildsThreeSynapses does with "Reading Population File: pop.m".
        Output::StdOut = &out;
        for (const auto& [name, exc, div] : {std::tuple{"pf_pyr", true, false}, std::tuple{"pf_bask", false, true},
                                             std::tuple{"pf_olm", false, false}})
            NeuronType::addMember(name, exc, div, ThresholdType::Simple);
        // Two types for the pair bask -> pyr: the one whose name sorts last wins.
        for (const auto& [name, pre, post] :
             {std::tuple{"pf_syn_pb", "pf_pyr", "pf_bask"}, std::tuple{"pf_syn_bp_a", "pf_bask", "pf_pyr"},
              std::tuple{"pf_syn_bp_b", "pf_bask", "pf_pyr"}})
            SynapseType::addMember(name, LearningRuleType::PostSyn, 0.0f, 1, 0.5f, 1.0f, 0.0f, pre, post);
        // The script variable and the global ni set further down must agree; a test that wants
        // another size changes both.
        SystemVar::SetIntVar("ni", static_cast<int>(Neurons));
        // With 100 per time step, a delay of 100 in the files comes to 1 step, 200 to 2 and 300 to
        // 3.
        SystemVar::SetFloatVar("deltaT", 100.0f);

        // Taken before the assertion below, because gtest runs TearDown even after a fatal failure
        // in SetUp, and TearDown returns to this path.
        previous = std::filesystem::current_path();
        char pattern[] = "/tmp/solvane-popfile-test-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern must be a writable array and
        // holds the real directory name only after this call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);

        // The size and the delay range are set before the tables are allocated and initialised,
        // the same order as in freshState of the fuzz harness.
        ni = Neurons;
        minAxonalDelay = maxAxonalDelay = 1;
        // Neuron indices count from 0 in memory and from 1 in the files: this population is 0..3
        // here and would be 'first' 1, 'last' 4 in a file.
        Population::Member.emplace_back(0, Neurons - 1, &NeuronType::Member.at("pf_pyr"));
        AllocateMemory();
        InitializeVariables();
    }
    void TearDown() override
    {
        // The process must leave the scratch directory before it is deleted; otherwise later tests
        // in this process would start in a directory that no longer exists.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }

    // The populations and the network state are those SetUp made.
    static bool untouched()
    {
        // Looks for traces a partly stored file would leave: a replaced or added population, a
        // non-zero fan-in, a synapse record or a widened delay range. The comparison is with the
        // fixed values of SetUp, so it holds only for tests that keep that starting state.
        if (Population::Member.size() != 1 || Population::Member[0].lastNeuron != Neurons - 1 ||
            Population::Member[0].neuronType->name != "pf_pyr")
            return false;
        for (std::uint32_t f : FanInCon)
            if (f != 0) return false;
        return inMatrix.records.empty() && NumNetworkCon == 0 && minAxonalDelay == 1 && maxAxonalDelay == 1;
    }

    // Classifies and reads net.txt; the refusal's message, or "" when built.
    static std::string read(int* lineEnds = nullptr)
    {
        // Runs the two steps in the order a caller needs: the classifier decides whether net.txt
        // is a network file, and only then is it read. An error from either step comes back the
        // same way, so a test need not know which one refused. The text "(weights file)" matches
        // no expected message, so a wrong classification fails the test. lineEnds is written only
        // on a refusal and otherwise keeps the caller's value.
        bool isNetwork = false;
        std::optional<StatementError> error = TryIsSVNetworkFileType("net.txt", isNetwork);
        if (!error && !isNetwork) return "(weights file)";
        if (!error) error = TryReadSVNetworkFile("net.txt");
        if (!error) return "";
        if (lineEnds) *lineEnds = error->lineEnds;
        return error->message;
    }

    // The delay of synapse s from the slot that holds it (0 when none does).
    static std::uint32_t delayOf(std::uint32_t s)
    {
        // Slot d - 1 of a presynaptic neuron holds its synapses of delay d, so the delay is read
        // from the position and not from the synapse. In the two-neuron example, the synapse from
        // neuron 0 to itself with delay 200 lies in outSlot(0, 1) and gives 2. As d starts at 1,
        // the result 0 can only mean that no slot holds s.
        for (std::uint32_t pre = 0; pre < ni; ++pre)
            for (std::uint32_t d = 1; d <= maxAxonalDelay; ++d)
                for (const OutEntry& e : outSlot(pre, d - 1))
                    if (e.synapse == s) return d;
        return 0;
    }
};

// This and the constants below hold one statement and one newline each. P12, N12, C12 and Make
// together form a valid four-line file for neurons 1 and 2; a case swaps one part for a broken one
// and keeps the line numbers.
const std::string P12 = "p = struct('first', 1, 'last', 2);\n";
const std::string P34 = "q = struct('first', 3, 'last', 4);\n";
// A fan-in of 1 for each neuron fixes the length of each inner list in C12 at one item; the cases
// about wrong lengths change one side of this match.
const std::string N12 = "n = struct('fanin', {1, 1}, 'type', {'pf_pyr', 'pf_pyr'});\n";
const std::string C12 = "c = struct('c', {[2], [1]}, 'w', {[0.5], [0.5]}, 'a', {[100], [100]});\n";
const std::string Make = "createPopulation(p, n, c);\n";
// Takes its range from q but reuses n and c, so q has to span exactly two neurons.
const std::string Make34 = "createPopulation(q, n, c);\n";
const std::string Where = "In population file f.pop, createPopulation at line 4: ";

// One row of the table: what labels a failure, and message must equal the refusal completely,
// including blanks and line breaks.
struct Malformed {
    const char* what;
    std::string network;     // net.txt
    std::string population;  // f.pop
    std::string message;
    // Holds for the rows that give no value; the stray semicolon row is the one that expects 3.
    int lineEnds = 2;
};

TEST_F(PopulationFileTest, MalformedFilesAreRefusedBeforeAnythingIsStored)
{
    // Used by the row that lists a directory as a population file: the name exists, yet the
    // expected refusal is worded as for a missing file.
    std::filesystem::create_directory("sub");
    // Some rows sit close to a limit. A delay of -20 would round to step 0 (-0.2 + 0.5 = 0.3,
    // floor 0), so the sign has to be tested before rounding. 1e30 / 100 does not fit 32 bits,
    // while 1e10 / 100 = 100000000 does and is refused for the table size instead. In the overlap
    // row, 1..2 and 2..3 share neuron 2; in the gap row, 1..2 and 4..4 leave out neuron 3.
    const std::vector<Malformed> cases = {
        {"unknown command", "f.pop", P12 + N12 + C12 + "makePopulation(p, n, c);\n",
         "Encountered unknown command 'makePopulation' in f.pop"},
        {"two arguments", "f.pop", P12 + N12 + C12 + "createPopulation(p, n);\n",
         "Expected 3 arguments in 'createPopulation' and found 2 in f.pop"},
        {"no parenthesis", "f.pop", "createPopulation;\n",
         "Expected 3 arguments in 'createPopulation' and found 0 in f.pop"},
        {"cut off inside the command", "f.pop", P12 + N12 + C12 + "createPopulation(p, n",
         "Expected 3 arguments in 'createPopulation' and found 2 in f.pop"},
        {"unassigned argument", "f.pop", P12 + N12 + "createPopulation(p, n, cc);\n",
         "Unspecified variable ' cc' passed to 'createPopulation' in f.pop"},
        {"name without value", "f.pop", P12 + "x =", "x has no assignment in f.pop"},
        {"fan-in count", "f.pop", P12 + "n = struct('fanin', {1}, 'type', {'pf_pyr', 'pf_pyr'});\n" + C12 + Make,
         "Fan-in vector of incorrect size:\n  Size:     1\n  Expected: 2\n"},
        {"unknown type", "f.pop", P12 + "n = struct('fanin', {1, 1}, 'type', {'zz', 'zz'});\n" + C12 + Make,
         "Unknown neuron type 'zz'."},
        {"two types", "f.pop", P12 + "n = struct('fanin', {1, 1}, 'type', {'pf_pyr', 'pf_bask'});\n" + C12 + Make,
         "Only one neuron type is allowed in a population."},
        {"connectivity length", "f.pop",
         P12 + "n = struct('fanin', {2, 1}, 'type', {'pf_pyr', 'pf_pyr'});\n" + C12 + Make,
         "Connectivity vector wrong size for neuron 0"},
        {"weight length", "f.pop",
         P12 + N12 + "c = struct('c', {[2], [1]}, 'w', {[0.5 1], [0.5]}, 'a', {[100], [100]});\n" + Make,
         "Weight vector wrong size for neuron 0"},
        {"delay length", "f.pop",
         P12 + N12 + "c = struct('c', {[2], [1]}, 'w', {[0.5], [0.5]}, 'a', {[100], []});\n" + Make,
         "Axonal delay vector wrong size for neuron 1"},
        {"presynaptic 0", "f.pop",
         P12 + N12 + "c = struct('c', {[0], [1]}, 'w', {[0.5], [0.5]}, 'a', {[100], [100]});\n" + Make,
         Where + "neuron 1 has the pre-synaptic neuron 0, outside 1..4"},
        {"presynaptic beyond ni", "f.pop",
         P12 + N12 + "c = struct('c', {[2], [5]}, 'w', {[0.5], [0.5]}, 'a', {[100], [100]});\n" + Make,
         Where + "neuron 2 has the pre-synaptic neuron 5, outside 1..4"},
        {"first 0", "f.pop", "p = struct('first', 0, 'last', 2);\n" + N12 + C12 + Make,
         Where + "the first neuron is 0; neurons are counted from 1"},
        {"last below first", "f.pop", "p = struct('first', 2, 'last', 1);\n" + N12 + C12 + Make,
         Where + "the last neuron 1 lies below the first neuron 2"},
        {"last beyond ni", "f.pop", "p = struct('first', 3, 'last', 5);\n" + N12 + C12 + Make,
         Where + "the neurons 3..5 lie beyond the network of 4 neurons (ni)"},
        {"missing key", "f.pop", "p = struct('first', 1);\n" + N12 + C12 + Make,
         Where + "the first argument of createPopulation has no 'last' key"},
        {"missing weights", "f.pop", P12 + N12 + "c = struct('c', {[2], [1]}, 'a', {[100], [100]});\n" + Make,
         Where + "the third argument of createPopulation has no 'w' key"},
        {"short type list", "f.pop", P12 + "n = struct('fanin', {1, 1}, 'type', {'pf_pyr'});\n" + C12 + Make,
         Where + "the 'type' list has 1 items for the 2 neurons 1..2"},
        {"short connectivity list", "f.pop",
         P12 + N12 + "c = struct('c', {[2]}, 'w', {[0.5], [0.5]}, 'a', {[100], [100]});\n" + Make,
         Where + "the 'c' list has 1 items for the 2 neurons 1..2"},
        {"negative delay", "f.pop",
         P12 + N12 + "c = struct('c', {[2], [1]}, 'w', {[0.5], [0.5]}, 'a', {[100], [-100]});\n" + Make,
         Where + "the axonal delay -100 of neuron 2 is negative"},
        {"negative delay rounding to 0", "f.pop",
         P12 + N12 + "c = struct('c', {[2], [1]}, 'w', {[0.5], [0.5]}, 'a', {[-20], [100]});\n" + Make,
         Where + "the axonal delay -20 of neuron 1 is negative"},
        {"delay beyond 32 bits", "f.pop",
         P12 + N12 + "c = struct('c', {[2], [1]}, 'w', {[0.5], [0.5]}, 'a', {[1e30], [100]});\n" + Make,
         Where + "the axonal delay 1e+30 of neuron 1 with deltaT 100 does not come to a whole number of time-steps "
                 "from 0 to 4294967295"},
        {"delay too long for the tables", "f.pop",
         P12 + N12 + "c = struct('c', {[2], [1]}, 'w', {[0.5], [0.5]}, 'a', {[1e10], [100]});\n" + Make,
         Where +
             "the axonal delay 1e+10 of neuron 1 comes to 100000000 time-steps, too long for a network of 4 neurons"},
        {"struct head", "f.pop", "p = Struct('first', 1, 'last', 2);\n" + N12 + C12 + Make,
         "In statement 'Struct('first', 1, 'last', 2)', found 'Struct' where 'struct' was expected"},
        {"stray semicolon", "f.pop", P12 + ";;\n", "Unexpected ';' in population file f.pop,", 3},
        {"binary junk", "f.pop", std::string("\x01\xff\x7f\n", 4),
         "Encountered unknown command '\x01\xff\x7f' in f.pop"},
        {"overlap", "f.pop", P12 + N12 + C12 + Make + "q = struct('first', 2, 'last', 3);\n" + Make34,
         "Neurons 2 through 2 are in at least two different populations "},
        {"gap between populations", "f.pop",
         P12 + N12 + C12 + Make + "q = struct('first', 4, 'last', 4);\n" +
             "m = struct('fanin', {0}, 'type', {'pf_pyr'});\nd = struct('c', {[]}, 'w', {[]}, 'a', {[]});\n" +
             "createPopulation(q, m, d);\n",
         "Neurons 3 through 3 are not in any populations "},
        {"first neuron not covered", "f.pop",
         "q = struct('first', 2, 'last', 4);\n" +
             std::string("m = struct('fanin', {0, 0, 0}, 'type', {'pf_pyr', 'pf_pyr', 'pf_pyr'});\n") +
             "d = struct('c', {[], [], []}, 'w', {[], [], []}, 'a', {[], [], []});\ncreatePopulation(q, m, d);\n",
         "Neurons 1 through 1 are not in any populations "},
        {"last neurons not covered", "f.pop", P12 + N12 + C12 + Make,
         "Last neuron found was 2, but ni was specified as 4"},
        {"no population", "f.pop", "% nothing here\n", "Last neuron found was 0, but ni was specified as 4"},
        {"first file missing", "# list\nnothere.pop\n", "",
         "Unable to open population file nothere.pop in weight file net.txt"},
        {"trailing blank kept", "f.pop \n", P12, "Unable to open population file f.pop  in weight file net.txt"},
        {"later file missing", "f.pop\nmissing.pop\n", P12,
         "Unable to locate population file missing.pop referenced "
         "in weight file net.txt"},
        {"directory as population file", "f.pop\nsub\n", P12,
         "Unable to locate population file sub referenced in weight file net.txt"},
    };
    // All rows run on one fixture without a reset between them, which works because each refusal
    // must leave the state of SetUp; the untouched() check thus also confirms the starting point
    // of the next row.
    for (const Malformed& c : cases) {
        writeFile("net.txt", c.network);
        writeFile("f.pop", c.population);
        // Reset for each row, so that a value from the row before cannot satisfy the check.
        int lineEnds = 2;
        EXPECT_EQ(read(&lineEnds), c.message) << c.what;
        EXPECT_EQ(lineEnds, c.lineEnds) << c.what;
        EXPECT_TRUE(untouched()) << c.what;
    }
}

// Here the delay itself is not negative; its quotient with deltaT is what cannot be a step count.
// The refusal therefore quotes both numbers, unlike the one for a negative delay.
TEST_F(PopulationFileTest, DelaysThatDeltaTTurnsIntoNoStepCountAreRefused)
{
    // 0 / 0 is not a number; 100 / -1 is a negative count.
    const struct {
        float deltaT;
        const char* message;
    } rows[] = {
        {0.0f,
         "the axonal delay 0 of neuron 1 with deltaT 0 does not come to a whole number of time-steps from 0 "
         "to 4294967295"},
        {-1.0f,
         "the axonal delay 100 of neuron 1 with deltaT -1 does not come to a whole number of time-steps from "
         "0 to 4294967295"},
    };
    writeFile("net.txt", "f.pop\n");
    for (const auto& row : rows) {
        // Replaces the 100 of SetUp before the read, so the conversion has to use the value
        // current at reading time.
        SystemVar::SetFloatVar("deltaT", row.deltaT);
        // Only neuron 1 gets the delay under test. Neuron 2 keeps 100, which also fails with
        // either deltaT (100 / 0 is infinite, 100 / -1 is negative), so the expected text also
        // pins that the first neuron is the one reported.
        const std::string a = row.deltaT == 0.0f ? "0" : "100";
        writeFile("f.pop",
                  P12 + N12 + "c = struct('c', {[2], [1]}, 'w', {[0.5], [0.5]}, 'a', {[" + a + "], [100]});\n" + Make);
        EXPECT_EQ(read(), Where + row.message) << row.deltaT;
        EXPECT_TRUE(untouched());
    }
}

TEST_F(PopulationFileTest, TheExampleBuildsThreeSynapses)
{
    SystemVar::SetIntVar("ni", 2);
    // Rebuilds the state of SetUp for two neurons. The old tables are released while ni still has
    // the size they were made for, and only then does ni change. The population list stays empty,
    // so the one found after the read comes from the file.
    DeAllocateMemory();
    ni = 2;
    Population::Member.clear();
    AllocateMemory();
    InitializeVariables();
    writeFile("net.txt", "pop.m\n");
    writeFile("pop.m",
              "p = struct('first', 1, 'last', 2);\n"
              "n = struct('fanin', {2, 1}, 'type', {'pf_pyr', 'pf_pyr'});\n"
              "c = struct('c', {[2 1], [1]}, 'w', {[0.5 0.25], [1]}, 'a', {[100 200], [100]});\n"
              "createPopulation(p, n, c);\n");
    // Fatal on purpose: the checks below index rows and populations that exist only after a
    // successful build.
    ASSERT_EQ(read(), "");
    EXPECT_EQ(out.str(), "Reading Population File: pop.m\n");
    EXPECT_EQ(FanInCon, (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(NumNetworkCon, 3u);
    EXPECT_EQ(minAxonalDelay, 1u);
    // The longest delay in the file is 200, and 200 / 100 gives 2 steps.
    EXPECT_EQ(maxAxonalDelay, 2u);
    std::vector<std::uint32_t> pres, delays;
    std::vector<float> weights;
    for (std::uint32_t post = 0; post < 2; ++post)
        for (std::uint32_t k = 0; k < FanInCon[post]; ++k) {
            // The synapses of one neuron lie side by side: the start of its row plus k is the
            // index of its k-th synapse, valid for k below its fan-in.
            const std::uint32_t s = inRowIndex(post) + k;
            pres.push_back(SynapsePre(s));
            weights.push_back(synapse(s).weight);
            delays.push_back(delayOf(s));
        }
    // Rows keep the order of the file, with neurons shifted to count from 0: [2 1] for the first
    // neuron becomes 1, 0 and [1] for the second becomes 0.
    EXPECT_EQ(pres, (std::vector<std::uint32_t>{1, 0, 0}));
    EXPECT_EQ(weights, (std::vector<float>{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(delays, (std::vector<std::uint32_t>{1, 2, 1}));
    ASSERT_EQ(Population::Member.size(), 1u);
    EXPECT_EQ(Population::Member[0].firstNeuron, 0u);
    EXPECT_EQ(Population::Member[0].lastNeuron, 1u);
    EXPECT_EQ(Population::Member[0].fbInterneurons.size(), 1u);
    EXPECT_EQ(Population::Member[0].fbInterneurons[0].weights.size(), 2u);
}

TEST_F(PopulationFileTest, SynapsesTakeKindAndTypeFromThePopulationsHoldingTheirNeurons)
{
    // Declared out of order over two files: olm 4, pyr 1..2, bask 3.
    writeFile("net.txt", "# two files\n\n  one.pop\ntwo.pop\n");
    // Neurons 4 and 1 receive from neuron 3, whose population appears only in two.pop. Its type is
    // unknown while this file is read, so kinds and synapse types can be settled only once the
    // last file is in. The file also reassigns p, n and c between its two calls, and gives 'first'
    // and 'last' once as plain numbers and once in braces.
    writeFile("one.pop",
              "p = struct('first', 4, 'last', 4);\n"
              "n = struct('fanin', {1}, 'type', {'pf_olm'});\n"
              "c = struct('c', {[3]}, 'w', {[0.4]}, 'a', {[100]});\n"
              "createPopulation(p, n, c);\n"
              "p = struct('first', {1}, 'last', {2});\n"
              "n = struct('fanin', {2, 1}, 'type', {'pf_pyr', 'pf_pyr'});\n"
              "c = struct('c', {[3 4], [1]}, 'w', {[0.1 0.2], [0.3]}, 'a', {[300 100], [200]});\n"
              "createPopulation(p, n, c);\n");
    writeFile("two.pop",
              "p = struct('first', 3, 'last', 3);\n"
              "n = struct('fanin', {2}, 'type', {'pf_bask'});\n"
              "c = struct('c', {[2 1]}, 'w', {[0.6 0.7]}, 'a', {[100 200]});\n"
              "createPopulation(p, n, c);\n");
    ASSERT_EQ(read(), "");
    ASSERT_EQ(Population::Member.size(), 3u);
    // The list keeps the order of declaration, not of neuron numbers: neuron 4 comes first, then
    // 1..2, then 3.
    EXPECT_EQ(Population::Member[0].neuronType->name, "pf_olm");
    EXPECT_EQ(Population::Member[1].neuronType->name, "pf_pyr");
    EXPECT_EQ(Population::Member[2].neuronType->name, "pf_bask");
    EXPECT_EQ(minAxonalDelay, 1u);
    EXPECT_EQ(maxAxonalDelay, 3u);

    // Neurons count from 0 here. The two flags are those of the presynaptic type, while synType
    // depends on the pair of types.
    struct Expected {
        std::uint32_t post, pre;
        bool excitatory, inhDiv;
        const char* synType;
        std::uint32_t delay;
    };
    // Ordered by receiving neuron, then by place in the file's lists. First row traced: neuron 1
    // lists [3 4] with delays [300 100], so its first synapse comes from index 2, a pf_bask
    // neuron: not excitatory, inhDiv set, 300 / 100 = 3 steps.
    const Expected expected[] = {
        {0, 2, false, true, "pf_syn_bp_b", 3},  // bask -> pyr: the type whose name sorts last
        {0, 3, false, false, "default", 1},     // olm -> pyr: none declared
        {1, 0, true, false, "default", 2},      // pyr -> pyr
        {2, 1, true, false, "pf_syn_pb", 1},    // pyr -> bask
        {2, 0, true, false, "pf_syn_pb", 2},   {3, 2, false, true, "default", 1},  // bask -> olm
    };
    // Runs on across all rows, so it is both the index into expected and the number of synapses
    // seen.
    std::size_t k = 0;
    for (std::uint32_t post = 0; post < Neurons; ++post)
        for (std::uint32_t j = 0; j < FanInCon[post]; ++j, ++k) {
            // Stops the test before a surplus synapse would read past the table; the comparison of
            // k after the loops catches too few.
            ASSERT_LT(k, std::size(expected));
            const Expected& e = expected[k];
            const std::uint32_t s = inRowIndex(post) + j;
            // Fails when a fan-in is credited to the wrong neuron, even if the total is still
            // right.
            EXPECT_EQ(post, e.post) << k;
            EXPECT_EQ(SynapsePre(s), e.pre) << k;
            EXPECT_EQ(synapseGroup(s).isExcitatory(), e.excitatory) << k;
            EXPECT_EQ(synapseGroup(s).isInhDiv(), e.inhDiv) << k;
            // Compares addresses: the group must refer to the registered entry itself, not to an
            // equal copy.
            EXPECT_EQ(&synapseGroup(s).synType(), &SynapseType::Member.at(e.synType)) << k;
            EXPECT_EQ(delayOf(s), e.delay) << k;
        }
    EXPECT_EQ(k, std::size(expected));
    EXPECT_EQ(NumNetworkCon, 6u);
}

// With no synapse there is no shortest or longest delay to derive, so the range must stay at 1..1,
// which leaves a single slot. The one population covers all four neurons, so the file is not
// refused for a gap.
TEST_F(PopulationFileTest, NoSynapseLeavesTheStartUpDelayRange)
{
    writeFile("net.txt", "f.pop\n");
    writeFile("f.pop",
              "p = struct('first', 1, 'last', 4);\n"
              "n = struct('fanin', {0, 0, 0, 0}, 'type', {'pf_pyr', 'pf_pyr', 'pf_pyr', 'pf_pyr'});\n"
              "c = struct('c', {[], [], [], []}, 'w', {[], [], [], []}, 'a', {[], [], [], []});\n"
              "createPopulation(p, n, c);\n");
    ASSERT_EQ(read(), "");
    EXPECT_EQ(minAxonalDelay, 1u);
    EXPECT_EQ(maxAxonalDelay, 1u);
    EXPECT_EQ(NumNetworkCon, 0u);
    EXPECT_EQ(FanOutCon.slots, 1u);
}

// Needs no fixture, since both the delay and deltaT are passed as arguments.
TEST(AxonalDelaySteps, RoundsTheSingleQuotientToWholeStepsAndRefusesTheRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float a, deltaT;
        bool accepted;
        // Checked for refused rows as well: the function stores the rounded quotient even when it
        // returns false, which is how a message can quote a count that is too large.
        double steps;
    };
    // The result is floor(a / deltaT + 0.5), accepted from 0 to 4294967295. Halves go up: 50 / 100
    // gives 1 and 150 / 100 gives 2, while 249.9 / 100 stays at 2. For -100 / 100 the floor of
    // -0.5 is -1. In the last row 4294967295.0f is already rounded to 4294967296 as a float, which
    // puts the count one above the limit.
    const Row rows[] = {
        {100, 100, true, 1},
        {30, 100, true, 0},
        {50, 100, true, 1},
        {150, 100, true, 2},
        {0, 100, true, 0},
        {0, -1, true, 0},
        {249.9f, 100, true, 2},
        {-100, 100, false, -1},
        {100, -1, false, -100},
        {1e30f, 100, false, std::floor(static_cast<double>(1e30f / 100.0f) + 0.5)},
        {4294967295.0f * 100, 100, false, 4294967296.0},
    };
    for (const Row& r : rows) {
        // A value that no row expects, so a call that left steps unwritten would fail the
        // comparison.
        double steps = -7;
        EXPECT_EQ(AxonalDelaySteps(r.a, r.deltaT, steps), r.accepted) << r.a << " / " << r.deltaT;
        EXPECT_EQ(steps, r.steps) << r.a << " / " << r.deltaT;
    }
    // For the quotients that are not finite only the refusal is checked; a NaN would not compare
    // equal to anything.
    double steps = 0;
    EXPECT_FALSE(AxonalDelaySteps(100, 0, steps));  // infinite
    EXPECT_FALSE(AxonalDelaySteps(0, 0, steps));    // NaN
    EXPECT_FALSE(AxonalDelaySteps(nan, 100, steps));
    EXPECT_FALSE(AxonalDelaySteps(inf, 100, steps));
    // The quotient is single precision: 0.25 / 0.1 is 2.5 in float (3 steps)
    // and 2.49999996 in double (it would be 2).
    EXPECT_TRUE(AxonalDelaySteps(0.25f, 0.1f, steps));
    EXPECT_EQ(steps, 3.0);
}

}  // namespace
