// @Test: its flags, checks, steps, report and stored buffers, and the
// keeping and restoring of the interneurons around a run with -inhlearn.
#include "engine/test.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/output.h"
#include "engine/input.h"
#include "engine/recording.h"
#include "engine/reset.h"
#include "engine/run_common.h"
#include "engine/step_params.h"
#include "model/population.h"
#include "network/network_state.h"
#include "store/system_var.h"

namespace {

// Keeps a copy of every interneuron in the population's saved lists, each
// inserted at the front, first to last.
void saveInterneurons()
{
    // Inserting at the front stores each list reversed: interneurons A, B, C are kept as C, B, A.
    // restoreInterneurons takes copies from the back, so A gets its own state first, then B, then
    // C. Changing the end used here without changing it there would hand interneurons each other's
    // state.
    for (Population& p : Population::Member) {
        for (const Interneuron& in : p.fbInterneurons) p.savedFbInterneurons.insert(p.savedFbInterneurons.begin(), in);
        for (const Interneuron& in : p.ffInterneurons) p.savedFfInterneurons.insert(p.savedFfInterneurons.begin(), in);
    }
}

// Gives every interneuron, first to last, the state of the last saved copy,
// which is then dropped: each gets back the state saveInterneurons kept.
void restoreInterneurons()
{
    auto restore = [](std::vector<Interneuron>& live, std::vector<Interneuron>& saved) {
        for (Interneuron& in : live) {
            // If the saved list runs out first, the remaining live interneurons keep their present
            // state. The check also guards back() and pop_back(), which are undefined on an empty
            // vector.
            if (saved.empty()) return;
            in.copy(saved.back());
            saved.pop_back();
        }
    };
    for (Population& p : Population::Member) {
        restore(p.fbInterneurons, p.savedFbInterneurons);
        restore(p.ffInterneurons, p.savedFfInterneurons);
    }
}

const std::string FunctionName = "Test";
// The value of -name that presents no sequence: zero input at every step.
const std::string ZerosName = "{zeros}";

constexpr char TestHelp[] =
    "@Test( ... ) runs the network for 1 trial without updating the weights.\n"
    "Sets the TestingBuffer to the output sequence.\n"
    "Sets the TestingExtBuffer to the input sequence.\n"
    "Sets TestingActivity to a matrix containing the activity of each timestep.\n"
    "Sets TestingThresholds to a matrix containing the threshold of each timestep.\n"
    "Sets TestingBusLines to a matrix containing buslines of each timestep.\n"
    "Sets TestingIntBusLines to a matrix containing integrated buslines of each timestep.\n"
    "Sets TestingKWeights to a matrix containing inhibitory weights of each timestep.\n"
    "Sets TestingFBInternrnExc to a vector containing the feedback\n"
    "\tinhibition for each timestep of the last training trial.\n"
    "Sets TestingFFInternrnExc to a vector containing the feedforward\n"
    "\tinhibition for each timestep of the last training trial.\n"
    "Sets TestingInhibitions to a matrix containing the inhibitions of\n"
    "\teach neuron for each timestep of the last training trial.\n"
    "Sets TestingIzhV to a matrix containing the Izhikevich v values of\n"
    "\teach neuron for each timestep of the last training trial.\n"
    "Sets TestingIzhU to a matrix containing the Izhikevich u values of\n"
    "\teach neuron for each timestep of the last training trial.\n"
    "Sets AveThreshold to the average threshold.\n"
    "Sets AveTestAct to the average activity.\n";

// One call's flags, as given. -savestate is accepted and changes nothing.
struct TestFlags {
    std::string name;
    std::string analysisFile;
    int time;
    int pStart;
    int pEnd;
    int begin;
    bool competitive;
    bool inhLearn;
    std::vector<std::string> cellRec;
    std::vector<std::string> noRecord;
    const CommandLine& comL;

    bool zeros() const { return name == ZerosName; }
    bool useFile() const { return analysisFile != NoAnalysisFile; }
};

TestFlags parseFlags(ArgTokenList& args)
{
    static TArg<std::string> Name("-name", "sequence name", ZerosName);
    static TArg<std::string> AnalysisFile = AnalysisFileArg();
    static TArg<int> Time("-time", "number of time steps to test");
    static TArg<int> Pstart("-Pstart", "start pattern", 1);
    static TArg<int> Pend("-Pend", "end pattern {-1 gives end of sequence}", -1);
    static TArg<int> Begin("-begin", "time step of testing on which\n\t\t\t to begin sequence presentation", 1);
    static FlagArg Comp = CompArg();
    static FlagArg InhLearn("-inhlearn", "-noinhlearn", "inhibitory weight modification", false);
    static FlagArg SaveState("-savestate", "-nosavestate", "preserve ALL state", true);
    static StrArgList CellRec = CellRecArg();
    static StrArgList NoRecord = NoRecordArg();
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = TestHelp;
        c.StrSet(2, &Name, &AnalysisFile);
        c.IntSet(4, &Time, &Pstart, &Pend, &Begin);
        c.FlagSet(3, &Comp, &InhLearn, &SaveState);
        c.StrListSet(2, &CellRec, &NoRecord);
        return c;
    }();
    ComL.Process(args);
    return {
        .name = Name.value,
        .analysisFile = AnalysisFile.value,
        .time = Time.value,
        .pStart = Pstart.value,
        .pEnd = Pend.value,
        .begin = Begin.value,
        .competitive = Comp.value,
        .inhLearn = InhLearn.value,
        .cellRec = CellRec.value,
        .noRecord = NoRecord.value,
        .comL = ComL,
    };
}

// The steps and what is presented at them: patterns pStart..pEnd of the
// sequence at steps begin..P, zero input at every other step. With no
// sequence, zero input throughout and the window reads 1..T.
struct TestWindow {
    bool zeros = false;
    UISeq sequence;
    int T = 0;
    long long pStart = 0, pEnd = 0;
    long long begin = 0;
    long long P = 0;  // the last step of the window

    bool presents(long long s) const { return !zeros && begin <= s && s <= P; }
    // The input of step s: the window's next pattern, or zero input.
    const xInput& inputAt(long long s, const std::vector<xInput>& inputs) const
    {
        return presents(s) ? inputs[static_cast<std::size_t>(pStart - 1 + (s - begin))] : xAllZeros;
    }
};

// Fetches the sequence and resolves and checks the window, then the step
// count and the first step, in that order, each refusal fatal.
TestWindow checkedWindow(const TestFlags& flags)
{
    TestWindow w;
    w.zeros = flags.zeros();
    w.T = flags.time;
    const int T = w.T;
    w.pStart = flags.pStart;
    w.pEnd = flags.pEnd;
    if (w.zeros) {
        w.pEnd = T;
        w.pStart = 1;
    } else {
        w.sequence = SystemVar::getSequence(flags.name, FunctionName, flags.comL);
        const long long length = static_cast<long long>(w.sequence.size());
        if (w.pEnd == -1) w.pEnd = length;
        if (!(1 <= w.pStart && w.pStart <= w.pEnd && w.pEnd <= length))
            ErrorExit("Error in " + FunctionName + " : invalid Start and End Times : " + std::to_string(w.pStart) +
                          " , " + std::to_string(w.pEnd) + " for sequence of length " + std::to_string(length),
                      flags.comL);
    }
    w.begin = flags.begin;
    w.P = std::min<long long>(T, w.begin + w.pEnd - w.pStart);
    if (T <= 0)
        ErrorExit("Error in " + FunctionName + " : invalid number of time steps : " + std::to_string(T), flags.comL);
    if (w.begin <= 0 || w.begin > T)
        ErrorExit("Error in " + FunctionName + " : invalid begining time step : " + std::to_string(w.begin) +
                      " with time steps " + std::to_string(T) + " and prompt duration " +
                      std::to_string(w.P - w.begin + 1),
                  flags.comL);
    return w;
}

// Opens the analysis file for appending, in the stream's default number
// format; a file that did not open is refused.
void openAnalysisFile(std::ofstream& file, const TestFlags& flags)
{
    file.open(flags.analysisFile, std::ios::out | std::ios::app);
    RequireOpenAnalysisFile(file, FunctionName, flags.analysisFile, flags.comL);
}

void reportStart(std::ostream& out, const TestFlags& flags, const TestWindow& w)
{
    out << "Testing " << (flags.competitive ? "competitively" : "free-running") << " with Sequence " << flags.name
        << " (" << w.pStart << ".." << w.pEnd << ") for " << w.T << " rep(s) beginning at step " << w.begin << ":"
        << std::endl;
    PrintProgress(1);
}

// The sums over the steps: the recorded activity and the threshold.
struct TestSums {
    double activity = 0.0;
    float threshold = 0.0f;

    // Adds the step just run, whose recorded activity is a.
    void addStep(float a)
    {
        activity += a;
        threshold += Threshold;
    }
};

// Runs the T steps without synaptic modification, each recorded; the
// analysis file, when in use, gets each step's number and activity.
TestSums runSteps(const StepParams& params, const TestFlags& flags, const TestWindow& w,
                  const std::vector<xInput>& inputs, RunRecording& recording, std::ofstream& analysis)
{
    const StepLoop loop{
        .competitive = flags.competitive,
        .interneuronLearning = flags.inhLearn,
        .synModBegin = std::nullopt,
        .record = true,
        .stepProgress = true,
        .cellRec = flags.cellRec,
    };
    TestSums sums;
    const bool useFile = flags.useFile();
    RunSteps(
        params, loop, static_cast<std::size_t>(w.T),
        [&](std::size_t s) -> const xInput& { return w.inputAt(static_cast<long long>(s), inputs); }, recording,
        [&](std::size_t s) {
            const float a = recording.buffers.activity[s - 1];
            if (useFile) analysis << s << "\t" << a << "\n";
            sums.addStep(a);
        });
    return sums;
}

// The step count unless the progress line has just shown it, then the line
// end.
void reportEnd(std::ostream& out, int T)
{
    if (T % 10 != 0) out << T;
    out << std::endl;
}

// The averages over the T steps, set in this order: the activity and the
// external share in double precision, the threshold in single.
void storeAverages(const TestSums& sums, std::int64_t driven, int T)
{
    const double cells = static_cast<double>(static_cast<std::int64_t>(T) * static_cast<std::int64_t>(ni));
    const double act = sums.activity / T;
    const double ext = std::min(act, static_cast<double>(driven) / cells);
    SystemVar::SetFloatVar("AveTestAct", static_cast<float>(act));
    SystemVar::SetFloatVar("AveTestExt", static_cast<float>(ext));
    SystemVar::SetFloatVar("AveTestInt", static_cast<float>(act - ext));
    SystemVar::SetFloatVar("AveThreshold", sums.threshold / static_cast<float>(T));
}

}  // namespace

void Test(ArgTokenList& args)
{
    const TestFlags flags = parseFlags(args);
    // With -inhlearn the interneurons are kept as the call finds them,
    // before any check, and restored when the run ends.
    if (flags.inhLearn) saveInterneurons();
    RequireTrainableNetwork(FunctionName);
    const TestWindow window = checkedWindow(flags);
    std::ofstream analysis;
    const FlushAtExit keepAnalysis(analysis);
    if (flags.useFile()) openAnalysisFile(analysis, flags);

    RunRecording recording;
    recording.buffers.activity.assign(static_cast<std::size_t>(window.T), 0.0f);
    recording.buffers.thresholds.assign(static_cast<std::size_t>(window.T), 0.0f);
    std::int64_t driven = 0;
    std::int64_t steps = 0;
    const std::vector<xInput> inputs = GenerateInputSequence(window.sequence, SystemVar::GetFloatVar("xTestingNoise"),
                                                             SystemVar::GetFloatVar("xTestingNoiseF"), driven, steps);

    std::ostream& out = *Output::StdOut;
    reportStart(out, flags, window);

    TrainingNetwork = false;
    AllocateRuleStorageAndAdviseHugePages();
    const StepParams params = BuildStepParams();
    if (SystemVar::GetIntVar("Reset") != 0) ResetSTM(params);
    recording.mask = MakeRecordingMask(flags.noRecord, "Testing");
    const TestSums sums = runSteps(params, flags, window, inputs, recording, analysis);
    reportEnd(out, window.T);
    if (flags.useFile()) CloseWrittenFile(analysis, FunctionName, flags.analysisFile);

    storeAverages(sums, driven, window.T);
    StoreRecording(recording, "Testing", params.izhTracking);
    if (flags.inhLearn) restoreInterneurons();
}
