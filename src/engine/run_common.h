// What @Train and @Test share: their -cellrec and -norecord arguments, the
// refusal while no network is built, the collection of Izhikevich rows over
// the steps of a call and the progress line on the standard output.
#pragma once

#include <string>

#include "args/command_line.h"
#include "store/system_var.h"

// The optional -cellrec list: (cell, file) pairs recorded after each step.
StrArgList CellRecArg();
// The optional -norecord list: names of recorded buffers not to keep.
StrArgList NoRecordArg();

// Ends the run unless @CreateNetwork has built a network for the current ni.
void RequireTrainableNetwork(const std::string& command);

// Appends the rows that one step wrote into V and U to the call's lists
// when IzhTrackData asked for them, and empties V and U for the next step.
void CollectIzhRows(Matrix& V, Matrix& U, Matrix& izhV, Matrix& izhU, bool tracking);

// Prints "n " on the standard output and flushes it, so that a user
// watching a long run sees each step or trial as it ends.
void PrintProgress(long long n);
