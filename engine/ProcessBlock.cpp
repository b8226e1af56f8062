#include "PluginProcessor.h"

#include "MillisecondDeadline.h"
#include "OutputGuard.h"

#include <cmath>
#include <thread>

using pallastra::BlockParameters;
using pallastra::Param;
using pallastra::VoiceChanges;

namespace
{
constexpr float numFramesF = static_cast<float> (pallastra::numFrames);
constexpr float lastFrame = numFramesF - 1.0f;

// Parameters first, then the rate: the framework envelope computes its rates when given its
// parameters, so the other order would leave a new voice's envelope at the default rate.
void setEnvelope (juce::ADSR& envelope, const juce::ADSR::Parameters& parameters, double sampleRate)
{
    if (sampleRate > 0.0)
        envelope.setSampleRate (sampleRate);
    envelope.setParameters (parameters);
}

pallastra::TptFilter::Type filterTypeFor (int filterType) noexcept
{
    using Type = pallastra::TptFilter::Type;
    return filterType == 1 ? Type::bandpass : filterType == 2 ? Type::highpass : Type::lowpass;
}

// The shared position in [0, 128).
float wrapIntoFrames (float position) noexcept
{
    if (! std::isfinite (position))
        return 0.0f;
    const auto wrapped = static_cast<float> (pallastra::positiveModulo (position, pallastra::numFrames));
    return wrapped < numFramesF ? wrapped : 0.0f;
}
}  // namespace

// One block, in this order: output cleared; sustain pedal and controllers; parameters; host
// position; LFO; arpeggiator settings; performance-mode switch and MIDI stage; animation
// retrigger; voice-rebuild request; change detection and the push into the voices; animation
// advance; mono steal; render; master section. The grid lock is never taken here.
void HalvornAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    buffer.clear();

    handleSustainPedal (midiMessages);
    handleControllers (midiMessages);

    auto p = pallastra::readBlockParameters (params, sustainPedalDown.load(), sustainPedalRelease);
    p.baseWaveform = soundingBaseWaveform (p.baseWaveform);

    const auto position = pallastra::readHostPosition (getPlayHead());
    lastBlockTempo.store (pallastra::tempoOrDefault (position));

    const auto lfoValue = pallastra::userLfoBlockValue (*lfo, p.lfo, position, getSampleRate(), numSamples);
    const auto modulation = pallastra::lfoModulation (lfoValue, params);
    animationSpeed = modulation.animationSpeed;

    const auto arpSettings = Arpeggiator::readSettings (params);
    arpeggiator->applySettings (arpSettings, position);

    resetOnPerformanceModeSwitch (p.performanceMode);
    buildProcessedMidi (midiMessages, p.performanceMode, arpSettings.enabled, numSamples, position);
    midiMessages.clear();  // the host gets no MIDI back

    p.animMode = params.rawInt (Param::animMode);
    p.noiseMode = params.rawInt (Param::noiseMode);

    retriggerAnimation (p.animMode);
    requestVoiceRebuildOnChange (p);

    const auto changes = detectVoiceChanges (p);
    pushIntoVoices (p, modulation, changes);
    storeVoiceCaches (p);
    updateMasterEffectParameters (p.master);

    advanceAnimation (numSamples, p);
    stealMonoVoice (p);

    synth.renderNextBlock (buffer, processedMidi, 0, numSamples);

    p.master.masterGainDb = params.raw (Param::masterGain);
    if (! processMasterSection (buffer, p.master))
        pallastra::silenceIfNotFinite (buffer);

    countParkedSamples (numSamples);
}

// Into or out of the single-trigger mode every note ends and the arpeggiator starts afresh;
// 0 <-> 2 touches nothing. Done ahead of the MIDI stage, so that notes and arpeggiator steps
// of this very block start after the reset and keep their note-offs.
void HalvornAudioProcessor::resetOnPerformanceModeSwitch (int performanceMode)
{
    const auto cached = cachedVoiceParameters.cachedPerformanceMode;
    if (performanceMode == cached || (performanceMode != 1 && cached != 1))
        return;

    SimpleSynthVoice::endAllNotesWithCrossfade (synth);
    arpeggiator->reset();
    playedNotes.clear();
}

void HalvornAudioProcessor::retriggerAnimation (int animMode)
{
    if (animMode != 1 && animMode != 2)
        return;

    for (const auto event : processedMidi)
    {
        if (pallastra::midi::isNoteOn (event))
        {
            animationPosition.store (0.0f);
            return;
        }
    }
}

void HalvornAudioProcessor::requestVoiceRebuildOnChange (const BlockParameters& p)
{
    if (p.mono == cachedVoiceParameters.cachedMono && p.voiceCount == cachedVoiceCount)
        return;

    parkBaseWaveform();
    voicesNeedRebuild.exchange (true);
    cachedVoiceParameters.cachedMono = p.mono;
    cachedVoiceCount = p.voiceCount;
}

// A base waveform above 0 waits at 0 while the voices are rebuilt and comes back a second
// later (timer). A waveform already parked, by an earlier change or a preset load, stays the
// one to restore: the 0 seen now is the park's own. It is then kept a second longer.
void HalvornAudioProcessor::parkBaseWaveform()
{
    // The waveform is read inside the marked stretch, so a restore that did not see the mark
    // change has had its own waveform parked, not the one before it.
    baseWaveformParkSequence.fetch_add (1);
    writeBaseWaveformPark (soundingBaseWaveform (params.rawInt (Param::baseWaveform)));
    baseWaveformParkSequence.fetch_add (1);
}

void HalvornAudioProcessor::writeBaseWaveformPark (int baseWaveform)
{
    const auto deadline = startBaseWaveformParkSecond();

    auto pending = baseWaveformRestoreTime.load();
    if (pending != 0 && baseWaveform <= 0)
    {
        // Unless the timer has just restored it.
        baseWaveformRestoreTime.compare_exchange_strong (pending, deadline);
        return;
    }

    parkedBaseWaveform.store (baseWaveform);
    if (baseWaveform > 0)
    {
        params.setAndNotify (Param::baseWaveform, 0.0f);
        baseWaveformRestoreTime.store (deadline);
    }
}

juce::uint32 HalvornAudioProcessor::startBaseWaveformParkSecond() noexcept
{
    // Before the deadline is stored, so the timer never pairs a new deadline with an old count.
    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    baseWaveformParkSamplesLeft.store (static_cast<juce::int64> (std::llround (rate)));
    return pallastra::deadlineAfter (millisecondClock(), baseWaveformParkMs);
}

// Offline the park lasts a second of rendered audio, however fast the host renders: the wall
// clock says nothing about how much audio a bounce has made.
bool HalvornAudioProcessor::baseWaveformParkIsOver (juce::uint32 deadline) const noexcept
{
    if (isNonRealtime())
        return baseWaveformParkSamplesLeft.load() <= 0;
    return pallastra::deadlineReached (millisecondClock(), deadline);
}

// Offline, the parked waveform sounds again as soon as its second of audio is rendered, even
// before the timer has set the parameter back (a bounce may leave the message thread no time).
int HalvornAudioProcessor::soundingBaseWaveform (int baseWaveform) const noexcept
{
    if (baseWaveform != 0 || ! isNonRealtime() || baseWaveformRestoreTime.load() == 0 || baseWaveformParkSamplesLeft.load() > 0)
        return baseWaveform;
    const auto parked = parkedBaseWaveform.load();
    return parked > 0 ? parked : baseWaveform;
}

void HalvornAudioProcessor::countParkedSamples (int numSamples) noexcept
{
    if (baseWaveformRestoreTime.load() != 0)
        baseWaveformParkSamplesLeft.fetch_sub (numSamples);
}

// A restored state brings its own waveform: nothing parked before it may overwrite it.
void HalvornAudioProcessor::cancelBaseWaveformPark() noexcept
{
    parkedBaseWaveform.store (-1);
    baseWaveformRestoreTime.store (0);
}

// The park's mark once no park is being written. An audio-thread park is a few stores long.
juce::uint32 HalvornAudioProcessor::settledBaseWaveformParkSequence() const noexcept
{
    auto sequence = baseWaveformParkSequence.load();
    while ((sequence & 1u) != 0)
    {
        std::this_thread::yield();
        sequence = baseWaveformParkSequence.load();
    }
    return sequence;
}

// Not on the audio thread; the caller holds baseWaveformRestoreMutex, so the timer's restore
// is not under way. The park pending from before ends once the restored parameters are in (a
// save meanwhile still finds the parked waveform, never a bare 0). A park the audio thread
// writes alongside may have parked the waveform from before the restore, or zeroed the restored
// one: then the restored waveform is parked instead, to come back once the voices are rebuilt.
void HalvornAudioProcessor::replaceParametersKeepingTheirWaveform (const juce::ValueTree& restored)
{
    // Read before the tree is handed over: from then on it is the parameters' own, and a
    // park's 0 may be written into it.
    const auto stored = restored.getChildWithProperty ("id", pallastra::spec (Param::baseWaveform).id);
    const auto waveform = stored.isValid() ? static_cast<int> (static_cast<float> (stored.getProperty ("value", 0.0f))) : 0;

    const auto sequence = settledBaseWaveformParkSequence();
    apvts.replaceState (restored);
    cancelBaseWaveformPark();
    if (settledBaseWaveformParkSequence() == sequence)
        return;

    if (waveform > 0 && params.rawInt (Param::baseWaveform) == 0)
    {
        parkedBaseWaveform.store (waveform);
        if (baseWaveformRestoreTime.load() == 0)
            baseWaveformRestoreTime.store (startBaseWaveformParkSecond());
    }
    else
    {
        cancelBaseWaveformPark();
    }
}

float HalvornAudioProcessor::plainValueToSave (Param p) const noexcept
{
    if (p != Param::baseWaveform)
        return params.raw (p);

    // The timer clears the park before it sets the parameter back, and marks the value in
    // flight first, so a save in between still finds it.
    if (const auto parked = parkedBaseWaveform.load(); parked > 0)
        return static_cast<float> (parked);
    if (const auto restoring = restoringBaseWaveform.load(); restoring > 0)
        return static_cast<float> (restoring);
    return params.raw (p);
}

VoiceChanges HalvornAudioProcessor::detectVoiceChanges (const BlockParameters& p)
{
    const auto& cached = cachedVoiceParameters;

    // The preset load asks for a few pushes of the envelope whatever the values.
    auto refresh = parameterRefreshBlocks.load();
    while (refresh > 0 && ! parameterRefreshBlocks.compare_exchange_weak (refresh, refresh - 1))
    {
    }

    VoiceChanges c;
    c.ampEnvelope = refresh > 0 || ! pallastra::sameEnvelope (p.ampEnvelope, cached.cachedAmpEnvelope);
    c.filter = ! pallastra::sameEnvelope (p.filterEnvelope, cached.cachedFilterEnvelope) || p.filterType != cached.cachedFilterType
               || p.filterCutoff != cached.cachedFilterCutoff || p.filterResonance != cached.cachedFilterResonance
               || p.filterEnvAmount != cached.cachedFilterEnvAmount || p.filterVelSensitivity != cached.cachedFilterVelSensitivity;
    c.noise = p.noise != cached.cachedNoise || p.noiseSpectrogram != cached.cachedNoiseSpectrogram || p.noiseMode != cached.cachedNoiseMode;
    c.animation = p.animMode != cached.cachedAnimMode || p.animLoop != cached.cachedAnimLoop;
    c.glissando = p.glissando != cached.cachedGlissando;
    c.partialDecay = p.partialDecay != cached.cachedPartialDecay;
    c.analogness = p.analogness != cached.cachedAnalogness;
    c.harmonicMode = p.harmonicMode != cached.cachedHarmonicMode;
    c.performanceMode = p.performanceMode != cached.cachedPerformanceMode;
    c.octaveShift = p.octaveShift != cached.cachedOctaveShift;
    c.baseWaveform = p.baseWaveform != cached.cachedBaseWaveform;
    return c;
}

void HalvornAudioProcessor::pushIntoVoices (const BlockParameters& p, const pallastra::LfoModulation& mod, const VoiceChanges& c)
{
    const auto rate = static_cast<float> (getSampleRate());
    const auto glide = pallastra::glideCoefficientFor (p.glissando, rate);
    const auto fixedPitch = pallastra::fixedPitchCoefficientFor (rate);
    const auto partialDecay = pallastra::partialDecayCoefficientFor (p.partialDecay, rate);
    const auto filterType = filterTypeFor (p.filterType);

    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<SimpleSynthVoice*> (synth.voiceInBlock (i));
        if (voice == nullptr)
            continue;

        voice->mono = p.mono;
        voice->lfoPitch = mod.pitch;
        voice->lfoFilter = mod.filter;
        voice->lfoValue = mod.value;
        voice->lfoPartialLevels = mod.partialLevelsAmount;
        voice->stereoSpread = p.stereoSpread;
        voice->manualGains = manualPartialGains.data();
        voice->useManualGains = useManualPartialGains;

        if (std::abs (voice->partialWeight - p.partialWeight) > 0.001f)
        {
            voice->partialWeight = p.partialWeight;
            voice->weightsDirty = true;
        }
        if (c.performanceMode)
            voice->performanceMode = p.performanceMode;
        if (c.octaveShift)
            voice->octaveShift = p.octaveShift;
        if (c.animation)
        {
            voice->animMode = p.animMode;
            voice->animLoop = p.animLoop;
        }
        if (c.glissando)
        {
            voice->glideCoefficient = glide;
            voice->fixedPitchCoefficient = fixedPitch;
        }
        if (c.harmonicMode)
        {
            voice->harmonicMode = p.harmonicMode;
            voice->weightsDirty = true;
        }
        if (c.ampEnvelope)
            setEnvelope (voice->ampEnvelope, p.ampEnvelope, voice->getSampleRate());
        if (c.filter)
        {
            setEnvelope (voice->filterEnvelope, p.filterEnvelope, voice->getSampleRate());
            voice->voiceFilter.setType (filterType);
            voice->filterCutoff = p.filterCutoff;
            voice->filterResonance = p.filterResonance;
            voice->filterEnvAmount = p.filterEnvAmount;
            voice->filterVelSensitivity = p.filterVelSensitivity;
        }
        if (c.partialDecay)
            voice->partialDecayCoefficient = partialDecay;
        if (c.analogness)
            voice->analogness = p.analogness;
        if (c.noise)
        {
            voice->noiseLevel = p.noise * 0.25f;
            voice->noiseSpectrogramLevel = p.noiseSpectrogram;
        }
        if (c.baseWaveform)
            voice->baseWaveform = p.baseWaveform;
    }
}

void HalvornAudioProcessor::storeVoiceCaches (const BlockParameters& p)
{
    auto& cached = cachedVoiceParameters;
    cached.cachedHarmonicMode = p.harmonicMode;
    cached.cachedAmpEnvelope = p.ampEnvelope;
    cached.cachedPartialDecay = p.partialDecay;
    cached.cachedAnalogness = p.analogness;
    cached.cachedNoise = p.noise;
    cached.cachedNoiseSpectrogram = p.noiseSpectrogram;
    cached.cachedNoiseMode = p.noiseMode;
    cached.cachedGlissando = p.glissando;
    cached.cachedPerformanceMode = p.performanceMode;
    cached.cachedOctaveShift = p.octaveShift;
    cached.cachedAnimLoop = p.animLoop;
    cached.cachedFilterEnvelope = p.filterEnvelope;
    cached.cachedFilterType = p.filterType;
    cached.cachedFilterCutoff = p.filterCutoff;
    cached.cachedFilterResonance = p.filterResonance;
    cached.cachedFilterEnvAmount = p.filterEnvAmount;
    cached.cachedFilterVelSensitivity = p.filterVelSensitivity;
    cached.cachedAnimMode = p.animMode;
    cached.cachedBaseWaveform = p.baseWaveform;
}

// The shared position moves only while a voice sounds, once per block before the render.
void HalvornAudioProcessor::advanceAnimation (int numSamples, const BlockParameters& p)
{
    auto anyActive = false;
    for (int i = 0; i < synth.getNumVoices() && ! anyActive; ++i)
        if (auto* voice = synth.voiceInBlock (i))
            anyActive = voice->isVoiceActive();
    if (! anyActive)
        return;

    const auto step = static_cast<float> (numSamples) * animationSpeed;
    auto old = animationPosition.load();
    while (! animationPosition.compare_exchange_weak (old, old + step))
    {
    }
    auto next = old + step;

    if (p.animMode == 0 || p.animLoop)
    {
        next = wrapIntoFrames (next);
    }
    else
    {
        next = std::isfinite (next) ? juce::jlimit (0.0f, lastFrame, next) : 0.0f;
        if (old < lastFrame && next == lastFrame)
            releaseVoicesAtLastFrame();
    }

    animationPosition.exchange (next);
    animationFrame.exchange (static_cast<int> (next));
}

// A retriggered, unlooped animation that reaches its last frame ends its notes' envelopes.
void HalvornAudioProcessor::releaseVoicesAtLastFrame()
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (i));
        if (voice != nullptr && voice->isVoiceActive() && voice->animMode == 1 && ! voice->animLoop)
        {
            voice->ampEnvelope.noteOff();
            voice->filterEnvelope.noteOff();
        }
    }
}

// A non-legato mono line: each new note cross-fades from the sounding one (the voice's answer
// to a stop without tail-off), before the render starts the note.
void HalvornAudioProcessor::stealMonoVoice (const BlockParameters& p)
{
    if (! p.mono || p.monoLegato)
        return;

    for (const auto event : processedMidi)
    {
        if (! pallastra::midi::isNoteOn (event))
            continue;
        auto* voice = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (0));
        if (voice != nullptr && voice->isVoiceActive())
            voice->stopNote (0.0f, false);
    }
}
