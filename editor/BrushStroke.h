#pragma once

#include "engine/SpectrogramBuffer.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What one brush stroke writes into the grids, as plain functions of the grids and the brush.
// The canvas calls them under the grid lock; tests call them directly.
namespace pallastra::brush
{
struct Brush
{
    float size = 1.0f;       // BRUSH_SIZE, 1 to 10
    float intensity = 1.0f;  // BRUSH_INTENSITY, 0 to 1
    bool erase = false;      // clears both grids whatever the target
    int target = 0;          // 0 paints the partial grid, anything else the noise grid
};

// The stroke history is bounded: past maxStrokePoints the oldest trimCount points go.
inline constexpr size_t maxStrokePoints = 500;
inline constexpr size_t trimCount = 100;
// Every drag event repaints this many of the newest segments.
inline constexpr size_t segmentsPerEvent = 10;
// A segment is painted at most this many steps apart.
inline constexpr int maxSteps = 20;

// The brush at (frame, row): trunc(size) rows (1 below 2, at most 10) from the row down by
// (K - 1) / 2 and up by K / 2, falling off linearly to 0 at the top row of an even brush. Rows
// past an edge fall onto the edge row, and later writes win.
void applyFootprint (Grid& spectrum, Grid& noiseSpectrum, int frame, int row, const Brush&);

// One segment between two normalised points (0..1 across, 0..1 from the bottom), each on the
// cell whose column and row band hold it (canvas::frameAt, canvas::rowAt), stepped from frame
// to frame, at most maxSteps + 1 positions.
void paintSegment (Grid& spectrum, Grid& noiseSpectrum, juce::Point<float> from, juce::Point<float> to, const Brush&);

// Adds a stroke point (trimming the history) and repaints the newest segments, oldest first.
void addStrokePoint (std::vector<juce::Point<float>>& points, juce::Point<float> normalised);
void paintNewestSegments (Grid& spectrum, Grid& noiseSpectrum, const std::vector<juce::Point<float>>& points, const Brush&);
}  // namespace pallastra::brush
