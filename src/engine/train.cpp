// @Train: its flags, checks, trials, report and stored buffers, and its
// analysis file.
#include "engine/train.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/tolerance.h"
#include "core/output.h"
#include "data/analysis_records.h"
#include "engine/input.h"
#include "engine/recording.h"
#include "engine/reset.h"
#include "engine/run_common.h"
#include "engine/step_params.h"
#include "model/population.h"
#include "network/network_state.h"
#include "store/system_var.h"

namespace {

// The weight statistics of one trial.
struct WeightStats {
    // The two sums split the weights without overlap, so together they give the total. Weights at
    // or above the cut-off are not counted here; Train gets their number by subtracting zeroCount
    // from NumNetworkCon.
    float weightSum = 0.0f;  // weights at or above ZeroCutOff
    float zeroSum = 0.0f;    // weights below ZeroCutOff
    int zeroCount = 0;
};

WeightStats weightStatistics(float zeroCutOff)
{
    WeightStats stats;
    for (std::uint32_t post = 0; post < ni; ++post) {
        for (const DendriticSynapse& s : inRow(post)) {
            if (s.weight < zeroCutOff) {
                stats.zeroSum += s.weight;
                ++stats.zeroCount;
            } else {
                stats.weightSum += s.weight;
            }
        }
    }
    return stats;
}

// Writes value right-aligned in a field of width, in the number format of
// out. A value whose text fills the field or runs over it gets one blank in
// front, so that it never runs into the field before it; a value that fits
// is written as setw alone writes it.
template <class T>
void writeField(std::ostream& out, std::streamsize width, const T& value)
{
    std::ostringstream text;
    text.copyfmt(out);
    text.width(0);
    text << value;
    const std::string written = text.str();
    if (static_cast<std::streamsize>(written.size()) >= width) out << ' ';
    out << std::setw(width) << written;
}

}  // namespace

// The column widths repeat those in WriteTrainAnalysisLine, so a change to one must be made in
// both. A width applies to the next item alone, which is why each has its own setw.
void WriteTrainAnalysisHeader(std::ostream& out)
{
    out << std::setw(6) << "Trial " << std::setw(16) << "AveTrainAct" << std::setw(14) << "AvgWij"
        << std::setw(14) << "AvgWij0" << std::setw(14) << "FracZeroWij" << std::setw(20) << "SumWij"
        << std::setw(14) << "SumOf0s" << std::setw(10) << "Num0s" << std::setw(20) << "sumPyrToInternrnWt"
        << std::setw(20) << "numPyrToInternrnWt0" << "\n";
}

void WriteTrainAnalysisLine(std::ostream& out, const TrainAnalysisLine& line)
{
    out << std::setw(6) << line.trainingCount;
    out.setf(std::ios::showpoint);
    writeField(out, 16, line.aveTrainAct);
    writeField(out, 14, line.aveWij);
    writeField(out, 14, line.aveWij0);
    writeField(out, 14, line.fracZeroWij);
    writeField(out, 20, line.weightSum);
    writeField(out, 14, line.zeroSum);
    writeField(out, 10, line.zeroCount);
    writeField(out, 20, line.interneuronWeightSum);
    writeField(out, 20, line.interneuronZeroCount);
    out << "\n";
}

namespace {

const std::string FunctionName = "Train";

constexpr char TrainHelp[] =
    "@Train( ... ) runs the network.\n"
    "Sets the TrainingBuffer to the last output sequence.\n"
    "Sets the TrainingExtBuffer to the input sequence.\n"
    "Sets TrainingActivity to a matrix containing the activity of each\n"
    "\ttimestep of the last training trial.\n"
    "Sets TrainingThresholds to a matrix containing the threshold of each\n"
    "\ttimestep of the last training trial.\n"
    "Sets TrainingBusLines to a matrix containing buslines of each timestep\n"
    "\tof the last training trial.\n"
    "Sets TrainingIntBusLines to a matrix containing integrated buslines of\n"
    "\teach timestep of the last training trial.\n"
    "Sets TrainingKWeights to a matrix containing inhibitory weights of\n"
    "\teach timestep of the last training trial.\n"
    "Sets TrainingInhibitions to a matrix containing the inhibitions of\n"
    "\teach neuron for each timestep of the last training trial.\n"
    "Sets TrainingFBInternrnExc to a vector containing the feedback\n"
    "\tinhibition for each timestep of the last training trial.\n"
    "Sets TrainingFFInternrnExc to a vector containing the feedforward\n"
    "\tinhibition for each timestep of the last training trial.\n"
    "Sets TrainingIzhV to a matrix containing the Izhikevich v values of\n"
    "\teach neuron for each timestep of the last training trial.\n"
    "Sets TrainingIzhU to a matrix containing the Izhikevich u values of\n"
    "\teach neuron for each timestep of the last training trial.\n"
    "Sets AveTrainAct to the average activity of the last trial.\n"
    "Sets AveTrainExt to the average external activity of the last trial.\n"
    "Sets AveTrainInt to the average internal activity of the last trial.\n"
    "Sets AveThreshold to the average threshold of the last trial.\n"
    "If Reset is nonzero, then the network is Reset before each trial.\n"
    "In this case, if ResetPattern is \"\" then Reset picks a random\n"
    "pattern with activity ResetAct, otherwise Reset uses the first\n"
    "pattern found in the sequence whose name is given by ResetPattern.\n";

// One call's flags, as given.
struct TrainFlags {
    std::string name;
    std::string analysisFile;
    int trials;
    int synModBegin;
    bool competitive;
    bool wijAna;
    std::vector<std::string> anaCalls;
    std::vector<std::string> cellRec;
    std::vector<std::string> noRecord;
    const CommandLine& comL;

    bool useFile() const { return analysisFile != NoAnalysisFile; }
    // A named analysis file switches the weight analysis on.
    bool weightAnalysis() const { return wijAna || useFile(); }
};

TrainFlags parseFlags(ArgTokenList& args)
{
    static TArg<std::string> Name("-name", "sequence name");
    static TArg<std::string> AnalysisFile = AnalysisFileArg();
    static TArg<int> Trials("-trials", "number of trials to train");
    static TArg<int> SynModBegin("-synModBegin", "timestep to initiate synaptic modification", 1);
    static FlagArg Comp = CompArg();
    static FlagArg WijAna("-wijana", "-nowijana", "do weight analysis", false);
    static StrArgList AnaCalls("-anacalls", "# in list and list of analysis variables to update", true);
    static StrArgList CellRec = CellRecArg();
    static StrArgList NoRecord = NoRecordArg();
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = TrainHelp;
        c.StrSet(2, &Name, &AnalysisFile);
        c.IntSet(2, &Trials, &SynModBegin);
        c.FlagSet(2, &Comp, &WijAna);
        c.StrListSet(3, &AnaCalls, &CellRec, &NoRecord);
        return c;
    }();
    ComL.Process(args);
    return {
        .name = Name.value,
        .analysisFile = AnalysisFile.value,
        .trials = Trials.value,
        .synModBegin = SynModBegin.value,
        .competitive = Comp.value,
        .wijAna = WijAna.value,
        .anaCalls = AnaCalls.value,
        .cellRec = CellRec.value,
        .noRecord = NoRecord.value,
        .comL = ComL,
    };
}

// The -anacalls names as the token list handed to Analysis after each
// trial, every token unconsumed.
ArgTokenList analysisTokens(const std::vector<std::string>& names)
{
    ArgTokenList tokens;
    for (const std::string& name : names) tokens.emplace_back(name, false);
    return tokens;
}

// The refusals before any file or state is touched, in order: no network,
// no such sequence, no trials. Returns the sequence.
UISeq checkedSequence(const TrainFlags& flags)
{
    RequireTrainableNetwork(FunctionName);
    UISeq sequence = SystemVar::getSequence(flags.name, FunctionName, flags.comL);
    if (flags.trials <= 0)
        ErrorExit("Error in " + FunctionName + " : invalid number of trials : " + std::to_string(flags.trials),
                  flags.comL);
    return sequence;
}

// Opens the analysis file for appending, in the number format of its data
// lines, and writes the header into an empty file; a file that did not
// open is refused.
void openAnalysisFile(std::ofstream& file, const TrainFlags& flags)
{
    file.open(flags.analysisFile, std::ios::out | std::ios::app | std::ios::ate);
    file.fill(' ');
    file.precision(10);
    if (file && file.tellp() == std::streampos(0)) WriteTrainAnalysisHeader(file);
    RequireOpenAnalysisFile(file, FunctionName, flags.analysisFile, flags.comL);
}

void reportStart(std::ostream& out, const TrainFlags& flags)
{
    out << (flags.competitive ? "Training competitively with Sequence " : "Training free-running with Sequence ")
        << flags.name << " for " << flags.trials << " rep(s):" << std::endl;
    PrintProgress(1);
}

// The input of one trial and what its generation added to the call's
// driven and step counts, which run on over the trials.
struct TrialInput {
    std::vector<xInput> inputs;
    std::int64_t driven = 0;  // Et
    std::int64_t steps = 0;   // Lt
};

TrialInput trialInput(const UISeq& sequence, float xNoise, float xNoiseF, std::int64_t& driven, std::int64_t& steps)
{
    const std::int64_t drivenBefore = driven;
    const std::int64_t stepsBefore = steps;
    TrialInput trial;
    trial.inputs = GenerateInputSequence(sequence, xNoise, xNoiseF, driven, steps);
    trial.driven = driven - drivenBefore;
    trial.steps = steps - stepsBefore;
    return trial;
}

// The sums over one trial's steps.
struct TrialSums {
    float threshold = 0.0f;
    std::int64_t fired = 0;
    std::int64_t ties = 0;

    // Adds the step just run.
    void addStep()
    {
        threshold += Threshold;
        fired += static_cast<std::int64_t>(Fired[0].size());
        ties += TotalNumTied;
    }
};

// One step per pattern, with synaptic modification from -synModBegin on;
// with record set, every step goes into the recorded buffers.
TrialSums runTrial(const StepParams& params, const TrainFlags& flags, const std::vector<xInput>& inputs, bool record,
                   RunRecording& recording)
{
    const StepLoop loop{
        .competitive = flags.competitive,
        .interneuronLearning = true,
        .synModBegin = flags.synModBegin,
        .record = record,
        .stepProgress = false,
        .cellRec = flags.cellRec,
    };
    TrialSums sums;
    RunSteps(
        params, loop, inputs.size(), [&](std::size_t s) -> const xInput& { return inputs[s - 1]; }, recording,
        [&](std::size_t) { sums.addStep(); });
    return sums;
}

// The trial's averages, in single precision, over its Lt steps of ni
// neurons and its Et driven neurons.
void storeTrialAverages(const TrialSums& sums, const TrialInput& trial)
{
    const std::int64_t Et = trial.driven;
    const std::int64_t Lt = trial.steps;
    const float cells = static_cast<float>(Lt * static_cast<std::int64_t>(ni));
    const float aveAct = static_cast<float>(sums.fired) / cells;
    const float aveExt = std::min(aveAct, static_cast<float>(Et) / cells);
    SystemVar::SetFloatVar("AveThreshold", sums.threshold / static_cast<float>(Lt));
    SystemVar::SetFloatVar("AveTrainTies", static_cast<float>(sums.ties) / static_cast<float>(Lt));
    SystemVar::SetFloatVar("AveTrainAct", aveAct);
    SystemVar::SetFloatVar("AveTrainExt", aveExt);
    SystemVar::SetFloatVar("AveTrainInt", aveAct - aveExt);
}

// AveWij, AveWij0 and FracZeroWij from the weights; returns the sums behind
// them.
WeightStats storeWeightAverages()
{
    const WeightStats stats = weightStatistics(SystemVar::GetFloatVar("ZeroCutOff"));
    const float connections = static_cast<float>(NumNetworkCon);
    const std::uint32_t nonZero = NumNetworkCon - static_cast<std::uint32_t>(stats.zeroCount);
    SystemVar::SetFloatVar("AveWij", stats.weightSum / static_cast<float>(nonZero));
    SystemVar::SetFloatVar("AveWij0", (stats.weightSum + stats.zeroSum) / connections);
    SystemVar::SetFloatVar("FracZeroWij", static_cast<float>(stats.zeroCount) / connections);
    return stats;
}

// The analysis line of the trial just run: the variables as set, the weight
// sums and the weights of each population's first feedback interneuron.
TrainAnalysisLine analysisLine(const WeightStats& stats)
{
    TrainAnalysisLine line;
    for (const Population& p : Population::Member) {
        if (p.fbInterneurons.empty()) continue;
        for (float w : p.fbInterneurons.front().weights) {
            line.interneuronWeightSum += w;
            if (w < FloatTolerance) ++line.interneuronZeroCount;
        }
    }
    line.trainingCount = SystemVar::GetIntVar("TrainingCount");
    line.aveTrainAct = SystemVar::GetFloatVar("AveTrainAct");
    line.aveWij = SystemVar::GetFloatVar("AveWij");
    line.aveWij0 = SystemVar::GetFloatVar("AveWij0");
    line.fracZeroWij = SystemVar::GetFloatVar("FracZeroWij");
    line.weightSum = stats.weightSum;
    line.zeroSum = stats.zeroSum;
    line.zeroCount = stats.zeroCount;
    return line;
}

// Each line reaches the file as its trial ends; a line the file did not
// take ends the run.
void writeAnalysisLine(std::ofstream& file, const std::string& fileName, const TrainAnalysisLine& line)
{
    WriteTrainAnalysisLine(file, line);
    FlushWrittenFile(file, FunctionName, fileName);
}

// The last trial's number unless the progress line has just shown it, then
// the training count.
void reportEnd(std::ostream& out, int trials)
{
    if (trials % 10 != 0) PrintProgress(trials);
    out << "(" << SystemVar::GetIntVar("TrainingCount") << ")" << std::endl;
}

}  // namespace

void Train(ArgTokenList& args)
{
    const TrainFlags flags = parseFlags(args);
    const ArgTokenList anaTokens = analysisTokens(flags.anaCalls);
    const UISeq sequence = checkedSequence(flags);
    std::ofstream analysis;
    const FlushAtExit keepAnalysis(analysis);
    if (flags.useFile()) openAnalysisFile(analysis, flags);

    std::ostream& out = *Output::StdOut;
    reportStart(out, flags);
    SystemVar::SetIntVar("NumTiesPicked", 0);
    const float xNoise = SystemVar::GetFloatVar("xNoise");
    const float xNoiseF = SystemVar::GetFloatVar("xNoiseF");
    RunRecording recording;
    recording.mask = MakeRecordingMask(flags.noRecord, "Training");

    TrainingNetwork = true;
    AllocateRuleStorageAndAdviseHugePages();
    const StepParams params = BuildStepParams();
    std::int64_t driven = 0;
    std::int64_t steps = 0;
    for (int t = 1; t <= flags.trials; ++t) {
        const TrialInput trial = trialInput(sequence, xNoise, xNoiseF, driven, steps);
        if (SystemVar::GetIntVar("Reset") != 0) ResetSTM(params);
        SystemVar::SetIntVar("TrainingCount", SystemVar::GetIntVar("TrainingCount") + 1);
        if (t % 10 == 0) PrintProgress(t);
        const bool record = t == flags.trials;
        if (record) {
            recording.buffers.activity.assign(trial.inputs.size(), 0.0f);
            recording.buffers.thresholds.assign(trial.inputs.size(), 0.0f);
        }
        storeTrialAverages(runTrial(params, flags, trial.inputs, record, recording), trial);
        if (flags.weightAnalysis()) {
            const WeightStats stats = storeWeightAverages();
            if (flags.useFile()) writeAnalysisLine(analysis, flags.analysisFile, analysisLine(stats));
        }
        if (!anaTokens.empty()) {
            ArgTokenList tokens = anaTokens;
            Analysis(tokens);
        }
    }

    reportEnd(out, flags.trials);
    TrainingNetwork = false;
    if (flags.useFile()) CloseWrittenFile(analysis, FunctionName, flags.analysisFile);
    StoreRecording(recording, "Training", params.izhTracking);
}
