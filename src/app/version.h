// The version texts shown in the banner and held by read-only variables.
#pragma once

#include <string>

extern const std::string SolvaneVersionText;
extern const std::string SolvaneLastUpdateText;
extern const std::string SolvaneLastUpdateAuth;
// The date of the build, as "Jan 24 2011".
extern const std::string SolvaneBuildDate;
