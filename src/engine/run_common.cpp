// Shared parts of @Train and @Test.
#include "engine/run_common.h"

#include <iterator>
#include <ostream>

#include "core/error_report.h"
#include "core/output.h"
#include "engine/cell_recording.h"
#include "engine/time_step.h"
#include "network/network_state.h"
#include "store/program_state.h"

// Initialised dynamically and read by AnalysisFileArg when that is called, so AnalysisFileArg must
// not run from another source file's static initialisers: the order between source files is not
// fixed.
const std::string NoAnalysisFile = "{no analysis}";

TArg<std::string> AnalysisFileArg()
{
    return TArg<std::string>("-analysis", "filename of analysis output", NoAnalysisFile);
}

FlagArg CompArg() { return FlagArg("-comp", "-nocomp", "competitive versus variable activity", false); }

StrArgList CellRecArg()
{
    return StrArgList("-cellrec",
                      "Records the occurance of synaptic events to specific neuron.(with weight) "
                      "Format of the parameter: # in list (2*# of neurons) and [cell#, filename]*",
                      true);
}

StrArgList NoRecordArg()
{
    return StrArgList("-norecord",
                      "List of datatypes to not get data for. This is useful only for reducing memory usage.",
                      true);
}

void RequireTrainableNetwork(const std::string& command)
{
    // Tested first, so that a call with no network at all ends with this message before the size
    // check runs.
    if (!ProgramState::Current->isNetworkCreated)
        ErrorExit("Error: You must call @CreateNetwork() before you can Train or Test.");
    CheckNetworkSize(command);
}

void RequireOpenAnalysisFile(const std::ofstream& file, const std::string& command, const std::string& fileName,
                             const CommandLine& comL)
{
    // A failed open sets the stream's fail bit, which this tests. A stream on which open was never
    // called has no such bit and passes.
    if (!file) ErrorExit("Error in " + command + " : Could not open file " + fileName + " for writing.", comL);
}

void StoreRecording(const RunRecording& recording, const std::string& prefix, bool izhTracking)
{
    StoreBuffers(recording.buffers, prefix, recording.mask, recording.izhV, recording.izhU, izhTracking);
}

namespace {

// Appends the rows that one step wrote into V and U to the call's lists
// when IzhTrackData asked for them, and empties V and U for the next step.
void collectIzhRows(Matrix& V, Matrix& U, RunRecording& recording, bool tracking)
{
    if (tracking) {
        Matrix& izhV = recording.izhV;
        Matrix& izhU = recording.izhU;
        izhV.insert(izhV.end(), std::make_move_iterator(V.begin()), std::make_move_iterator(V.end()));
        izhU.insert(izhU.end(), std::make_move_iterator(U.begin()), std::make_move_iterator(U.end()));
    }
    // RunSteps reuses one V and U for all its steps, so they are emptied even when tracking is
    // off; otherwise the rows left here, moved-from ones included, would still be there in the
    // next step.
    V.clear();
    U.clear();
}

// One step on input, competitive or free-running; V and U carry a
// free-running step's Izhikevich rows into the recording.
void fireStep(const StepParams& params, const StepLoop& loop, const xInput& input, bool synMod, Matrix& V, Matrix& U,
              RunRecording& recording)
{
    // A competitive step takes neither V and U nor the interneuron learning switch, so it leaves
    // before the collection and adds no Izhikevich rows.
    if (loop.competitive) {
        CompPresent(params, input, synMod);
        return;
    }
    Present(params, input, V, U, loop.interneuronLearning, synMod);
    collectIzhRows(V, U, recording, params.izhTracking);
}

}  // namespace

void RunSteps(const StepParams& params, const StepLoop& loop, std::size_t count, const StepInput& inputAt,
              RunRecording& recording, const AfterStep& afterStep)
{
    Matrix V, U;
    for (std::size_t s = 1; s <= count; ++s) {
        if (loop.stepProgress && s % 10 == 0) PrintProgress(static_cast<long long>(s));
        // The reference serves the firing and then the recording, so its target must stay alive
        // and unchanged until UpdateBuffers is done. With synModBegin 3, steps 1 and 2 run without
        // synaptic modification and step 3 is the first with it.
        const xInput& input = inputAt(s);
        fireStep(params, loop, input, loop.modifiesAt(s), V, U, recording);
        RecordCells(loop.cellRec);
        // Steps count from 1 but entries from 0: step 1 sets entry 0 of activity and thresholds,
        // step 10 entry 9.
        if (loop.record) UpdateBuffers(recording.buffers, s - 1, input, recording.mask);
        afterStep(s);
    }
}

void PrintProgress(long long n) { *Output::StdOut << n << " " << std::flush; }
