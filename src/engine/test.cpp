// @Test.
#include "engine/test.h"

#include <algorithm>
#include <fstream>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/output.h"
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

const std::string ZerosName = "{zeros}";

// Keeps a copy of every interneuron in the population's saved lists, each
// inserted at the front, first to last.
void saveInterneurons()
{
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

}  // namespace

void Test(ArgTokenList& args)
{
    static const std::string FunctionName = "Test";
    static TArg<std::string> Name("-name", "sequence name", ZerosName);
    static TArg<std::string> AnalysisFile("-analysis", "filename of analysis output", "{no analysis}");
    static TArg<int> Time("-time", "number of time steps to test");
    static TArg<int> Pstart("-Pstart", "start pattern", 1);
    static TArg<int> Pend("-Pend", "end pattern {-1 gives end of sequence}", -1);
    static TArg<int> Begin("-begin", "time step of testing on which\n\t\t\t to begin sequence presentation", 1);
    static FlagArg Comp("-comp", "-nocomp", "competitive versus variable activity", false);
    static FlagArg InhLearn("-inhlearn", "-noinhlearn", "inhibitory weight modification", false);
    static FlagArg SaveState("-savestate", "-nosavestate", "preserve ALL state", true);
    static StrArgList CellRec = CellRecArg();
    static StrArgList NoRecord = NoRecordArg();
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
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
        c.StrSet(2, &Name, &AnalysisFile);
        c.IntSet(4, &Time, &Pstart, &Pend, &Begin);
        c.FlagSet(3, &Comp, &InhLearn, &SaveState);
        c.StrListSet(2, &CellRec, &NoRecord);
        return c;
    }();
    ComL.Process(args);

    const bool inhLearn = InhLearn.value;
    if (inhLearn) saveInterneurons();
    RequireTrainableNetwork(FunctionName);

    const std::string& seqName = Name.value;
    const int T = Time.value;
    const bool zeros = seqName == ZerosName;
    UISeq sequence;
    long long pStart = Pstart.value;
    long long pEnd = Pend.value;
    if (zeros) {
        pEnd = T;
        pStart = 1;
    } else {
        sequence = SystemVar::getSequence(seqName, FunctionName, ComL);
        const long long length = static_cast<long long>(sequence.size());
        if (pEnd == -1) pEnd = length;
        if (!(1 <= pStart && pStart <= pEnd && pEnd <= length))
            ErrorExit("Error in " + FunctionName + " : invalid Start and End Times : " + std::to_string(pStart) +
                          " , " + std::to_string(pEnd) + " for sequence of length " + std::to_string(length),
                      ComL);
    }
    const long long begin = Begin.value;
    const long long P = std::min<long long>(T, begin + pEnd - pStart);
    if (T <= 0)
        ErrorExit("Error in " + FunctionName + " : invalid number of time steps : " + std::to_string(T), ComL);
    if (begin <= 0 || begin > T)
        ErrorExit("Error in " + FunctionName + " : invalid begining time step : " + std::to_string(begin) +
                      " with time steps " + std::to_string(T) + " and prompt duration " +
                      std::to_string(P - begin + 1),
                  ComL);

    std::ofstream analysis;
    const FlushAtExit keepAnalysis(analysis);
    const bool useFile = AnalysisFile.value != "{no analysis}";
    if (useFile) {
        analysis.open(AnalysisFile.value, std::ios::out | std::ios::app);
        if (!analysis)
            ErrorExit("Error in " + FunctionName + " : Could not open file " + AnalysisFile.value + " for writing.",
                      ComL);
    }

    RecordingBuffers buffers;
    buffers.activity.assign(static_cast<std::size_t>(T), 0.0f);
    buffers.thresholds.assign(static_cast<std::size_t>(T), 0.0f);
    std::int64_t driven = 0;
    std::int64_t steps = 0;
    const std::vector<xInput> inputs = GenerateInputSequence(
        sequence, SystemVar::GetFloatVar("xTestingNoise"), SystemVar::GetFloatVar("xTestingNoiseF"), driven, steps);

    const bool competitive = Comp.value;
    std::ostream& out = *Output::StdOut;
    out << "Testing " << (competitive ? "competitively" : "free-running") << " with Sequence " << seqName << " ("
        << pStart << ".." << pEnd << ") for " << T << " rep(s) beginning at step " << begin << ":" << std::endl;
    PrintProgress(1);

    TrainingNetwork = false;
    AllocateRuleStorageAndAdviseHugePages();
    const StepParams params = BuildStepParams();
    if (SystemVar::GetIntVar("Reset") != 0) ResetSTM(params);
    const RecordingMask mask = MakeRecordingMask(NoRecord.value, "Testing");
    const std::vector<std::string> cellRec = CellRec.value;

    double activitySum = 0.0;
    float thresholdSum = 0.0f;
    Matrix izhV, izhU, V, U;
    for (long long s = 1; s <= T; ++s) {
        if (s % 10 == 0) PrintProgress(s);
        const bool presented = !zeros && begin <= s && s <= P;
        const xInput& input =
            presented ? inputs[static_cast<std::size_t>(pStart - 1 + (s - begin))] : xAllZeros;
        if (competitive) {
            CompPresent(params, input, false);
        } else {
            Present(params, input, V, U, inhLearn, false);
            CollectIzhRows(V, U, izhV, izhU, params.izhTracking);
        }
        RecordCells(cellRec);
        UpdateBuffers(buffers, static_cast<std::size_t>(s - 1), input, mask);
        const float a = buffers.activity[static_cast<std::size_t>(s - 1)];
        if (useFile) analysis << s << "\t" << a << "\n";
        activitySum += a;
        thresholdSum += Threshold;
    }
    if (T % 10 != 0) out << T;
    out << std::endl;
    if (useFile) {
        analysis.close();
        if (analysis.fail()) ErrorExit("Error in " + FunctionName + " : Unable to write " + AnalysisFile.value);
    }

    const double cells = static_cast<double>(static_cast<std::int64_t>(T) * static_cast<std::int64_t>(ni));
    const double act = activitySum / T;
    const double ext = std::min(act, static_cast<double>(driven) / cells);
    SystemVar::SetFloatVar("AveTestAct", static_cast<float>(act));
    SystemVar::SetFloatVar("AveTestExt", static_cast<float>(ext));
    SystemVar::SetFloatVar("AveTestInt", static_cast<float>(act - ext));
    SystemVar::SetFloatVar("AveThreshold", thresholdSum / static_cast<float>(T));

    StoreBuffers(buffers, "Testing", mask, izhV, izhU, params.izhTracking);
    if (inhLearn) restoreInterneurons();
}
