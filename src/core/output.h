// The two output stream pointers through which all program text goes, the
// redirection files that @SetStream opens for them, the output files that
// commands keep open across steps, and the single way out of the process,
// which flushes every stream before it ends with a status. A redirection file
// that could not take what was written to it ends the run with status 1 when
// it is found out, and so does lost standard output at the end of the run.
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

    // Flushes both pointers, both redirection files, every file held by a
    // FlushAtExit and the standard streams, then checks the redirection files
    // (CheckWritten).
    static void FlushAll();

    // When file failed to take a write (a full disk, /dev/full), writes the
    // common report "Error: unable to write redirected output to " + path on
    // the process's real standard error and ends the process with 1.
    static void CheckWritten(const std::ofstream* file, const std::string& path);

    // Flushes everything and ends the process with the given status; when
    // anything written to the process's standard output was lost, it reports
    // "Error: unable to write standard output" on the real standard error
    // and ends with 1 instead.
    [[noreturn]] static void Exit(int status);
};

// Keeps an output file that a command holds open across steps or trials in
// the list that Output::FlushAll flushes, for as long as the guard lives. The
// process may end with an error before the command closes the file; what was
// written into it by then still reaches the file. The guard must not outlive
// the stream.
class FlushAtExit {
public:
    explicit FlushAtExit(std::ostream& file);
    ~FlushAtExit();
    FlushAtExit(const FlushAtExit&) = delete;
    FlushAtExit& operator=(const FlushAtExit&) = delete;

private:
    std::ostream* file_;
};
