// Writing MATLAB level-4 matrix records: the fixed five-field header, the
// NUL-terminated name and the doubles of the real part, all in the host's
// own byte order (the type code tells a reader which order that is).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// True when the host stores the low byte of a whole number first.
bool IsLittleEndianHost();

// Writes type, mrows, ncols, imagf (0) and namlen as 32-bit signed numbers.
// The type is 0 (little-endian host) or 1000 (big-endian host), plus 1 for a
// text matrix, or plus 2 for a sparse one when text is off.
void WriteMATLABHeader(std::ostream& out, std::int32_t mrows, std::int32_t ncols, std::int32_t namlen,
                       bool sparse, bool text);

// Writes the name and its terminating NUL (namlen = name.size() + 1 bytes).
void WriteMATLABName(std::ostream& out, const std::string& name);

// Writes one element of the real part as an 8-byte double.
void WriteMATLABDouble(std::ostream& out, double value);
