// Network creation called directly: the invariants of random connectivity
// (distinct presynaptic neurons, rows, one slot per synapse, delays by wiring
// order), repeatability for one seed, weight ranges, and a weights file that
// rebuilds the same network; and the refusals of a network too large to
// build, made before its memory is taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/out_of_memory.h"
#include "core/output.h"
#include "network/create_network.h"
#include "network/network_state.h"
#include "network/weights_file.h"
#include "runtime_fixture.h"
#include "store/system_var.h"
#include "support/address_space_limit.h"
#include "support/arg_tokens.h"

namespace {

// Reports go to `out`.
class CreateNetworkTest : public testrt::RuntimeTest {
protected:
    std::ostringstream out;
    void SetUp() override { Output::StdOut = &out; }

    static void create(std::uint32_t n, float con, std::vector<std::string> args)
    {
        SystemVar::SetIntVar("ni", static_cast<int>(n));
        SystemVar::SetFloatVar("Con", con);
        ArgTokenList list = tokens(args);
        CreateNetwork(list);
    }
};

// The delay of every synapse, from the slot of the outgoing index holding it;
// 0 for a synapse in no slot, and a count of how many slots hold each.
struct Placement {
    std::vector<std::uint32_t> delay;
    std::vector<int> copies;
};
Placement placement()
{
    Placement p{std::vector<std::uint32_t>(NumNetworkCon, 0), std::vector<int>(NumNetworkCon, 0)};
    for (std::uint32_t pre = 0; pre < ni; ++pre)
        for (std::uint32_t s = 0; s < maxAxonalDelay; ++s)
            for (const OutEntry& e : outSlot(pre, s)) {
                p.delay[e.synapse] = s + 1;
                ++p.copies[e.synapse];
            }
    return p;
}

struct Snapshot {
    std::vector<std::uint32_t> pre;
    std::vector<float> weight;
    std::vector<std::uint32_t> delay;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot()
{
    Snapshot s{{}, {}, placement().delay};
    for (std::uint32_t k = 0; k < NumNetworkCon; ++k) s.pre.push_back(SynapsePre(k));
    for (const DendriticSynapse& syn : inMatrix.records) s.weight.push_back(syn.weight);
    return s;
}

TEST_F(CreateNetworkTest, RandomConnectivityInvariants)
{
    // ni 60, Con 0.2: fan-in trunc(12.0 + 0.5) = 12; delays 2..3.
    create(60, 0.2f, {"-mindelay", "2", "-maxdelay", "3"});
    EXPECT_EQ(NumNetworkCon, 720u);
    EXPECT_EQ(SystemVar::GetFloatVar("FracConnect"), 720.0f / 3600.0f);
    EXPECT_EQ(SystemVar::GetFloatVar("AveWij"), 0.4f);
    EXPECT_EQ(SystemVar::GetFloatVar("FracZeroWij"), 0.0f);

    const Placement p = placement();
    for (std::uint32_t post = 0; post < ni; ++post) {
        ASSERT_EQ(FanInCon[post], 12u);
        std::set<std::uint32_t> pres;
        for (std::uint32_t k = 0; k < FanInCon[post]; ++k) {
            const std::uint32_t s = inRowIndex(post) + k;
            EXPECT_EQ(inMatrix.records[s].weight, 0.4f);
            EXPECT_NE(SynapsePre(s), post);
            pres.insert(SynapsePre(s));
            EXPECT_EQ(p.copies[s], 1);
        }
        EXPECT_EQ(pres.size(), 12u);
    }
    // No synapse has delay 1; each neuron's first synapses in wiring order
    // (C 2, quo 6, rem 0: slot 1 takes up to 7) get delay 2, the rest 3.
    for (std::uint32_t pre = 0; pre < ni; ++pre) {
        EXPECT_TRUE(outSlot(pre, 0).empty());
        EXPECT_EQ(outSlot(pre, 1).size(), FanOutCon(pre, 1));
        EXPECT_EQ(outSlot(pre, 2).size(), FanOutCon(pre, 2));
        std::vector<std::uint32_t> mine;
        for (std::uint32_t s = 0; s < NumNetworkCon; ++s)
            if (SynapsePre(s) == pre) mine.push_back(s);
        const std::uint32_t shortCount = std::min<std::uint32_t>(7, static_cast<std::uint32_t>(mine.size()));
        EXPECT_EQ(FanOutCon(pre, 1), shortCount);
        for (std::size_t k = 0; k < mine.size(); ++k) EXPECT_EQ(p.delay[mine[k]], k < shortCount ? 2u : 3u);
    }
}

TEST_F(CreateNetworkTest, OneSeedOneNetwork)
{
    SystemVar::SetIntVar("seed", 5);
    create(50, 0.3f, {"-maxdelay", "2", "-dist", "uniform", "-low", "0.1", "-high", "0.3"});
    const Snapshot first = snapshot();
    create(50, 0.3f, {"-maxdelay", "2", "-dist", "uniform", "-low", "0.1", "-high", "0.3"});
    EXPECT_EQ(snapshot(), first);
    for (float w : first.weight) {
        EXPECT_GE(w, 0.1f);
        EXPECT_LE(w, 0.3f);
    }
    SystemVar::SetIntVar("seed", 6);
    create(50, 0.3f, {"-maxdelay", "2", "-dist", "uniform", "-low", "0.1", "-high", "0.3"});
    EXPECT_NE(snapshot().pre, first.pre);
    SystemVar::SetIntVar("seed", 1);
}

TEST_F(CreateNetworkTest, NormalWeightsStayInRangeAndSelfConnectionsMayAppear)
{
    create(40, 1.0f, {"-self", "-dist", "normal", "-mean", "0.5", "-std", "0.4", "-low", "0.3", "-high", "0.6"});
    // Con 1 with -self: every neuron receives from all 40, itself included.
    EXPECT_EQ(NumNetworkCon, 1600u);
    for (std::uint32_t post = 0; post < ni; ++post) {
        std::set<std::uint32_t> pres;
        for (std::uint32_t k = 0; k < FanInCon[post]; ++k) pres.insert(SynapsePre(inRowIndex(post) + k));
        EXPECT_EQ(pres.size(), 40u);
    }
    for (const DendriticSynapse& s : inMatrix.records) {
        EXPECT_GE(s.weight, 0.3f);
        EXPECT_LE(s.weight, 0.6f);
    }
}

TEST_F(CreateNetworkTest, WeightsFileRebuildsTheNetwork)
{
    const std::string file = "/tmp/solvane_net_" + std::to_string(getpid()) + ".dat";
    for (const char* maxDelay : {"1", "3"}) {
        SystemVar::SetStrVar("ReadWeights", "");
        create(30, 0.2f, {"-maxdelay", maxDelay, "-dist", "uniform"});
        const Snapshot built = snapshot();
        const std::vector<std::uint32_t> fanIn = FanInCon;
        ArgTokenList save = tokens({"-to", file.c_str(), "-Comments"});
        SaveWeights(save);

        // Without delays in the file the flags' range stays; give the same.
        create(30, 0.2f, {"-maxdelay", maxDelay, "-connfrom", file.c_str()});
        EXPECT_EQ(FanInCon, fanIn);
        EXPECT_EQ(snapshot(), built) << "max delay " << maxDelay;
        EXPECT_EQ(SystemVar::GetStrVar("ReadWeights"), file);
    }
    // The delay range of a file with delays replaces the flags' range.
    create(30, 0.2f, {"-maxdelay", "1", "-connfrom", file.c_str()});
    EXPECT_EQ(maxAxonalDelay, 3u);
    EXPECT_EQ(minAxonalDelay, 1u);
    SystemVar::SetStrVar("ReadWeights", "");
    std::remove(file.c_str());
}

// The refusals that depend on the variables alone come before anything is
// allocated for the network. The per-neuron arrays of 2^28 neurons take
// about 12 GB; under a limit of 256 MB above what the process uses, each
// refusal must still be its own report, not "out of memory".
TEST_F(CreateNetworkTest, RefusalsComeBeforeTheNetworkIsAllocated)
{
#ifdef SOLVANE_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves its own address space and cannot run under a limit on it";
#else
    struct Case {
        float con;
        const char* report;
    };
    const Case cases[] = {
        {0.0000004f, "A network of 268435456 neurons with a fan-in of 107 has more than 4294967295 synapses"},
        {1.5f, "A fan-in of 4.02653e\\+08 \\(Con 1.5\\) cannot be drawn from 268435455 distinct"},
        {-0.5f, "Con must not be negative: -0.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                InstallOutOfMemoryHandler();
                testsupport::LimitAddressSpace(256 * 1024 * 1024);
                create(1u << 28, c.con, {});
            },
            ::testing::ExitedWithCode(1), std::string("^ERROR\n\n") + c.report)
            << "Con " << c.con;
    }
#endif
}

}  // namespace
