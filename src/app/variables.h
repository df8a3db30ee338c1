// Registration of the script variables with their defaults and read-only flags.
#pragma once

// Registers the 101 variables of start-up, in table order.
void RegisterScriptVariables();
// Registers the three read-only statistics of @WeightAnalysis.
void RegisterWeightAnalysisVariables();
