#pragma once

#include "presets/SynthPreset.h"

#include <juce_core/juce_core.h>

#include <array>

// Fills a preset from a parsed preset file. False, and the preset untouched, when data is
// not a JSON object; otherwise every field is set, absent members taking their defaults.
bool populatePresetFromVar (SynthPreset& preset, const juce::var& data);

// The preset file format: one JSON object holding the name, the category, the manual partial
// gains, both grids and the parameters' plain values under their preset keys.
namespace pallastra::presetformat
{
// The parameter members of a preset file in the order files list them: the 53 that presets
// restore and the two brush settings, which are written and never read back.
inline constexpr std::array<Param, 55> fileParameterOrder {
    Param::attack,          Param::decay,           Param::sustain,         Param::release,
    Param::partialDecay,    Param::masterGain,      Param::brushSize,       Param::brushIntensity,
    Param::partialWeight,   Param::stereoSpread,    Param::analogness,      Param::animSpeed,
    Param::harmonicMode,    Param::noise,           Param::noiseSpectrogram, Param::noiseMode,
    Param::mono,            Param::monoLegato,      Param::performanceMode, Param::octaveShift,
    Param::glissando,       Param::baseWaveform,    Param::animMode,        Param::animLoop,
    Param::filterType,      Param::filterCutoff,    Param::filterResonance, Param::filterEnvAmount,
    Param::filterVelSensitivity, Param::filterAttack, Param::filterDecay,   Param::filterSustain,
    Param::filterRelease,   Param::reverbTime,      Param::reverbSize,      Param::reverbMix,
    Param::delayTime,       Param::delayFeedback,   Param::delayMix,        Param::delayTempoSync,
    Param::lfoWave,         Param::lfoSpeed,        Param::lfoTempoSync,    Param::lfoSpecSpeedAmt,
    Param::lfoFilterAmt,    Param::lfoPitchAmt,     Param::lfoPartialLevelsAmt, Param::arpOn,
    Param::arpSpeed,        Param::arpTempoSync,    Param::arpPattern,      Param::arpOctaves,
    Param::arpNoteLength,   Param::arpSwing,        Param::voiceCount,
};

constexpr bool listsEveryStoredParameterOnce() noexcept
{
    std::array<int, numParameters> visits {};
    for (const auto p : fileParameterOrder)
        ++visits[static_cast<size_t> (p)];
    for (size_t i = 0; i < visits.size(); ++i)
        if (visits[i] != (parameterTable[i].presetKey != nullptr ? 1 : 0))
            return false;
    return true;
}
static_assert (listsEveryStoredParameterOnce(), "the file order and the parameter table disagree");

// The two members written as JSON booleans; every other parameter is written as a number.
constexpr bool isWrittenAsBoolean (Param p) noexcept { return p == Param::monoLegato || p == Param::animLoop; }

// The member that stores a parameter (empty for the parameters that presets do not store).
const juce::Identifier& keyOf (Param p);

// Older files carry this in place of "performanceMode": true meant performance mode 1.
inline constexpr const char* legacyPerformanceModeKey = "ondesMode";

// A grid as the format stores it: an array of 128 frames, each an array of 32 numbers.
juce::var gridToVar (const Grid& grid);

// Writes text (UTF-8, no byte-order mark, CR LF line ends) to a temporary file beside the
// target and moves it over the target only when every byte reached the disk, so a failed
// save never leaves a truncated preset behind.
bool replaceFileWithText (const juce::File& target, const juce::String& text);

// The same for bytes written as they are (the framework's own replace ignores a failed write).
bool replaceFileWithData (const juce::File& target, const void* data, size_t size);

// The guarded readers of preset files and resources: false when the data does not parse to
// an object (too large, nested too deep, not JSON, not an object); otherwise the preset is
// filled as populatePresetFromVar fills it.
bool readPresetFile (const juce::File& file, SynthPreset& preset);
bool readPresetData (const void* data, size_t size, SynthPreset& preset);
}  // namespace pallastra::presetformat
