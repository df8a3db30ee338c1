// What @Train and @Test share: their -analysis, -comp, -cellrec and
// -norecord arguments, the refusal while no network is built, the checks of
// the analysis file, what a call records and its storing, the collection of
// Izhikevich rows over the steps of a call and the progress line on the
// standard output.
#pragma once

#include <fstream>
#include <string>

#include "args/command_line.h"
#include "engine/recording.h"
#include "store/system_var.h"

// The value of -analysis that names no file.
extern const std::string NoAnalysisFile;

// The optional -analysis file, to which a call appends its lines.
TArg<std::string> AnalysisFileArg();
// The -comp / -nocomp switch: competitive steps instead of free-running ones.
FlagArg CompArg();
// The optional -cellrec list: (cell, file) pairs recorded after each step.
StrArgList CellRecArg();
// The optional -norecord list: names of recorded buffers not to keep.
StrArgList NoRecordArg();

// Ends the run unless @CreateNetwork has built a network for the current ni.
void RequireTrainableNetwork(const std::string& command);

// Refuses, with the command's help, an analysis file that did not open.
void RequireOpenAnalysisFile(const std::ofstream& file, const std::string& command, const std::string& fileName,
                             const CommandLine& comL);

// What one call records: the mask of buffers to keep, the buffers of its
// recorded steps and the Izhikevich rows of every step.
struct RunRecording {
    RecordingMask mask{};
    RecordingBuffers buffers;
    Matrix izhV, izhU;
};

// Stores what a call recorded under the prefix's names ("Training" or
// "Testing"); the Izhikevich rows only when IzhTrackData asked for them.
void StoreRecording(const RunRecording& recording, const std::string& prefix, bool izhTracking);

// Appends the rows that one step wrote into V and U to the call's lists
// when IzhTrackData asked for them, and empties V and U for the next step.
void CollectIzhRows(Matrix& V, Matrix& U, Matrix& izhV, Matrix& izhU, bool tracking);

// Prints "n " on the standard output and flushes it, so that a user
// watching a long run sees each step or trial as it ends.
void PrintProgress(long long n);
