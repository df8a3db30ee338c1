// The common fatal error report: banner, message and script position on the
// error output, then exit 1; the plain report that writes a text as given;
// and the check of a written file at its close.
#include "core/error_report.h"

#include <iostream>

#include "core/output.h"
#include "core/script_state.h"

namespace {

// The error output, or standard error before the pointers are set up.
std::ostream& errorStream()
{
    return Output::StdErr ? *Output::StdErr : std::cerr;
}

}  // namespace

std::string ErrorText(const std::string& message)
{
    return "ERROR\n\n" + message + ScriptState::getLocation() + "\n\n";
}

void ErrorExit(const std::string& message) { ReportAndExit(ErrorText(message)); }

void ReportAndExit(const std::string& text)
{
    std::ostream& err = errorStream();
    err << text;
    err.flush();
    Output::Exit(1);
}

namespace {

std::string unableToWrite(const std::string& command, const std::string& name)
{
    return "Error in " + command + " : Unable to write " + name;
}

}  // namespace

void CloseWrittenFile(std::ofstream& file, const std::string& command, const std::string& name)
{
    CloseWrittenFile(file, unableToWrite(command, name));
}

void CloseWrittenFile(std::ofstream& file, const std::string& message)
{
    file.close();
    if (file.fail()) ErrorExit(message);
}

void FlushWrittenFile(std::ofstream& file, const std::string& command, const std::string& name)
{
    file.flush();
    if (file.fail()) ErrorExit(unableToWrite(command, name));
}
