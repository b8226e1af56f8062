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
inline juce::Point<float> barrelDistort (juce::Point<float> p, float width, float height) noexcept
{
    const juce::Point<float> half (width / 2.0f, height / 2.0f);
    const auto nx = half.x != 0.0f ? (p.x - half.x) / half.x : 0.0f;
    const auto ny = half.y != 0.0f ? (p.y - half.y) / half.y : 0.0f;
    const auto bend = 1.0f + 0.015f * (nx * nx + ny * ny);
    return { half.x + half.x * nx * bend, half.y + half.y * ny * bend };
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

    // A mouse position in canvas pixels as 0..1 across the drawing area (6-pixel margins left
    // and right) and 0..1 from the bottom edge to the top edge.
    inline juce::Point<float> normalisedPosition (juce::Point<float> position, int width, int height) noexcept
    {
        const auto span = width - 12 > 0 ? static_cast<float> (width - 12) : 1.0f;
        return { clampUnit ((position.x - 6.0f) / span), clampUnit (1.0f - position.y / static_cast<float> (height)) };
    }
}  // namespace canvas
}  // namespace pallastra
