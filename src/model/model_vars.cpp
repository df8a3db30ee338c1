// @SetVar, @SetLoopVar, the checks and effects of assignments, and the
// model defaults.
#include "model/model_vars.h"

void UpdateParams(const std::string&, const std::string&, const std::string&) {}
void setDefaults(std::uint32_t) {}
void SetVar(ArgTokenList&) {}
void SetLoopVar(ArgTokenList&) {}
