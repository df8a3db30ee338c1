// @Train and its analysis file.
#include "engine/train.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/tolerance.h"
#include "core/output.h"
#include "data/analysis_records.h"
#include "engine/cell_recording.h"
#include "engine/input.h"
#include "engine/recording.h"
#include "engine/reset.h"
#include "engine/run_common.h"
#include "engine/step_params.h"
#include "engine/time_step.h"
#include "model/population.h"
#include "network/network_state.h"
#include "store/system_var.h"

namespace {

// The weight statistics of one trial.
struct WeightStats {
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

void Train(ArgTokenList& args)
{
    static const std::string FunctionName = "Train";
    static TArg<std::string> Name("-name", "sequence name");
    static TArg<std::string> AnalysisFile("-analysis", "filename of analysis output", "{no analysis}");
    static TArg<int> Trials("-trials", "number of trials to train");
    static TArg<int> SynModBegin("-synModBegin", "timestep to initiate synaptic modification", 1);
    static FlagArg Comp("-comp", "-nocomp", "competitive versus variable activity", false);
    static FlagArg WijAna("-wijana", "-nowijana", "do weight analysis", false);
    static StrArgList AnaCalls("-anacalls", "# in list and list of analysis variables to update", true);
    static StrArgList CellRec = CellRecArg();
    static StrArgList NoRecord = NoRecordArg();
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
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
        c.StrSet(2, &Name, &AnalysisFile);
        c.IntSet(2, &Trials, &SynModBegin);
        c.FlagSet(2, &Comp, &WijAna);
        c.StrListSet(3, &AnaCalls, &CellRec, &NoRecord);
        return c;
    }();
    ComL.Process(args);

    ArgTokenList anaTokens;
    for (const std::string& name : AnaCalls.value) anaTokens.emplace_back(name, false);

    RequireTrainableNetwork(FunctionName);
    const std::string& seqName = Name.value;
    const UISeq sequence = SystemVar::getSequence(seqName, FunctionName, ComL);
    const int trials = Trials.value;
    if (trials <= 0)
        ErrorExit("Error in " + FunctionName + " : invalid number of trials : " + std::to_string(trials), ComL);

    const bool useFile = AnalysisFile.value != "{no analysis}";
    std::ofstream analysis;
    const FlushAtExit keepAnalysis(analysis);
    if (useFile) {
        analysis.open(AnalysisFile.value, std::ios::out | std::ios::app | std::ios::ate);
        analysis.fill(' ');
        analysis.precision(10);
        if (analysis && analysis.tellp() == std::streampos(0)) WriteTrainAnalysisHeader(analysis);
        if (!analysis)
            ErrorExit("Error in " + FunctionName + " : Could not open file " + AnalysisFile.value + " for writing.",
                      ComL);
    }
    const bool weightAnalysis = WijAna.value || useFile;
    const bool competitive = Comp.value;
    const int synModBegin = SynModBegin.value;
    const std::vector<std::string> cellRec = CellRec.value;

    std::int64_t driven = 0;
    std::int64_t steps = 0;
    std::ostream& out = *Output::StdOut;
    out << (competitive ? "Training competitively with Sequence " : "Training free-running with Sequence ")
        << seqName << " for " << trials << " rep(s):" << std::endl;
    PrintProgress(1);
    SystemVar::SetIntVar("NumTiesPicked", 0);
    const float xNoise = SystemVar::GetFloatVar("xNoise");
    const float xNoiseF = SystemVar::GetFloatVar("xNoiseF");
    const RecordingMask mask = MakeRecordingMask(NoRecord.value, "Training");

    TrainingNetwork = true;
    AllocateRuleStorageAndAdviseHugePages();
    const StepParams params = BuildStepParams();
    RecordingBuffers buffers;
    Matrix izhV, izhU, V, U;
    for (int t = 1; t <= trials; ++t) {
        const std::int64_t drivenBefore = driven;
        const std::int64_t stepsBefore = steps;
        const std::vector<xInput> inputs = GenerateInputSequence(sequence, xNoise, xNoiseF, driven, steps);
        const std::int64_t Et = driven - drivenBefore;
        const std::int64_t Lt = steps - stepsBefore;

        if (SystemVar::GetIntVar("Reset") != 0) ResetSTM(params);
        SystemVar::SetIntVar("TrainingCount", SystemVar::GetIntVar("TrainingCount") + 1);
        if (t % 10 == 0) PrintProgress(t);
        const bool record = t == trials;
        if (record) {
            buffers.activity.assign(inputs.size(), 0.0f);
            buffers.thresholds.assign(inputs.size(), 0.0f);
        }

        float thresholdSum = 0.0f;
        std::int64_t firedSum = 0;
        std::int64_t tieSum = 0;
        for (std::size_t s = 1; s <= inputs.size(); ++s) {
            const xInput& input = inputs[s - 1];
            const bool synMod = static_cast<long long>(s) >= synModBegin;
            if (competitive) {
                CompPresent(params, input, synMod);
            } else {
                Present(params, input, V, U, true, synMod);
                CollectIzhRows(V, U, izhV, izhU, params.izhTracking);
            }
            RecordCells(cellRec);
            if (record) UpdateBuffers(buffers, s - 1, input, mask);
            thresholdSum += Threshold;
            firedSum += static_cast<std::int64_t>(Fired[0].size());
            tieSum += TotalNumTied;
        }

        const float cells = static_cast<float>(Lt * static_cast<std::int64_t>(ni));
        const float aveAct = static_cast<float>(firedSum) / cells;
        const float aveExt = std::min(aveAct, static_cast<float>(Et) / cells);
        SystemVar::SetFloatVar("AveThreshold", thresholdSum / static_cast<float>(Lt));
        SystemVar::SetFloatVar("AveTrainTies", static_cast<float>(tieSum) / static_cast<float>(Lt));
        SystemVar::SetFloatVar("AveTrainAct", aveAct);
        SystemVar::SetFloatVar("AveTrainExt", aveExt);
        SystemVar::SetFloatVar("AveTrainInt", aveAct - aveExt);

        if (weightAnalysis) {
            const WeightStats stats = weightStatistics(SystemVar::GetFloatVar("ZeroCutOff"));
            const float connections = static_cast<float>(NumNetworkCon);
            const std::uint32_t nonZero = NumNetworkCon - static_cast<std::uint32_t>(stats.zeroCount);
            SystemVar::SetFloatVar("AveWij", stats.weightSum / static_cast<float>(nonZero));
            SystemVar::SetFloatVar("AveWij0", (stats.weightSum + stats.zeroSum) / connections);
            SystemVar::SetFloatVar("FracZeroWij", static_cast<float>(stats.zeroCount) / connections);
            if (useFile) {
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
                WriteTrainAnalysisLine(analysis, line);
                analysis.flush();
                if (!analysis) ErrorExit("Error in " + FunctionName + " : Unable to write " + AnalysisFile.value);
            }
        }
        if (!anaTokens.empty()) {
            ArgTokenList tokens = anaTokens;
            Analysis(tokens);
        }
    }

    if (trials % 10 != 0) PrintProgress(trials);
    out << "(" << SystemVar::GetIntVar("TrainingCount") << ")" << std::endl;
    TrainingNetwork = false;
    if (useFile) {
        analysis.close();
        if (analysis.fail()) ErrorExit("Error in " + FunctionName + " : Unable to write " + AnalysisFile.value);
    }

    StoreBuffers(buffers, "Training", mask, izhV, izhU, params.izhTracking);
}
