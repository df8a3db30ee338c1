// Synapse types: learning rule, learning rate, the precomputed rise and fall
// tables of the NMDA-like trace, weight factor and transmission probability;
// the registry of named types and the @CreateSynapseType command.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/arg_token.h"

// Learning rules of synapses; None stands for an unrecognised name.
enum class LearningRuleType : std::int32_t {
    None = 0,
    PostSyn = 1,
    MvgAvg = 2,
    PostSynB = 3,
    MultiActPostSyn = 4,
};

// "PostSyn", "MvgAvg", "PostSynB", "MultiActPostSyn" (exact); None otherwise.
LearningRuleType parseLearningRuleType(const std::string& text);

class SynapseType {
public:
    static constexpr int RiseRows = 1001;   // starting levels 0..1000 (thousandths)
    static constexpr int RiseCols = 21;     // steps 0..20 of the rise
    static constexpr int FallLength = 500;  // steps of the decay table
    static constexpr std::uint32_t MaxRise = RiseCols - 1;

    // Row L: the rise from trace level L/1000; column k: k steps after the
    // activation. Columns above NMDArise stay 0.
    float zBarRiseArray[RiseRows][RiseCols];
    // Entry t: alpha^t, the trace t steps after the rise ended.
    float zBarFallArray[FallLength];
    LearningRuleType learningRule = LearningRuleType::PostSyn;
    float mu = 0.0f;
    std::uint32_t NMDArise = 1;  // R, the length of the rise in steps (0..20)
    float alpha = 0.0f;          // per-step decay of the trace
    float Ksyn = 1.0f;           // factor on the weight when input is summed
    float transmitProb = 1.0f;   // 1 - synFailRate
    std::string riseFile;        // rise-profile file; empty for a linear rise
    std::string preType = "default";
    std::string postType = "default";
    std::vector<float> filter{1.0f};
    // 500, or the index of the last fall entry below 0.001.
    std::int32_t fallCutOff = 500;

    // The type a registry look-up of an absent name makes: PostSyn, mu 0,
    // R 1, alpha 0, Ksyn 1, no failures, pre and post "default".
    SynapseType();
    // transmitProb = 1 - synFailRate; the tables are built at once.
    SynapseType(LearningRuleType learningRule, float mu, std::uint32_t NMDArise, float alpha, float Ksyn,
                float synFailRate, const std::string& preType, const std::string& postType);

    // Rebuilds both tables and fallCutOff from the rule, R, alpha and the
    // rise file (which is read here). R above 20 ends the run.
    void setAlphaDecay();
    // Assigns the rise file and rebuilds the tables at once.
    void setRiseFile(const std::string& file);
    // Writes "ZbarRiseArray.txt" and "ZbarFallArray.txt" in the working
    // directory; a file that cannot be opened is skipped, one that fails to
    // take its text after the open ends the run.
    void saveZbar() const;

    // Registry by name. Entries are never removed and keep their addresses.
    static std::map<std::string, SynapseType> Member;
    // Registers a new type; an existing name ends the run.
    static SynapseType& addMember(const std::string& name, LearningRuleType learningRule, float mu,
                                  std::uint32_t NMDArise, float alpha, float Ksyn, float synFailRate,
                                  const std::string& preType, const std::string& postType);
    // The type of that name; an absent name is inserted as a default-made type.
    static SynapseType& find(const std::string& name);
    // Pre-synaptic neuron-type name -> the type declared for (pre, postType);
    // among several for one pair, the one whose name sorts last.
    static std::map<std::string, const SynapseType*> findPreSynapticTypes(const std::string& postType);
};

// @CreateSynapseType( -name N [-pre T] [-post T] [-params n name value ...] )
void CreateSynapseType(ArgTokenList& args);
