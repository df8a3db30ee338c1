// The banner-less fatal report of the model commands and the -params pair check.
#include "model/model_report.h"

#include "core/error_report.h"
#include "core/script_state.h"

void PlainErrorExit(const std::string& message) { ReportAndExit(message + ScriptState::getLocation() + "\n\n"); }

void CheckParameterPairs(const std::vector<std::string>& params)
{
    if (params.size() % 2 != 0)
        PlainErrorExit("Odd number of arguments to Params. Number of arguments must be even as they are given "
                       "as pair of parameter, value.");
}
