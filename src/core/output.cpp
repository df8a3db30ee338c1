// Output stream pointers, redirection files and the process exit routine.
#include "core/output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "core/error_report.h"

std::ostream* Output::StdOut = nullptr;
std::ostream* Output::StdErr = nullptr;
std::unique_ptr<std::ofstream> Output::StdOutFile;
std::unique_ptr<std::ofstream> Output::StdErrFile;
std::string Output::StdOutPath;
std::string Output::StdErrPath;

namespace {

// The files held by the live FlushAtExit guards.
std::vector<std::ostream*>& keptOpen()
{
    static std::vector<std::ostream*> files;
    return files;
}

// Whether anything written to the process's own standard output failed to
// reach it (a full disk, /dev/full, a file-size limit, a closed descriptor):
// the stream and the C library keep the error once it happened. Call after
// the streams are flushed.
bool standardOutputLost() { return std::cout.fail() || std::ferror(stdout) != 0; }

// The report of lost standard output, on the process's real standard error
// (nothing can be said on standard output itself).
void reportLostStandardOutput()
{
    std::cerr << ErrorText("Error: unable to write standard output") << std::flush;
    std::fflush(nullptr);
}

}  // namespace

FlushAtExit::FlushAtExit(std::ostream& file) : file_(&file) { keptOpen().push_back(file_); }

FlushAtExit::~FlushAtExit()
{
    std::vector<std::ostream*>& files = keptOpen();
    files.erase(std::find(files.begin(), files.end(), file_));
}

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
    for (std::ostream* file : keptOpen()) file->flush();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    CheckWritten(StdOutFile.get(), StdOutPath);
    CheckWritten(StdErrFile.get(), StdErrPath);
}

void Output::CheckWritten(const std::ofstream* file, const std::string& path)
{
    if (!file || !file->fail()) return;
    // The redirected outputs may be the failed file itself, so the report goes
    // to the real standard error; the process then ends without flushing the
    // failed file again.
    std::cerr << ErrorText("Error: unable to write redirected output to " + path) << std::flush;
    std::fflush(nullptr);
    if (standardOutputLost()) reportLostStandardOutput();
    std::exit(1);
}

void Output::Exit(int status)
{
    FlushAll();
    // Output that did not reach standard output must not pass for a
    // successful run, whichever way the run ends.
    if (standardOutputLost()) {
        reportLostStandardOutput();
        status = 1;
    }
    std::exit(status);
}
