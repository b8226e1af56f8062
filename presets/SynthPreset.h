#pragma once

#include "engine/Parameters.h"
#include "engine/SpectrogramBuffer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <type_traits>

// The parameters a preset restores, in the record's field order: the field's type and its
// name. The name is also the parameter's `pallastra::Param` enumerator and its preset key,
// so ranges, defaults and keys all come from the parameter table.
// Not here: BRUSH_SIZE and BRUSH_INTENSITY (written to files, never read back) and DROPOUT_AMT.
#define PALLASTRA_PRESET_PARAMETERS(X) \
    X (bool, monoLegato)               \
    X (float, attack)                  \
    X (float, decay)                   \
    X (float, sustain)                 \
    X (float, release)                 \
    X (float, partialDecay)            \
    X (float, masterGain)              \
    X (float, analogness)              \
    X (float, noise)                   \
    X (float, noiseSpectrogram)        \
    X (int, noiseMode)                 \
    X (bool, mono)                     \
    X (int, performanceMode)           \
    X (int, octaveShift)               \
    X (float, glissando)               \
    X (int, animMode)                  \
    X (bool, animLoop)                 \
    X (int, baseWaveform)              \
    X (float, stereoSpread)            \
    X (float, animSpeed)               \
    X (int, harmonicMode)              \
    X (float, partialWeight)           \
    X (int, filterType)                \
    X (float, filterCutoff)            \
    X (float, filterResonance)         \
    X (float, filterEnvAmount)         \
    X (float, filterVelSensitivity)    \
    X (float, filterAttack)            \
    X (float, filterDecay)             \
    X (float, filterSustain)           \
    X (float, filterRelease)           \
    X (float, reverbSize)              \
    X (float, reverbTime)              \
    X (float, reverbMix)               \
    X (float, delayTime)               \
    X (float, delayFeedback)           \
    X (float, delayMix)                \
    X (bool, delayTempoSync)           \
    X (int, lfoWave)                   \
    X (float, lfoSpeed)                \
    X (int, lfoTempoSync)              \
    X (float, lfoSpecSpeedAmt)         \
    X (float, lfoFilterAmt)            \
    X (float, lfoPitchAmt)             \
    X (float, lfoPartialLevelsAmt)     \
    X (bool, arpOn)                    \
    X (float, arpSpeed)                \
    X (int, arpTempoSync)              \
    X (int, arpPattern)                \
    X (int, arpOctaves)                \
    X (float, arpNoteLength)           \
    X (float, arpSwing)                \
    X (int, voiceCount)

namespace pallastra
{
inline constexpr int numPresetParameters = 53;

// What a preset gives a parameter whose member is absent: the parameter's default, except
// attack and master gain, which preset files have always defaulted differently.
constexpr float presetDefault (Param p) noexcept
{
    if (p == Param::attack)
        return 0.01f;
    if (p == Param::masterGain)
        return 6.0f;
    return spec (p).defaultValue;
}

// The field type that stores a parameter of each kind (a choice stores its index).
template <typename T>
constexpr bool storesKind (ParamKind kind) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return kind == ParamKind::Float;
    else if constexpr (std::is_same_v<T, int>)
        return kind == ParamKind::Int || kind == ParamKind::Choice;
    else
        return std::is_same_v<T, bool> && kind == ParamKind::Bool;
}

constexpr std::array<float, numPartials> neutralPartialGains() noexcept
{
    std::array<float, numPartials> gains {};
    for (auto& g : gains)
        g = 0.5f;
    return gains;
}
}  // namespace pallastra

// One preset in memory: the whole sound, kept by value in the processor's preset lists.
// A new record holds what a reader gives an empty preset object, so the built-in blank preset
// is a default record with a name and a category.
struct SynthPreset
{
    juce::String name;
    juce::String category;
    pallastra::Grid spectrum {};
    pallastra::Grid noiseSpectrum {};
    std::array<float, pallastra::numPartials> manualPartialGains = pallastra::neutralPartialGains();

#define PALLASTRA_PRESET_FIELD(type, key)                                                                              \
    static_assert (pallastra::storesKind<type> (pallastra::spec (pallastra::Param::key).kind), #key " has the wrong type"); \
    static_assert (pallastra::spec (pallastra::Param::key).presetKey != nullptr, #key " is not stored in presets");       \
    type key = static_cast<type> (pallastra::presetDefault (pallastra::Param::key));
    PALLASTRA_PRESET_PARAMETERS (PALLASTRA_PRESET_FIELD)
#undef PALLASTRA_PRESET_FIELD

    // Calls fn (Param, field) for every stored parameter, in field order.
    template <typename Fn>
    void forEachParameter (Fn&& fn)
    {
#define PALLASTRA_PRESET_VISIT(type, key) fn (pallastra::Param::key, key);
        PALLASTRA_PRESET_PARAMETERS (PALLASTRA_PRESET_VISIT)
#undef PALLASTRA_PRESET_VISIT
    }

    template <typename Fn>
    void forEachParameter (Fn&& fn) const
    {
#define PALLASTRA_PRESET_VISIT(type, key) fn (pallastra::Param::key, key);
        PALLASTRA_PRESET_PARAMETERS (PALLASTRA_PRESET_VISIT)
#undef PALLASTRA_PRESET_VISIT
    }
};

namespace pallastra
{
constexpr int countPresetParameters() noexcept
{
    int n = 0;
#define PALLASTRA_PRESET_COUNT(type, key) ++n;
    PALLASTRA_PRESET_PARAMETERS (PALLASTRA_PRESET_COUNT)
#undef PALLASTRA_PRESET_COUNT
    return n;
}
static_assert (countPresetParameters() == numPresetParameters, "a preset restores 53 parameters");

// Every parameter with a preset key is restored once, except the two brush settings.
constexpr bool restoresEveryStoredParameterOnce() noexcept
{
    std::array<int, numParameters> visits {};
#define PALLASTRA_PRESET_MARK(type, key) ++visits[static_cast<size_t> (Param::key)];
    PALLASTRA_PRESET_PARAMETERS (PALLASTRA_PRESET_MARK)
#undef PALLASTRA_PRESET_MARK
    for (int i = 0; i < numParameters; ++i)
    {
        const auto p = static_cast<Param> (i);
        const bool restored = parameterTable[static_cast<size_t> (i)].presetKey != nullptr && p != Param::brushSize && p != Param::brushIntensity;
        if (visits[static_cast<size_t> (i)] != (restored ? 1 : 0))
            return false;
    }
    return true;
}
static_assert (restoresEveryStoredParameterOnce(), "the preset fields and the parameter table disagree");
}  // namespace pallastra
