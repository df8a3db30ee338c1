// The process-wide flags and generators, and the seeding of all of them.
#include "store/program_state.h"

#include <cstdint>

#include "store/system_var.h"

bool ProgramState::areDefaultsSet = false;
Noise ProgramState::UserNoise;
bool ProgramState::isUserNoiseInit = false;
Noise ProgramState::SynNoise;
ProgramState* ProgramState::Current = nullptr;

namespace {

// The int variable `seed` widened with its sign, as every generator takes
// it: -1 becomes all 64 bits set.
unsigned long seedValue()
{
    return static_cast<unsigned long>(static_cast<std::int64_t>(SystemVar::GetIntVar("seed")));
}

}  // namespace

ProgramState::ProgramState()
{
    for (Noise* n : {&ConnNoise, &SeqNoise, &PickSeqNoise, &ResetNoise, &TieNoise, &WeightNoise})
        n->initialised = 0;
}

ProgramState::~ProgramState()
{
    if (Current == this) Current = nullptr;
}

void ProgramState::setAllSeeds()
{
    const unsigned long seed = seedValue();
    const char type = 't';
    SeqNoise.Reset(seed, type);
    PickSeqNoise.Reset(seed, type);
    ResetNoise.Reset(seed, type);
    WeightNoise.Reset(seed, type);
    TieNoise.Reset(seed, type);
    UserNoise.Reset(seed, type);
    isUserNoiseInit = true;
    SynNoise.Reset(seed, type);
    ConnNoise.Reset(seed, type);
    areSeedsSet = true;
}

void ProgramState::ensureUserNoise()
{
    if (isUserNoiseInit) return;
    UserNoise.Reset(seedValue(), 't');
    isUserNoiseInit = true;
}
