/*
 * Turns formulas into grids and supplies the formulas. paint evaluates a cell function for each
 * frame and partial and clamps the result; paintStatic goes through it, and normalise rescales a
 * finished grid. The other functions are pure shapes to combine inside a cell function, except
 * Lcg, whose state advances with each draw.
 */
#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace presetgen
{
void paint (pallastra::Grid& grid, const CellFunction& cell)
{
    for (int frame = 0; frame < pallastra::numFrames; ++frame)
        for (int k = 0; k < pallastra::numPartials; ++k)
        {
            const auto t = static_cast<double> (frame) / pallastra::numFrames;
            grid[static_cast<size_t> (pallastra::cellIndex (frame, k))] = static_cast<float> (std::clamp (cell (t, k), 0.0, 1.0));
        }
}

void paintStatic (pallastra::Grid& grid, const std::function<double (int k)>& cell)
{
    paint (grid, [&] (double, int k) { return cell (k); });
}

// Levels above 1 were already cut by paint, so this cannot bring back their proportions. An
// all-zero grid is left as it is, which avoids dividing by zero.
void normalise (pallastra::Grid& grid, double peak)
{
    const auto loudest = *std::max_element (grid.begin(), grid.end());
    if (loudest > 0.0f)
        for (auto& cell : grid)
            cell = static_cast<float> (cell * peak / loudest);
}

int harmonic (int k) { return pallastra::partialHarmonicTable[static_cast<size_t> (k)]; }

double sine (int h) { return h == 1 ? 1.0 : 0.0; }
double saw (int h) { return 1.0 / h; }
double square (int h) { return h % 2 == 1 ? 1.0 / h : 0.0; }
double triangle (int h) { return h % 2 == 1 ? 1.0 / (h * h) : 0.0; }

// Dividing by sin (pi * duty) makes the fundamental 1, so duty must lie strictly between 0 and 1.
// At 0.5 the even harmonics vanish.
double pulse (int h, double duty)
{
    return std::abs (std::sin (pi * h * duty)) / (h * std::sin (pi * duty));
}

double plucked (int h, double position, double damping)
{
    const auto shape = std::abs (std::sin (pi * h * position)) / (h * std::sin (pi * position));
    return shape * std::exp (-damping * (h - 1));
}

double formant (int h, double centre, double width)
{
    const auto d = (h - centre) / width;
    return std::exp (-0.5 * d * d);
}

double drawbars (int h, const std::string& registration)
{
    // In drawbar order, which is why 3 (5 1/3') comes before 2 (8').
    static constexpr int footHarmonics[9] = { 1, 3, 2, 4, 6, 8, 10, 12, 16 };
    double level = 0.0;
    for (size_t bar = 0; bar < registration.size() && bar < 9; ++bar)
    {
        const int step = registration[bar] - '0';
        // Step 8 gives 1.0, step 7 about 0.71; step 0 is silent, not merely 24 dB down.
        if (footHarmonics[bar] == h && step > 0)
            level += std::pow (10.0, -3.0 * (8 - step) / 20.0);
    }
    return level;
}

// Seamless only for a whole number of cycles.
double loopWave (double t, double cycles, double phase) { return 0.5 - 0.5 * std::cos (2.0 * pi * (cycles * t + phase)); }

double fall (double t, double rate) { return std::exp (-rate * t); }

double bump (double x, double centre, double width)
{
    // The width is measured from the centre to one edge, so the whole window spans twice that.
    const auto d = std::abs (x - centre) / width;
    return d >= 1.0 ? 0.0 : 0.5 + 0.5 * std::cos (pi * d);
}

double gate (double t, const std::string& pattern)
{
    if (pattern.empty())
        return 0.0;
    // With four steps, t = 0.3 gives 1.2 and so the second step; the limit keeps t = 1 on the
    // last.
    const auto step = std::min (pattern.size() - 1, static_cast<size_t> (t * static_cast<double> (pattern.size())));
    return pattern[step] == 'x' ? 1.0 : 0.0;
}

double noiseTilt (int k, double tilt)
{
    const auto high = k / 31.0;
    return std::clamp (0.5 + 0.5 * tilt, 0.0, 1.0) * high + std::clamp (0.5 - 0.5 * tilt, 0.0, 1.0) * (1.0 - high);
}

double Lcg::next()
{
    // Unsigned overflow wraps by design. The low 8 bits, the least random, are dropped, and the
    // remaining 24 give a value from 0 to just below 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<double> (state >> 8) / static_cast<double> (1u << 24);
}
}  // namespace presetgen
