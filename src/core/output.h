// The two output stream pointers through which all program text goes, the
// redirection files that @SetStream opens for them, and the single way out of
// the process, which flushes every stream before it ends with a status. A
// redirection file that could not take what was written to it ends the run
// with status 1 when it is found out.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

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
    // The paths those files were opened on.
    static std::string StdOutPath;
    static std::string StdErrPath;

    // Points both pointers at the process's standard output and error.
    static void UseStandardStreams();

    // Flushes both pointers, both redirection files and the standard streams,
    // then checks the redirection files (CheckWritten).
    static void FlushAll();

    // When file failed to take a write (a full disk, /dev/full), writes the
    // common report "Error: unable to write redirected output to " + path on
    // the process's real standard error and ends the process with 1.
    static void CheckWritten(const std::ofstream* file, const std::string& path);

    // Flushes everything and ends the process with the given status.
    [[noreturn]] static void Exit(int status);
};
