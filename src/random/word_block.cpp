// Block word draws of the TT800 generator: a scalar loop, an AVX2 and an
// AVX-512 version of the regeneration and tempering, the choice between them
// at run time, and the failure-word threshold.
//
// The vector versions keep the 25 state words in registers at full 64-bit
// width (bits above 31 take part in regeneration) and regenerate them in two
// passes that each have no dependence inside: words 0..17 read only old
// words (x[i + 7] and x[i]), words 18..24 read old x[i] and the new words
// 0..6. Tempering only ever moves bits towards the top before the cut to 32
// bits, so it runs on the low halves of the state words, packed eight or
// sixteen to a vector.
#include "random/word_block.h"

#include <algorithm>
#include <cstring>

#include "core/cpu_features.h"
#include "random/tt800.h"

// The vector paths move single 64-bit lanes between registers and memory
// with intrinsics that only x86-64 has; elsewhere only the scalar path is
// built, whatever the CPU detection says.
#if defined(__x86_64__)
#include <immintrin.h>
#define SOLVANE_WORD_VECTORS 1
#else
#define SOLVANE_WORD_VECTORS 0
#endif

namespace {

void ScalarWords(Noise& g, std::uint32_t* out, std::size_t n)
{
    int k = g.k;
    for (std::size_t i = 0; i < n; ++i) {
        if (k == Tt800StateWords) {
            Tt800Regenerate(g.x, g.mag01);
            k = 0;
        }
        out[i] = Tt800Temper(g.x[k++]);
    }
    g.k = k;
}

#if SOLVANE_WORD_VECTORS

// The walk over the blocks, shared by the vector paths. Ops supplies the
// state in registers, Ops::State, and four steps on it: Load and Store move
// the state words and the twist table between the generator and the
// registers, Regenerate regenerates the 25 words, and Words25 writes their 25
// tempered words. The steps carry the target attribute of their path and this
// walk none, so each path is compiled for its own instruction set only.
// When optimising, the entry of the path, which carries the attribute too,
// inlines the walk and its steps into itself (flatten); at -O0 the walk and
// the steps remain functions of their own, called in turn.
template <typename Ops>
inline void VectorWords(Noise& g, std::uint32_t* out, std::size_t n)
{
    typename Ops::State s;
    Ops::Load(s, g);

    std::uint32_t part[Tt800StateWords];
    int k = g.k;
    std::size_t done = 0;
    if (k < Tt800StateWords) {
        const std::size_t m = std::min<std::size_t>(static_cast<std::size_t>(Tt800StateWords - k), n);
        Ops::Words25(s, part);
        std::memcpy(out, part + k, m * sizeof(std::uint32_t));
        done = m;
        k += static_cast<int>(m);
    }
    for (; n - done >= Tt800StateWords; done += Tt800StateWords) {
        Ops::Regenerate(s);
        Ops::Words25(s, out + done);
        k = Tt800StateWords;
    }
    if (done < n) {
        Ops::Regenerate(s);
        Ops::Words25(s, part);
        std::memcpy(out + done, part, (n - done) * sizeof(std::uint32_t));
        k = static_cast<int>(n - done);
    }

    Ops::Store(s, g);
    g.k = k;
}

// ---- AVX2: state words 4j..4j+3 in v[j], j = 0..6; v[6] holds word 24 in
// lane 0 and nothing of use in lanes 1..3.

// The helpers are always inlined into the steps. The steps cannot be: the
// compilers refuse an always-inline call from the walk, which has no target;
// when optimising, the entry's flatten inlines them, and the walk, instead.
#define SOLVANE_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define SOLVANE_AVX2_STEP __attribute__((target("avx2"))) inline static

struct Avx2State {
    __m256i v[7];
    __m256i m0, m1;  // the twist table, both entries in every lane
};

// (w >> 1) ^ mag01[w & 1] in each lane.
SOLVANE_AVX2 __m256i Avx2Twist(const Avx2State& s, __m256i w)
{
    const __m256d odd = _mm256_castsi256_pd(_mm256_slli_epi64(w, 63));
    const __m256i mag = _mm256_castpd_si256(
        _mm256_blendv_pd(_mm256_castsi256_pd(s.m0), _mm256_castsi256_pd(s.m1), odd));
    return _mm256_xor_si256(_mm256_srli_epi64(w, 1), mag);
}

// Lanes 3 of a and 0..2 of b: words 4j+3..4j+6 from v[j], v[j+1].
SOLVANE_AVX2 __m256i Avx2Across3(__m256i a, __m256i b)
{
    const __m256i mid = _mm256_permute2x128_si256(a, b, 0x21);  // a2 a3 b0 b1
    return _mm256_alignr_epi8(b, mid, 8);                         // a3 b0 b1 b2
}

// Lanes 2, 3 of a and 0, 1 of b.
SOLVANE_AVX2 __m256i Avx2Across2(__m256i a, __m256i b)
{
    return _mm256_permute2x128_si256(a, b, 0x21);
}

// The low halves of the four words of a, then of b, as eight 32-bit lanes.
SOLVANE_AVX2 __m256i Avx2Pack(__m256i a, __m256i b)
{
    const __m256 mixed = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b),
                                           _MM_SHUFFLE(2, 0, 2, 0));  // a0 a1 b0 b1 a2 a3 b2 b3
    return _mm256_permute4x64_epi64(_mm256_castps_si256(mixed), _MM_SHUFFLE(3, 1, 2, 0));
}

SOLVANE_AVX2 __m256i Avx2Temper(__m256i y)
{
    y = _mm256_xor_si256(y,
                         _mm256_and_si256(_mm256_slli_epi32(y, 7), _mm256_set1_epi32(static_cast<int>(Tt800TemperB))));
    y = _mm256_xor_si256(y,
                         _mm256_and_si256(_mm256_slli_epi32(y, 15), _mm256_set1_epi32(static_cast<int>(Tt800TemperC))));
    return _mm256_xor_si256(y, _mm256_srli_epi32(y, 16));
}

struct Avx2Ops {
    using State = Avx2State;

    SOLVANE_AVX2_STEP void Load(State& s, const Noise& g)
    {
        for (int j = 0; j < 6; ++j) s.v[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.x + 4 * j));
        s.v[6] = _mm256_set_epi64x(0, 0, 0, static_cast<long long>(g.x[24]));
        s.m0 = _mm256_set1_epi64x(static_cast<long long>(g.mag01[0]));
        s.m1 = _mm256_set1_epi64x(static_cast<long long>(g.mag01[1]));
    }

    SOLVANE_AVX2_STEP void Regenerate(State& s)
    {
        __m256i* v = s.v;
        // Words 0..15 from old words only.
        const __m256i n0 = _mm256_xor_si256(Avx2Across3(v[1], v[2]), Avx2Twist(s, v[0]));
        const __m256i n1 = _mm256_xor_si256(Avx2Across3(v[2], v[3]), Avx2Twist(s, v[1]));
        const __m256i n2 = _mm256_xor_si256(Avx2Across3(v[3], v[4]), Avx2Twist(s, v[2]));
        const __m256i n3 = _mm256_xor_si256(Avx2Across3(v[4], v[5]), Avx2Twist(s, v[3]));
        // Words 16, 17 read old words 23, 24; words 18, 19 read new words 0, 1.
        const __m256i newLow = _mm256_permute4x64_epi64(n0, 0x40);  // lanes 2, 3 = n0 lanes 0, 1
        const __m256i src4 = _mm256_blend_epi32(Avx2Across3(v[5], v[6]), newLow, 0xf0);
        const __m256i n4 = _mm256_xor_si256(src4, Avx2Twist(s, v[4]));
        // Words 20..23 read new words 2..5, word 24 new word 6.
        const __m256i n5 = _mm256_xor_si256(Avx2Across2(n0, n1), Avx2Twist(s, v[5]));
        const __m256i n6 = _mm256_xor_si256(Avx2Across2(n1, n2), Avx2Twist(s, v[6]));
        v[0] = n0;
        v[1] = n1;
        v[2] = n2;
        v[3] = n3;
        v[4] = n4;
        v[5] = n5;
        v[6] = n6;
    }

    // The 25 tempered words of the state into out[0..24].
    SOLVANE_AVX2_STEP void Words25(const State& s, std::uint32_t* out)
    {
        const __m256i* v = s.v;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Avx2Temper(Avx2Pack(v[0], v[1])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), Avx2Temper(Avx2Pack(v[2], v[3])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), Avx2Temper(Avx2Pack(v[4], v[5])));
        out[24] = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(Avx2Temper(v[6])));
    }

    SOLVANE_AVX2_STEP void Store(const State& s, Noise& g)
    {
        for (int j = 0; j < 6; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(g.x + 4 * j), s.v[j]);
        g.x[24] = static_cast<std::uint64_t>(_mm256_extract_epi64(s.v[6], 0));
    }
};

__attribute__((target("avx2"), flatten)) void Avx2Words(Noise& g, std::uint32_t* out, std::size_t n)
{
    VectorWords<Avx2Ops>(g, out, n);
}

#undef SOLVANE_AVX2_STEP
#undef SOLVANE_AVX2

// ---- AVX-512: state words 8j..8j+7 in v[j], j = 0..3; v[3] holds word 24
// in lane 0 and nothing of use in lanes 1..7.

#define SOLVANE_AVX512 __attribute__((target("avx512f"), always_inline)) inline
#define SOLVANE_AVX512_STEP __attribute__((target("avx512f"))) inline static

// GCC 12 takes the deliberately undefined pass-through operand inside its
// own AVX-512 intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

struct Avx512State {
    __m512i v[4];
    __m512i m0, m1;
};

SOLVANE_AVX512 __m512i Avx512Twist(const Avx512State& s, __m512i w)
{
    const __mmask8 odd = _mm512_test_epi64_mask(w, _mm512_set1_epi64(1));
    return _mm512_xor_si512(_mm512_srli_epi64(w, 1), _mm512_mask_blend_epi64(odd, s.m0, s.m1));
}

SOLVANE_AVX512 __m512i Avx512Temper(__m512i y)
{
    y = _mm512_xor_si512(y,
                         _mm512_and_si512(_mm512_slli_epi32(y, 7), _mm512_set1_epi32(static_cast<int>(Tt800TemperB))));
    y = _mm512_xor_si512(y,
                         _mm512_and_si512(_mm512_slli_epi32(y, 15), _mm512_set1_epi32(static_cast<int>(Tt800TemperC))));
    return _mm512_xor_si512(y, _mm512_srli_epi32(y, 16));
}

// The low halves of the eight words of a, then of b, as sixteen 32-bit lanes.
SOLVANE_AVX512 __m512i Avx512Pack(__m512i a, __m512i b)
{
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(a)), _mm512_cvtepi64_epi32(b), 1);
}

struct Avx512Ops {
    using State = Avx512State;

    SOLVANE_AVX512_STEP void Load(State& s, const Noise& g)
    {
        for (int j = 0; j < 3; ++j) s.v[j] = _mm512_loadu_si512(g.x + 8 * j);
        s.v[3] = _mm512_maskz_loadu_epi64(0x01, g.x + 24);
        s.m0 = _mm512_set1_epi64(static_cast<long long>(g.mag01[0]));
        s.m1 = _mm512_set1_epi64(static_cast<long long>(g.mag01[1]));
    }

    SOLVANE_AVX512_STEP void Regenerate(State& s)
    {
        __m512i* v = s.v;
        // Words 0..15 read old words 7..22.
        const __m512i n0 = _mm512_xor_si512(_mm512_alignr_epi64(v[1], v[0], 7), Avx512Twist(s, v[0]));
        const __m512i n1 = _mm512_xor_si512(_mm512_alignr_epi64(v[2], v[1], 7), Avx512Twist(s, v[1]));
        // Words 16, 17 read old words 23, 24; words 18..23 read new words 0..5.
        const __m512i src2 =
            _mm512_mask_blend_epi64(0xfc, _mm512_alignr_epi64(v[3], v[2], 7), _mm512_alignr_epi64(n0, n0, 6));
        const __m512i n2 = _mm512_xor_si512(src2, Avx512Twist(s, v[2]));
        // Word 24 reads new word 6.
        const __m512i n3 = _mm512_xor_si512(_mm512_alignr_epi64(n1, n0, 6), Avx512Twist(s, v[3]));
        v[0] = n0;
        v[1] = n1;
        v[2] = n2;
        v[3] = n3;
    }

    SOLVANE_AVX512_STEP void Words25(const State& s, std::uint32_t* out)
    {
        _mm512_storeu_si512(out, Avx512Temper(Avx512Pack(s.v[0], s.v[1])));
        _mm512_mask_storeu_epi32(out + 16, 0x01ff, Avx512Temper(Avx512Pack(s.v[2], s.v[3])));
    }

    SOLVANE_AVX512_STEP void Store(const State& s, Noise& g)
    {
        for (int j = 0; j < 3; ++j) _mm512_storeu_si512(g.x + 8 * j, s.v[j]);
        _mm512_mask_storeu_epi64(g.x + 24, 0x01, s.v[3]);
    }
};

__attribute__((target("avx512f"), flatten)) void Avx512Words(Noise& g, std::uint32_t* out, std::size_t n)
{
    VectorWords<Avx512Ops>(g, out, n);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef SOLVANE_AVX512_STEP
#undef SOLVANE_AVX512

#endif  // SOLVANE_WORD_VECTORS

WordPath FastestSupported()
{
    if (WordPathSupported(WordPath::Avx512)) return WordPath::Avx512;
    if (WordPathSupported(WordPath::Avx2)) return WordPath::Avx2;
    return WordPath::Scalar;
}

WordPath& Selected()
{
    static WordPath path = FastestSupported();
    return path;
}

}  // namespace

bool WordPathRunsOn(WordPath path, CpuVectorSupport cpu)
{
    constexpr bool built = SOLVANE_WORD_VECTORS;
    switch (path) {
    case WordPath::Scalar: return true;
    case WordPath::Avx2: return built && cpu.avx2;
    // The compiler may use AVX2 instructions in code built for AVX-512F.
    case WordPath::Avx512: return built && cpu.avx2 && cpu.avx512f;
    }
    return false;
}

bool WordPathSupported(WordPath path)
{
    return WordPathRunsOn(path, {.avx2 = CpuRunsAvx2(), .avx512f = CpuRunsAvx512f()});
}

WordPath SelectedWordPath()
{
    return Selected();
}

bool SelectWordPath(WordPath path)
{
    if (!WordPathSupported(path)) return false;
    Selected() = path;
    return true;
}

void DrawWords(Noise& noise, std::uint32_t* out, std::size_t n)
{
    if (n == 0) return;
    switch (Selected()) {
#if SOLVANE_WORD_VECTORS
    case WordPath::Avx512:
        Avx512Words(noise, out, n);
        return;
    case WordPath::Avx2:
        Avx2Words(noise, out, n);
        return;
#endif
    default:
        ScalarWords(noise, out, n);
        return;
    }
}

std::uint64_t FailureWord(double p)
{
    // NaN compares false with every deviate, as any p above 1 does.
    if (!(p <= 1.0)) return NeverFails;
    // word / 4294967295.0 is nondecreasing in the word, so the words that
    // reach p form a tail; find its first word with the same double division
    // the deviates use. The largest word gives exactly 1.0 >= p.
    std::uint64_t lo = 0, hi = 0xffffffff;
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (static_cast<double>(mid) / 4294967295.0 >= p)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
