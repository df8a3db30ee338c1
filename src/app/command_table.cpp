// The command tables. A command's code is found from its script name here.
#include "app/command_table.h"

#include "app/builtins.h"
#include "app/utility_commands.h"
#include "calc/calculator.h"
#include "calc/var_functions.h"
#include "data/analysis_records.h"
#include "data/combine_data.h"
#include "data/context.h"
#include "data/copy_data.h"
#include "data/data_queries.h"
#include "data/load_data.h"
#include "data/save_data.h"
#include "data/sequence_generators.h"
#include "data/similarity.h"
#include "engine/reset.h"
#include "engine/test.h"
#include "engine/train.h"
#include "model/model_vars.h"
#include "model/neuron_type.h"
#include "model/population.h"
#include "model/synapse_type.h"
#include "network/create_network.h"
#include "network/weight_analysis.h"
#include "network/weights_file.h"

namespace {

// Each row pairs a script name with one handler and leaves the other column null. registerCommands
// in program.cpp tests the two columns separately, so {"Echo", Echo, nullptr} leads to one
// AddAtFun call and no AddCaretFun call, while the "Calc" row does the reverse. A handler must
// stand in the column of its kind. These rows go in while the program object is being constructed,
// before InitializeProgram registers the script variables.
const CommandEntry BuiltIns[] = {
    {"Echo", Echo, nullptr},
    {"Print", Print, nullptr},
    {"PrintVar", PrintVar, nullptr},
    {"System", System, nullptr},
    {"Calc", nullptr, CalcCaret},
    {"GetVar", nullptr, GetVar},
    {"If", nullptr, If},
};

// The @ commands first, then the ^ functions, each group in this order.
const CommandEntry Startup[] = {
    {"AddInterneuron", AddInterneuron, nullptr},
    {"Analysis", Analysis, nullptr},
    {"AppendData", AppendData, nullptr},
    {"CombineData", CombineData, nullptr},
    {"Context", Context, nullptr},
    {"CopyData", CopyData, nullptr},
    {"CreateAnalysis", CreateAnalysis, nullptr},
    {"CreateNeuronType", CreateNeuronType, nullptr},
    {"CreateNetwork", CreateNetwork, nullptr},
    {"CreateSynapseType", CreateSynapseType, nullptr},
    {"CreateVar", CreateVar, nullptr},
    {"DeleteData", DeleteData, nullptr},
    {"ExportVars", ExportVars, nullptr},
    {"FileReset", FileReset, nullptr},
    {"LoadData", LoadData, nullptr},
    {"MakeRandSequence", MakeRandSequence, nullptr},
    {"MakeSequence", MakeSequence, nullptr},
    {"ResetFiring", ResetFiring, nullptr},
    {"SaveData", SaveData, nullptr},
    {"SaveWeights", SaveWeights, nullptr},
    {"SeedRNG", SeedRNG, nullptr},
    {"SetLoopVar", SetLoopVar, nullptr},
    {"SetStream", SetStream, nullptr},
    {"SetVar", SetVar, nullptr},
    {"Sim", Sim, nullptr},
    {"Test", Test, nullptr},
    {"Train", Train, nullptr},
    {"Num2Int", nullptr, Num2Int},
    {"PatternLength", nullptr, PatternLength},
    {"SequenceLength", nullptr, SequenceLength},
    {"PickSeq", nullptr, PickSeq},
    {"RandomSeed", nullptr, RandomSeed},
    {"SumData", nullptr, SumData},
};

// Kept apart from Startup because BindWeightAnalysis registers the variables of the weight
// analysis first and then this table, as the last step of InitializeProgram, after the generators
// are seeded.
const CommandEntry WeightAnalysisTable[] = {
    {"WeightAnalysis", WeightAnalysis, nullptr},
};

}  // namespace

// The span takes its length from the array, so a new row needs no count changed. It refers to the
// static table without copying it and stays valid until the process ends.
std::span<const CommandEntry> BuiltInCommands() { return BuiltIns; }
// The network benchmark looks up "CreateNetwork" and "Train" by these exact names after
// InitializeProgram to put its timers around them, so renaming either row affects it too.
std::span<const CommandEntry> StartupCommands() { return Startup; }
std::span<const CommandEntry> WeightAnalysisCommands() { return WeightAnalysisTable; }
