// The program object, seeding of every generator, and start-up.
#include "app/program.h"

#include <cstdint>

#include "app/builtins.h"
#include "app/command_table.h"
#include "core/output.h"
#include "app/variables.h"
#include "calc/calculator.h"
#include "network/dendritic_synapse.h"
#include "store/network_globals.h"
#include "store/system_var.h"

bool program::areDefaultsSet = false;
program* program::mainPgm = nullptr;

program::program()
{
    for (Noise* n : {&ConnNoise, &SeqNoise, &PickSeqNoise, &ResetNoise, &TieNoise, &WeightNoise})
        n->initialised = 0;
    isNetworkCreated = false;
    areSeedsSet = false;
    LoadLists();
}

void program::LoadLists()
{
    for (const CommandEntry& c : BuiltInCommands()) {
        if (c.at) SystemVar::AddAtFun(c.name, c.at);
        if (c.caret) SystemVar::AddCaretFun(c.name, c.caret);
    }
}

void program::setAllSeeds()
{
    // The int seed is widened with its sign: -1 becomes all 64 bits set.
    const auto seed = static_cast<unsigned long>(
        static_cast<std::int64_t>(SystemVar::GetIntVar("seed")));
    const char type = 't';
    SeqNoise.Reset(seed, type);
    PickSeqNoise.Reset(seed, type);
    ResetNoise.Reset(seed, type);
    WeightNoise.Reset(seed, type);
    TieNoise.Reset(seed, type);
    Calc::UserNoise.Reset(seed, type);
    Calc::isNoiseInit = true;
    DendriticSynapse::SynNoise.Reset(seed, type);
    ConnNoise.Reset(seed, type);
    areSeedsSet = true;
}

void InitializeProgram()
{
    RegisterScriptVariables();
    program::mainPgm->isNetworkCreated = false;
    ResetNetworkGlobals();
    Output::UseStandardStreams();
    for (const CommandEntry& c : StartupCommands()) {
        if (c.at) SystemVar::AddAtFun(c.name, c.at);
        if (c.caret) SystemVar::AddCaretFun(c.name, c.caret);
    }
    if (!program::mainPgm->areSeedsSet) program::mainPgm->setAllSeeds();
    BindWeightAnalysis();
}

void BindWeightAnalysis()
{
    RegisterWeightAnalysisVariables();
    for (const CommandEntry& c : WeightAnalysisCommands())
        if (c.at) SystemVar::AddAtFun(c.name, c.at);
}

void BindUserFunctions() { BindWeightAnalysis(); }
