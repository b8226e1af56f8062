#pragma once

#include "EditorFixture.h"

#include "editor/SpectrogramComponent.h"

namespace pallastra::test
{
// The editor open at its design size, so the canvas is 512 x 361, with mouse events made up
// for the canvas and handed to it directly, as the framework would deliver them.
class CanvasFixture : public EditorFixture
{
protected:
    SpectrogramComponent& canvas() { return *editor->spectrogramComponent; }

    // The canvas pixel whose normalised position maps to the cell (frame, row).
    juce::Point<float> pixelOf (int frame, int row)
    {
        const auto w = static_cast<float> (canvas().getWidth());
        const auto h = static_cast<float> (canvas().getHeight());
        const auto nx = (static_cast<float> (frame) + 0.5f) / 127.0f;
        const auto ny = (static_cast<float> (row) + 0.5f) / 31.0f;
        return { 6.0f + std::min (nx, 1.0f) * (w - 12.0f), (1.0f - std::min (ny, 1.0f)) * h };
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
