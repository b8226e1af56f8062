#pragma once

#include "LevelPaths.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pallastra::voice
{
// Samples per render chunk: the voice renders a block in chunks of at most this many.
inline constexpr int maxChunkLength = 256;

// What every voice playing one grid computes alike. All voices' analog-drift oscillators and
// white-noise generators start from the same state and advance every block, sounding or idle,
// so they stay in step: the first voice to render a chunk leaves its drift factors and filtered
// noise here, and the others, finding the same starting state, take them instead of computing
// them again. A voice whose state differs (created later, say) simply computes its own.
// Audio thread only.
struct SharedSignals
{
    // The state of the drift oscillators before a chunk (all of it enters the result).
    struct DriftStart
    {
        float slowPhase = 0.0f, fastPhase = 0.0f, randomValue = 0.0f, analogness = -1.0f;
        float slowStep = 0.0f, fastStep = 0.0f;
        uint32_t randomState = 0;
        int length = 0;

        bool operator== (const DriftStart& other) const noexcept
        {
            return length == other.length && slowPhase == other.slowPhase && fastPhase == other.fastPhase
                   && randomValue == other.randomValue && randomState == other.randomState && analogness == other.analogness
                   && slowStep == other.slowStep && fastStep == other.fastStep;
        }
    };

    struct Drift
    {
        DriftStart start;

        // The state after the chunk and the chunk's drift factors.
        float slowPhaseAfter = 0.0f, fastPhaseAfter = 0.0f, randomValueAfter = 0.0f;
        uint32_t randomStateAfter = 0;
        int changes = 0;                           // samples at which the random value changed
        std::array<int, maxChunkLength> changeAt {};
        std::array<double, maxChunkLength> factors {};
        std::array<double, maxChunkLength + 1> sums {};  // sum of the factors before each sample
        std::array<float, maxChunkLength + 1> singleSums {};  // the same in single precision
        double lowest = 1.0, highest = 1.0;
    };

    // The state of the white noise and its filters before a chunk.
    struct NoiseStart
    {
        uint32_t randomState = 0;
        std::array<float, 4> filterState {};   // low-pass s1, s2, high-pass s1, s2
        std::array<float, 6> coefficients {};  // g, h, R2 of each filter
        int length = 0;

        bool operator== (const NoiseStart& other) const noexcept
        {
            return length == other.length && randomState == other.randomState && filterState == other.filterState
                   && coefficients == other.coefficients;
        }
    };

    struct Noise
    {
        NoiseStart start;

        uint32_t randomStateAfter = 0;
        std::array<float, 4> filterStateAfter {};
        std::array<float, maxChunkLength> low {}, high {};
    };

    // The powers of the level smoothing's factors over a chunk, for one decay and length.
    struct LevelPowers
    {
        LevelPace pace;
        std::array<float, maxChunkLength> rise {}, fall {};  // after n + 1 steps
    };
    LevelPowers levelPowers {};

    // A few chunks' worth, for blocks longer than one chunk.
    static constexpr int slots = 8;
    std::array<Drift, slots> drift {};
    std::array<Noise, slots> noise {};
    int nextDrift = 0, nextNoise = 0;

    // The latest entries first: the voices of a block follow each other.
    const Drift* findDrift (const DriftStart& start) const noexcept
    {
        for (int i = 1; i <= slots; ++i)
            if (const auto& entry = drift[static_cast<size_t> ((nextDrift - i + slots) % slots)]; entry.start == start)
                return &entry;
        return nullptr;
    }

    Drift& nextDriftSlot() noexcept
    {
        auto& slot = drift[static_cast<size_t> (nextDrift)];
        nextDrift = (nextDrift + 1) % slots;
        return slot;
    }

    const Noise* findNoise (const NoiseStart& start) const noexcept
    {
        for (int i = 1; i <= slots; ++i)
            if (const auto& entry = noise[static_cast<size_t> ((nextNoise - i + slots) % slots)]; entry.start == start)
                return &entry;
        return nullptr;
    }

    Noise& nextNoiseSlot() noexcept
    {
        auto& slot = noise[static_cast<size_t> (nextNoise)];
        nextNoise = (nextNoise + 1) % slots;
        return slot;
    }
};
}  // namespace pallastra::voice
