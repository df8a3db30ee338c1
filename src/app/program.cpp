// The program object, registration of the commands, and start-up.
#include "app/program.h"

#include "app/builtins.h"
#include "app/command_table.h"
#include "core/output.h"
#include "app/variables.h"
#include "engine/reset.h"
#include "network/network_state.h"
#include "store/network_globals.h"
#include "store/system_var.h"

program::program() { LoadLists(); }

void program::LoadLists()
{
    for (const CommandEntry& c : BuiltInCommands()) {
        if (c.at) SystemVar::AddAtFun(c.name, c.at);
        if (c.caret) SystemVar::AddCaretFun(c.name, c.caret);
    }
}

void InitializeProgram()
{
    RegisterScriptVariables();
    program::mainPgm->isNetworkCreated = false;
    // @CreateNetwork ends with the reset of short-term state, engine code
    // that the network folder reaches through this hook.
    ShortTermResetHook = [] { ResetSTM(); };
    ResetNetworkGlobals();
    Output::UseStandardStreams();
    for (const CommandEntry& c : StartupCommands()) {
        if (c.at) SystemVar::AddAtFun(c.name, c.at);
        if (c.caret) SystemVar::AddCaretFun(c.name, c.caret);
    }
    program::mainPgm->ensureSeeds();
    BindWeightAnalysis();
}

void BindWeightAnalysis()
{
    RegisterWeightAnalysisVariables();
    for (const CommandEntry& c : WeightAnalysisCommands())
        if (c.at) SystemVar::AddAtFun(c.name, c.at);
}

void BindUserFunctions() { BindWeightAnalysis(); }
