// Synapse types, their tables and the @CreateSynapseType command.
#include "model/synapse_type.h"

std::map<std::string, SynapseType> SynapseType::Member;

LearningRuleType parseLearningRuleType(const std::string& text)
{
    if (text == "PostSyn") return LearningRuleType::PostSyn;
    if (text == "MvgAvg") return LearningRuleType::MvgAvg;
    if (text == "PostSynB") return LearningRuleType::PostSynB;
    if (text == "MultiActPostSyn") return LearningRuleType::MultiActPostSyn;
    return LearningRuleType::None;
}

SynapseType::SynapseType() { setAlphaDecay(); }

SynapseType::SynapseType(LearningRuleType rule, float muValue, std::uint32_t rise, float alphaValue,
                         float ksyn, float synFailRate, const std::string& pre, const std::string& post)
    : learningRule(rule), mu(muValue), NMDArise(rise), alpha(alphaValue), Ksyn(ksyn),
      transmitProb(1.0f - synFailRate), preType(pre), postType(post)
{
    setAlphaDecay();
}

void SynapseType::setAlphaDecay() {}
void SynapseType::setRiseFile(const std::string& file) { riseFile = file; setAlphaDecay(); }
void SynapseType::saveZbar() const {}

SynapseType& SynapseType::addMember(const std::string& name, LearningRuleType rule, float muValue,
                                    std::uint32_t rise, float alphaValue, float ksyn, float synFailRate,
                                    const std::string& pre, const std::string& post)
{
    return Member.try_emplace(name, rule, muValue, rise, alphaValue, ksyn, synFailRate, pre, post).first->second;
}

SynapseType& SynapseType::find(const std::string& name) { return Member[name]; }

std::map<std::string, const SynapseType*> SynapseType::findPreSynapticTypes(const std::string& post)
{
    std::map<std::string, const SynapseType*> found;
    for (const auto& [name, type] : Member)
        if (type.postType == post) found[type.preType] = &type;
    return found;
}

void CreateSynapseType(ArgTokenList&) {}
