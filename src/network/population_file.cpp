// Network files and population files: telling a network file from a weights
// file, reading the population files into a PopulationBuild, the tiling
// check, and storing and wiring the built network.
#include "network/population_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <utility>

#include "args/convert.h"
#include "core/error_report.h"
#include "core/output.h"
#include "core/tolerance.h"
#include "model/neuron_type.h"
#include "model/synapse_type.h"
#include "network/network_state.h"
#include "store/network_globals.h"
#include "store/system_var.h"

namespace {

using Refusal = std::optional<StatementError>;

// Synapse indices are 32-bit.
constexpr std::uint64_t MaxSynapses = 0xFFFFFFFFull;

template <class T>
std::string text(const T& value)
{
    // Stream formatting keeps small values readable: 0.0000001 becomes 1e-07, where std::to_string
    // would give 0.000000.
    std::ostringstream out;
    out << value;
    return out.str();
}

// Refusals are returned rather than acted on, so the Try functions leave the decision to their
// caller; the versions without Try hand them to StatementErrorExit.
StatementError refusal(const std::string& message) { return StatementError{message, 2}; }

// A line of a network file without its leading blanks, tabs and line ends;
// false for a line that is empty then or starts with "#", "%" or "/".
bool dataLine(const std::string& line, std::string& data)
{
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    const char c = line[first];
    // Since "/" starts a comment, a population file cannot be named by a path that begins with it.
    if (c == '#' || c == '%' || c == '/') return false;
    data = line.substr(first);
    return true;
}

// Only regular files are read: a directory, a device or a pipe named as a
// network or population file could make the readers wait or read without end.
bool isReadableFile(const std::string& name)
{
    // System calls end a name at its first null character, so a name with one inside would open a
    // different file from the one given.
    if (name.find('\0') != std::string::npos) return false;
    // With an error code, a path that cannot be examined gives false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return false;
    // A regular file may still be closed to this process; only opening it tells.
    std::ifstream in(name, std::ios::binary);
    return static_cast<bool>(in);
}

// The first data line of a network file, if there is one.
Refusal firstDataLine(const std::string& name, std::optional<std::string>& line)
{
    // Cleared first, so that an empty line together with no refusal means the file has no data
    // line.
    line.reset();
    if (!isReadableFile(name)) return refusal("Unable to open weight file " + name);
    std::ifstream in(name, std::ios::binary);
    std::string raw, data;
    while (std::getline(in, raw))
        if (dataLine(raw, data)) {
            line = data;
            break;
        }
    return std::nullopt;
}

// Splits text at separator outside the pairs, empty fields dropped.
Refusal split(const std::string& s, char separator, const std::string& pairs, std::vector<std::string>& fields)
{
    if (const std::optional<char> closer = tryTokenize(s, separator, pairs, fields))
        return refusal(std::string("Mismatching ") + *closer);
    return std::nullopt;
}

// The value of a key of a parsed struct; a missing key is refused.
Refusal field(const std::map<std::string, std::string>& fields, const std::string& key, const std::string& where,
              const char* argument, std::string& value)
{
    const auto it = fields.find(key);
    if (it == fields.end())
        return refusal("In " + where + ": the " + argument + " argument of createPopulation has no '" + key + "' key");
    value = it->second;
    return std::nullopt;
}

// The items of a list value: braces removed, split at ",", with `pairs`
// keeping items together.
Refusal listItems(const std::string& value, const std::string& pairs, std::vector<std::string>& items)
{
    // With "[]" as pairs, "{[1 2],[3 4]}" gives the items "[1 2]" and "[3 4]"; a comma inside
    // brackets does not split.
    return split(debracket(value, '{', '}'), ',', pairs, items);
}

Refusal shortList(const std::string& where, const std::string& key, std::size_t items, std::uint32_t first,
                  std::uint32_t last)
{
    // first and last count from 1 and are both included, so 4 and 6 are reported as 3 neurons. The
    // widening keeps the sum from wrapping.
    return refusal("In " + where + ": the '" + key + "' list has " + std::to_string(items) + " items for the " +
                   std::to_string(static_cast<std::uint64_t>(last) - first + 1) + " neurons " + std::to_string(first) +
                   ".." + std::to_string(last));
}

// Where a statement of a population file ends, as "population file F, line L".
class LineCounter {
public:
    // Only a reference is kept, so the content must outlive the counter. Scanning resumes where
    // the last call stopped, which reads the text once in total but requires the positions to be
    // asked for in ascending order.
    explicit LineCounter(const std::string& content) : content_(content) {}
    // The line of the character before position end.
    std::size_t lineBefore(std::size_t end)
    {
        const std::size_t stop = end == 0 ? 0 : end - 1;
        for (; scanned_ < stop && scanned_ < content_.size(); ++scanned_)
            if (content_[scanned_] == '\n') ++newlines_;
        return newlines_ + 1;
    }

private:
    const std::string& content_;
    std::size_t scanned_ = 0;
    std::size_t newlines_ = 0;
};

// The tiling check: the populations, ordered by first neuron (equal ones in
// registry order), cover 0..ni-1 once each. Numbers in the messages count
// from 1.
Refusal checkTiling(const std::vector<Population>& populations, std::uint32_t neurons)
{
    // Pointers are sorted instead of the populations themselves, whose order is later the registry
    // order.
    std::vector<const Population*> order;
    order.reserve(populations.size());
    for (const Population& p : populations) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(),
                     [](const Population* a, const Population* b) { return a->firstNeuron < b->firstNeuron; });
    // Holds the first neuron not yet covered, counted from 0. The walk returns at the first gap or
    // overlap, so everything below next is covered exactly once.
    std::uint64_t next = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Population& p = *order[k];
        if (k == 0 && p.firstNeuron != 0)
            return refusal("Neurons 1 through " + std::to_string(p.firstNeuron) + " are not in any populations ");
        // After a population 0..4, next is 5; one starting at 3 is reported as neurons 4 through 5
        // being shared.
        if (k > 0 && p.firstNeuron < next)
            return refusal("Neurons " + std::to_string(static_cast<std::uint64_t>(p.firstNeuron) + 1) + " through " +
                           std::to_string(next) + " are in at least two different populations ");
        // After 0..4, a population starting at 7 leaves the neurons 6 through 7 uncovered.
        if (k > 0 && p.firstNeuron > next)
            return refusal("Neurons " + std::to_string(next + 1) + " through " + std::to_string(p.firstNeuron) +
                           " are not in any populations ");
        next = static_cast<std::uint64_t>(p.lastNeuron) + 1;
    }
    // Catches populations that stop short of ni, and also an empty list, for which next is still
    // 0.
    if (next != neurons)
        return refusal("Last neuron found was " + std::to_string(next) + ", but ni was specified as " +
                       std::to_string(neurons));
    return std::nullopt;
}

// Stores a tiled build in the network state and wires it.
void storeAndWire(PopulationBuild& build)
{
    Population::Member = std::move(build.populations);
    if (build.records.empty()) {
        // No synapse: the start-up delay range, so that the delay tables and
        // the firing history have their one slot.
        build.minDelay = 1;
        build.maxDelay = 1;
    }
    // Set before the tables below, since the stride of FanOutCon and the slots built by
    // FillFanOutMatrices come from these two.
    minAxonalDelay = build.minDelay;
    maxAxonalDelay = build.maxDelay;

    FanInCon = std::move(build.fanIn);
    inMatrix.rowStart = std::move(build.rowStart);
    inMatrix.records = std::move(build.records);
    // Sized from inMatrix.records, so it has to follow the move above.
    MakeGroupOf();
    const std::vector<std::uint32_t> pre = std::move(build.pre);
    const std::vector<std::uint32_t> delay = std::move(build.delay);

    FanOutCon.slots = maxAxonalDelay;
    FanOutCon.counts.assign(static_cast<std::size_t>(ni) * maxAxonalDelay, 0);
    // First of two passes over the synapses. This one counts each slot so that the offsets can be
    // made; the loop further down places the same synapses with the same delay - 1, so each slot
    // gets exactly the room it needs.
    for (std::size_t s = 0; s < pre.size(); ++s) {
        SetWiringPre(static_cast<std::uint32_t>(s), pre[s]);
        ++FanOutCon(pre[s], delay[s] - 1);
    }
    // Builds rows only for StartNeuron..EndNeuron, so that range must already cover each
    // presynaptic neuron; place() ends the run for a synapse whose slot has no room.
    FillFanOutMatrices();

    // Each neuron's population, and for every pair of populations the
    // synapse type declared for their neuron types (else "default").
    const std::size_t count = Population::Member.size();
    // The tiling check has passed, so each neuron is written exactly once and the initial 0 does
    // not survive by accident.
    std::vector<std::uint32_t> populationOf(ni, 0);
    for (std::size_t q = 0; q < count; ++q) {
        const Population& p = Population::Member[q];
        for (std::uint32_t i = p.firstNeuron; i <= p.lastNeuron; ++i) populationOf[i] = static_cast<std::uint32_t>(q);
    }
    SynapseType* fallback = &SynapseType::find("default");

    // Made only now because the constructor sizes its placed counts from FanOutCon.
    Wiring wiring;
    for (const Population& post : Population::Member) {
        const std::map<std::string, const SynapseType*> declared =
            SynapseType::findPreSynapticTypes(post.neuronType->name);
        // Resolved once for each pair of populations, so the synapse loop needs an index instead
        // of a look-up by name.
        std::vector<SynapseType*> typeFrom(count, fallback);
        for (std::size_t q = 0; q < count; ++q) {
            const auto it = declared.find(Population::Member[q].neuronType->name);
            // The registry's entries are not const; the look-up only hands
            // them out read-only.
            if (it != declared.end()) typeFrom[q] = const_cast<SynapseType*>(it->second);
        }
        for (std::uint32_t i = post.firstNeuron; i <= post.lastNeuron; ++i) {
            const std::uint32_t first = inMatrix.rowStart[i];
            for (std::uint32_t k = 0; k < FanInCon[i]; ++k) {
                const std::uint32_t s = first + k;
                // Taken from the local copy of the presynaptic neurons, numbered from 0 like
                // populationOf.
                const std::uint32_t q = populationOf[pre[s]];
                const NeuronType& preType = *Population::Member[q].neuronType;
                wiring.place(s, delay[s] - 1, i);
                // Whether a synapse excites or inhibits follows from the type of its presynaptic
                // neuron, while its synapse type depends on both sides.
                wiring.setKindAndType(s, preType.isExcitatory, preType.isInhDiv, typeFrom[q]);
            }
        }
    }
    wiring.finish();
    EnsureRuleStorage();
    // MakeSynapseRows, which sets this count for other builds, is not used here, since the records
    // come ready made.
    NumNetworkCon = static_cast<std::uint32_t>(inMatrix.records.size());
    for (Population& p : Population::Member) p.initInterneurons();
}

}  // namespace

// fanIn and rowStart get an entry for each neuron at once, because populations may arrive in any
// order and fill their own range; the synapse arrays grow as they come.
PopulationBuild::PopulationBuild(std::uint32_t n) : neurons(n), fanIn(n, 0), rowStart(n, 0) {}

bool AxonalDelaySteps(float a, float deltaT, double& steps)
{
    // Divides in single precision, then rounds half up in double: a = 5 with deltaT = 2 gives 2.5
    // and so 3 steps, while 0.4 with deltaT = 1 gives 0.
    const float quotient = a / deltaT;
    steps = std::floor(static_cast<double>(quotient) + 0.5);
    // Also false for a quotient that is not a number or is infinite, as from a deltaT of 0.
    // Callers may cast steps to 32 bits only after a true result.
    return steps >= 0.0 && steps < 4294967296.0;
}

// ---- network files --------------------------------------------------------

Refusal TryIsSVNetworkFileType(const std::string& name, bool& isNetwork)
{
    isNetwork = false;
    std::optional<std::string> line;
    if (Refusal error = firstDataLine(name, line)) return error;
    // A file without data lines, or with a number first, is taken for a weights file and not
    // refused.
    if (!line || isNumeric(*line)) return std::nullopt;
    // Anything else must name a readable file, so a misspelt population file is reported here and
    // not read as weights.
    if (!isReadableFile(*line)) return refusal("Unable to open population file " + *line + " in weight file " + name);
    isNetwork = true;
    return std::nullopt;
}

bool isSVNetworkFileType(const std::string& name)
{
    bool isNetwork = false;
    if (const Refusal error = TryIsSVNetworkFileType(name, isNetwork)) StatementErrorExit(*error);
    return isNetwork;
}

Refusal TryReadSVNetworkFile(const std::string& name)
{
    if (!isReadableFile(name)) return refusal("Unable to open weight file " + name);
    std::ifstream in(name, std::ios::binary);
    // Everything is collected in this local build. The network state is not replaced until all
    // files are read and the tiling has passed, so a refusal before that leaves the old
    // populations and synapses in place.
    PopulationBuild build(ni);
    std::string raw, line;
    while (std::getline(in, raw)) {
        if (!dataLine(raw, line)) continue;
        if (!isReadableFile(line))
            return refusal("Unable to locate population file " + line + " referenced in weight file " + name);
        *Output::StdOut << "Reading Population File: " << line << "\n";
        // All files add to the same build, and their populations and synapse rows follow one
        // another in file order.
        if (Refusal error = TryReadPopulationFile(line, build)) return error;
    }
    in.close();

    // Can only be judged after the last file, since a single file may cover just part of the
    // neurons.
    if (Refusal error = checkTiling(build.populations, ni)) return error;
    storeAndWire(build);
    return std::nullopt;
}

void ReadSVNetworkFile(const std::string& name)
{
    if (const Refusal error = TryReadSVNetworkFile(name)) StatementErrorExit(*error);
}

// ---- population files -----------------------------------------------------

Refusal TryReadPopulationFile(const std::string& name, PopulationBuild& build)
{
    if (!isReadableFile(name)) return refusal("Unable to read population file " + name);
    std::string content;
    {
        // Read whole, so that positions in the stream used for parsing are also indices into
        // content, as the line counter needs.
        std::ifstream file(name, std::ios::binary);
        std::ostringstream all;
        all << file.rdbuf();
        content = all.str();
    }
    std::istringstream in(content);
    LineCounter lines(content);
    // The assigned names of this file only.
    std::map<std::string, std::string> assigned;
    while (in.good()) {
        MatlabStatement statement;
        if (Refusal error = TryReadMATLABcommand(in, name, statement)) return error;
        // tellg() gives -1 once the stream has reached its end, so the end of the content stands
        // in for the position of the last statement.
        const std::streamoff position = in.good() ? static_cast<std::streamoff>(in.tellg()) : -1;
        const std::size_t end = position < 0 ? content.size() : static_cast<std::size_t>(position);
        const auto& [key, value] = statement;

        // A statement without a key is a call and not an assignment. A value of at most one
        // character is too short to hold one and is skipped.
        if (key.empty()) {
            if (value.size() <= 1) continue;
            std::string cmd;
            std::vector<std::string> arguments;
            if (Refusal error = TrySplitCall(value, cmd, arguments)) return error;
            if (cmd != "createPopulation") return refusal("Encountered unknown command '" + cmd + "' in " + name);
            if (arguments.size() != 3)
                return refusal("Expected 3 arguments in '" + cmd + "' and found " + std::to_string(arguments.size()) +
                               " in " + name);
            const std::string* structs[3];
            for (int k = 0; k < 3; ++k) {
                // Only names assigned earlier in the same file are found. The pointers taken here
                // stay valid during the call, as nothing is added to the map until it returns.
                const auto it = assigned.find(trimmed(arguments[k]));
                if (it == assigned.end())
                    return refusal("Unspecified variable '" + arguments[k] + "' passed to '" + cmd + "' in " + name);
                structs[k] = &it->second;
            }
            const std::string where =
                "population file " + name + ", createPopulation at line " + std::to_string(lines.lineBefore(end));
            if (Refusal error = TryPopulatePopulation(*structs[0], *structs[1], *structs[2], build, where))
                return error;
        } else if (value.empty()) {
            return refusal(key + " has no assignment in " + name);
        } else {
            // A repeated name replaces the earlier value, so a call sees what was assigned last
            // before it; names can be reused for the next population.
            assigned[key] = value;
        }
    }
    return std::nullopt;
}

Refusal TryPopulatePopulation(const std::string& p, const std::string& n, const std::string& c, PopulationBuild& build,
                              const std::string& where)
{
    // The range (first argument), the fan-ins and the neuron type (second).
    std::map<std::string, std::string> fields;
    // The same map serves all three arguments, so the needed values are copied out before the next
    // struct is parsed.
    if (Refusal error = TryParseStruct(p, fields)) return error;
    std::string firstText, lastText;
    if (Refusal error = field(fields, "first", where, "first", firstText)) return error;
    if (Refusal error = field(fields, "last", where, "first", lastText)) return error;
    if (Refusal error = TryParseStruct(n, fields)) return error;
    std::string fanInText, typeText;
    if (Refusal error = field(fields, "fanin", where, "second", fanInText)) return error;
    if (Refusal error = field(fields, "type", where, "second", typeText)) return error;
    std::vector<std::string> fanIns, types;
    if (Refusal error = listItems(fanInText, "", fanIns)) return error;
    if (Refusal error = listItems(typeText, "", types)) return error;

    // The range is checked before anything counts its neurons.
    const std::uint32_t first = from_string<unsigned int>(debracket(firstText, '{', '}'));
    const std::uint32_t last = from_string<unsigned int>(debracket(lastText, '{', '}'));
    if (first < 1)
        return refusal("In " + where + ": the first neuron is " + std::to_string(first) +
                       "; neurons are counted from 1");
    // Together with the test for first, this makes count at least 1 and keeps its subtraction from
    // wrapping.
    if (last < first)
        return refusal("In " + where + ": the last neuron " + std::to_string(last) + " lies below the first neuron " +
                       std::to_string(first));
    // Bounds the range by the build, so that base + k is a valid index into fanIn and rowStart
    // below.
    if (last > build.neurons)
        return refusal("In " + where + ": the neurons " + std::to_string(first) + ".." + std::to_string(last) +
                       " lie beyond the network of " + std::to_string(build.neurons) + " neurons (ni)");
    const std::uint32_t count = last - first + 1;
    // Turns to counting from 0: the neurons 3..5 of the file have base 2 and count 3, and become
    // rows 2..4.
    const std::uint32_t base = first - 1;

    // The fan-in list must match exactly. The type, c, w and a lists are refused only when too
    // short; surplus items are ignored.
    if (fanIns.size() != count)
        return refusal("Fan-in vector of incorrect size:\n  Size:     " + std::to_string(fanIns.size()) +
                       "\n  Expected: " + std::to_string(count) + "\n");
    // Tested before types[0] is read for the name that the other items are compared with.
    if (types.empty()) return shortList(where, "type", 0, first, last);
    const std::string typeName = debracket(types[0], '\'', '\'');
    const auto type = NeuronType::Member.find(typeName);
    if (type == NeuronType::Member.end()) return refusal("Unknown neuron type '" + typeName + "'.");
    std::vector<std::uint32_t> fanIn(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        fanIn[k] = from_string<unsigned int>(fanIns[k]);
        if (k >= types.size()) return shortList(where, "type", types.size(), first, last);
        if (debracket(types[k], '\'', '\'') != typeName)
            return refusal("Only one neuron type is allowed in a population.");
    }

    // The synapses.
    const float deltaT = SystemVar::GetFloatVar("deltaT");
    if (Refusal error = TryParseStruct(c, fields)) return error;
    std::string cText, wText, aText;
    if (Refusal error = field(fields, "c", where, "third", cText)) return error;
    if (Refusal error = field(fields, "w", where, "third", wText)) return error;
    if (Refusal error = field(fields, "a", where, "third", aText)) return error;
    std::vector<std::string> cItems, wItems, aItems;
    if (Refusal error = listItems(cText, "[]", cItems)) return error;
    if (Refusal error = listItems(wText, "[]", wItems)) return error;
    if (Refusal error = listItems(aText, "[]", aItems)) return error;

    // The population and its rows are kept apart until every neuron has
    // passed, so that a refusal leaves the build as it was.
    std::ostream& out = *Output::StdOut;
    std::vector<DendriticSynapse> records;
    std::vector<std::uint32_t> pres, delays;
    // Starts from the range of the earlier populations, so the result spans the whole network, but
    // goes back into the build only at the end.
    std::uint32_t minDelay = build.minDelay, maxDelay = build.maxDelay;
    std::vector<std::string> preList, weightList, delayList;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t i = base + k;
        if (k >= cItems.size()) return shortList(where, "c", cItems.size(), first, last);
        if (k >= wItems.size()) return shortList(where, "w", wItems.size(), first, last);
        if (k >= aItems.size()) return shortList(where, "a", aItems.size(), first, last);
        // Empty fields are dropped, so several blanks between numbers count as one separator.
        if (Refusal error = split(debracket(cItems[k], '[', ']'), ' ', "", preList)) return error;
        if (Refusal error = split(debracket(wItems[k], '[', ']'), ' ', "", weightList)) return error;
        if (Refusal error = split(debracket(aItems[k], '[', ']'), ' ', "", delayList)) return error;
        // The fan-in later serves as the row length, so a list of another size would shift every
        // following row.
        if (preList.size() != fanIn[k])
            return refusal("Connectivity vector wrong size for neuron " + std::to_string(i));
        if (weightList.size() != preList.size())
            return refusal("Weight vector wrong size for neuron " + std::to_string(i));
        if (delayList.size() != preList.size())
            return refusal("Axonal delay vector wrong size for neuron " + std::to_string(i));
        // Counts the stored records, those of this population so far and the coming row, before
        // any of them is added, so that each index fits in 32 bits.
        if (build.records.size() + records.size() + preList.size() > MaxSynapses)
            return refusal("In " + where + ": the network has more than 4294967295 synapses");

        for (std::size_t j = 0; j < preList.size(); ++j) {
            const std::uint32_t pre = from_string<unsigned int>(preList[j]);
            // Refusing 0 keeps pre - 1 from wrapping, and the upper bound keeps it inside the rows
            // of FanOutCon.
            if (pre < 1 || pre > build.neurons)
                return refusal("In " + where + ": neuron " + std::to_string(i + 1) + " has the pre-synaptic neuron " +
                               std::to_string(pre) + ", outside 1.." + std::to_string(build.neurons));
            DendriticSynapse synapse;
            synapse.weight = from_string<float>(weightList[j]);
            const float a = from_string<float>(delayList[j]);
            if (a < 0.0f)
                return refusal("In " + where + ": the axonal delay " + text(static_cast<double>(a)) + " of neuron " +
                               std::to_string(i + 1) + " is negative");
            double steps = 0.0;
            // A delay that is not a number passes the test for negative values and is stopped
            // here.
            if (!AxonalDelaySteps(a, deltaT, steps))
                return refusal("In " + where + ": the axonal delay " + text(static_cast<double>(a)) + " of neuron " +
                               std::to_string(i + 1) + " with deltaT " + text(static_cast<double>(deltaT)) +
                               " does not come to a whole number of time-steps from 0 to 4294967295");
            std::uint32_t d = static_cast<std::uint32_t>(steps);
            // Checked for each synapse because a single long delay sets the width of the delay
            // tables for all neurons.
            if (!DelayTableFits(d, build.neurons))
                return refusal("In " + where + ": the axonal delay " + text(static_cast<double>(a)) + " of neuron " +
                               std::to_string(i + 1) + " comes to " + std::to_string(d) +
                               " time-steps, too long for a network of " + std::to_string(build.neurons) + " neurons");
            // Delay d is kept in slot d - 1, so 0 steps has no slot and is raised to 1 with a
            // warning. With deltaT 1, a delay of 0.4 rounds to 0, gets the second text if it
            // exceeds FloatTolerance, and then acts after one step.
            if (d == 0) {
                if (static_cast<double>(a) <= FloatTolerance)
                    out << "WARNING: An axonal delay of " << static_cast<double>(a) << " was encountered." << std::endl;
                else
                    out << "WARNING: An axonal delay of " << static_cast<double>(a) << " was encountered, which "
                        << "is less than half the simulation time-step of " << static_cast<double>(deltaT)
                        << ". You might want to "
                        << "use a smaller simulation time-step." << std::endl;
                d = 1;
            }
            // The three lists grow together, so one position in each describes the same synapse.
            records.push_back(synapse);
            pres.push_back(pre - 1);
            delays.push_back(d);
            minDelay = std::min(minDelay, d);
            maxDelay = std::max(maxDelay, d);
        }
    }

    // Store the population and its rows.
    build.populations.emplace_back(base, last - 1, &type->second);
    // Read before the records are appended, since the new rows start where the old ones end. With
    // 10 records stored, fan-ins 2, 0, 3 give the starts 10, 12, 12.
    std::uint32_t next = static_cast<std::uint32_t>(build.records.size());
    for (std::uint32_t k = 0; k < count; ++k) {
        build.rowStart[base + k] = next;
        build.fanIn[base + k] = fanIn[k];
        next += fanIn[k];
    }
    // Records, presynaptic neurons and delays are appended in the same order, so storeAndWire can
    // use one index s for all three.
    build.records.insert(build.records.end(), records.begin(), records.end());
    build.pre.insert(build.pre.end(), pres.begin(), pres.end());
    build.delay.insert(build.delay.end(), delays.begin(), delays.end());
    build.minDelay = minDelay;
    build.maxDelay = maxDelay;
    return std::nullopt;
}
