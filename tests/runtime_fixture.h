// Test helper: the process-wide runtime (the output streams, the name space,
// the program object and its generators, the network model and the network)
// put back into the state start-up leaves it in before every test, and
// emptied after it, so that units running in one process, in any order, see
// none of each other's leftovers.
#pragma once

#include <gtest/gtest.h>

#include "app/program.h"
#include "core/output.h"
#include "core/script_state.h"
#include "model/neuron_type.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "network/network_state.h"
#include "store/program_state.h"
#include "store/system_var.h"

namespace testrt {

// The program object, made once per process and kept for its life, as main
// keeps it. Every fixture that needs one makes it through the same pointer.
inline program& runningProgram()
{
    if (!program::mainPgm) program::mainPgm = new program();
    return static_cast<program&>(*program::mainPgm);
}

// Empties what a test may leave behind: the network and its synapse types,
// the network model, every variable, command and piece of named data, and
// the script being run; the output streams go back to the standard ones.
// The program object stays, with its flags cleared.
inline void clearRuntime()
{
    Output::UseStandardStreams();
    ScriptState::ms_curScriptState = nullptr;
    DeAllocateMemory();
    ShortTermResetHook = nullptr;
    Population::Member.clear();
    NeuronType::Member.clear();
    SynapseType::Member.clear();
    ProgramState::areDefaultsSet = false;
    SystemVar::IntVar.clear();
    SystemVar::FloatVar.clear();
    SystemVar::StrVar.clear();
    SystemVar::AtFunList.clear();
    SystemVar::CaretFunList.clear();
    SystemVar::IteratorList.clear();
    SystemVar::SequenceList.clear();
    SystemVar::MatrixList.clear();
    SystemVar::AnalysisList.clear();
    SystemVar::AnalysisNames.clear();
    SystemVar::SavedFileList.clear();
    program& pgm = runningProgram();
    pgm.isNetworkCreated = false;
    pgm.areSeedsSet = false;
}

// Start-up as main runs it, on an emptied runtime: the built-in commands,
// every start-up variable and command at its default, the network globals
// at their start-up values, all eight generators seeded from `seed`.
inline void startRuntime()
{
    clearRuntime();
    runningProgram().LoadLists();
    InitializeProgram();
}

// A test that starts from the runtime start-up leaves and leaves nothing
// behind. The constructor and destructor do the work, so a derived fixture
// has its own SetUp and TearDown free and runs them inside this state.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() { startRuntime(); }
    ~RuntimeTest() override { clearRuntime(); }
};

}  // namespace testrt
