// The fatal report of the model commands that carry no "ERROR" banner: the
// message, the script position and two line ends, then exit 1.
#pragma once

#include <string>

#include "core/tolerance.h"

[[noreturn]] void PlainErrorExit(const std::string& message);

// The single-precision 1e-8 that the model uses as its tolerance.
inline constexpr float ModelTolerance = 1e-8f;
