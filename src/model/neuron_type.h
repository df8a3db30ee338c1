// Neuron types: the kind of their outgoing synapses, the dendrite-to-soma
// filter and the combined filter the time step applies, a threshold type and
// per-type parameters that override script variables; the registry of named
// types and the @CreateNeuronType command.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "args/convert.h"
#include "core/arg_token.h"
#include "model/synapse_type.h"

// Threshold types of neurons; None stands for an unrecognised name.
enum class ThresholdType : std::int32_t {
    None = 0,
    Simple = 1,
    E = 2,
    Log = 3,
    Rational = 4,
};

// "Simple", "E", "Log", "Rational" (exact); None otherwise.
ThresholdType parseThresholdType(const std::string& text);

class NeuronType {
public:
    std::vector<float> dendriteToSomaFilter{1.0f};
    // The filter the time step applies: the dendrite-to-soma filter
    // convolved with the generic synapse's filter (convolveFilters).
    std::vector<float> combinedFilter{1.0f};
    // Carrier of the type's synapse filter; only its filter is read.
    SynapseType genericSynapse;
    // Per-type parameters: script variable name -> value text.
    std::map<std::string, std::string> params;
    bool isExcitatory = true;
    bool isInhDiv = false;
    ThresholdType thresholdType = ThresholdType::Simple;
    std::string name = "default";

    // The entry a registry look-up of an absent name makes: excitatory,
    // Simple, named "default".
    NeuronType();
    NeuronType(const std::string& name, bool isExcitatory, bool isInhDiv, ThresholdType thresholdType);

    // True when params holds the name.
    bool hasParameter(const std::string& key) const { return params.count(key) != 0; }
    // The parameter converted with from_string<T>, or fallback when absent.
    template <class T>
    T getParameter(const std::string& key, const T& fallback) const
    {
        auto it = params.find(key);
        return it == params.end() ? fallback : from_string<T>(it->second);
    }
    // The parameter when the type sets it, else the script variable of the
    // same name (float, int or string variable by T).
    float paramOrFloatVar(const std::string& key) const;
    int paramOrIntVar(const std::string& key) const;

    // The type runs the Izhikevich model: params holds "IzhA".
    bool useIzh() const;
    // ExtExc and DGstrength (parameter, else variable) both below 1e-8.
    bool forceExt() const;
    // Recomputes combinedFilter for the current deltaT (nothing unless
    // deltaT > 1e-8).
    void convolveFilters();

    // Registry by name. Entries are never removed and keep their addresses.
    static std::map<std::string, NeuronType> Member;
    // Registers a new type; an existing name ends the run.
    static NeuronType& addMember(const std::string& name, bool isExcitatory, bool isInhDiv,
                                 ThresholdType thresholdType);
    // The type of that name; an absent name is inserted as the default entry.
    static NeuronType& find(const std::string& name);
};

// @CreateNeuronType( -name N [-excinhtype exc|inhdiv|inhsub] [-params n name value ...] )
void CreateNeuronType(ArgTokenList& args);

// A float parameter value as text: widened to double, 20 significant digits.
std::string FloatParameterText(float value);

class CommandLine;
// The first row of a named matrix or analysis used as a filter (transposed
// first when it has two or more rows); no rows end the run. caller and ComL
// go into the report of a missing name.
std::vector<float> FilterFromData(const std::string& dataName, const std::string& caller,
                                  const CommandLine& ComL);
