#pragma once

#include "engine/SpectrogramBuffer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// Turning a sound into both grids: the fundamental from the first window, then 128 windows
// spread over the sound, each giving the magnitudes at the partials' harmonic positions
// (partial grid) and the mean magnitude between neighbouring harmonics (noise grid).
// Only the windows are read, so memory does not grow with the length of the sound.
namespace pallastra::analysis
{
inline constexpr int fftOrder = 12;
inline constexpr int windowSize = 1 << fftOrder;  // 4096
inline constexpr int hopSize = 1024;
inline constexpr float lowestFundamentalHz = 20.0f;

// Supplies one analysis window: windowSize samples from a start position, channel 0 plus
// channel 1 of the sound, with every sample that is not a finite number counted as 0.
class WindowSource
{
public:
    virtual ~WindowSource() = default;
    virtual void readWindow (juce::int64 start, float* destination) = 0;
};

// A mono sound in memory; samples past its end read as 0.
class MemoryWindowSource final : public WindowSource
{
public:
    MemoryWindowSource (const float* samples, juce::int64 length) noexcept : data (samples), size (length) {}
    void readWindow (juce::int64 start, float* destination) override;

private:
    const float* data;
    juce::int64 size;
};

enum class Status
{
    ok,             // both grids hold the analysis (all zero for sounds shorter than one window)
    fileError,      // no usable sound (also a sample rate that is not a finite number above 0)
    analysisError,  // no fundamental above 20 Hz
    cancelled
};

struct Result
{
    Status status = Status::ok;
    float fundamentalHz = 0.0f;  // found in the first window; 0 when there was none to search
    Grid spectrum {};
    Grid noiseSpectrum {};
};

// Where each of the 128 frames starts for a sound of the given length: whole hops spread
// evenly up to the last full hop but one, 0 for sounds of fewer than 6144 samples.
std::array<juce::int64, numFrames> framePositions (juce::int64 length) noexcept;

// The analysis of a sound of the given length and sample rate. The cancel flag, when given,
// is checked before each window.
Result analyse (WindowSource& source, juce::int64 length, double sampleRate, const std::atomic<bool>* cancel = nullptr);
Result analyse (const float* samples, juce::int64 length, double sampleRate);
}  // namespace pallastra::analysis
