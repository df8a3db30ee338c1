// The @Sim command: compares every pattern of one named data structure with
// every pattern of another by cosine or Hamming distance, keeps the matrix of
// values and the best matches of each step, and prints a summary, a text
// graph and a text file of the matrix on request. The functions that compute the
// values are declared here too.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/arg_token.h"
#include "store/system_var.h"

enum class SimMethod { Cos, Ham, NHam };

// Entry (i, k) is the measure between y row i and x row k over the 1-based
// neuron range nStart..nEnd (already checked against the rows).
Matrix SimMatrix(const Matrix& x, const Matrix& y, int nStart, int nEnd, SimMethod method);

// The same matrix for two sequences of ascending patterns (as stored), bit
// for bit with SimMatrix on the rows of 0 and 1 that UISeqToMatrix gives them,
// counted from the active neurons only:
// its time grows with the pairs of shared active neurons, not with the
// length of the rows.
Matrix SimMatrixOfSequences(const UISeq& x, const UISeq& y, int nStart, int nEnd, SimMethod method);

// The best n of column k of sim, one after another among the rows not chosen
// yet: the highest values when highest is set, else the lowest; ties go to
// the lowest row. Each winner is its 0-based row and its value.
std::vector<std::pair<std::size_t, float>> SimWinners(const Matrix& sim, std::size_t k, std::size_t n,
                                                      bool highest);

// The text graph of sim in lines columns wide, lines lines high (both at
// least 1, at most the matrix size); the top line shows the last rows. Each
// character of a line is one of the five level bytes; the lines carry no line
// ends.
std::vector<std::string> SimGraph(const Matrix& sim, int columns, int lines, bool nham);

void Sim(ArgTokenList& args);
