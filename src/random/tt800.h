// The two steps of the TT800 generator that every draw shares: regenerating
// the 25 state words and tempering one state word into an output word. The
// generator's single draws and the scalar block draws both use these.
#pragma once

#include <cstdint>

// The number of state words.
inline constexpr int Tt800StateWords = 25;
// The distance of the word that each regenerated word reads: word i reads
// word i + 7, the last seven words read the new words 0..6.
inline constexpr int Tt800Shift = 7;
// The masks of the two shifts of the tempering.
inline constexpr std::uint32_t Tt800TemperB = 0x2b5b2500;
inline constexpr std::uint32_t Tt800TemperC = 0xdb8b0000;

// Regenerates all 25 state words in place from themselves and the twist
// table mag01. The words stay at full 64-bit width: bits above bit 31 shift
// down into the low half.
inline void Tt800Regenerate(std::uint64_t (&x)[Tt800StateWords], const std::uint64_t (&mag01)[2])
{
    int i = 0;
    for (; i < Tt800StateWords - Tt800Shift; ++i) x[i] = x[i + Tt800Shift] ^ (x[i] >> 1) ^ mag01[x[i] & 1];
    for (; i < Tt800StateWords; ++i) x[i] = x[i - (Tt800StateWords - Tt800Shift)] ^ (x[i] >> 1) ^ mag01[x[i] & 1];
}

// The output word of state word y: the two masked shifts, the cut to 32
// bits, then the fold of the high half onto the low half.
inline std::uint32_t Tt800Temper(std::uint64_t y)
{
    y ^= (y << 7) & Tt800TemperB;
    y ^= (y << 15) & Tt800TemperC;
    y &= 0xffffffff;
    y ^= y >> 16;
    return static_cast<std::uint32_t>(y);
}
