// @Train: trials of an input sequence with synaptic modification, the
// training averages, weight statistics and the training analysis file.
#pragma once

#include <ostream>

#include "core/arg_token.h"

// @Train( -name S -trials N [-analysis file] [-synModBegin s] [-comp]
//         [-wijana] [-anacalls n ...] [-cellrec n ...] [-norecord n ...] )
void Train(ArgTokenList& args);

// The values of one line of the training analysis file.
struct TrainAnalysisLine {
    int trainingCount = 0;
    float aveTrainAct = 0, aveWij = 0, aveWij0 = 0, fracZeroWij = 0;
    float weightSum = 0, zeroSum = 0;
    int zeroCount = 0;
    double interneuronWeightSum = 0;
    int interneuronZeroCount = 0;
};

// The header line of the training analysis file, written into an empty file.
void WriteTrainAnalysisHeader(std::ostream& out);
// One data line; out carries precision 10 and a blank fill, and keeps the
// decimal point shown from the first real number on.
void WriteTrainAnalysisLine(std::ostream& out, const TrainAnalysisLine& line);
