// Unit tests of the Noise generator: the exact word stream, seeding and reset,
// how many deviates each fill consumes, and the arithmetic of every fill.
#include "random/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTwoPi = 6.28318530718;

// The first n deviates of a generator freshly reset with the seed.
std::vector<double> Reference(unsigned long seed, int n)
{
    Noise g(seed, 't');
    std::vector<double> v(n);
    for (double& d : v) d = g.TRandDbl();
    return v;
}

// Undoes the output tempering, so that a test can place a chosen output word
// as the next one the generator delivers.
std::uint32_t Untemper(std::uint32_t z)
{
    std::uint32_t y = z ^ (z >> 16);
    std::uint32_t a = y;
    for (int i = 0; i < 3; ++i) a = y ^ ((a << 15) & 0xdb8b0000u);
    std::uint32_t b = a;
    for (int i = 0; i < 5; ++i) b = a ^ ((b << 7) & 0x2b5b2500u);
    return b;
}

void PlaceNextWord(Noise& g, std::uint32_t word)
{
    g.k = 24;
    g.x[24] = Untemper(word);
}

// Row pointers over a contiguous rows x cols block (a plain array, so that
// bool works too); values() gives the elements in row order.
template <typename T>
struct Matrix {
    Matrix(int rows, int cols) : size(rows * cols), block(new T[rows * cols]()), ptrs(rows)
    {
        for (int r = 0; r < rows; ++r) ptrs[r] = block.get() + r * cols;
    }
    std::vector<T> values() const { return std::vector<T>(block.get(), block.get() + size); }
    int size;
    std::unique_ptr<T[]> block;
    std::vector<T*> ptrs;
};

TEST(NoiseTest, FirstWordsOfKnownSeeds)
{
    struct Case { unsigned long seed; std::vector<std::uint32_t> words; std::vector<double> deviates; };
    const Case cases[] = {
        {1, {0x539cfa8f, 0x42e68e8b, 0x9fc05b5c},
         {0.32661405562577167, 0.26133051776823835, 0.6240288830883868}},
        {2, {0x8712f025}, {0.527632722055454}},
    };
    for (const Case& c : cases) {
        Noise g(c.seed, 't');
        EXPECT_EQ(g.initialised, 1);
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            const double u = g.TRandDbl();
            EXPECT_EQ(u, c.words[i] / 4294967295.0) << "seed " << c.seed << " word " << i;
            EXPECT_EQ(u, c.deviates[i]) << "seed " << c.seed << " word " << i;
        }
    }
}

TEST(NoiseTest, SeedingAndResetRepeatTheSequence)
{
    const std::vector<double> ref = Reference(7, 80);  // crosses several regenerations

    Noise unseeded;
    EXPECT_EQ(unseeded.initialised, 0);
    unseeded.TRandInit(7);
    EXPECT_EQ(unseeded.initialised, 0);  // TRandInit leaves the flag alone

    Noise upper(7, 'T');
    Noise restarted(7, 't');
    for (int i = 0; i < 37; ++i) restarted.TRandDbl();
    restarted.Reset(7, 't');
    Noise reseeded(3, 't');
    reseeded.TRandDbl();
    reseeded.Reset(7, 't');

    for (int i = 0; i < 80; ++i) {
        EXPECT_EQ(unseeded.TRandDbl(), ref[i]) << i;
        EXPECT_EQ(upper.TRandDbl(), ref[i]) << i;
        EXPECT_EQ(restarted.TRandDbl(), ref[i]) << i;
        EXPECT_EQ(reseeded.TRandDbl(), ref[i]) << i;
    }
    // The state is 64 bits wide for large seeds as well.
    EXPECT_NE(Reference(1, 3), Reference(1ul + (1ul << 32), 3));
}

TEST(NoiseTest, DeviatesConsumedByEachFill)
{
    struct Case { const char* what; std::function<void(Noise&)> fill; int consumed; };
    const Case cases[] = {
        {"Normal double n=3", [](Noise& g) { double v[3]; g.Normal(v, 3, 0.0, 1.0); }, 4},
        {"Normal float n=3", [](Noise& g) { float v[3]; g.Normal(v, 3, 0.0, 1.0); }, 4},
        {"Normal double n=1", [](Noise& g) { double v[1]; g.Normal(v, 1, 0.0, 1.0); }, 2},
        {"Normal n=4", [](Noise& g) { double v[4]; g.Normal(v, 4, 0.0, 1.0); }, 4},
        {"Normal n=0", [](Noise& g) { g.Normal(static_cast<double*>(nullptr), 0, 0.0, 1.0); }, 0},
        {"Normal double 2x3", [](Noise& g) { Matrix<double> m(2, 3); g.Normal(m.ptrs.data(), 2, 3, 0.0, 1.0); }, 8},
        {"Normal float 2x3", [](Noise& g) { Matrix<float> m(2, 3); g.Normal(m.ptrs.data(), 2, 3, 0.0, 1.0); }, 8},
        {"Bernoulli int p=1.5", [](Noise& g) { int v[5]; g.Bernoulli(v, 5, 1.5); }, 0},
        {"Bernoulli bool 2x3 p=1.5", [](Noise& g) { Matrix<bool> m(2, 3); g.Bernoulli(m.ptrs.data(), 2, 3, 1.5); }, 0},
        {"Bernoulli int p=1", [](Noise& g) { int v[5]; g.Bernoulli(v, 5, 1.0); }, 5},
        {"Bernoulli bool p=0", [](Noise& g) { bool v[5]; g.Bernoulli(v, 5, 0.0); }, 5},
        {"Uniform float 2x3", [](Noise& g) { Matrix<float> m(2, 3); g.Uniform(m.ptrs.data(), 2, 3, -1.0, 1.0); }, 6},
        {"RandInt 2x3", [](Noise& g) { Matrix<int> m(2, 3); g.RandInt(m.ptrs.data(), 2, 3, 0, 9); }, 6},
        {"TRandFltMat 3x0", [](Noise& g) { Matrix<float> m(3, 0); g.TRandFltMat(m.ptrs.data(), 3, 0); }, 0},
    };
    const std::vector<double> ref = Reference(11, 20);
    for (const Case& c : cases) {
        Noise g(11, 't');
        c.fill(g);
        const double next = g.TRandDbl();
        int consumed = 0;
        while (consumed < 20 && ref[consumed] != next) ++consumed;
        EXPECT_EQ(consumed, c.consumed) << c.what;
    }
}

TEST(NoiseTest, MatrixFillsMatchVectorFillsRowByRow)
{
    // TRand, Uniform, RandInt and Bernoulli matrices take the deviates in the
    // same order as one vector of rows * cols elements.
    Noise a(5, 't'), b(5, 't');
    Matrix<double> md(2, 3); std::vector<double> vd(6);
    a.TRandDblMat(md.ptrs.data(), 2, 3); b.TRandDblVect(vd.data(), 6);
    EXPECT_EQ(md.values(), vd);
    Matrix<float> mf(2, 3); std::vector<float> vf(6);
    a.TRandFltMat(mf.ptrs.data(), 2, 3); b.TRandFltVect(vf.data(), 6);
    EXPECT_EQ(mf.values(), vf);
    a.Uniform(md.ptrs.data(), 2, 3, -2.0, 3.0); b.Uniform(vd.data(), 6, -2.0, 3.0);
    EXPECT_EQ(md.values(), vd);
    a.Uniform(mf.ptrs.data(), 2, 3, -2.0, 3.0); b.Uniform(vf.data(), 6, -2.0, 3.0);
    EXPECT_EQ(mf.values(), vf);
    Matrix<int> mi(2, 3); std::vector<int> vi(6);
    a.RandInt(mi.ptrs.data(), 2, 3, 0, 99); b.RandInt(vi.data(), 6, 0, 99);
    EXPECT_EQ(mi.values(), vi);
    a.Bernoulli(mi.ptrs.data(), 2, 3, 0.5); b.Bernoulli(vi.data(), 6, 0.5);
    EXPECT_EQ(mi.values(), vi);
    Matrix<bool> mb(2, 3); bool vb[6];
    a.Bernoulli(mb.ptrs.data(), 2, 3, 0.5); b.Bernoulli(vb, 6, 0.5);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mb.block[i], vb[i]) << i;
}

TEST(NoiseTest, UniformArithmeticInDoubleAndFloat)
{
    const double low = 0.1, high = 0.7;
    const std::vector<double> ref = Reference(9, 8);
    Noise gd(9, 't'), gf(9, 't');
    double d[8];
    float f[8];
    gd.Uniform(d, 8, low, high);
    gf.Uniform(f, 8, low, high);
    bool floatDiffers = false;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(d[i], ref[i] * (high - low) + low) << i;
        const float scaled = static_cast<float>(ref[i]) * static_cast<float>(high - low);
        const float expected = scaled + static_cast<float>(low);
        EXPECT_EQ(f[i], expected) << i;
        floatDiffers |= f[i] != static_cast<float>(d[i]);
    }
    EXPECT_TRUE(floatDiffers) << "float form must scale in float, not round the double result";

    // low == high fills every element with low.
    gd.Uniform(d, 8, 2.5, 2.5);
    gf.Uniform(f, 8, 0.3, 0.3);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(d[i], 2.5);
        EXPECT_EQ(f[i], 0.3f);
    }
}

TEST(NoiseTest, NormalBoxMullerPerRow)
{
    const double mean = 0.1, sd = 0.3;  // not exact in float
    const std::vector<double> u = Reference(13, 8);
    auto r = [&](double v) { return std::sqrt(-2.0 * std::log(v)); };

    // A 2 x 3 matrix: each row is filled, transformed and given its extra
    // deviate before the next row begins.
    Noise gd(13, 't');
    Matrix<double> md(2, 3);
    gd.Normal(md.ptrs.data(), 2, 3, mean, sd);
    for (int row = 0; row < 2; ++row) {
        const double* w = &u[4 * row];
        const double* out = md.ptrs[row];
        EXPECT_EQ(out[0], r(w[0]) * std::cos(kTwoPi * w[1]) * sd + mean) << row;
        EXPECT_EQ(out[1], r(w[0]) * std::sin(kTwoPi * w[1]) * sd + mean) << row;
        EXPECT_EQ(out[2], r(w[2]) * std::cos(kTwoPi * w[3]) * sd + mean) << row;
    }

    // The float form stores rounded deviates, transforms them in double,
    // stores the result as float and scales in float. The extra deviate of
    // the odd element is used in double.
    Noise gf(13, 't');
    float f[3];
    gf.Normal(f, 3, mean, sd);
    const float uf[3] = {static_cast<float>(u[0]), static_cast<float>(u[1]),
                         static_cast<float>(u[2])};
    const float z[3] = {
        static_cast<float>(r(uf[0]) * std::cos(kTwoPi * static_cast<double>(uf[1]))),
        static_cast<float>(r(uf[0]) * std::sin(kTwoPi * static_cast<double>(uf[1]))),
        static_cast<float>(r(uf[2]) * std::cos(kTwoPi * u[3]))};
    for (int i = 0; i < 3; ++i) {
        const float scaled = z[i] * static_cast<float>(sd);
        EXPECT_EQ(f[i], scaled + static_cast<float>(mean)) << i;
    }
}

TEST(NoiseTest, RandIntAndBernoulliAtTheEndsOfTheDeviate)
{
    // The placed words give deviates of exactly 0 and exactly 1.
    Noise g(1, 't');
    PlaceNextWord(g, 0xffffffffu);
    EXPECT_EQ(g.TRandDbl(), 1.0);
    PlaceNextWord(g, 0u);
    EXPECT_EQ(g.TRandDbl(), 0.0);

    struct Case { std::uint32_t word; int low, high, expected; };
    const Case cases[] = {
        {0xffffffffu, 0, 9, 9}, {0u, 0, 9, 0}, {0xffffffffu, 4, 4, 4}, {0u, 4, 4, 4},
        {0xffffffffu, 0, 2147483647, 2147483647},  // held at the end of int
    };
    for (const Case& c : cases) {
        PlaceNextWord(g, c.word);
        int v = -1;
        g.RandInt(&v, 1, c.low, c.high);
        EXPECT_EQ(v, c.expected) << std::hex << c.word << std::dec << " " << c.low << ".." << c.high;
    }

    int same[50];
    g.RandInt(same, 50, 7, 7);
    for (int v : same) EXPECT_EQ(v, 7);

    // p = 1 gives 1 except where the deviate is exactly 1.
    PlaceNextWord(g, 0xffffffffu);
    int b = -1;
    g.Bernoulli(&b, 1, 1.0);
    EXPECT_EQ(b, 0);
    PlaceNextWord(g, 0xfffffffeu);
    g.Bernoulli(&b, 1, 1.0);
    EXPECT_EQ(b, 1);
    bool flags[20];
    g.Bernoulli(flags, 20, 1.5);
    for (bool f : flags) EXPECT_TRUE(f);
    g.Bernoulli(flags, 20, 0.0);
    for (bool f : flags) EXPECT_FALSE(f);
}

TEST(NoiseDeathTest, UnknownTypeLetterEndsTheProcess)
{
    for (char letter : {'x', 'u', 'm'}) {
        const std::string message =
            std::string("^Noise type ") + letter + "unknown\\. Must be 't'\\.\n$";
        EXPECT_EXIT(Noise(1, letter), testing::ExitedWithCode(1), message);
        Noise g(1, 't');
        EXPECT_EXIT(g.Reset(2, letter), testing::ExitedWithCode(1), message);
    }
}

}  // namespace
