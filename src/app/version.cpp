// The version texts; the editor's login name and the build date are fixed
// when the program is built.
#include "app/version.h"

#ifndef SOLVANE_LOGIN
#define SOLVANE_LOGIN "unknown"
#endif

const std::string SolvaneVersionText = "Solvane v2.A.1 (single-processor)";
const std::string SolvaneLastUpdateText = "Last changed on Wed Mar 17 07:41:13 EST 2010";
const std::string SolvaneLastUpdateAuth = std::string("Last changed by ") + SOLVANE_LOGIN;
const std::string SolvaneBuildDate = __DATE__;
