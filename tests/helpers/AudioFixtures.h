#pragma once

#include "helpers/UniqueFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace pallastra::test
{
using Channels = std::vector<std::vector<float>>;

// Power of a signal at one frequency (Goertzel over a Hann window).
inline double powerAt (const float* signal, size_t length, double frequency, double rate)
{
    const auto coefficient = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * static_cast<double> (i) / static_cast<double> (length));
        const auto s = signal[i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

inline double powerAt (const std::vector<float>& signal, double frequency, double rate)
{
    return powerAt (signal.data(), signal.size(), frequency, rate);
}

inline std::vector<float> sine (juce::int64 length, double frequency, double sampleRate, float amplitude = 0.5f)
{
    std::vector<float> s (static_cast<size_t> (length));
    // The phase comes from n itself, so no rounding error builds up. A 12000 Hz tone at 48000 Hz
    // gives about 0, 0.5, 0, -0.5.
    for (size_t n = 0; n < s.size(); ++n)
        s[n] = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (n) / sampleRate));
    return s;
}

// Writes the channels to the file with one of the framework's writers (at one of its quality
// options); false on failure.
inline bool writeAudioFile (const juce::File& file, juce::AudioFormat& format, const Channels& channels, double sampleRate, int bitsPerSample,
                            const juce::StringPairArray& metadata = {}, int quality = 0)
{
    file.deleteFile();
    auto out = file.createOutputStream();
    if (out == nullptr || channels.empty())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out.get(), sampleRate, static_cast<unsigned int> (channels.size()),
                                                                             bitsPerSample, metadata, quality));
    if (writer == nullptr)
        return false;
    out.release();  // the writer owns it now

    const auto length = static_cast<int> (channels[0].size());
    juce::AudioBuffer<float> buffer (static_cast<int> (channels.size()), length);
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom (static_cast<int> (c), 0, channels[c].data(), length);
    return writer->writeFromAudioSampleBuffer (buffer, 0, length);
}

// A folder of its own under the temporary directory, removed with this object.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder = uniqueTempFolder ("pallastra-audio");
};
}  // namespace pallastra::test
