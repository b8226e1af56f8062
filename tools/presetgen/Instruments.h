#pragma once

#include "RecipeKit.h"

#include <initializer_list>
#include <vector>

// Instrument-like building blocks shared by several categories.
namespace presetgen
{
// A struck or plucked tone: each partial starts at strike (h) and dies away with a time that
// shortens for higher partials (decaySeconds at the fundamental, divided by h^spread). Each
// voice runs its own slow position through 27 seconds of the decay.
void struck (SynthPreset& p, const std::function<double (int h)>& strike, double decaySeconds, double spread);

// The hammer or pick: a short burst of noise at the start of each note (its own position).
void attackNoise (SynthPreset& p, double lengthSeconds, double tilt, float level);

// A tine, bar or bell with a few chosen partials, each with its own level and decay (seconds).
struct Mode
{
    int h;
    double level, decaySeconds;
};
void modes (SynthPreset& p, std::initializer_list<Mode> list);

// Vowel formants as multiples of middle C (about 262 Hz): F1, F2, F3.
struct Vowel
{
    double f1, f2, f3;
};
inline constexpr Vowel ah { 2.8, 4.4, 9.6 }, ee { 1.1, 8.8, 11.5 }, oo { 1.2, 3.0, 9.0 }, oh { 2.0, 3.4, 9.4 }, eh { 2.1, 6.9, 9.8 };
inline constexpr Vowel ih { 1.6, 7.6, 10.0 }, mm { 1.0, 4.0, 9.0 };  // mm: a hum through closed lips

// The level of harmonic h sung on a vowel.
double vowel (int h, const Vowel& v, double width = 1.2);
// The vowel at place t of a smooth cycle through several vowels.
Vowel vowelCycle (double t, const std::vector<Vowel>& vowels);
}  // namespace presetgen
