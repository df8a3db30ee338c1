// The weights file: the text form of a network's fan-in connectivity (neuron
// count, fan-ins, presynaptic neurons, weights and, for networks with delays
// above one step, axonal delays). @SaveWeights writes it, optionally with
// comment lines and once per run the MATLAB loader "readwij.m";
// GetConnectivity builds the network state from it.
#pragma once

#include <istream>
#include <string>

#include "core/arg_token.h"

// @SaveWeights( [-to file] [-MFiles|-noMFiles] [-Comments|-noComments] )
void SaveWeights(ArgTokenList& args);

// Builds the network from a weights file into the state that AllocateMemory
// made (StartNeuron 0, EndNeuron ni-1). Every check of the file (open,
// neuron count, sections cut short, tokens that are not numbers of their
// kind, presynaptic neurons outside the network, totals beyond 32 bits,
// delay tables too large) is made before the state is filled; a delay of 0
// is reported while building. Sets AveWij, AveWij0 and FracZeroWij.
void GetConnectivity(const std::string& file);

// The outcome of reading one value.
enum class ReadStatus { Value, End, Bad };

// Reads the next value of a weights file: white space is skipped, and
// wherever a value is due a line that starts with "#" is skipped to its end.
// Values are read as stream input reads them: an unsigned value is a run of
// decimal digits within 32 bits, after at most one "+"; a float is a signed
// decimal number with an optional exponent (not "inf" or "nan"). At the end of
// the stream value is left unchanged and End is returned; a token that is not
// a value of T gives Bad and is put in `token`.
template <class T>
ReadStatus read_without_comments(std::istream& in, T& value, std::string& token);

// The text of the MATLAB loader "readwij.m".
extern const char* const ReadWijText;
