// The common fatal error report: "ERROR", the message, the script position,
// then the end of the process with status 1.
#pragma once

#include <string>

// "ERROR\n\n" + message + location text + "\n\n".
std::string ErrorText(const std::string& message);

// Writes ErrorText(message) on *Output::StdErr and ends the process with 1.
[[noreturn]] void ErrorExit(const std::string& message);
