// The common fatal error report: "ERROR", the message, the script position,
// then the end of the process with status 1; the same end for the reports
// that carry no banner and build their own text; and the check that a
// written file took what was written into it.
#pragma once

#include <fstream>
#include <string>

// "ERROR\n\n" + message + location text + "\n\n".
std::string ErrorText(const std::string& message);

// Writes ErrorText(message) on *Output::StdErr and ends the process with 1.
[[noreturn]] void ErrorExit(const std::string& message);

// Writes text as it stands, without a banner, on *Output::StdErr (standard
// error before the output pointers are set up), flushes it and ends the
// process with 1. ErrorExit ends through it; a report whose text is not the
// common one calls it directly.
[[noreturn]] void ReportAndExit(const std::string& text);

// Closes a file that a command wrote and, when what was written did not
// reach it whole (a full disk shows only here), ends the run with "Error in
// <command> : Unable to write <name>": such a file must not pass for written.
void CloseWrittenFile(std::ofstream& file, const std::string& command, const std::string& name);

// The same check for a writer whose report reads otherwise: ends the run
// with message when the file did not take what was written.
void CloseWrittenFile(std::ofstream& file, const std::string& message);

// The check of CloseWrittenFile, with its report, for a file that a command
// keeps open and writes in parts: flushes it, so that each part reaches the
// file as it is written, and ends the run when it did not.
void FlushWrittenFile(std::ofstream& file, const std::string& command, const std::string& name);
