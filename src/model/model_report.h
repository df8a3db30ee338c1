// The fatal report of the model commands that carry no "ERROR" banner: the
// message, the script position and two line ends, then exit 1; and the check
// of their -params pairs that uses it.
#pragma once

#include <string>
#include <vector>

[[noreturn]] void PlainErrorExit(const std::string& message);

// Ends the run with the plain report when a -params list of name and value
// pairs has an odd number of entries.
void CheckParameterPairs(const std::vector<std::string>& params);
