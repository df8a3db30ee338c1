// The firing decision of a free-running step: per population the
// Izhikevich model, integrated in sub-steps, or the threshold model with its
// optional relative-refractory threshold curves; forced firing of driven
// neurons; the variable K conductance; and the Izhikevich rows handed back
// for recording.
#pragma once

#include "engine/step_params.h"
#include "model/x_input.h"
#include "store/system_var.h"

// Opens a new, empty entry at the front of Fired, rebuilds zi, and fires the
// neurons of every population by its model. With IzhTrackData on, V and U
// are emptied first and get one row of ni values per sub-step and
// Izhikevich population. An Izhikevich population with an IzhTimeThresh
// that cannot split the step ends the run.
void CalcSomaResponse(const StepParams& params, const xInput& input, Matrix& V, Matrix& U);
