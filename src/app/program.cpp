// The program object, registration of the commands, and start-up.
#include "app/program.h"

#include <span>

#include "app/builtins.h"
#include "app/command_table.h"
#include "core/output.h"
#include "app/variables.h"
#include "engine/reset.h"
#include "network/network_state.h"
#include "store/network_globals.h"
#include "store/system_var.h"

namespace {

// Registers every entry of a command table under its script name, in the
// table's order.
void registerCommands(std::span<const CommandEntry> table)
{
    for (const CommandEntry& c : table) {
        if (c.at) SystemVar::AddAtFun(c.name, c.at);
        if (c.caret) SystemVar::AddCaretFun(c.name, c.caret);
    }
}

}  // namespace

program::program() { LoadLists(); }

void program::LoadLists() { registerCommands(BuiltInCommands()); }

void InitializeProgram()
{
    RegisterScriptVariables();
    program::mainPgm->isNetworkCreated = false;
    // @CreateNetwork ends with the reset of short-term state, engine code
    // that the network folder reaches through this hook.
    ShortTermResetHook = [] { ResetSTM(); };
    ResetNetworkGlobals();
    Output::UseStandardStreams();
    registerCommands(StartupCommands());
    program::mainPgm->ensureSeeds();
    BindWeightAnalysis();
}

void BindWeightAnalysis()
{
    RegisterWeightAnalysisVariables();
    registerCommands(WeightAnalysisCommands());
}
