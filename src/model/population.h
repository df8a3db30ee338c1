// Populations (contiguous ranges of principal neurons of one neuron type)
// and their feedback and feed-forward interneurons: excitation, learning,
// mean inhibition, the loading of their parameters at network creation, the
// look-up of a neuron's type and the @AddInterneuron command.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "core/arg_token.h"
#include "model/neuron_type.h"
#include "model/x_input.h"

class Interneuron {
public:
    std::vector<float> filter{1.0f};         // weights of the delayed inputs
    std::vector<float> delayedInputs{0.0f};  // newest first, as long as filter
    std::deque<double> inputBuffer;          // delay line, newest at the front
    std::vector<float> weights;              // weight of neuron i at i - firstNeuron
    float excDecay;                          // share of the new excitation
    float lastExcitation = -1.0f;            // before mult; -1: none yet
    std::uint32_t maxTimeOffset;             // input delay in steps, at least 1
    std::uint32_t firstNeuron = 0;
    bool useWeightedActAvg = false;
    float weightedActAvgAdj = 1.0f;
    double avgError = 0.0;
    double activity = 0.0;  // target activity of the population
    double synModRate = 0.0;
    double actAvgRate = 0.0;
    double mult = 1.0;      // strength relative to the others of its kind

    // A delay of 0 ends the run.
    Interneuron(float excDecay, std::uint32_t delay);

    // Sets the delay; the delay line grows with zeros at the front or
    // loses entries at the back. A delay of 0 ends the run.
    void setMaxTimeOffset(std::uint32_t delay);

    // One step of the interneuron on an input: delay line, filter,
    // excitation decay; returns the excitation times mult.
    float calcExcitation(float input);
    // Feed-forward form: the summed weights of the driven neurons first..last.
    float calcExcitation(const xInput& input, std::uint32_t first, std::uint32_t last);
    // Feedback form: the summed weights of the fired neurons within first..last.
    float calcExcitation(std::span<const std::uint32_t> fired, std::uint32_t first, std::uint32_t last);

    // The learning rule: moves the weights of the targets within first..last
    // so that the measured activity of the fired neurons approaches the
    // target activity. Nothing happens unless synModRate > 1e-8.
    void updateInternrnWeights(std::span<const std::uint32_t> fired, std::span<const std::uint32_t> targets,
                               std::uint32_t first, std::uint32_t last);

    // Assigns the whole state of another interneuron to this one.
    void copy(const Interneuron& other) { *this = other; }

    // Restarts the short-term state: the delay line keeps its length and
    // contents, delayedInputs become zeros (as many as filter), no
    // excitation yet. Weights and avgError stay.
    void restart();
};

class Population {
public:
    std::uint32_t firstNeuron;  // 0-based, inclusive
    std::uint32_t lastNeuron;   // inclusive
    std::vector<Interneuron> fbInterneurons;
    std::vector<Interneuron> ffInterneurons;
    std::vector<Interneuron> savedFbInterneurons;
    std::vector<Interneuron> savedFfInterneurons;
    NeuronType* neuronType;
    bool forceExt;

    // The range and type, forceExt from the type, one feedback and one
    // feed-forward interneuron (decay 1.0, delay 1), no saved ones.
    Population(std::uint32_t firstNeuron, std::uint32_t lastNeuron, NeuronType* neuronType);

    // mult-weighted means of the interneurons' lastExcitation.
    float getFeedbackInhibition() const;
    float getFeedforwardInhibition() const;

    void updateFBInterneuronAxonalDelay(std::uint32_t delay);
    void updateFFInterneuronAxonalDelay(std::uint32_t delay);

    // The axonal delays of the feedback and the feed-forward interneurons of
    // the population's type (its parameters, or the variables); ends the run
    // when one is below 1. Takes no memory, so that a network is refused for
    // them before it is allocated.
    std::pair<std::uint32_t, std::uint32_t> interneuronDelays() const;

    // Loads every interneuron's weights (all 1.0), first neuron, target
    // activity, rates, delays and decay from the variables, each overridden
    // by the neuron type's parameter of the same name.
    void initInterneurons();

    // The populations in order.
    static std::vector<Population> Member;
};

// The neuron type of the population that holds the neuron
// (firstNeuron <= neuron <= lastNeuron, the first such in order); ends the
// run when none does.
const NeuronType& findNeuronType(std::uint32_t neuron);

// @AddInterneuron( [-neurontype T] [-feedback|-feedforward] [-excdecay d]
//                  [-lambda r] [-alpha a] [-mult m] [-axdelay n] )
void AddInterneuron(ArgTokenList& args);
