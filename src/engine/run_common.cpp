// Shared parts of @Train and @Test.
#include "engine/run_common.h"

#include <iterator>
#include <ostream>

#include "core/error_report.h"
#include "core/output.h"
#include "network/network_state.h"
#include "store/program_state.h"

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
    if (!ProgramState::Current->isNetworkCreated)
        ErrorExit("Error: You must call @CreateNetwork() before you can Train or Test.");
    CheckNetworkSize(command);
}

void RequireOpenAnalysisFile(const std::ofstream& file, const std::string& command, const std::string& fileName,
                             const CommandLine& comL)
{
    if (!file) ErrorExit("Error in " + command + " : Could not open file " + fileName + " for writing.", comL);
}

void StoreRecording(const RunRecording& recording, const std::string& prefix, bool izhTracking)
{
    StoreBuffers(recording.buffers, prefix, recording.mask, recording.izhV, recording.izhU, izhTracking);
}

void CollectIzhRows(Matrix& V, Matrix& U, Matrix& izhV, Matrix& izhU, bool tracking)
{
    if (tracking) {
        izhV.insert(izhV.end(), std::make_move_iterator(V.begin()), std::make_move_iterator(V.end()));
        izhU.insert(izhU.end(), std::make_move_iterator(U.begin()), std::make_move_iterator(U.end()));
    }
    V.clear();
    U.clear();
}

void PrintProgress(long long n) { *Output::StdOut << n << " " << std::flush; }
