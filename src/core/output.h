// The two output stream pointers through which all program text goes, the
// redirection files that @SetStream opens for them, and the single way out of
// the process, which flushes every stream before it ends with a status.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>

class Output {
public:
    // Normal output (banner, printing commands, progress and report lines).
    static std::ostream* StdOut;
    // Error reports and help texts.
    static std::ostream* StdErr;

    // Files opened by @SetStream; they stay open until a later @SetStream
    // names another file for the same output.
    static std::unique_ptr<std::ofstream> StdOutFile;
    static std::unique_ptr<std::ofstream> StdErrFile;

    // Points both pointers at the process's standard output and error.
    static void UseStandardStreams();

    // Flushes both pointers, both redirection files and the standard streams.
    static void FlushAll();

    // Flushes everything and ends the process with the given status.
    [[noreturn]] static void Exit(int status);
};
