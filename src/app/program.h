// The program object: the process-wide state (flags, generators, seeding)
// with start-up registration and help.
#pragma once

#include <string>

#include "store/program_state.h"

class program : public ProgramState {
public:
    program();

    // The running program object. This is ProgramState::Current under the
    // name the app knows it by (a reference, so the two cannot drift apart);
    // the code below the app reads it there.
    static inline ProgramState*& mainPgm = ProgramState::Current;

    // Registers the built-in commands.
    void LoadLists();
    // Command-line help: lists, one command's help, the usage page.
    void PrintHelp(const std::string& topic, const std::string& name) const;
};

// Registers variables, resets the network globals, registers every command
// and seeds the generators.
void InitializeProgram();
void BindWeightAnalysis();
