// The banner-less fatal report of the model commands.
#include "model/model_report.h"

#include <iostream>

#include "core/output.h"
#include "core/script_state.h"

void PlainErrorExit(const std::string& message)
{
    std::ostream& err = Output::StdErr ? *Output::StdErr : std::cerr;
    err << message << ScriptState::getLocation() << "\n\n";
    err.flush();
    Output::Exit(1);
}
