// The program object: the process-wide flags, the six random generators of
// the network and sequence code, seeding, start-up registration and help.
#pragma once

#include <string>

#include "random/noise.h"

class program {
public:
    program();

    bool isNetworkCreated = false;
    bool areSeedsSet = false;
    Noise ConnNoise;     // presynaptic choices of random connectivity
    Noise SeqNoise;      // sequence generation and noisy external input
    Noise PickSeqNoise;  // ^PickSeq
    Noise ResetNoise;    // random reset activity
    Noise TieNoise;      // tie-breaking in competitive firing
    Noise WeightNoise;   // initial weights of random connectivity

    static bool areDefaultsSet;
    static program* mainPgm;

    // Registers the built-in commands.
    void LoadLists();
    // Resets all eight generators of the system from the variable `seed`.
    void setAllSeeds();
    // Seeds every generator unless that has been done already.
    void ensureSeeds()
    {
        if (!areSeedsSet) setAllSeeds();
    }
    // Command-line help: lists, one command's help, the usage page.
    void PrintHelp(const std::string& topic, const std::string& name) const;
};

// Registers variables, resets the network globals, registers every command
// and seeds the generators.
void InitializeProgram();
void BindWeightAnalysis();
void BindUserFunctions();
