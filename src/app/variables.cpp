// The table of script variables: name, type, default and read-only flag, in
// the order in which start-up registers them.
#include "app/variables.h"

#include "app/version.h"
#include "store/system_var.h"

namespace {

// Turns constant tables of variable descriptions into entries of SystemVar. Each public function
// walks one table from top to bottom and hands every row to registerVariable, which uses the row's
// kind to pick the matching SystemVar adder and converts the default to that adder's type. After
// its loop, each function calls SystemVar::RememberDefaults. The tables are constant and nothing
// is kept here between calls, so all lasting effects are in SystemVar.
enum class Kind { Int, Float, Str };

// A row has room for both sorts of default, but registerVariable reads only the one that kind
// selects; string rows carry 0 in number as a filler. The rows are plain aggregates, so their
// initializers must follow the order of these fields.
struct VariableEntry {
    const char* name;
    Kind kind;
    // A double holds every 32-bit int exactly, so a default such as 3500 comes back unchanged when
    // it is cast to int.
    double number;      // default of an int or float variable
    // Null is a marker, not an empty default: it makes registerVariable take one of the version
    // texts. A row whose default is really empty uses "".
    const char* text;   // default of a string variable
    bool readOnly;
};

constexpr Kind I = Kind::Int;
constexpr Kind F = Kind::Float;
constexpr Kind S = Kind::Str;

// Version and LastUpdate take the version texts; their entries carry none.
const VariableEntry StartupVariables[] = {
    {"seed", I, 1, "", false},
    {"ni", I, 3500, "", false},
    {"wStart", F, 0.4, "", false},
    {"ZeroCutOff", F, 0.001, "", false},
    {"Activity", F, 0, "", false},
    {"synFailRate", F, 0, "", false},
    {"xNoise", F, 0, "", false},
    {"xNoiseF", F, 0, "", false},
    {"xTestingNoise", F, 0, "", false},
    {"xTestingNoiseF", F, 0, "", false},
    {"yDecay", F, 0, "", false},
    {"lambdaFB", F, 0, "", false},
    {"lambdaFF", F, 0, "", false},
    {"LearningRuleType", S, 0, "PostSyn", false},
    {"ThresholdType", S, 0, "Simple", false},
    {"PyrToInternrnWtAdjDecay", F, 0, "", false},
    {"UseWeightedActAvg", I, 0, "", false},
    {"WeightedActAvgAdj", F, 1, "", false},
    {"UseSin", I, 1, "", false},
    {"Period", I, 9, "", false},
    {"Amplitude", F, 0, "", false},
    {"MidPoint", F, 1, "", false},
    {"Phase", F, 1, "", false},
    {"theta", F, 0.5, "", false},
    {"ExtExc", F, 0, "", false},
    {"DGstrength", F, 0, "", false},
    {"Con", F, 0.1, "", false},
    {"Reset", I, 1, "", false},
    {"ResetAct", F, -1, "", false},
    {"mu", F, 0, "", false},
    {"KFBDend", F, 0, "", false},
    {"KFFDend", F, 0, "", false},
    {"K0Dend", F, 0, "", false},
    {"KFB", F, 1, "", false},
    {"KFF", F, 0, "", false},
    {"K0", F, 0, "", false},
    {"alpha", F, -1, "", false},
    {"NMDAeFoldDecay", F, 0, "", false},
    {"DwellTime", F, 100, "", false},
    {"NMDArise", I, 0, "", false},
    {"riseFile", S, 0, "", false},
    {"saveZbarArray", I, 0, "", false},
    {"useThreshE", I, 0, "", false},
    {"useThreshLog", I, 0, "", false},
    {"useThreshRational", I, 0, "", false},
    {"threshA", F, 0, "", false},
    {"threshB", F, 1, "", false},
    {"threshC", F, 0.5, "", false},
    {"DenomMult", F, 1, "", false},
    {"DumpConst", F, 0, "", false},
    {"DumpDendrite", I, 0, "", false},
    {"CAconst", F, 0, "", false},
    {"VarKConductance", F, 0, "", false},
    {"ReadWeights", S, 0, "", false},
    {"ResetPattern", S, 0, "", false},
    {"title", S, 0, "", false},
    {"DendriteToSomaFilter", S, 0, "", false},
    {"SynapseFilter", S, 0, "", false},
    {"WtFiltIsGeneric", I, 0, "", false},
    {"InternrnExcDecay", F, 1, "", false},
    {"FBInternrnAxonalDelay", I, 1, "", false},
    {"FFInternrnAxonalDelay", I, 1, "", false},
    {"IzhType", S, 0, "", false},
    {"IzhvStart", F, -1, "", false},
    {"IzhuStart", F, -1, "", false},
    {"IzhA", F, -1, "", false},
    {"IzhB", F, -1, "", false},
    {"IzhC", F, -1, "", false},
    {"IzhD", F, -1, "", false},
    {"deltaT", F, 100, "", false},
    {"IzhE", F, 4.1, "", false},
    {"IzhF", F, 108, "", false},
    {"IzhVMax", F, 30, "", false},
    {"IzhIMult", F, 10, "", false},
    {"IzhTimeThresh", F, 1, "", false},
    {"IzhTrackData", I, 0, "", false},
    {"Version", S, 0, nullptr, true},
    {"LastUpdate", S, 0, nullptr, true},
    {"TrainingCount", I, 0, "", true},
    {"AveThreshold", F, 0, "", true},
    {"NumTiesPicked", I, 0, "", true},
    {"AveTrainAct", F, 0, "", true},
    {"AveTrainTies", F, 0, "", true},
    {"AveTrainExt", F, 0, "", true},
    {"AveTrainInt", F, 0, "", true},
    {"AveTestAct", F, 0, "", true},
    {"AveTestExt", F, 0, "", true},
    {"AveTestInt", F, 0, "", true},
    {"AveConLen", F, 0, "", true},
    {"AveConLen0", F, 0, "", true},
    {"FracUnused", F, 0, "", true},
    {"FracRefired", F, 0, "", true},
    {"NumUnused", I, 0, "", true},
    {"NumRefired", I, 0, "", true},
    {"VarConLen", F, 0, "", true},
    {"VarConLen0", F, 0, "", true},
    {"AveWij", F, 0, "", true},
    {"AveWij0", F, 0, "", true},
    {"FracZeroWij", F, 0, "", true},
    {"FracConnect", F, 0, "", true},
    {"InputFile", S, 0, "", true},
};

// Separate from the start-up table because these entries are added only when
// RegisterWeightAnalysisVariables is called. They are read-only and start at 0.
const VariableEntry WeightAnalysisVariables[] = {
    {"AveAllWeights", F, 0, "", true},
    {"AveNonZeroWeights", F, 0, "", true},
    {"FracZeroWeights", F, 0, "", true},
};

// Adds one row to SystemVar; {"ni", I, 3500, "", false} becomes AddIntVar("ni", 3500, false). The
// switch has no default branch, so a row of a new Kind would be passed over silently until it gets
// a case here.
void registerVariable(const VariableEntry& v)
{
    switch (v.kind) {
    case Kind::Int:
        // The cast drops any fraction, so int rows need whole defaults.
        SystemVar::AddIntVar(v.name, static_cast<int>(v.number), v.readOnly);
        break;
    case Kind::Float:
        // The nearest float to the decimal default (0.4 has no exact form).
        SystemVar::AddFloatVar(v.name, static_cast<float>(v.number), v.readOnly);
        break;
    case Kind::Str: {
        // A std::string must not be built from a null pointer, hence the test before the marker is
        // resolved.
        std::string text = v.text ? v.text : "";
        // Only the name "Version" is recognised; any other row with null text receives the
        // last-update text. A further null-text row would therefore need its own branch. Wrapping
        // the name in std::string compares characters instead of pointer addresses.
        if (!v.text) text = std::string(v.name) == "Version" ? SolvaneVersionText : SolvaneLastUpdateText;
        SystemVar::AddStrVar(v.name, text, v.readOnly);
        break;
    }
    }
}

}  // namespace

// The version texts are std::string objects initialised at run time in another source file, so
// call this once main has begun, not from the initializer of another global.
void RegisterScriptVariables()
{
    for (const VariableEntry& v : StartupVariables) registerVariable(v);
    // Comes after the loop, when every row of the table has been added.
    SystemVar::RememberDefaults();
}

void RegisterWeightAnalysisVariables()
{
    for (const VariableEntry& v : WeightAnalysisVariables) registerVariable(v);
    // Called again because the earlier call came before these three entries were added. It takes
    // no argument, so nothing here tells it which variables are new.
    SystemVar::RememberDefaults();
}
