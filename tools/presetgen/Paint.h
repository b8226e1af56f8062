#pragma once

#include "engine/SpectrogramBuffer.h"

#include <functional>
#include <string>

// Painting grids from formulas. A cell function gets t, the frame's place in the loop
// (frame / 128, so 0 <= t < 1), and the partial (or noise cell) index k; the result is held
// to 0..1.
namespace presetgen
{
using CellFunction = std::function<double (double t, int k)>;

void paint (pallastra::Grid& grid, const CellFunction& cell);

// The same shape in every frame.
void paintStatic (pallastra::Grid& grid, const std::function<double (int k)>& cell);

// Scales the grid so that its loudest cell is `peak`.
void normalise (pallastra::Grid& grid, double peak = 1.0);

// Harmonic number of partial k (1..16, then 18..32 by 2, then 36..64 by 4).
int harmonic (int k);

constexpr double pi = 3.14159265358979323846;

// Spectra by harmonic number h, fundamental 1.
double sine (int h);
double saw (int h);
double square (int h);
double triangle (int h);
double pulse (int h, double duty);
// A string plucked or struck at `position` (0..0.5 of its length), with high harmonics damped.
double plucked (int h, double position, double damping);
// Harmonic h under formant peaks at the given multiples of the fundamental.
double formant (int h, double centre, double width);
// Drawbar registration as organists write it ("888000000": 16', 5 1/3', 8', 4', 2 2/3', 2',
// 1 3/5', 1 1/3', 1'); each step is 3 dB. 16' sounds on the first partial.
double drawbars (int h, const std::string& registration);

// Shapes over the loop, t in 0..1.
double loopWave (double t, double cycles, double phase = 0.0);  // 0..1, seamless at the loop
double fall (double t, double rate);                             // exp (-rate t)
double bump (double x, double centre, double width);             // raised-cosine window
double gate (double t, const std::string& pattern);              // 'x' on, '.' off, steps across the loop

// Noise cells lean low (k near 0) or high (k near 31): the voice folds them into a low and a
// high share. `tilt` -1 all low, +1 all high.
double noiseTilt (int k, double tilt);

// A deterministic random source (the generator must give the same files every time).
struct Lcg
{
    explicit Lcg (unsigned seed) : state (seed) {}
    double next();  // 0..1
    unsigned state;
};
}  // namespace presetgen
