// The TT800 generator: seeding, state regeneration, tempering, and the
// uniform, normal, integer and Bernoulli fills built on its deviates.
#include "random/noise.h"

#include <climits>
#include <cmath>
#include <iostream>

#include "core/output.h"
#include "random/tt800.h"

namespace {

// The initial state words of the TT800 reference generator of 1996. The
// seeding keeps the differences between consecutive words; the first entry is
// replaced by the seed and therefore never used.
constexpr std::uint64_t kInitialWords[25] = {
    0x95f24dab, 0x0b685215, 0xe76ccae7, 0xaf3ec239, 0x715fad23,
    0x24a590ad, 0x69e4b5ef, 0xbf456141, 0x96bc1b7b, 0xa7bdf825,
    0xc1de75b7, 0x8858a9c9, 0x2da87693, 0xb657f9dd, 0xffdc8a9f,
    0x8121da71, 0x8b823ecb, 0x885d05f5, 0x4e20cd47, 0x5a9ad5d9,
    0x512c0c03, 0xea857ccd, 0x4cc1d30f, 0x8891a8a1, 0xa6b7aadb};

// The state words discarded after seeding.
constexpr int kWarmUpDraws = 100;

// Not 2*pi to full precision: the angle of the Box-Muller transform uses
// exactly this constant.
constexpr double kTwoPi = 6.28318530718;

// The largest tempered word; deviates are word / kMaxWord, so 0 and 1 occur.
constexpr double kMaxWord = 4294967295.0;

// Box-Muller on a vector that already holds n deviates. Odd n draws one
// further deviate for the last element. The float form computes in double
// from the stored float values and stores each result rounded to float.
template <typename T>
void BoxMuller(Noise& noise, T* v, int n)
{
    int i = 0;
    for (; i + 1 < n; i += 2) {
        const double r = std::sqrt(-2.0 * std::log(static_cast<double>(v[i])));
        const double theta = kTwoPi * static_cast<double>(v[i + 1]);
        v[i] = static_cast<T>(r * std::cos(theta));
        v[i + 1] = static_cast<T>(r * std::sin(theta));
    }
    if (i < n) {
        const double r = std::sqrt(-2.0 * std::log(static_cast<double>(v[i])));
        const double theta = kTwoPi * noise.TRandDbl();
        v[i] = static_cast<T>(r * std::cos(theta));
    }
}

}  // namespace

Noise::Noise(const unsigned long& seed, const char& type)
{
    Reset(seed, type);
}

void Noise::Reset(const unsigned long& seed, const char& type)
{
    if (type != 't' && type != 'T') {
        std::cerr << "Noise type " << type << "unknown. Must be 't'." << std::endl;
        Output::Exit(1);
    }
    TRandInit(seed);
    initialised = 1;
}

void Noise::TRandInit(const unsigned long& seed)
{
    k = 0;
    x[0] = seed;
    for (int i = 1; i < Tt800StateWords; ++i) x[i] = x[i - 1] + kInitialWords[i];
    mag01[0] = 0;
    mag01[1] = 0x8ebfd028;
    for (int i = 0; i < kWarmUpDraws; ++i) {
        if (k == Tt800StateWords) Regenerate();
        ++k;
    }
}

// Out of line, so that a draw, which regenerates once in 25 words, stays
// small enough to be inlined where it is drawn.
[[gnu::noinline]] void Noise::Regenerate()
{
    Tt800Regenerate(x, mag01);
    k = 0;
}

std::uint32_t Noise::NextWord()
{
    if (k == Tt800StateWords) Regenerate();
    const std::uint64_t y = x[k];
    ++k;
    return Tt800Temper(y);
}

double Noise::TRandDbl()
{
    return static_cast<double>(NextWord()) / kMaxWord;
}

void Noise::TRandDblVect(double* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = TRandDbl();
}

void Noise::TRandFltVect(float* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(TRandDbl());
}

void Noise::TRandDblMat(double** out, int rows, int cols)
{
    for (int r = 0; r < rows; ++r) TRandDblVect(out[r], cols);
}

void Noise::TRandFltMat(float** out, int rows, int cols)
{
    for (int r = 0; r < rows; ++r) TRandFltVect(out[r], cols);
}

// Scaling element by element gives the same values and draw order as drawing a
// whole matrix first and scaling it afterwards.
void Noise::Uniform(double* out, const int& n, const double& low, const double& high)
{
    const double range = high - low;
    for (int i = 0; i < n; ++i) out[i] = TRandDbl() * range + low;
}

void Noise::Uniform(float* out, const int& n, const double& low, const double& high)
{
    const float range = static_cast<float>(high - low);
    const float base = static_cast<float>(low);
    for (int i = 0; i < n; ++i) {
        const float u = static_cast<float>(TRandDbl());
        const float scaled = u * range;
        out[i] = scaled + base;
    }
}

void Noise::Uniform(double** out, const int& rows, const int& cols, const double& low,
                    const double& high)
{
    for (int r = 0; r < rows; ++r) Uniform(out[r], cols, low, high);
}

void Noise::Uniform(float** out, const int& rows, const int& cols, const double& low,
                    const double& high)
{
    for (int r = 0; r < rows; ++r) Uniform(out[r], cols, low, high);
}

void Noise::Normal(double* out, const int& n, const double& mean, const double& sd)
{
    TRandDblVect(out, n);
    BoxMuller(*this, out, n);
    for (int i = 0; i < n; ++i) out[i] = out[i] * sd + mean;
}

void Noise::Normal(float* out, const int& n, const double& mean, const double& sd)
{
    const float sdf = static_cast<float>(sd);
    const float meanf = static_cast<float>(mean);
    TRandFltVect(out, n);
    BoxMuller(*this, out, n);
    for (int i = 0; i < n; ++i) {
        const float scaled = out[i] * sdf;
        out[i] = scaled + meanf;
    }
}

void Noise::Normal(double** out, const int& rows, const int& cols, const double& mean,
                   const double& sd)
{
    for (int r = 0; r < rows; ++r) Normal(out[r], cols, mean, sd);
}

void Noise::Normal(float** out, const int& rows, const int& cols, const double& mean,
                   const double& sd)
{
    for (int r = 0; r < rows; ++r) Normal(out[r], cols, mean, sd);
}

int Noise::RandIntValue(int low, int high)
{
    // high + 1 is formed in double so that high = INT_MAX does not overflow.
    const double top = (static_cast<double>(high) + 1.0) - FloatEpsilon;
    const double lowd = static_cast<double>(low);
    const double value = lowd + TRandDbl() * (top - lowd);
    // Truncation toward zero. Only ranges reaching the ends of int can give a
    // value outside it (at a deviate of exactly 1); those are held at the end
    // instead of overflowing the conversion.
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

void Noise::RandInt(int* out, const int& n, const int& low, const int& high)
{
    for (int i = 0; i < n; ++i) out[i] = RandIntValue(low, high);
}

void Noise::RandInt(int** out, const int& rows, const int& cols, const int& low,
                    const int& high)
{
    for (int r = 0; r < rows; ++r) RandInt(out[r], cols, low, high);
}

void Noise::Bernoulli(int* out, const int& n, const double& p)
{
    for (int i = 0; i < n; ++i) out[i] = (p > 1.0 || p > TRandDbl()) ? 1 : 0;
}

void Noise::Bernoulli(bool* out, const int& n, const double& p)
{
    for (int i = 0; i < n; ++i) out[i] = p > 1.0 || p > TRandDbl();
}

void Noise::Bernoulli(int** out, const int& rows, const int& cols, const double& p)
{
    for (int r = 0; r < rows; ++r) Bernoulli(out[r], cols, p);
}

void Noise::Bernoulli(bool** out, const int& rows, const int& cols, const double& p)
{
    for (int r = 0; r < rows; ++r) Bernoulli(out[r], cols, p);
}
