/*
 * Fills the spectrogram with a randomly drawn image. The processor method at the end saves an undo
 * state, has the whole grid computed in a local copy, stores it under the grid lock and then
 * refreshes the voices and listeners. Generation picks an image family with one draw, lets its
 * renderer write into a zeroed grid, adds lines if a sparse sample finds nothing, and scales the
 * partials last. The renderers share only the grid and the draw source, so adding, dropping or
 * reordering a draw changes the image a given seed yields. Some renderers keep the larger value
 * where strokes overlap, others overwrite.
 */
#include "RandomPattern.h"

#include "engine/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace pallastra::randompattern
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Smoothstep: 0, 0.5 and 1 map to themselves and the slope is zero at both ends, which rounds off
// edges. It holds only for 0..1, so callers clamp first.
float smooth (float x) noexcept { return x * x * (3.0f - 2.0f * x); }

// Limits to 0..1; anything that is not a number counts as 0.
float clamp01 (float x) noexcept { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// Fractional part with the sign of x.
float fract (float x) noexcept { return x - std::trunc (x); }

float square (float x) noexcept { return x * x; }

// The argument must already be whole, as from std::floor; the cast would cut off a fraction. The
// bit test also works for negative numbers.
bool isOdd (float wholeNumber) noexcept { return (static_cast<long long> (wholeNumber) & 1) != 0; }

// There is no bounds check here: callers keep frame and partial inside the grid or test them
// first.
float& cell (Grid& grid, int frame, int partial) noexcept { return grid[static_cast<size_t> (cellIndex (frame, partial))]; }

// Keeps the larger value, so overlapping strokes neither add up beyond 1 nor erase each other, and
// their order does not matter.
void raise (Grid& grid, int frame, int partial, float value) noexcept
{
    auto& c = cell (grid, frame, partial);
    c = std::max (c, value);
}

bool insideGrid (int frame, int partial) noexcept { return frame >= 0 && frame < numFrames && partial >= 0 && partial < numPartials; }

// A soft round brush of radius R at (frame, partial): (1 - d/R)^2 at distance d.
void stampBrush (Grid& grid, int frame, int partial, int radius)
{
    // The square around the centre is scanned and its corners are dropped by the distance test.
    // With radius 2 the centre gets 1, a direct neighbour 0.25 and a cell at distance 2 gets 0.
    // The radius must be above 0, since it divides.
    for (int di = -radius; di <= radius; ++di)
    {
        for (int dj = -radius; dj <= radius; ++dj)
        {
            // Clipping here lets callers pass a centre near or beyond the edge.
            if (! insideGrid (frame + di, partial + dj))
                continue;
            const auto d = std::sqrt (static_cast<float> (di * di + dj * dj));
            if (d <= static_cast<float> (radius))
                raise (grid, frame + di, partial + dj, square (1.0f - d / static_cast<float> (radius)));
        }
    }
}

//==============================================================================
void renderInterferenceContours (Draws& draws, Grid& grid)
{
    const float f1 = 20.0f * draws.u();
    // Half the time the angle has no influence and the wave forms plain rings. Otherwise the
    // multiplier is a whole number from 2 to 15, so the wave meets itself where atan2 jumps from
    // pi to -pi.
    const int m1 = draws.coin() ? 0 : 2 + draws.r (14);
    const float f2 = 20.0f * draws.u();
    const int m2 = draws.coin() ? 0 : 2 + draws.r (14);
    const int op = draws.r (4);
    const int levels = draws.r (3);
    const float width = 0.03f + 0.1f * draws.u();
    const float spacing = 0.1f + 0.3f * draws.u();

    // Distance from the centre cell (64, 16) to the corner (0, 0), the farthest cell, so q runs
    // from 0 to 1.
    const float maxRadius = std::sqrt (64.0f * 64.0f + 16.0f * 16.0f);

    for (int i = 0; i < numFrames; ++i)
    {
        for (int j = 0; j < numPartials; ++j)
        {
            const auto x = static_cast<float> (i - 64);
            const auto y = static_cast<float> (j - 16);
            const auto q = std::sqrt (x * x + y * y) / maxRadius;
            const auto a = std::atan2 (y, x);
            const auto w1 = std::sin (q * f1 + a * static_cast<float> (m1));
            const auto w2 = std::sin (q * f2 + a * static_cast<float> (m2));

            float v = 0.0f;
            switch (op)
            {
                case 0: v = w1 + w2; break;
                case 1: v = w1 * w2; break;
                case 2: v = std::abs (w1 - w2); break;
                default: v = std::max (w1, w2); break;
            }
            // Maps a wave value of -1..1 to 0..1. The sum in case 0 reaches -2..2 and so gives
            // -0.5..1.5, while the absolute difference in case 2 never gives less than 0.5.
            const auto level = 0.5f * v + 0.5f;

            // The bound is inclusive, so levels of 0 to 2 draw one to three contours. The first
            // lies at level 0, which case 2 cannot come near; with that contour alone the image
            // stays blank and generate adds its fallback lines.
            for (int l = 0; l <= levels; ++l)
            {
                const auto contour = std::fmod (static_cast<float> (l) * spacing, 1.0f);
                // A contour is 1 where the level matches it and fades to 0 at a difference of
                // width. With width 0.1, a difference of 0.05 gives 0.5.
                raise (grid, i, j, 1.0f - smooth (clamp01 (std::abs (level - contour) / width)));
            }
        }
    }
}

//==============================================================================
struct PolarParameters
{
    // Shape constants whose role changes with the variant. Only psi is not read by polarValue: the
    // renderer uses it to rotate the coordinates beforehand.
    float p0, p1, p2, p3;
    float phi1, phi2, phi3;
    float psi;
    float p4;
    int variant;
};

// Distance in the (a, b) plane, in double precision.
float distance (float a, float b, double pointA, double pointB) noexcept
{
    return static_cast<float> (std::hypot (static_cast<double> (a) - pointA, static_cast<double> (b) - pointB));
}

// Iterates z = z * z + c from a start and a constant that both scale with the position. The result
// is a fifth of the final magnitude, capped at 1, so a magnitude of 5 or more saturates.
float escapeValue (float x, float y, float p3) noexcept
{
    float zr = p3 * x, zi = p3 * y;
    const float cr = 0.5f * x, ci = 0.5f * y;
    for (int step = 1; step <= 8; ++step)
    {
        // The new real part waits in nr because the imaginary part on the next line still needs
        // the old one.
        const auto nr = zr * zr - zi * zi + cr;
        zi = 2.0f * zr * zi + ci;
        zr = nr;
        // Past magnitude 2 the value would grow rapidly, so the loop stops there; such cells end
        // above 0.4.
        if (step < 8 && zr * zr + zi * zi > 4.0f)
            break;
    }
    return std::min (1.0f, 0.2f * std::sqrt (zr * zr + zi * zi));
}

// Returns one formula's value at a point, mostly scaled to 0..1, though a few variants such as 11
// and 18 can go beyond. The caller only measures the distance to a level, so that does no harm.
// Variant 9 alone uses the unrotated x and y.
float polarValue (const PolarParameters& p, float x, float y, float a, float b, float rho, float theta)
{
    const auto P0 = p.p0, P1 = p.p1, P2 = p.p2, P3 = p.p3, P4 = p.p4;
    const auto phi1 = p.phi1, phi2 = p.phi2, phi3 = p.phi3;
    using std::abs, std::sin, std::cos, std::exp;

    switch (p.variant)
    {
        case 0: return (cos (twoPi * P2 * rho + phi2) * sin (P0 * theta + P1 * rho + phi1) + 1.0f) / 2.0f;
        case 1: return (0.5f * sin (twoPi * P0 * rho + phi2) + 0.5f) * abs (sin (P1 * theta + phi1));
        case 2: return (sin (P0 * theta + P2 * rho + phi2) * sin (twoPi * P1 * rho + phi1) + 1.0f) / 2.0f;
        case 3: return (0.3f * sin (10.0f * P2 * rho + phi2) + 0.7f) * abs (sin (P1 * theta + phi1)) * exp (-P0 * rho);
        case 4: return (sin (twoPi * P0 * rho + phi2) * sin (1.618034f * P1 * rho + theta + phi1) + 1.0f) / 2.0f;
        case 5: return (sin (P2 * b - P1 * a + phi2) * sin (P1 * b + P0 * a + phi1) + 1.0f) / 2.0f;
        case 6:
        {
            // e is 1 at the centre and fades outwards, blending from the pattern into a flat 0.3.
            const auto e = exp (-P2 * rho);
            return abs (sin (P0 * rho + phi2) * sin (P1 * theta + phi1)) * e + 0.3f * (1.0f - e);
        }
        case 7: return ((sin (P0 * a + phi2) + sin (P1 * b + phi1)) * sin (P2 * (a + b) + phi3) + 2.0f) / 4.0f;
        case 8: return (cos (twoPi * P2 * rho + theta + phi2) * sin (P1 * theta + P0 * rho * rho + phi1) + 1.0f) / 2.0f;
        case 9: return escapeValue (x, y, P3);
        // The fmod folds the angle into repeating wedges of 2 pi / P1. P1 is at least 2, so the
        // divisor is never zero.
        case 10: return (sin (P0 * std::fmod (abs (theta), twoPi / P1) + P2 * rho + phi1) + 1.0f) / 2.0f;
        case 11: return sin (twoPi * P1 * rho) * (sin (5.0f * theta + phi1) + sin (6.0f * theta + phi2) + sin (8.0f * theta + phi3)) / 4.0f + 0.5f;
        case 12: return abs (sin (twoPi * P0 * rho + phi1 + pi) * sin (twoPi * P1 * rho + phi1));
        case 13: return (abs (sin (6.0f * theta + phi1)) + abs (sin (P4 * theta + P1 * rho)) + abs (sin (P0 * (a + b)))) / 3.0f;
        case 14: return (0.5f * sin (twoPi * P1 * rho) + 0.5f) * abs (sin (3.0f * theta + phi1) * sin (9.0f * theta + phi1));
        case 15: return (sin (twoPi * P1 * rho) + sin (5.0f * theta + phi1) + sin (3.0f * theta + 1.618f * phi1) + 2.0f) / 4.0f;
        case 16:
        {
            // Two wave centres on the b axis, 0.6 apart, whose ripples are multiplied.
            const auto d1 = distance (a, b, 0.0, 0.3);
            const auto d2 = distance (a, b, 0.0, -0.3);
            return abs (sin (P1 * d1 + phi1) * sin (P1 * d2 + phi1));
        }
        case 17: return (sin (1.618034f * P0 * rho) * sin (1.618034f * P1 * rho + theta + phi1) + 1.0f) / 2.0f;
        case 18:
        {
            float sum = 0.0f;
            for (int k = 0; k < 6; ++k)
            {
                // Six wave centres, 60 degrees apart on a circle of radius 0.5.
                const auto angle = static_cast<float> (k) * pi / 3.0f;
                const auto pointB = 0.5f * cos (angle), pointA = 0.5f * sin (angle);
                sum += sin (P1 * std::sqrt (square (b - pointB) + square (a - pointA)) + phi1);
            }
            return 0.1f * abs (sum) + exp (-P2 * rho);
        }
        case 19: return (sin (P4 * theta + phi1) * sin ((rho - 0.6f) * P1 / 0.3f + phi1) + 1.0f) / 2.0f;
        case 20: return (sin (P2 * (a + b) + phi1) * sin (P0 * a + P1 * b + phi1) * sin (P0 * b - P1 * a + phi1) + 1.0f) / 2.0f;
        case 21: return (sin (P1 * a) * sin (P1 * b) + sin (P4 * theta) * sin (twoPi * P0 * rho) + 2.0f) / 4.0f;
        case 22:
        {
            static constexpr double points[10][2] { { 0.8, 0.0 }, { 0.5, 0.3 }, { 0.5, -0.3 }, { 0.2, 0.5 }, { 0.2, -0.5 },
                                                    { -0.1, 0.0 }, { -0.4, 0.3 }, { -0.4, -0.3 }, { -0.7, 0.0 }, { -1.0, 0.0 } };
            double sum = 0.0;
            for (const auto& point : points)
                sum += std::exp (-static_cast<double> (P1) * std::hypot (static_cast<double> (a) - point[0], static_cast<double> (b) - point[1]));
            // Close points add up, so the sum is capped at 1.
            return std::min (1.0f, static_cast<float> (0.3 * sum));
        }
        case 23: return (abs (sin (P4 * theta + P0 * rho + phi1)) + abs (sin (twoPi * P1 * rho + 4.0f * theta + phi1))) / 2.0f;
        case 24:
        {
            float sum = 0.0f;
            for (int n = 1; n <= 7; ++n)
            {
                const auto fn = static_cast<float> (n);
                sum += sin (twoPi * fn * P1 * rho / 7.0f + fn * theta + phi1);
            }
            return (sum + 7.0f) / 14.0f;
        }
        case 25: return (sin (5.0f * theta + phi1) * sin (10.0f * theta + 1.618f * phi1) + sin (P1 * b + 1.618f * P0 * a) + 2.0f) / 4.0f;
        case 26: return (sin (P0 * theta + P1 * rho) * std::tanh (P3 * sin (theta + phi1)) + 1.0f) / 2.0f;
        default: return (sin (P0 * a / (1.0f + rho)) + sin (P1 * b / (1.0f + rho))) * sin (P4 * theta + P2 * rho + phi1) / 4.0f + 0.5f;
    }
}

void renderPolarFormula (Draws& draws, Grid& grid)
{
    PolarParameters p {};
    // Every constant is drawn whatever the variant, including those its formula ignores, so this
    // family always takes the same number of draws.
    p.p1 = 2.0f + 12.0f * draws.u();
    p.p0 = 1.0f + 8.0f * draws.u();
    p.p2 = 0.5f + 6.0f * draws.u();
    p.phi1 = twoPi * draws.u();
    p.phi2 = twoPi * draws.u();
    p.phi3 = twoPi * draws.u();
    p.p3 = 0.5f + 2.0f * draws.u();
    p.psi = twoPi * draws.u();
    // A whole number from 3 to 7, so sines of p4 * theta join without a seam where theta jumps
    // from pi to -pi.
    p.p4 = static_cast<float> (3 + draws.r (5));
    p.variant = draws.r (28);
    const float level = 0.3f + 0.4f * draws.u();
    const float width = 0.05f + 0.1f * draws.u();

    const auto sinPsi = std::sin (p.psi), cosPsi = std::cos (p.psi);

    for (int i = 0; i < numFrames; ++i)
    {
        for (int j = 0; j < numPartials; ++j)
        {
            // Both axes are scaled to about -1..1 around the centre, so a circle in rho covers
            // four times as many frames as partials.
            const auto x = static_cast<float> (i - 64) / 64.0f;
            const auto y = static_cast<float> (j - 16) / 16.0f;
            const auto a = x * sinPsi + y * cosPsi;
            const auto b = x * cosPsi - y * sinPsi;
            const auto rho = std::sqrt (a * a + b * b);
            // The arguments are a, then b, so the angle is measured from the b axis.
            const auto theta = std::atan2 (a, b);

            const auto v = polarValue (p, x, y, a, b, rho, theta);
            // Only a band around the level is drawn. With level 0.5 and width 0.1, a value of 0.55
            // gives 0.5 and anything from 0.6 up gives 0.
            const auto value = 1.0f - smooth (clamp01 (std::abs (v - level) / width));
            if (value > 0.0f)
                cell (grid, i, j) = value;
        }
    }
}

//==============================================================================
void renderSineTrajectories (Draws& draws, Grid& grid)
{
    const int count = 4 + draws.r (5);
    for (int t = 0; t < count; ++t)
    {
        const auto base = static_cast<float> (2 + draws.r (8));
        const float amplitude = 2.0f + 10.0f * draws.u();
        // Frames per radian, not per cycle: at 80 to 280 the 128 frames cover at most about 1.6
        // radians, so each line is a slow curve.
        const float period = 80.0f + 200.0f * draws.u();
        const float phase = twoPi * draws.u();

        for (int i = 0; i < numFrames; ++i)
        {
            const auto y = std::sin (static_cast<float> (i) / period + phase) * amplitude + base;
            // The floor keeps both shares within 0..1 and the line continuous through partial 0.
            const auto lower = std::floor (y);
            // The line's weight is split between two neighbouring partials: y = 3.25 gives partial
            // 3 a value of 0.75 and partial 4 a value of 0.25.
            const auto k = static_cast<int> (lower);
            const auto share = y - lower;
            if (k >= 0 && k < numPartials)
                raise (grid, i, k, 1.0f - share);
            // Tested apart from k, because a line just below the grid still reaches it: y = -0.25
            // gives k = -1, which is skipped, and partial 0 gets 0.75.
            if (k + 1 >= 0 && k + 1 < numPartials)
                raise (grid, i, k + 1, share);
        }
    }
}

//==============================================================================
void renderBouncingBrush (Draws& draws, Grid& grid)
{
    int partial = draws.r (32);
    const int radius = 2 + draws.r (3);
    const int speed = 1 + draws.r (5);
    int direction = draws.coin() ? 1 : -1;

    for (int i = 0; i < numFrames; ++i)
    {
        stampBrush (grid, i, partial, radius);
        // The turn is decided after the step, so the centre may lie outside the grid for a frame:
        // from 30 at speed 3 it goes to 33, then back to 30.
        partial += direction * speed;
        if (partial < 1 || partial > 31)
            direction = -direction;
    }
}

void renderSineBrush (Draws& draws, Grid& grid)
{
    const int radius = 2 + draws.r (3);
    const float cycles = 1.0f + 5.0f * draws.u();
    const float range = 0.1f + 0.4f * draws.u();
    // The swing takes up 2 * range of the height, and the lower edge is drawn from what remains,
    // which keeps the centre within the grid's height. Range 0.25 and a draw of 0.5 give an edge
    // of 0.25, so the centre moves between partials 8 and 24.
    const float lowerEdge = draws.u() * (1.0f - 2.0f * range);

    for (int i = 0; i < numFrames; ++i)
    {
        const auto s = (std::sin (twoPi * cycles * static_cast<float> (i) / 128.0f) + 1.0f) / 2.0f;
        stampBrush (grid, i, static_cast<int> (s * 64.0f * range + 32.0f * lowerEdge), radius);
    }
}

void renderWanderingBrush (Draws& draws, Grid& grid)
{
    int partial = draws.r (32);
    const int radius = 2 + draws.r (3);
    float velocity = 4.0f * (draws.u() - 0.5f);

    for (int i = 0; i < numFrames; ++i)
    {
        stampBrush (grid, i, partial, radius);
        // A damped random walk: each frame keeps 98 percent of the velocity and adds a kick
        // between -0.25 and 0.25.
        velocity = 0.98f * velocity + 0.5f * (draws.u() - 0.5f);
        // The position stays whole and the cast drops the fraction: from partial 10, a velocity of
        // 0.6 stays at 10 and -0.6 goes to 9.
        const auto next = static_cast<int> (static_cast<float> (partial) + velocity);
        if (next < 0 || next >= numPartials)
            velocity = -velocity;
        // Reversing the velocity alone would leave this step outside, so the position is also held
        // to the grid.
        partial = std::clamp (next, 0, numPartials - 1);
    }
}

void renderMelodySteps (Draws& draws, Grid& grid)
{
    // Gives 6 to 15 notes, which must not exceed the size of the array below.
    const int count = 6 + draws.r (10);
    std::array<int, 16> notes {};
    for (int n = 0; n < count; ++n)
        notes[static_cast<size_t> (n)] = draws.r (32);

    // Integer division leaves a remainder: 15 notes of 8 frames fill 120, and the last 8 frames
    // stay empty through the index check below.
    const int noteLength = numFrames / count;
    for (int i = 0; i < numFrames; ++i)
    {
        const int index = i / noteLength;
        if (index >= count)
            continue;
        const int p = notes[static_cast<size_t> (index)];
        cell (grid, i, p) = 1.0f;
        // The min keeps the upper neighbour at partial 31 or below. For a note on 31 that
        // neighbour is the note's own cell, which ends at 0.5.
        cell (grid, i, std::min (p, 30) + 1) = 0.5f;
    }
}

void renderSlantedLines (Draws& draws, Grid& grid)
{
    float slope = 0.1f + 0.5f * draws.u();
    if (! draws.coin())
        slope = -slope;
    const int count = 4 + draws.r (8);

    for (int line = 0; line < count; ++line)
    {
        // Starting in the first half gives each line at least 65 frames to run.
        const int start = draws.r (64);
        const int partial = draws.r (32);
        for (int i = start; i < numFrames; ++i)
        {
            // The cast makes steps: at slope 0.5 the line is still one partial up three frames
            // after its start. Partials beyond the grid are skipped.
            const int p = partial + static_cast<int> (static_cast<float> (i - start) * slope);
            if (p >= 0 && p < numPartials)
                cell (grid, i, p) = 1.0f;
        }
    }
}

void renderDecayingDashes (Draws& draws, Grid& grid)
{
    const int count = 100 + draws.r (400);
    for (int dash = 0; dash < count; ++dash)
    {
        const int start = draws.r (128);
        const int partial = draws.r (32);
        const int length = 5 + draws.r (5);
        // Dashes that start near the end are cut off; one starting at frame 126 keeps two cells.
        const int end = std::min (length, numFrames - start);
        // The fade uses the full length even when cut: length 5 gives 1, 0.8, 0.6, 0.4, 0.2. A
        // later dash overwrites an earlier one.
        for (int m = 0; m < end; ++m)
            cell (grid, start + m, partial) = 1.0f - static_cast<float> (m) / static_cast<float> (length);
    }
}

void renderTexturedBand (Draws& draws, Grid& grid)
{
    const float start = draws.coin() ? 0.0f : 32.0f;
    float slope = 1.0f + 2.0f * draws.u();
    if (! draws.coin())
        slope = -slope;
    const float halfWidth = 32.0f * (0.05f + 0.2f * draws.u());

    for (int i = 0; i < numFrames; ++i)
    {
        // At slope 1 the centre crosses all 32 partials in 128 frames, at slope 2 in 64.
        const auto centre = 32.0f * slope * static_cast<float> (i) / 128.0f + start;
        for (int j = 0; j < numPartials; ++j)
        {
            // Drawn for every cell, even where the band is 0, so the number of draws does not
            // depend on the band's shape.
            const auto strength = 0.5f + 0.5f * draws.u();
            cell (grid, i, j) = strength * square (std::max (0.0f, 1.0f - std::abs (static_cast<float> (j) - centre) / halfWidth));
        }
    }
}

void renderGestures (Draws& draws, Grid& grid)
{
    switch (draws.r (7))
    {
        case 0: renderBouncingBrush (draws, grid); break;
        case 1: renderSineBrush (draws, grid); break;
        case 2: renderWanderingBrush (draws, grid); break;
        case 3: renderMelodySteps (draws, grid); break;
        case 4: renderSlantedLines (draws, grid); break;
        case 5: renderDecayingDashes (draws, grid); break;
        default: renderTexturedBand (draws, grid); break;
    }
}

//==============================================================================
template <typename CellFunction>
void fillCells (Grid& grid, CellFunction&& value)
{
    for (int i = 0; i < numFrames; ++i)
        for (int j = 0; j < numPartials; ++j)
            cell (grid, i, j) = value (static_cast<float> (i), static_cast<float> (j));
}

void renderGeometricTiling (Draws& draws, Grid& grid)
{
    const int kind = draws.r (5);
    // Softness and scale are drawn for every kind, before any draws of its own; only the first two
    // kinds use softness.
    const float softness = 0.1f + 0.2f * draws.u();
    const float scale = draws.u();

    switch (kind)
    {
        case 0:
        {
            const float stripes = 5.0f + 25.0f * scale;
            const float drift = 5.0f * draws.u();
            fillCells (grid, [&] (float i, float j) {
                // Bright lines lie where the phase is near a whole number. With softness 0.2, a
                // fraction of 0 gives 1 and a fraction of 0.5 gives 0. Softness stays below 0.3,
                // so the peak reaches 1.
                return smooth (clamp01 ((2.0f * std::abs (fract (j * stripes / 32.0f + i * drift / 128.0f) - 0.5f) - 0.7f) / softness));
            });
            break;
        }
        case 1:
        {
            const float spacing = 0.05f + 0.15f * scale;
            fillCells (grid, [&] (float i, float j) {
                const auto y = j * spacing;
                // Odd rows shift by half a column, like bricks.
                const auto x = i * spacing + (isOdd (std::floor (y)) ? 0.5f : 0.0f);
                // The distance is taken to the middle of the tile's lower edge, so each tile shows
                // a half disc. With softness 0.2 it is full up to 0.3, half at 0.4 and gone from
                // 0.5.
                const auto d = std::hypot (x - (std::floor (x) + 0.5f), y - std::floor (y));
                return 1.0f - smooth (clamp01 ((d - (0.5f - softness)) / softness));
            });
            break;
        }
        case 2:
        {
            const float density = 3.0f + 5.0f * scale;
            const float ringFrequency = 10.0f + 40.0f * draws.u();
            fillCells (grid, [&] (float i, float j) {
                const auto y = density * j / 32.0f;
                const auto x = density * i / 128.0f + (isOdd (std::floor (y)) ? 0.5f : 0.0f);
                const auto e = std::sin (ringFrequency * std::sqrt (square (fract (x)) + square (fract (y))));
                // A rising edge times a falling edge leaves thin rings: e = 0.5 gives 1, while 0.4
                // and 0.6 give 0.
                return smooth (clamp01 ((e - 0.4f) / 0.1f)) * (1.0f - smooth (clamp01 ((e - 0.5f) / 0.1f)));
            });
            break;
        }
        case 3:
        {
            const float cycles = 1.0f + 5.0f * scale;
            const float frequency = 5.0f + 20.0f * draws.u();
            const float amplitude = 0.1f + 0.4f * draws.u();
            const float bandWidth = 0.3f * amplitude + 0.05f;
            for (int i = 0; i < numFrames; ++i)
            {
                const auto angle = twoPi * cycles * static_cast<float> (i) / 128.0f;
                const auto offset = amplitude * std::sin (angle);
                // The half width shrinks to 0 where the cosine is -1, so the band pinches off once
                // per cycle.
                const auto halfWidth = bandWidth * (std::cos (angle) + 1.0f) / 2.0f;
                for (int j = 0; j < numPartials; ++j)
                {
                    const auto y = 2.0f * (static_cast<float> (j) / 32.0f - 0.5f);
                    // Stripes inside the band: a sine of 0 or less gives 0, and 0.4 or more gives
                    // 1. Cells outside the band keep their 0.
                    if (std::abs (y - offset) < halfWidth)
                        cell (grid, i, j) = smooth (clamp01 (((std::sin ((offset + y) * frequency) + 1.0f) / 2.0f - 0.5f) / 0.2f));
                }
            }
            break;
        }
        default:
        {
            // A whole number, so the outline closes without a seam at the angle jump.
            const auto petals = static_cast<float> (4 + draws.r (20));
            fillCells (grid, [&] (float i, float j) {
                const auto x = i - 64.0f, y = j - 16.0f;
                const auto v = 0.5f * std::sin (petals * std::atan2 (y, x)) + std::sqrt (x * x + y * y) / 12.8f;
                // Lines appear where v is near a whole number. Close to the centre v can be
                // negative, and fract keeps the sign: v = -0.3 gives 2 * 0.8 - 0.8 = 0.8, which
                // clamps to 1 and fills the middle.
                return smooth (clamp01 ((2.0f * std::abs (fract (v) - 0.5f) - 0.8f) / 0.1f));
            });
            break;
        }
    }
}

//==============================================================================
// True when every sampled cell (every 10th frame, every 10th partial) is at most 0.01.
bool looksEmpty (const Grid& grid) noexcept
{
    // Only 13 x 4 cells are looked at, so a thin image that misses them all also counts as empty.
    for (int i = 0; i < numFrames; i += 10)
        for (int j = 0; j < numPartials; j += 10)
            if (grid[static_cast<size_t> (cellIndex (i, j))] > 0.01f)
                return false;
    return true;
}

void addFallbackLines (Draws& draws, Grid& grid)
{
    for (int line = 0; line < 5; ++line)
    {
        // Lines fall on partials 5 to 14 and may coincide, so fewer than five can show. The rest
        // of the image is kept.
        const int partial = 5 + draws.r (10);
        for (int i = 0; i < numFrames; ++i)
            cell (grid, i, partial) = 1.0f;
    }
}

void applyTilt (Grid& grid, float partialWeight) noexcept
{
    for (int j = 0; j < numPartials; ++j)
    {
        const auto weight = tiltWeight (j, partialWeight);
        for (int i = 0; i < numFrames; ++i)
            cell (grid, i, j) *= weight;
    }
}
}  // namespace

float tiltWeight (int partial, float partialWeight) noexcept
{
    // Partial 16 gets 0.5 for any partialWeight. Weight 0 falls from 1 at partial 0 to 1/32 at
    // partial 31, and weight 1 gives k/32. Nothing is clamped: between 0 and 1 the result stays
    // within 0..1, but a weight of -1 would give 2 at partial 0.
    const auto k = static_cast<float> (partial);
    return (1.0f - k / 32.0f) + partialWeight * (k - 16.0f) / 16.0f;
}

Grid generate (Draws& draws, float partialWeight)
{
    Grid grid {};

    switch (draws.r (numFamilies))
    {
        case 0: renderInterferenceContours (draws, grid); break;
        case 1: renderPolarFormula (draws, grid); break;
        case 2: renderSineTrajectories (draws, grid); break;
        case 3: renderGestures (draws, grid); break;
        default: renderGeometricTiling (draws, grid); break;
    }

    // Checked before the tilt, which can scale a partial close to 0 and make a drawn image look
    // empty. Fallback lines are tilted as well.
    if (looksEmpty (grid))
        addFallbackLines (draws, grid);

    applyTilt (grid, partialWeight);
    return grid;
}

Grid generate (juce::Random& random, float partialWeight)
{
    // The wrapper holds a reference, so the caller's generator advances and the next call gives
    // another pattern.
    RandomDraws draws (random);
    return generate (draws, partialWeight);
}
}  // namespace pallastra::randompattern

void HalvornAudioProcessor::generateRandomPatternInternal()
{
    // Must come first, while the buffer still holds the old pattern.
    pushSpectrogramUndoState();

    // Each thread keeps its own generator, seeded randomly on first use.
    thread_local juce::Random random;
    // Computed before the lock is taken, so the mutex is held only for the copy.
    const auto pattern = pallastra::randompattern::generate (random, params.raw (pallastra::Param::partialWeight));

    {
        const std::lock_guard<std::mutex> lock (spectrogramBuffer.gridMutex);
        // Only the partial grid is replaced; the noise grid keeps its content.
        spectrogramBuffer.spectrum = pattern;
    }

    // Runs after the lock scope has closed: std::mutex is not recursive, so code called from
    // inside it could not lock the grid again.
    updateAllSynthVoicesSpectrogram();
    sendChangeMessage();
}
