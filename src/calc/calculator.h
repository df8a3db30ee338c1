// The ^Calc calculator: expression evaluation over script arguments, its own
// random generator, and the gamma function used by the model.
#pragma once

#include <string>

#include "random/noise.h"
#include "script/arg_token.h"

class Calc {
public:
    // The calculator's generator; it seeds itself from `seed` on first use
    // while isNoiseInit is false.
    static Noise UserNoise;
    static bool isNoiseInit;
};

// ^Calc( expression ): the value of the expression as text, 20 significant digits.
std::string CalcCaret(ArgTokenList& args);
