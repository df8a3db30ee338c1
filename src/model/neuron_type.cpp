// Neuron types, their filters and the @CreateNeuronType command.
#include "model/neuron_type.h"

#include "store/system_var.h"

std::map<std::string, NeuronType> NeuronType::Member;

ThresholdType parseThresholdType(const std::string& text)
{
    if (text == "Simple") return ThresholdType::Simple;
    if (text == "E") return ThresholdType::E;
    if (text == "Log") return ThresholdType::Log;
    if (text == "Rational") return ThresholdType::Rational;
    return ThresholdType::None;
}

NeuronType::NeuronType() = default;

NeuronType::NeuronType(const std::string& typeName, bool exc, bool inhDiv, ThresholdType threshold)
    : genericSynapse(LearningRuleType::PostSyn, 0.0f, 1, 0.0f, 1.0f, 0.0f, typeName, typeName),
      isExcitatory(exc), isInhDiv(inhDiv), thresholdType(threshold), name(typeName)
{
}

float NeuronType::paramOrFloatVar(const std::string& key) const
{
    return getParameter<float>(key, SystemVar::GetFloatVar(key));
}

int NeuronType::paramOrIntVar(const std::string& key) const
{
    return getParameter<int>(key, SystemVar::GetIntVar(key));
}

bool NeuronType::useIzh() const { return hasParameter("IzhA"); }
bool NeuronType::forceExt() const { return false; }
void NeuronType::convolveFilters() {}

NeuronType& NeuronType::addMember(const std::string& typeName, bool exc, bool inhDiv, ThresholdType threshold)
{
    return Member.try_emplace(typeName, typeName, exc, inhDiv, threshold).first->second;
}

NeuronType& NeuronType::find(const std::string& typeName) { return Member[typeName]; }

void CreateNeuronType(ArgTokenList&) {}
