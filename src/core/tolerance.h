// The tolerance of the system's comparisons with zero and of its truth
// tests: 1e-8 held as a float (9.99999993922529e-9). Comparisons in double
// widen this float, so every test uses the same bound.
#pragma once

inline constexpr float FloatTolerance = 1e-8f;
