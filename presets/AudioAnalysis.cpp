/*
 * Measures a sound at multiples of one fundamental frequency. analyse takes the fundamental from
 * the window at sample 0, and that value fixes which bins are read in every frame, so later pitch
 * changes are not followed. One Spectrum is reused and holds only the latest window, so a frame
 * must be measured before the next transform. Raw magnitudes collect in both grids, and normalise
 * scales them after the last frame because it needs the maxima of the whole sound.
 */
#include "AudioAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pallastra::analysis
{
namespace
{
constexpr int maxBin = windowSize - 1;  // the transform's last output bin

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// One windowed real transform at a time, over a buffer of interleaved (re, im) bins.
class Spectrum
{
public:
    Spectrum() : fft (fftOrder), window (static_cast<size_t> (windowSize)), work (static_cast<size_t> (2 * windowSize))
    {
        juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), window.size(),
                                                                   juce::dsp::WindowingFunction<float>::hann, true);
    }

    void transform (WindowSource& source, juce::int64 start)
    {
        // The window fills only the first half of the buffer; the transform works in place and its
        // complex output takes both halves.
        std::fill (work.begin(), work.end(), 0.0f);
        source.readWindow (start, work.data());
        juce::FloatVectorOperations::multiply (work.data(), window.data(), windowSize);
        fft.performRealOnlyForwardTransform (work.data());
    }

    float magnitude (int bin) const noexcept
    {
        const auto index = static_cast<size_t> (2 * bin);
        return std::hypot (work[index], work[index + 1]);
    }

private:
    juce::dsp::FFT fft;
    std::vector<float> window;
    std::vector<float> work;
};

// Bin of the strongest magnitude among bins 1 .. trunc (8192000 / rate) - 1 (never past the
// transform's output); the lowest of equal magnitudes; 0 when every magnitude is 0.
int strongestBin (const Spectrum& spectrum, float rate) noexcept
{
    // Taking the minimum in double keeps a very low rate from overflowing the int below. At 44100
    // Hz the limit is about 185.8, so bins 1 to 184 are searched, up to about 1981 Hz.
    const auto limit = std::min (8192000.0 / static_cast<double> (rate), static_cast<double> (maxBin + 1));
    const auto end = static_cast<int> (limit);

    int best = 0;
    float bestMagnitude = 0.0f;
    for (int bin = 1; bin < end; ++bin)
    {
        const auto m = spectrum.magnitude (bin);
        if (m > bestMagnitude)
        {
            bestMagnitude = m;
            best = bin;
        }
    }
    return best;
}

int binOf (float frequency, float rate) noexcept { return static_cast<int> (std::round (frequency * static_cast<float> (windowSize) / rate)); }

// Reads one frame's partial and noise magnitudes into row `frame` of the result.
void measureFrame (const Spectrum& spectrum, float fundamental, float rate, int frame, Result& result)
{
    const auto nyquist = rate / 2.0f;

    for (int k = 0; k < numPartials; ++k)
    {
        const auto fk = static_cast<float> (partialHarmonicTable[static_cast<size_t> (k)]) * fundamental;
        // Cells skipped here keep their initial 0, and the bin read below never passes 2048.
        if (fk >= nyquist)
            continue;

        const auto bin = binOf (fk, rate);
        result.spectrum[static_cast<size_t> (cellIndex (frame, k))] = spectrum.magnitude (bin);

        if (k == numPartials - 1)
            continue;

        const auto next = static_cast<float> (partialHarmonicTable[static_cast<size_t> (k + 1)]) * fundamental;
        if (next >= nyquist)
            continue;

        const auto nextBin = binOf (next, rate);
        // Partials at bins 10 and 20 give the mean of bins 12 to 17: six values, matching the
        // divisor 20 - 10 - 4. This test requires a gap of at least five bins, so the divisor is
        // never below 1; closer partials leave the noise cell 0.
        if (nextBin - 2 <= bin + 2)
            continue;

        float sum = 0.0f;
        for (int b = bin + 2; b <= nextBin - 3; ++b)
            sum += spectrum.magnitude (b);
        result.noiseSpectrum[static_cast<size_t> (cellIndex (frame, k))] = sum / static_cast<float> (nextBin - bin - 4);
    }
}

void normalise (Result& result) noexcept
{
    // The maxima span all frames, so level differences between frames survive. A NaN cell cannot
    // become the maximum, because std::max keeps its first argument when the comparison fails.
    float maxPartial = 0.0f, maxNoise = 0.0f;
    for (auto v : result.spectrum)
        maxPartial = std::max (maxPartial, v);
    for (auto v : result.noiseSpectrum)
        maxNoise = std::max (maxNoise, v);

    if (maxPartial > 0.0f)
    {
        // The square root lifts quiet partials: a quarter of the maximum becomes 0.5. An infinite
        // maximum turns finite cells into 0 and infinite ones into NaN, which the last loops
        // clear.
        for (auto& v : result.spectrum)
            v = std::sqrt (v / maxPartial);
        // Divided by the partial maximum on purpose: noise louder than the strongest partial may exceed 1.
        if (maxNoise > 0.0f)
            for (auto& v : result.noiseSpectrum)
                v = v / maxPartial;
    }
    else if (maxNoise > 0.0f)
    {
        for (auto& v : result.noiseSpectrum)
            v = std::pow (v / maxNoise, 0.7f);
    }

    // Sounds of extreme level can overflow the transform; such cells count as silent.
    for (auto& v : result.spectrum)
        v = finiteOrZero (v);
    for (auto& v : result.noiseSpectrum)
        v = finiteOrZero (v);
}

bool isCancelled (const std::atomic<bool>* cancel) noexcept { return cancel != nullptr && cancel->load (std::memory_order_relaxed); }
}  // namespace

void MemoryWindowSource::readWindow (juce::int64 start, float* destination)
{
    for (int i = 0; i < windowSize; ++i)
    {
        const auto index = start + i;
        destination[i] = (index >= 0 && index < size) ? finiteOrZero (data[index]) : 0.0f;
    }
}

std::array<juce::int64, numFrames> framePositions (juce::int64 length) noexcept
{
    std::array<juce::int64, numFrames> positions {};
    if (length < windowSize)
        return positions;

    // For 44100 samples this is 40004 / 1024 - 1 = 38, so frame 64 starts at hop 64 * 38 / 127 =
    // 19, sample 19456, and the last frame at 38912. With -1, the last frame would start at -1024,
    // which the max raises to 0.
    const auto lastHop = (length - windowSize) / hopSize - 1;  // -1 for sounds of fewer than 5120 samples
    for (int i = 0; i < numFrames; ++i)
        positions[static_cast<size_t> (i)] = std::max<juce::int64> (0, hopSize * (i * lastHop / (numFrames - 1)));
    return positions;
}

Result analyse (WindowSource& source, juce::int64 length, double sampleRate, const std::atomic<bool>* cancel)
{
    Result result;
    const auto rate = static_cast<float> (sampleRate);
    // Checked after narrowing, so a rate too small for a float, which becomes 0, is refused before
    // anything divides by it.
    if (! (std::isfinite (rate) && rate > 0.0f))
    {
        result.status = Status::fileError;
        return result;
    }

    if (length < windowSize)
        return result;  // too short to analyse: both grids empty
    if (isCancelled (cancel))
    {
        result.status = Status::cancelled;
        return result;
    }

    Spectrum spectrum;
    spectrum.transform (source, 0);
    const auto fundamental = static_cast<float> (strongestBin (spectrum, rate)) * rate / static_cast<float> (windowSize);
    result.fundamentalHz = fundamental;
    // At 44100 Hz bin 1 is about 10.8 Hz and fails, while bin 2, about 21.5 Hz, passes. A silent
    // first window gives 0 and ends the analysis here, even if sound follows later.
    if (! (fundamental > lowestFundamentalHz))
    {
        result.status = Status::analysisError;
        return result;
    }

    const auto positions = framePositions (length);
    juce::int64 transformed = 0;  // the window the spectrum holds now

    for (int frame = 0; frame < numFrames; ++frame)
    {
        if (isCancelled (cancel))
        {
            // The grids now hold unscaled magnitudes of the frames done so far, so callers must go
            // by the status.
            result.status = Status::cancelled;
            return result;
        }

        const auto start = positions[static_cast<size_t> (frame)];
        if (start + windowSize > length)
            continue;

        // Short sounds use the same window for many frames: transform it once.
        if (start != transformed)
        {
            spectrum.transform (source, start);
            transformed = start;
        }
        measureFrame (spectrum, fundamental, rate, frame, result);
    }

    normalise (result);
    return result;
}

Result analyse (const float* samples, juce::int64 length, double sampleRate)
{
    // The source only borrows the samples, which must stay valid until the call returns.
    MemoryWindowSource source (samples, length);
    return analyse (source, length, sampleRate);
}
}  // namespace pallastra::analysis
