#pragma once

#include "engine/SpectrogramBuffer.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// Where the grid sits on the canvas. The canvas, its renderer and the brush share these
// mappings, so what is painted, drawn and played stays in one place.
namespace pallastra
{
// The curved-screen mapping: points away from the centre of a width x height area move
// outward, the corners most.
inline constexpr float barrelBend = 0.015f;

inline juce::Point<float> barrelDistort (juce::Point<float> p, float width, float height) noexcept
{
    const juce::Point<float> half (width / 2.0f, height / 2.0f);
    const auto nx = half.x != 0.0f ? (p.x - half.x) / half.x : 0.0f;
    const auto ny = half.y != 0.0f ? (p.y - half.y) / half.y : 0.0f;
    const auto bend = 1.0f + barrelBend * (nx * nx + ny * ny);
    return { half.x + half.x * nx * bend, half.y + half.y * ny * bend };
}

// The point that barrelDistort moves to p: where on the flat grid a point of the curved picture
// lies. The bend only stretches the distance r from the centre, to r (1 + bend r^2), which grows
// with r; so the distance is found again by Newton's method on that cubic, in double precision.
inline juce::Point<float> barrelUndistort (juce::Point<float> p, float width, float height) noexcept
{
    const auto halfX = static_cast<double> (width) / 2.0;
    const auto halfY = static_cast<double> (height) / 2.0;
    const auto nx = halfX != 0.0 ? (static_cast<double> (p.x) - halfX) / halfX : 0.0;
    const auto ny = halfY != 0.0 ? (static_cast<double> (p.y) - halfY) / halfY : 0.0;
    const auto bent = std::sqrt (nx * nx + ny * ny);
    if (! (bent > 0.0 && std::isfinite (bent)))
        return p;

    // Both starts lie above the root, where the steps fall monotonically onto it.
    constexpr auto k = static_cast<double> (barrelBend);
    auto r = std::min (bent, std::cbrt (bent / k));
    for (int i = 0; i < 32; ++i)
    {
        const auto step = (r + k * r * r * r - bent) / (1.0 + 3.0 * k * r * r);
        r -= step;
        if (std::abs (step) <= 1e-12 * r)
            break;
    }
    const auto shrink = r / bent;
    return { static_cast<float> (halfX + halfX * nx * shrink), static_cast<float> (halfY + halfY * ny * shrink) };
}

namespace canvas
{
    // Ridge vertices: frame 0 at x = 3, frame 127 at x = width - 3.
    inline float ridgeX (int frame, float drawingWidth) noexcept
    {
        return static_cast<float> (frame) * drawingWidth / static_cast<float> (numFrames - 1) + 3.0f;
    }

    // Noise dots and the play line sit in the middle of their frame's column.
    inline float columnCentreX (float frame, float drawingWidth) noexcept
    {
        return (frame + 0.5f) * drawingWidth / static_cast<float> (numFrames) + 3.0f;
    }

    // Row p's centre line, partial 0 at the bottom.
    inline float rowCentreY (int partial, float height) noexcept
    {
        return (1.0f - (static_cast<float> (partial) + 0.5f) / static_cast<float> (numPartials)) * height;
    }

    // The width the grid is drawn across: 3 pixels are left free on each side.
    inline float drawingWidth (int width) noexcept { return static_cast<float> (std::max (width - 6, 0)); }

    inline float clampUnit (float v) noexcept { return std::isnan (v) ? 0.0f : std::clamp (v, 0.0f, 1.0f); }

    // The centre of cell (frame, row) as the picture draws it: in the middle of its column and
    // its row band, bent like everything on the screen.
    inline juce::Point<float> cellCentre (int frame, int row, int width, int height) noexcept
    {
        const auto h = static_cast<float> (std::max (height, 0));
        return barrelDistort ({ columnCentreX (static_cast<float> (frame), drawingWidth (width)), rowCentreY (row, h) },
                              static_cast<float> (width), static_cast<float> (height));
    }

    // A pointer position in canvas pixels as a place on the grid drawn under it: the bend of the
    // screen undone, then 0..1 across the columns (between the 3-pixel margins) and 0..1 from
    // the bottom edge to the top edge. Positions off the grid are clamped to its edge.
    inline juce::Point<float> normalisedPosition (juce::Point<float> position, int width, int height) noexcept
    {
        const auto flat = barrelUndistort (position, static_cast<float> (width), static_cast<float> (height));
        const auto span = drawingWidth (width) > 0.0f ? drawingWidth (width) : 1.0f;
        return { clampUnit ((flat.x - 3.0f) / span), clampUnit (1.0f - flat.y / static_cast<float> (height)) };
    }

    // The frame whose column holds a normalised x (the right edge belongs to the last column),
    // and the height of a normalised y counted in rows from the bottom edge: its whole part is
    // the row whose band holds it (the top edge belongs to the top row).
    inline int frameAt (float normalisedX) noexcept
    {
        return std::clamp (static_cast<int> (normalisedX * static_cast<float> (numFrames)), 0, numFrames - 1);
    }
    inline float rowsUp (float normalisedY) noexcept { return normalisedY * static_cast<float> (numPartials); }
    inline int rowAt (float rows) noexcept { return std::clamp (static_cast<int> (rows), 0, numPartials - 1); }
}  // namespace canvas
}  // namespace pallastra
