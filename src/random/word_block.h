// Blocks of generator words: DrawWords fills an array with the next tempered
// 32-bit words of a Noise generator, vectorised where the CPU allows it, and
// FailureWord turns a transmission probability into the word threshold that
// decides a delivery without forming the deviate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "random/noise.h"

// The ways DrawWords can compute the words. Every path gives the same words
// and leaves the generator in the same state; they differ only in speed.
enum class WordPath {
    Scalar,  // one word at a time, as the generator's own draws
    Avx2,    // four state words per vector, eight words tempered at once
    Avx512,  // eight state words per vector, sixteen words tempered at once
};

// What the vector paths ask of the CPU and its operating system: the
// answers of CpuRunsAvx2 and CpuRunsAvx512f.
struct CpuVectorSupport {
    bool avx2 = false;
    bool avx512f = false;
};

// Whether this build can run the path on a CPU with that support. Scalar is
// always supported.
bool WordPathRunsOn(WordPath path, CpuVectorSupport cpu);

// Whether this CPU (and its operating system) can run the path:
// WordPathRunsOn with this CPU's answers.
bool WordPathSupported(WordPath path);

// The path DrawWords uses: the fastest supported one, unless SelectWordPath
// chose another.
WordPath SelectedWordPath();

// Makes DrawWords use the path from now on (for tests and benchmarks that
// compare the paths). Returns false, and changes nothing, when the CPU does
// not support it.
bool SelectWordPath(WordPath path);

// Fills out[0..n-1] with the next n tempered words of the generator: exactly
// the words, in the same order, that n single draws would deliver (word w is
// the deviate w / 4294967295.0), and the generator is left with the same
// state words and the same k as after those n draws, so block and single
// draws can be mixed freely. n = 0 writes and draws nothing. The generator
// must have been seeded.
void DrawWords(Noise& noise, std::uint32_t* out, std::size_t n);

// Above every 32-bit word: the FailureWord of a probability for which no
// deviate is ever at least the probability.
inline constexpr std::uint64_t NeverFails = std::uint64_t{1} << 32;

// The smallest 32-bit word w with static_cast<double>(w) / 4294967295.0 >= p,
// or NeverFails when there is none (p > 1, or p not a number). For every
// word w, (w / 4294967295.0 >= p) is exactly (w >= FailureWord(p)), so a
// delivery that fails when its deviate is at least transmitProb fails when
// its word is at least FailureWord(transmitProb). Callers that draw no
// deviate at all for transmitProb > 1 must still skip the draw: NeverFails
// only says that a drawn word never fails.
std::uint64_t FailureWord(double p);
