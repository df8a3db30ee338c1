// Populations, interneurons and the @AddInterneuron command.
#include "model/population.h"

#include "core/error_report.h"

std::vector<Population> Population::Member;

Interneuron::Interneuron(float decay, std::uint32_t delay)
    : inputBuffer(delay, 0.0), excDecay(decay), maxTimeOffset(delay)
{
}

void Interneuron::setMaxTimeOffset(std::uint32_t delay) { maxTimeOffset = delay; }
float Interneuron::calcExcitation(float) { return 0.0f; }
float Interneuron::calcExcitation(const xInput&, std::uint32_t, std::uint32_t) { return 0.0f; }
float Interneuron::calcExcitation(std::span<const std::uint32_t>, std::uint32_t, std::uint32_t) { return 0.0f; }
void Interneuron::updateInternrnWeights(std::span<const std::uint32_t>, std::span<const std::uint32_t>,
                                        std::uint32_t, std::uint32_t)
{
}
void Interneuron::restart() {}

Population::Population(std::uint32_t first, std::uint32_t last, NeuronType* type)
    : firstNeuron(first), lastNeuron(last), neuronType(type), forceExt(type->forceExt())
{
    fbInterneurons.emplace_back(1.0f, 1);
    ffInterneurons.emplace_back(1.0f, 1);
}

float Population::getFeedbackInhibition() const { return 0.0f; }
float Population::getFeedforwardInhibition() const { return 0.0f; }
void Population::updateFBInterneuronAxonalDelay(std::uint32_t) {}
void Population::updateFFInterneuronAxonalDelay(std::uint32_t) {}
void Population::initInterneurons() {}

const NeuronType& findNeuronType(std::uint32_t neuron)
{
    // The population that holds the neuron, so that populations declared out
    // of order still give each neuron its own type.
    for (const Population& p : Population::Member)
        if (p.firstNeuron <= neuron && neuron <= p.lastNeuron) return *p.neuronType;
    ErrorExit("Neuron " + std::to_string(neuron) + " was not found in any population.");
}

void AddInterneuron(ArgTokenList&) {}
