// Unit tests of the block word draws and the failure word: every path gives
// the words of the generator's single draws and leaves the same state, over
// long streams and at every block edge, a vector path is offered only where
// the CPU runs its instructions, and the failure word is the exact threshold
// of the double comparison.
#include "random/word_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "random/noise.h"

namespace {

constexpr double kMaxWord = 4294967295.0;

// The word behind the next single deviate. The deviate is word / 4294967295
// rounded once, so multiplying back and rounding gives the word exactly.
std::uint32_t NextSingleWord(Noise& g)
{
    return static_cast<std::uint32_t>(std::llround(g.TRandDbl() * kMaxWord));
}

::testing::AssertionResult SameState(const Noise& block, const Noise& single)
{
    if (block.k != single.k)
        return ::testing::AssertionFailure() << "k " << block.k << " after the block, " << single.k
                                             << " after single draws";
    for (int i = 0; i < 25; ++i)
        if (block.x[i] != single.x[i])
            return ::testing::AssertionFailure() << "state word " << i << ": " << block.x[i] << " after the block, "
                                                 << single.x[i] << " after single draws";
    return ::testing::AssertionSuccess();
}

// Draws n words as a block from one generator and as single draws from the
// other; both must give the same words and end in the same state.
::testing::AssertionResult BlockMatchesSingles(Noise& block, Noise& single, std::size_t n)
{
    std::vector<std::uint32_t> words(n + 1, 0xa5a5a5a5u);
    DrawWords(block, words.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t expected = NextSingleWord(single);
        if (words[i] != expected)
            return ::testing::AssertionFailure() << "word " << i << " of " << n << ": " << words[i]
                                                 << ", single draw " << expected;
    }
    if (words[n] != 0xa5a5a5a5u) return ::testing::AssertionFailure() << "wrote past word " << n;
    return SameState(block, single);
}

std::string PathName(WordPath path)
{
    switch (path) {
    case WordPath::Scalar: return "Scalar";
    case WordPath::Avx2: return "Avx2";
    case WordPath::Avx512: return "Avx512";
    }
    return "?";
}

// Runs each test once per path, skipping the paths this CPU lacks, and puts
// the previous choice back afterwards.
class WordBlockPath : public ::testing::TestWithParam<WordPath> {
protected:
    void SetUp() override
    {
        if (!WordPathSupported(GetParam())) GTEST_SKIP() << PathName(GetParam()) << " is not supported here";
        ASSERT_TRUE(SelectWordPath(GetParam()));
    }
    void TearDown() override { SelectWordPath(previous_); }

private:
    WordPath previous_ = SelectedWordPath();
};

TEST_P(WordBlockPath, FirstWordsOfKnownSeeds)
{
    struct Case { unsigned long seed; std::vector<std::uint32_t> words; };
    const Case cases[] = {{1, {0x539cfa8f, 0x42e68e8b, 0x9fc05b5c}}, {2, {0x8712f025}}};
    for (const Case& c : cases) {
        Noise g(c.seed, 't');
        std::vector<std::uint32_t> words(c.words.size());
        DrawWords(g, words.data(), words.size());
        EXPECT_EQ(words, c.words) << "seed " << c.seed;
    }
}

// Millions of words in blocks of mixed sizes, with seeds whose state words
// carry high bits (the largest seeds wrap the 64-bit seeding sums).
TEST_P(WordBlockPath, LongStreamsMatchSingleDraws)
{
    const unsigned long seeds[] = {1, 0, 987654321, 0xfedcba9876543210ul, 0xfffffffffffffffful};
    const std::size_t sizes[] = {1024, 1, 4097, 25, 333, 50000, 24, 26, 7};
    for (unsigned long seed : seeds) {
        Noise block(seed, 't'), single(seed, 't');
        std::size_t drawn = 0;
        for (std::size_t b = 0; drawn < 1500000; ++b) {
            const std::size_t n = sizes[b % std::size(sizes)];
            ASSERT_TRUE(BlockMatchesSingles(block, single, n)) << "seed " << seed << " after " << drawn << " words";
            drawn += n;
        }
    }
}

// Every block length that ends before, at or after up to three regenerations,
// from every position k in the state (k = 0 delivers x[0] without
// regenerating, k = 25 regenerates first).
TEST_P(WordBlockPath, EveryLengthFromEveryOffset)
{
    Noise base(20240607, 't');
    for (int i = 0; i < 37; ++i) base.TRandDbl();
    for (int k = 0; k <= 25; ++k) {
        for (std::size_t n = 0; n <= 80; ++n) {
            Noise block = base, single = base;
            block.k = single.k = k;
            ASSERT_TRUE(BlockMatchesSingles(block, single, n)) << "k " << k << ", n " << n;
        }
    }
}

// Single draws and blocks interleaved on one generator, as a caller that
// mixes them would.
TEST_P(WordBlockPath, MixedSingleAndBlockDraws)
{
    Noise block(31, 't'), single(31, 't');
    std::mt19937 schedule(5);
    std::uniform_int_distribution<int> kind(0, 2), length(0, 120);
    for (int op = 0; op < 20000; ++op) {
        if (kind(schedule) == 0) {
            const int singles = length(schedule) % 30;
            for (int i = 0; i < singles; ++i) ASSERT_EQ(block.TRandDbl(), single.TRandDbl()) << "op " << op;
        } else {
            ASSERT_TRUE(BlockMatchesSingles(block, single, static_cast<std::size_t>(length(schedule))))
                << "op " << op;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, WordBlockPath,
                         ::testing::Values(WordPath::Scalar, WordPath::Avx2, WordPath::Avx512),
                         [](const ::testing::TestParamInfo<WordPath>& info) { return PathName(info.param); });

TEST(WordPathSelection, DefaultsToTheFastestSupportedAndRefusesUnsupported)
{
    const WordPath fastest = WordPathSupported(WordPath::Avx512) ? WordPath::Avx512
                             : WordPathSupported(WordPath::Avx2) ? WordPath::Avx2
                                                                 : WordPath::Scalar;
    EXPECT_EQ(SelectedWordPath(), fastest);
    EXPECT_TRUE(WordPathSupported(WordPath::Scalar));
    for (WordPath path : {WordPath::Scalar, WordPath::Avx2, WordPath::Avx512}) {
        const WordPath before = SelectedWordPath();
        const bool supported = WordPathSupported(path);
        EXPECT_EQ(SelectWordPath(path), supported) << PathName(path);
        EXPECT_EQ(SelectedWordPath(), supported ? path : before) << PathName(path);
    }
    SelectWordPath(fastest);
}

// The paths offered for every answer of the CPU checks: a vector path needs
// its instructions, AVX-512 also AVX2 (which the compiler may use in code
// built for AVX-512F; a hypervisor can report AVX-512F without it), and a
// build without the vector paths (other than x86-64) offers only the scalar
// one, whatever the CPU says.
TEST(WordPathSelection, VectorPathsOnlyWhereTheCpuRunsTheirInstructions)
{
#if defined(__x86_64__)
    constexpr bool built = true;
#else
    constexpr bool built = false;
#endif
    struct Case {
        bool avx2, avx512f, offersAvx2, offersAvx512;
    };
    const Case cases[] = {
        {false, false, false, false},
        {true, false, true, false},
        {false, true, false, false},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "avx2 " << c.avx2 << ", avx512f " << c.avx512f);
        const CpuVectorSupport cpu{.avx2 = c.avx2, .avx512f = c.avx512f};
        EXPECT_TRUE(WordPathRunsOn(WordPath::Scalar, cpu));
        EXPECT_EQ(WordPathRunsOn(WordPath::Avx2, cpu), built && c.offersAvx2);
        EXPECT_EQ(WordPathRunsOn(WordPath::Avx512, cpu), built && c.offersAvx512);
    }
}

// The failure word against its definition: the smallest word whose deviate
// is at least p, or NeverFails when even the deviate 1 is below p.
::testing::AssertionResult IsThreshold(double p)
{
    const std::uint64_t w = FailureWord(p);
    if (w == NeverFails) {
        if (1.0 >= p) return ::testing::AssertionFailure() << "NeverFails although 1 >= " << p;
        return ::testing::AssertionSuccess();
    }
    if (w > 0xffffffffu) return ::testing::AssertionFailure() << "word " << w << " beyond 32 bits";
    if (!(static_cast<double>(w) / kMaxWord >= p))
        return ::testing::AssertionFailure() << "word " << w << " is below p = " << p;
    if (w > 0 && static_cast<double>(w - 1) / kMaxWord >= p)
        return ::testing::AssertionFailure() << "word " << w - 1 << " already reaches p = " << p;
    return ::testing::AssertionSuccess();
}

TEST(FailureWord, KnownThresholds)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double p; std::uint64_t word; };
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {-0.25, 0},
        {-inf, 0},
        {std::numeric_limits<double>::denorm_min(), 1},
        {1e-300, 1},
        {0.5, 0x80000000u},
        {std::nextafter(1.0, 0.0), 0xffffffffu},
        {1.0, 0xffffffffu},
        {std::nextafter(1.0, 2.0), NeverFails},
        {1.5, NeverFails},
        {inf, NeverFails},
        {std::numeric_limits<double>::quiet_NaN(), NeverFails},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureWord(c.p), c.word) << "p = " << c.p;
        EXPECT_TRUE(IsThreshold(c.p));
    }
}

// The probabilities the network uses (1 - synFailRate held as a float), p
// exactly at a word's deviate and one step either side of it, and random p.
TEST(FailureWord, IsTheExactThresholdOfTheDoubleComparison)
{
    std::vector<double> ps = {0.3, 0.2, 0.7, 0.8, 0.1, 0.9, 1e-9, 1.0 - 1e-9};
    for (float rate : {0.0f, 0.1f, 0.2f, 0.3f, 0.5f, 0.95f}) ps.push_back(static_cast<double>(1.0f - rate));
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) ps.push_back(unit(rng));
    for (std::uint32_t w : {1u, 2u, 0x80000000u, 0x4ccccccdu, 0xfffffffeu, 0x12345678u}) {
        const double at = static_cast<double>(w) / kMaxWord;
        EXPECT_EQ(FailureWord(at), w);
        EXPECT_EQ(FailureWord(std::nextafter(at, 0.0)), w);
        EXPECT_EQ(FailureWord(std::nextafter(at, 2.0)), std::uint64_t{w} + 1);
    }
    for (double p : ps) ASSERT_TRUE(IsThreshold(p));

    // Word against word: the integer test decides as the deviate test does.
    std::uniform_int_distribution<std::uint32_t> word;
    for (double p : {0.3, 0.2, static_cast<double>(1.0f - 0.3f), 1.0, 0.0}) {
        const std::uint64_t threshold = FailureWord(p);
        for (int i = 0; i < 20000; ++i) {
            const std::uint32_t w = word(rng);
            ASSERT_EQ(static_cast<double>(w) / kMaxWord >= p, w >= threshold) << "p = " << p << ", word " << w;
        }
        for (std::uint64_t w : {threshold - 1, threshold}) {
            if (w > 0xffffffffu) continue;
            EXPECT_EQ(static_cast<double>(w) / kMaxWord >= p, w >= threshold) << "p = " << p << ", word " << w;
        }
    }
}

}  // namespace
