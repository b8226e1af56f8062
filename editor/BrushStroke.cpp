/*
 * Turns a pointer stroke into grid cells: the newest point pairs are stepped through as segments,
 * and each step stamps a vertical run of rows in one frame. Cells are assigned, not added to, so
 * repainting a segment on later drag events does not build up its level. The functions take no
 * lock themselves and change the caller's grids in place.
 */
#include "BrushStroke.h"

#include "CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pallastra::brush
{
namespace
{
    float& cell (Grid& grid, int frame, int row) { return grid[static_cast<size_t> (cellIndex (frame, row))]; }
}  // namespace

void applyFootprint (Grid& spectrum, Grid& noiseSpectrum, int frame, int row, const Brush& brush)
{
    const auto truncated = static_cast<int> (brush.size);
    const auto count = std::min (truncated < 2 ? 1 : truncated, 10);
    const auto halfCount = static_cast<float> (count) / 2.0f;  // in floating point: size 3 falls off by thirds
    auto& grid = brush.target != 0 ? noiseSpectrum : spectrum;

    // Size 4 covers k = -1 to 2 with levels 0.5, 1, 0.5 and 0 times the intensity; size 3 covers
    // -1 to 1 with 1/3, 1 and 1/3.
    for (int k = -((count - 1) / 2); k <= count / 2; ++k)
    {
        const auto r = std::clamp (row + k, 0, numPartials - 1);
        // Erasing ignores falloff and intensity, so the whole footprint goes to zero.
        if (brush.erase)
        {
            cell (spectrum, frame, r) = 0.0f;
            cell (noiseSpectrum, frame, r) = 0.0f;
            continue;
        }

        const auto falloff = truncated < 2 ? 0.0f : static_cast<float> (std::abs (k)) / halfCount;
        cell (grid, frame, r) = std::clamp ((1.0f - falloff) * brush.intensity, 0.0f, 1.0f);
    }
}

void paintSegment (Grid& spectrum, Grid& noiseSpectrum, juce::Point<float> from, juce::Point<float> to, const Brush& brush)
{
    constexpr auto lastFrame = static_cast<float> (numFrames - 1);

    const auto f0 = canvas::frameAt (from.x);
    const auto f1 = canvas::frameAt (to.x);
    const auto y0 = canvas::rowsUp (from.y);
    const auto y1 = canvas::rowsUp (to.y);
    // A vertical segment still takes one step, which stamps both ends and keeps the division by
    // steps below from being by zero.
    const auto steps = f1 == f0 ? 1 : std::min (std::abs (f1 - f0), maxSteps);

    for (int j = 0; j <= steps; ++j)
    {
        const auto t = static_cast<float> (j) / static_cast<float> (steps);
        const auto frame = static_cast<int> (std::clamp (static_cast<float> (f0) + t * static_cast<float> (f1 - f0), 0.0f, lastFrame));
        applyFootprint (spectrum, noiseSpectrum, frame, canvas::rowAt (y0 + t * (y1 - y0)), brush);
    }
}

void addStrokePoint (std::vector<juce::Point<float>>& points, juce::Point<float> normalised)
{
    points.push_back (normalised);
    // The 501st point triggers the trim and leaves 401.
    if (points.size() > maxStrokePoints)
        points.erase (points.begin(), points.begin() + static_cast<std::ptrdiff_t> (trimCount));
}

void paintNewestSegments (Grid& spectrum, Grid& noiseSpectrum, const std::vector<juce::Point<float>>& points, const Brush& brush)
{
    const auto n = points.size();
    // Starts at 1 because each segment needs points[i - 1], so a lone point paints nothing; 12
    // points give first = 2 and ten segments.
    const auto first = n > segmentsPerEvent ? n - segmentsPerEvent : size_t { 1 };
    for (auto i = first; i < n; ++i)
        paintSegment (spectrum, noiseSpectrum, points[i - 1], points[i], brush);
}
}  // namespace pallastra::brush
