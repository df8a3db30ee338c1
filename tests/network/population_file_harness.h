// Drives the network-file and population-file readers with arbitrary bytes
// and checks what must hold of the outcome for every input: a refusal leaves
// the populations and the network state as they were; a network that is
// built satisfies the invariants of a built network, and its synapses carry
// the kind and synapse type of their neuron types. Shared by the fuzz target
// and the test that replays the fuzz corpus. Only the Try forms are called,
// so no input ends the process.
//
// The input is written to files in a scratch directory that the harness
// enters: the bytes before the first "\n@@\n" become the network file
// net.txt and the bytes after it the population file f.pop; without the
// marker the whole input is f.pop and net.txt names it alone. The directory
// also holds a.pop (neurons 1..3 of type fz_pyr) and b.pop (neurons 4..6 of
// type fz_bask), so a network file can combine them with f.pop.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/program.h"
#include "app/variables.h"
#include "core/output.h"
#include "model/neuron_type.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "network/network_state.h"
#include "network/population_file.h"
#include "store/system_var.h"

namespace population_file_harness {

constexpr std::uint32_t Neurons = 6;

inline const char* const APop =
    "p = struct('first', 1, 'last', 3);\n"
    "n = struct('fanin', {2, 1, 0}, 'type', {'fz_pyr', 'fz_pyr', 'fz_pyr'});\n"
    "c = struct('c', {[2 4], [6], []}, 'w', {[0.5 0.25], [1], []}, 'a', {[100 200], [100], []});\n"
    "createPopulation(p, n, c);\n";
inline const char* const BPop =
    "p = struct('first', 4, 'last', 6);\n"
    "n = struct('fanin', {1, 1, 1}, 'type', {'fz_bask', 'fz_bask', 'fz_bask'});\n"
    "c = struct('c', {[1], [5], [3]}, 'w', {[0.1], [0.2], [0.3]}, 'a', {[300], [0], [30]});\n"
    "createPopulation(p, n, c);\n";

inline void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The program object, the variables and the neuron and synapse types that
// the inputs name, each made when it is missing. Every run checks them, as
// a test run in the same process before may have emptied the runtime.
inline void prepareModel()
{
    if (!program::mainPgm) program::mainPgm = new program();
    if (!SystemVar::IntVar.count("ni")) RegisterScriptVariables();
    for (const auto& [name, exc, div] :
         {std::tuple{"fz_pyr", true, false}, std::tuple{"fz_bask", false, true}, std::tuple{"fz_olm", false, false}})
        if (!NeuronType::Member.count(name)) NeuronType::addMember(name, exc, div, ThresholdType::Simple);
    if (!SynapseType::Member.count("fz_pyr_bask"))
        SynapseType::addMember("fz_pyr_bask", LearningRuleType::PostSyn, 0.0f, 1, 0.5f, 1.0f, 0.0f, "fz_pyr",
                               "fz_bask");
    if (!SynapseType::Member.count("fz_bask_pyr"))
        SynapseType::addMember("fz_bask_pyr", LearningRuleType::PostSyn, 0.0f, 1, 0.5f, 1.0f, 0.0f, "fz_bask",
                               "fz_pyr");
    SystemVar::SetIntVar("ni", static_cast<int>(Neurons));
}

// The scratch directory, made once per process and removed at its exit. A
// child forked from the process (a death test) that exits runs this
// destructor too: only the process that made the directory removes it.
struct Setup {
    std::string dir;
    std::ostringstream out;
    pid_t owner = getpid();

    Setup()
    {
        Output::UseStandardStreams();
        char pattern[] = "/tmp/solvane-popfile-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        dir = made;
        writeFile(dir + "/a.pop", APop);
        writeFile(dir + "/b.pop", BPop);
    }
    ~Setup()
    {
        if (getpid() != owner) return;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

inline Setup& setup()
{
    static Setup s;
    return s;
}

// A fresh network state of Neurons neurons with one population over all of
// them, as @CreateNetwork leaves it before a builder runs.
inline void freshState()
{
    DeAllocateMemory();
    ni = Neurons;
    minAxonalDelay = maxAxonalDelay = 1;
    Population::Member.clear();
    Population::Member.emplace_back(0, Neurons - 1, &NeuronType::Member.at("fz_pyr"));
    AllocateMemory();
    InitializeVariables();
}

inline bool unchanged()
{
    if (Population::Member.size() != 1 || Population::Member[0].firstNeuron != 0 ||
        Population::Member[0].lastNeuron != Neurons - 1 || Population::Member[0].neuronType->name != "fz_pyr")
        return false;
    for (std::uint32_t f : FanInCon)
        if (f != 0) return false;
    return inMatrix.records.empty() && SynGroups.empty() && NumNetworkCon == 0 && minAxonalDelay == 1 &&
           maxAxonalDelay == 1;
}

// The invariants of a network built from population files; "" when all hold.
inline std::string checkBuilt()
{
    // Populations tile 0..ni-1; each neuron's type.
    std::vector<const Population*> owner(ni, nullptr);
    for (const Population& p : Population::Member)
        for (std::uint32_t i = p.firstNeuron; i <= p.lastNeuron; ++i) {
            if (i >= ni) return "population beyond ni";
            if (owner[i]) return "neuron in two populations";
            owner[i] = &p;
        }
    for (std::uint32_t i = 0; i < ni; ++i)
        if (!owner[i]) return "neuron in no population";

    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < ni; ++i) total += FanInCon[i];
    if (total != NumNetworkCon || total != inMatrix.records.size())
        return "synapse count differs from the sum of the fan-ins";
    if (minAxonalDelay < 1 || minAxonalDelay > maxAxonalDelay) return "bad delay range";

    std::vector<int> placed(NumNetworkCon, 0);
    std::vector<std::uint32_t> postOf(NumNetworkCon, 0);
    for (std::uint32_t pre = 0; pre < ni; ++pre)
        for (std::uint32_t d = 1; d <= maxAxonalDelay; ++d) {
            const auto slot = outSlot(pre, d - 1);
            if (d < minAxonalDelay && !slot.empty()) return "synapse below the shortest delay";
            if (slot.size() != FanOutCon(pre, d - 1) && d >= minAxonalDelay) return "slot size differs from its count";
            for (const OutEntry& e : slot) {
                const std::uint32_t s = e.synapse;
                if (s >= NumNetworkCon) return "slot entry beyond the synapses";
                if (synapseIsPrivate(s) || inMatrix.groupOf[s] >= SynGroups.size()) return "synapse outside the groups";
                const bool first = inMatrix.groupOf[s] == outMatrix.groupStart[pre * outMatrix.slots + d - 1];
                if (((e.postAndFlags & OutEntry::OtherGroupFlag) == 0) != first) return "entry marks the wrong group";
                if (SynapsePre(s) != pre) return "synapse in the slot of another neuron";
                const std::uint32_t g = inMatrix.groupOf[s];
                if (g < outMatrix.groupStart[pre * outMatrix.slots + d - 1] ||
                    g >= outMatrix.groupStart[pre * outMatrix.slots + d])
                    return "synapse in a group of another slot";
                postOf[s] = e.post();
                ++placed[s];
            }
        }
    for (int k : placed)
        if (k != 1) return "synapse not in exactly one slot";

    const auto declared = [](const std::string& pre, const std::string& post) -> std::string {
        if (pre == "fz_pyr" && post == "fz_bask") return "fz_pyr_bask";
        if (pre == "fz_bask" && post == "fz_pyr") return "fz_bask_pyr";
        return "";
    };
    for (std::uint32_t post = 0; post < ni; ++post)
        for (const DendriticSynapse& synapse : inRow(post)) {
            const std::uint32_t s = static_cast<std::uint32_t>(&synapse - inMatrix.records.data());
            if (postOf[s] != post) return "synapse in the row of another neuron";
            const SynapseGroup& trace = synapseGroup(s);
            const NeuronType& preType = *owner[trace.pre]->neuronType;
            if (trace.isExcitatory() != preType.isExcitatory || trace.isInhDiv() != preType.isInhDiv)
                return "synapse kind differs from its presynaptic type";
            const std::string want = declared(preType.name, owner[post]->neuronType->name);
            const SynapseType& type = trace.synType();
            if (!want.empty() && &type != &SynapseType::Member.at(want)) return "declared synapse type not used";
            if (want.empty() && &type != &SynapseType::Member.at("default")) return "default synapse type not used";
        }
    return "";
}

// Reads the bytes as described at the top; returns the first violated
// property, or "" when all hold.
inline std::string run(const std::uint8_t* data, std::size_t size)
{
    Setup& s = setup();
    prepareModel();
    char previous[4096];
    if (!getcwd(previous, sizeof previous) || chdir(s.dir.c_str()) != 0) return "cannot enter the scratch directory";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t marker = bytes.find("\n@@\n");
    if (marker == std::string::npos) {
        writeFile("net.txt", "f.pop\n");
        writeFile("f.pop", bytes);
    } else {
        writeFile("net.txt", bytes.substr(0, marker));
        writeFile("f.pop", bytes.substr(marker + 4));
    }
    s.out.str("");
    std::ostream* const stdOut = Output::StdOut;
    Output::StdOut = &s.out;
    freshState();

    std::string problem;
    bool isNetwork = false;
    if (const auto error = TryIsSVNetworkFileType("net.txt", isNetwork)) {
        if (error->message.empty()) problem = "empty refusal from the classifier";
    } else if (isNetwork) {
        if (const auto refused = TryReadSVNetworkFile("net.txt")) {
            if (refused->message.empty() || (refused->lineEnds != 2 && refused->lineEnds != 3))
                problem = "refusal of the wrong form";
            else if (!unchanged())
                problem = "a refused file changed the populations or the network: " + refused->message;
        } else {
            problem = checkBuilt();
        }
    }
    Output::StdOut = stdOut;
    if (chdir(previous) != 0 && problem.empty()) problem = "cannot leave the scratch directory";
    return problem;
}

}  // namespace population_file_harness
