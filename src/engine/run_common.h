// What @Train and @Test share: their -analysis, -comp, -cellrec and
// -norecord arguments, the refusal while no network is built, the checks of
// the analysis file, what a call records and its storing, the loop that
// runs a call's steps (with the collection of their Izhikevich rows) and
// the progress line on the standard output.
#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "args/command_line.h"
#include "engine/recording.h"
#include "engine/step_params.h"
#include "model/x_input.h"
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

// How the steps of one run fire and what goes with each.
struct StepLoop {
    // Competitive steps instead of free-running ones.
    bool competitive = false;
    // Whether the interneurons learn in a free-running step.
    bool interneuronLearning = false;
    // The first step with synaptic modification; none when empty.
    std::optional<long long> synModBegin;
    // Whether each step goes into the recorded buffers.
    bool record = false;
    // Whether every tenth step shows on the progress line before it runs.
    bool stepProgress = false;
    // The -cellrec pairs recorded after each step.
    const std::vector<std::string>& cellRec;

    bool modifiesAt(std::size_t s) const { return synModBegin && static_cast<long long>(s) >= *synModBegin; }
};

// The input of step s (counted from 1).
using StepInput = std::function<const xInput&(std::size_t s)>;
// What a command does after step s, once it is run and recorded.
using AfterStep = std::function<void(std::size_t s)>;

// Runs steps 1..count in order. Step s: its number on the progress line
// first when it is a multiple of 10 and the loop asks for it; then the step
// on inputAt(s), with synaptic modification from synModBegin on (a
// free-running step's Izhikevich rows join the recording's lists when
// IzhTrackData asked for them); the -cellrec cells; the recorded buffers at
// position s - 1 when the loop records; then afterStep(s).
void RunSteps(const StepParams& params, const StepLoop& loop, std::size_t count, const StepInput& inputAt,
              RunRecording& recording, const AfterStep& afterStep);

// Prints "n " on the standard output and flushes it, so that a user
// watching a long run sees each step or trial as it ends.
void PrintProgress(long long n);
