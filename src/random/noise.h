// Noise: the TT800 random generator (25 words of 64-bit state, 1996 tempering)
// with its own seeding, and draws of uniform, normal, integer and Bernoulli
// numbers into caller-owned scalars, vectors and matrices.
#pragma once

#include <cstdint>

// The single-precision machine epsilon, 2^-23, as a double. Random index
// draws take u * (n - FloatEpsilon) so that a deviate of exactly 1 never
// reaches n.
inline constexpr double FloatEpsilon = 1.1920928955078125e-07;

class Noise {
public:
    // 0 until the first Reset, then 1.
    int initialised = 0;
    // Index of the next state word to deliver; 25 means the state must be
    // regenerated before the next word.
    int k = 0;
    // The generator state. The words are kept at full 64-bit width: bits above
    // bit 31 shift down during regeneration and take part in the sequence.
    std::uint64_t x[25] = {};
    // The twist table.
    std::uint64_t mag01[2] = {0, 0x8ebfd028};

    // An unseeded generator; it must be Reset before its first draw.
    Noise() = default;
    // Builds the generator and resets it with the seed and the type letter.
    Noise(const unsigned long& seed, const char& type);

    // Checks the type letter ('t' or 'T', anything else ends the process with
    // status 1) and seeds the generator; sets initialised.
    void Reset(const unsigned long& seed, const char& type);
    // Seeds the generator without the type check; initialised is untouched.
    void TRandInit(const unsigned long& seed);

    // One deviate in [0, 1], both ends included.
    double TRandDbl();
    // Successive deviates into out[0..n-1]; the float forms round each one.
    void TRandDblVect(double* out, int n);
    void TRandFltVect(float* out, int n);
    // Successive deviates into a matrix, row by row.
    void TRandDblMat(double** out, int rows, int cols);
    void TRandFltMat(float** out, int rows, int cols);

    // Uniform numbers between low and high. The float forms scale in float.
    void Uniform(double* out, const int& n, const double& low, const double& high);
    void Uniform(float* out, const int& n, const double& low, const double& high);
    void Uniform(double** out, const int& rows, const int& cols, const double& low,
                 const double& high);
    void Uniform(float** out, const int& rows, const int& cols, const double& low,
                 const double& high);

    // Normal numbers by the Box-Muller transform. An odd count draws one
    // further deviate for its last element; the matrix forms treat each row as
    // a vector of its own.
    void Normal(double* out, const int& n, const double& mean, const double& sd);
    void Normal(float* out, const int& n, const double& mean, const double& sd);
    void Normal(double** out, const int& rows, const int& cols, const double& mean,
                const double& sd);
    void Normal(float** out, const int& rows, const int& cols, const double& mean,
                const double& sd);

    // Integers from low to high (for 0 <= low <= high).
    void RandInt(int* out, const int& n, const int& low, const int& high);
    void RandInt(int** out, const int& rows, const int& cols, const int& low,
                 const int& high);

    // 1 (true) with probability p. For p > 1 no deviate is drawn.
    void Bernoulli(int* out, const int& n, const double& p);
    void Bernoulli(bool* out, const int& n, const double& p);
    void Bernoulli(int** out, const int& rows, const int& cols, const double& p);
    void Bernoulli(bool** out, const int& rows, const int& cols, const double& p);

private:
    // Regenerates all 25 state words and sets k to 0.
    void Regenerate();
    // The next tempered 32-bit output word.
    std::uint32_t NextWord();
    int RandIntValue(int low, int high);
};
