#pragma once

#include "voice/SharedSignals.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace pallastra
{
inline constexpr int numFrames = 128;
inline constexpr int numPartials = 32;
inline constexpr int numCells = numFrames * numPartials;

using Grid = std::array<float, numCells>;

constexpr int cellIndex (int frame, int partial) noexcept { return frame * numPartials + partial; }

// Harmonic number of each partial: 1..16, then 18..32 in steps of 2, then 36..64 in steps of 4.
inline constexpr std::array<int, numPartials> partialHarmonicTable {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 30, 32, 36, 40, 44, 48, 52, 56, 60, 64,
};
}  // namespace pallastra

// The painted sound: a partial grid and a noise grid of 128 frames x 32 cells each, stored
// frame by frame, and the undo history of grid edits. Cells hold 0..1 by convention; nothing
// here enforces it (the voices read them as they are).
struct SpectrogramBuffer
{
    // Snapshots kept by the undo history; older ones are dropped first.
    static constexpr size_t maxUndoStates = 10;

    struct UndoState
    {
        pallastra::Grid spectrum {};
        pallastra::Grid noiseSpectrum {};
    };

    pallastra::Grid spectrum {};
    pallastra::Grid noiseSpectrum {};

    // Guards both grids and undoStack. Not recursive; the audio thread never takes it.
    std::mutex gridMutex;

    std::vector<UndoState> undoStack;

    // What the voices playing this grid compute alike, block by block (audio thread only).
    pallastra::voice::SharedSignals voiceSignals;
};
