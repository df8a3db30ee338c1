// The process-wide state that the program object carries and every subsystem
// may read: whether a network exists, whether the generators are seeded, the
// six generators of the network and sequence code, and the seeding of all
// eight generators of the system.
#pragma once

#include "random/noise.h"

class ProgramState {
public:
    bool isNetworkCreated = false;
    bool areSeedsSet = false;
    Noise ConnNoise;     // presynaptic choices of random connectivity
    Noise SeqNoise;      // sequence generation and noisy external input
    Noise PickSeqNoise;  // ^PickSeq
    Noise ResetNoise;    // random reset activity
    Noise TieNoise;      // tie-breaking in competitive firing
    Noise WeightNoise;   // initial weights of random connectivity

    // The model defaults have been created (first @SetVar or @SetLoopVar).
    static bool areDefaultsSet;

    // The calculator's generator (Calc::UserNoise) and the generator of
    // synaptic failures (DendriticSynapse::SynNoise) are kept here so that
    // seeding reaches all eight generators from one place.
    static Noise UserNoise;
    static bool isUserNoiseInit;
    static Noise SynNoise;

    // Seeds UserNoise from `seed` unless it is seeded already; the
    // calculator's draws and ^RandomSeed call this before they draw.
    static void ensureUserNoise();

    // The running program object, the one pointer to it in the process: the
    // start-up stores it here, and the app names the same pointer
    // program::mainPgm. Constructing another object (a test's local program)
    // leaves it in place; destroying the running one clears it, so it never
    // points at an object that is gone.
    static ProgramState* Current;

    ProgramState();
    ~ProgramState();

    // Resets all eight generators of the system from the variable `seed`.
    void setAllSeeds();
    // Seeds every generator unless that has been done already.
    void ensureSeeds()
    {
        if (!areSeedsSet) setAllSeeds();
    }
};
