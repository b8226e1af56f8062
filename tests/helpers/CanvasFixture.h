#pragma once

#include "EditorFixture.h"

#include "editor/CanvasGeometry.h"
#include "editor/SpectrogramComponent.h"

namespace pallastra::test
{
// The editor open at its design size, so the canvas is 512 x 361 (until a test resizes the
// window), with mouse events made up for the canvas and handed to it directly, as the framework
// would deliver them.
class CanvasFixture : public EditorFixture
{
protected:
    SpectrogramComponent& canvas() { return *editor->spectrogramComponent; }

    // The point of the canvas where the picture draws cell (frame, row): the middle of its
    // column and row band, bent like the whole screen.
    juce::Point<float> pixelOf (int frame, int row)
    {
        return pallastra::canvas::cellCentre (frame, row, canvas().getWidth(), canvas().getHeight());
    }

    juce::MouseEvent eventAt (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &canvas(), &canvas(),
                 now, position, now, 1, false };
    }

    void press (juce::Point<float> p) { canvas().mouseDown (eventAt (p)); }
    void drag (juce::Point<float> p) { canvas().mouseDrag (eventAt (p)); }
    void release (juce::Point<float> p) { canvas().mouseUp (eventAt (p, {})); }

    // A press and a drag to the same place: one stroke that paints the brush once, there.
    void dab (int frame, int row)
    {
        press (pixelOf (frame, row));
        drag (pixelOf (frame, row));
        release (pixelOf (frame, row));
    }

    Grid& spectrum() { return processor->spectrogramBuffer.spectrum; }
    Grid& noise() { return processor->spectrogramBuffer.noiseSpectrum; }
    static float& at (Grid& grid, int frame, int row) { return grid[static_cast<size_t> (cellIndex (frame, row))]; }

    void fillGrids (float partials, float noiseLevel)
    {
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        spectrum().fill (partials);
        noise().fill (noiseLevel);
    }

    Grid copyOf (const Grid& grid)
    {
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        return grid;
    }
};
}  // namespace pallastra::test
