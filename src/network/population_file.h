// Networks described population by population. A network file lists the
// names of population files; each population file holds MATLAB-like
// statements that declare populations (1-based ranges of neurons of one
// neuron type) and, for every neuron, its incoming synapses: presynaptic
// neurons (from 1), weights and axonal delays in the time unit of deltaT.
// Reading a network file replaces every population and builds the network
// state; each synapse takes its kind from the neuron type of its presynaptic
// neuron and its synapse type from the pair (presynaptic type, postsynaptic
// type).
//
// Everything read is kept in a PopulationBuild and stored in the network
// state and the population registry only once all files have been read and
// the populations tile the neurons, so a refused file leaves both as they
// were. Like the statement reader, the readers come in Try forms that hand
// a refusal back (for the fuzz harness) and plain forms that end the process
// with the common error report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/population.h"
#include "network/dendritic_synapse.h"
#include "network/huge_page_allocator.h"
#include "network/population_statements.h"

// What the population files have declared so far, for a network of
// `neurons` neurons.
struct PopulationBuild {
    explicit PopulationBuild(std::uint32_t neurons);

    std::uint32_t neurons;                  // ni
    std::vector<Population> populations;    // in the order of their createPopulation commands
    std::vector<std::uint32_t> fanIn;       // (neurons) FanInCon
    std::vector<std::uint32_t> rowStart;    // (neurons) first record of each neuron's row
    HugePageVector<DendriticSynapse> records;  // the synapses, row after row as declared
    std::vector<std::uint32_t> pre;         // presynaptic neuron (0-based) of each record
    // Delay in steps of each record: the per-neuron delay lists, each
    // neuron's in the order of its row.
    std::vector<std::uint32_t> delay;
    std::uint32_t minDelay = 4294967295u;
    std::uint32_t maxDelay = 0;
};

// True when the file named by ReadWeights is a network file: its first data
// line (leading blanks, tabs, line ends removed; empty lines and lines
// starting with "#", "%" or "/" skipped) is not a number, and names a file
// that can be opened. No data line, or a numeric one, marks a weights file.
std::optional<StatementError> TryIsSVNetworkFileType(const std::string& name, bool& isNetwork);
bool isSVNetworkFileType(const std::string& name);

// Builds the network state from a network file into the state AllocateMemory
// made (StartNeuron 0, EndNeuron ni-1): reads every population file it
// names, checks that the populations tile the neurons 0..ni-1, then replaces
// Population::Member, fills FanInCon, inMatrix, FanOutCon, outMatrix, the
// delay range and NumNetworkCon, wires the synapses and loads every
// population's interneurons. Without any synapse the delay range is 1..1.
std::optional<StatementError> TryReadSVNetworkFile(const std::string& name);
void ReadSVNetworkFile(const std::string& name);

// Reads one population file and executes its createPopulation commands into
// build.
std::optional<StatementError> TryReadPopulationFile(const std::string& name, PopulationBuild& build);

// Executes one createPopulation with the struct texts of its three
// arguments; `where` names the file and line in the messages about ranges,
// lists and delays.
std::optional<StatementError> TryPopulatePopulation(const std::string& p, const std::string& n, const std::string& c,
                                                    PopulationBuild& build, const std::string& where);

// The axonal delay in steps of a delay a given in the time unit of deltaT:
// floor(a / deltaT + 0.5), the quotient in single precision and the rounding
// in double. Returns false when the result is not a whole number of steps
// from 0 to 4294967295 (a negative or non-finite quotient, or a huge one);
// `steps` then holds the rounded value for the message.
bool AxonalDelaySteps(float a, float deltaT, double& steps);
