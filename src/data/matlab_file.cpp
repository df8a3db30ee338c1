// MATLAB level-4 record writer: header, name and real part in host order.
#include "data/matlab_file.h"

#include <cstring>

namespace {

// Copies the value's bytes as they lie in memory, with no swapping. This is why the header's type
// code has to name the host's byte order.
void writeInt32(std::ostream& out, std::int32_t value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.write(bytes, sizeof bytes);
}

}  // namespace

bool IsLittleEndianHost()
{
    // The number 1 has a single nonzero byte, so the byte at the lowest address is 1 only when the
    // low byte is stored first.
    const std::uint32_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first != 0;
}

void WriteMATLABHeader(std::ostream& out, std::int32_t mrows, std::int32_t ncols, std::int32_t namlen,
                       bool sparse, bool text)
{
    // The thousands digit carries the byte order and the last digit the matrix class, so a text
    // matrix on a big-endian host gets 1001. Text wins when both flags are set.
    std::int32_t type = IsLittleEndianHost() ? 0 : 1000;
    if (text)
        type += 1;
    else if (sparse)
        type += 2;
    writeInt32(out, type);
    writeInt32(out, mrows);
    writeInt32(out, ncols);
    // Zero says that no imaginary part follows the real one.
    writeInt32(out, 0);
    writeInt32(out, namlen);
}

void WriteMATLABName(std::ostream& out, const std::string& name)
{
    out.write(name.data(), static_cast<std::streamsize>(name.size()));
    out.put('\0');
}

void WriteMATLABDouble(std::ostream& out, double value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.write(bytes, sizeof bytes);
}
