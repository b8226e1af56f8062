#include "engine/PluginProcessor.h"

#include "engine/MillisecondDeadline.h"

#include <array>
#include <cmath>

using pallastra::Param;

namespace
{
// The order in which a load sets the preset's parameters, and so the order the host hears
// them. The delay snap follows DELAY_TEMPO_SYNC (see setPresetParameters).
constexpr std::array<Param, pallastra::numPresetParameters> loadOrder {
    Param::attack,          Param::decay,          Param::sustain,        Param::release,
    Param::partialDecay,    Param::masterGain,     Param::analogness,     Param::noise,
    Param::noiseSpectrogram, Param::noiseMode,     Param::mono,           Param::monoLegato,
    Param::performanceMode, Param::octaveShift,    Param::glissando,      Param::baseWaveform,
    Param::animMode,        Param::animLoop,       Param::stereoSpread,   Param::animSpeed,
    Param::harmonicMode,    Param::partialWeight,  Param::filterType,     Param::filterCutoff,
    Param::filterResonance, Param::filterEnvAmount, Param::filterVelSensitivity, Param::filterAttack,
    Param::filterDecay,     Param::filterSustain,  Param::filterRelease,  Param::reverbTime,
    Param::reverbSize,      Param::reverbMix,      Param::delayTime,      Param::delayFeedback,
    Param::delayMix,        Param::delayTempoSync, Param::lfoWave,        Param::lfoSpeed,
    Param::lfoTempoSync,    Param::lfoSpecSpeedAmt, Param::lfoFilterAmt,  Param::lfoPitchAmt,
    Param::lfoPartialLevelsAmt, Param::arpOn,      Param::arpSpeed,       Param::arpTempoSync,
    Param::arpPattern,      Param::arpOctaves,     Param::arpNoteLength,  Param::arpSwing,
    Param::voiceCount,
};

constexpr bool setsEveryRestoredParameterOnce() noexcept
{
    std::array<int, pallastra::numParameters> visits {};
    for (const auto p : loadOrder)
        ++visits[static_cast<size_t> (p)];
    for (size_t i = 0; i < visits.size(); ++i)
    {
        const auto p = static_cast<Param> (i);
        const bool restored = pallastra::parameterTable[i].presetKey != nullptr && p != Param::brushSize && p != Param::brushIntensity;
        if (visits[i] != (restored ? 1 : 0))
            return false;
    }
    return true;
}
static_assert (setsEveryRestoredParameterOnce(), "a load sets each of the preset's parameters once");

// The preset's fields as plain parameter values: ints as their value, bools as 1 or 0.
std::array<float, pallastra::numParameters> plainValuesOf (const SynthPreset& preset)
{
    std::array<float, pallastra::numParameters> values {};
    preset.forEachParameter ([&values] (Param p, const auto& field) {
        values[static_cast<size_t> (p)] = static_cast<float> (field);
    });
    return values;
}
}  // namespace

void HalvornAudioProcessor::loadPreset (const SynthPreset& preset)
{
    applyPreset (preset, makeVoicesFor (preset));
}

// The preset's voices, made while the old ones still play.
HalvornAudioProcessor::VoiceList HalvornAudioProcessor::makeVoicesFor (const SynthPreset& preset)
{
    return makeVoices (preset.mono, preset.voiceCount, [&preset] (SimpleSynthVoice& voice) {
        voice.mono = preset.mono;
        voice.monoLegato = preset.monoLegato;
        voice.animMode = preset.animMode;
        voice.animLoop = preset.animLoop;
    });
}

void HalvornAudioProcessor::applyPreset (const SynthPreset& preset, VoiceList voices)
{
    // No block runs until the whole preset is in place.
    const juce::ScopedLock lock (getCallbackLock());

    resetEffectState();
    arpeggiator->reset();
    swapInVoices (std::move (voices));

    currentPresetName = preset.name;
    parameterRefreshBlocks.store (2);

    pallastra::copyGains (manualPartialGains, preset.manualPartialGains);
    {
        const std::lock_guard<std::mutex> gridLock (spectrogramBuffer.gridMutex);
        spectrogramBuffer.spectrum = preset.spectrum;
        spectrogramBuffer.noiseSpectrum = preset.noiseSpectrum;
    }

    setPresetParameters (preset);

    updateSpectrogramStateFromBuffer();
    updateAllSynthVoicesSpectrogram();
    invalidateVoiceCachesAfterLoad (preset);

    sendChangeMessage();
}

// Each parameter is set so that the host hears it; the range conversion holds values outside
// a parameter's range to it. The three parameters a preset does not hold keep their values.
void HalvornAudioProcessor::setPresetParameters (const SynthPreset& preset)
{
    const auto values = plainValuesOf (preset);

    for (const auto p : loadOrder)
    {
        if (p == Param::baseWaveform)
            setPresetBaseWaveform (preset.baseWaveform);
        else
            params.setAndNotify (p, values[static_cast<size_t> (p)]);

        // The delay jumps to the preset's time without a glide, from the time as the
        // parameter now holds it: within its range, whatever the file said.
        if (p == Param::delayTempoSync)
            snapDelayTime (params.raw (Param::delayTime), params.rawBool (Param::delayTempoSync));
    }
}

// A waveform above 0 waits at 0 for a second while the new voices settle in (the timer
// brings it back); 0 is set at once and ends any wait still pending from before.
void HalvornAudioProcessor::setPresetBaseWaveform (int baseWaveform)
{
    if (baseWaveform <= 0)
    {
        parkedBaseWaveform.store (-1);
        baseWaveformRestoreTime.store (0);
        params.setAndNotify (Param::baseWaveform, static_cast<float> (baseWaveform));
        return;
    }

    parkedBaseWaveform.store (baseWaveform);
    baseWaveformRestoreTime.store (startBaseWaveformParkSecond());
    params.setAndNotify (Param::baseWaveform, 0.0f);
}

// On top of the rebuild's marks: the first block after the load also pushes the performance
// mode (a load into the single-trigger mode ends notes and resets the arpeggiator again), the
// octave shift, the base waveform and the animation settings. Mono and voice count keep their
// copies, so a preset that changes them is rebuilt once more by the timer.
void HalvornAudioProcessor::invalidateVoiceCachesAfterLoad (const SynthPreset& preset) noexcept
{
    auto& cached = cachedVoiceParameters;
    cached.cachedPerformanceMode = -1;
    cached.cachedBaseWaveform = -1;
    cached.cachedOctaveShift = -99;
    cached.cachedAnimLoop = ! preset.animLoop;
}
