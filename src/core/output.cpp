// Output stream pointers, redirection files and the process exit routine.
#include "core/output.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

std::ostream* Output::StdOut = nullptr;
std::ostream* Output::StdErr = nullptr;
std::unique_ptr<std::ofstream> Output::StdOutFile;
std::unique_ptr<std::ofstream> Output::StdErrFile;

void Output::UseStandardStreams()
{
    StdOut = &std::cout;
    StdErr = &std::cerr;
}

void Output::FlushAll()
{
    if (StdOut) StdOut->flush();
    if (StdErr) StdErr->flush();
    if (StdOutFile) StdOutFile->flush();
    if (StdErrFile) StdErrFile->flush();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

void Output::Exit(int status)
{
    FlushAll();
    std::exit(status);
}
