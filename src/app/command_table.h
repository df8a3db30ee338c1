// The command tables: every @ command and ^ function with its script name,
// in registration order.
#pragma once

#include <span>

#include "core/arg_token.h"

struct CommandEntry {
    const char* name;        // script name without "@" or "^"
    AtFunction at;           // set for an @ command
    CaretFunction caret;     // set for a ^ function
};

// Registered by the program object's constructor.
std::span<const CommandEntry> BuiltInCommands();
// Registered by InitializeProgram: the @ commands, then the ^ functions.
std::span<const CommandEntry> StartupCommands();
// Registered by BindWeightAnalysis.
std::span<const CommandEntry> WeightAnalysisCommands();
