#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pallastra::test
{
// Channels 0 and 1 of a run of blocks, and what the tail tests ask of them.
struct StereoRecording
{
    std::vector<float> left, right;

    void append (const juce::AudioBuffer<float>& buffer)
    {
        const auto n = static_cast<size_t> (buffer.getNumSamples());
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }

    size_t size() const { return left.size(); }

    float peak (size_t from, size_t to) const
    {
        float loudest = 0.0f;
        for (auto i = from; i < std::min (to, size()); ++i)
            loudest = std::max ({ loudest, std::abs (left[i]), std::abs (right[i]) });
        return loudest;
    }

    // The first sample after which both channels stay exactly 0 to the end.
    size_t silentFrom() const
    {
        auto from = size();
        while (from > 0 && left[from - 1] == 0.0f && right[from - 1] == 0.0f)
            --from;
        return from;
    }

    // The first sample at which the two differ (the length when they never do).
    size_t firstDifference (const StereoRecording& other) const
    {
        size_t i = 0;
        while (i < size() && i < other.size() && left[i] == other.left[i] && right[i] == other.right[i])
            ++i;
        return i;
    }

    // FNV-1a over the bits of the left channel's first `samples`, then the right's.
    uint64_t fingerprint (size_t samples) const
    {
        const auto n = std::min (samples, size());
        uint64_t hash = 14695981039346656037ull;
        for (const auto* channel : { &left, &right })
            for (size_t i = 0; i < n; ++i)
            {
                uint32_t bits;
                std::memcpy (&bits, &(*channel)[i], sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
        return hash;
    }
};
}  // namespace pallastra::test
