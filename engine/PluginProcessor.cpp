/*
 * Sets up and tears down the sound state of one plug-in instance and answers the host's basic
 * queries. The constructor creates the voices, LFOs and arpeggiator that later calls use without a
 * null check, and prepareToPlay then gives them the sample rate. The effects are reached through
 * masterSection(), which wraps the processor's own members anew on each call. Code here that walks
 * the voices after construction holds the callback lock, so the block callback cannot run in
 * between. The cached voice parameters link preparation to rendering: a cache set to -1 makes the
 * next block send that value again.
 */
#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

using pallastra::Param;

namespace
{
constexpr int initialVoiceCount = 8;  // what the default VOICE_COUNT choice selects

// No real envelope has negative times or sustain, so a comparison with this one always finds a
// change. A default-constructed juce::ADSR::Parameters would not do, as its values are ones a user
// can set.
juce::ADSR::Parameters unsetEnvelope() { return { -1.0f, -1.0f, -1.0f, -1.0f }; }

// Room for a block's processed MIDI: the played events plus, at the arpeggiator's fastest
// step (1/8 beat at 999 bpm), a full chord step of 128 note-ons and 128 note-offs per step.
size_t processedMidiBytesFor (double sampleRate, int blockSize)
{
    // 999 bpm is 16.65 beats per second, and at 1/8 beat per step that makes 133.2 steps per
    // second.
    constexpr double fastestStepsPerSecond = 999.0 / 60.0 / 0.125;
    // A MidiBuffer stores each event as a 32-bit sample position, a 16-bit length and the message
    // bytes, so a three-byte note takes 9 bytes.
    constexpr size_t bytesPerEvent = 3 + sizeof (juce::int32) + sizeof (juce::uint16);
    constexpr size_t playedEventBytes = 16384;
    // A rate of zero would otherwise be a divisor in the next line.
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // The cast drops the fraction, and the 2 makes up for it with a step to spare. With 512
    // samples at 44100 Hz, 1.55 becomes 1, so 3 steps are counted and the result is 16384 + 3 *
    // 256 * 9 = 23296 bytes.
    const auto steps = 2 + static_cast<size_t> (juce::jmax (0, blockSize) * fastestStepsPerSecond / rate);
    return playedEventBytes + steps * 2 * 128 * bytesPerEvent;
}
}  // namespace

void HalvornAudioProcessor::CachedVoiceParameters::invalidateRateDependent() noexcept
{
    cachedAmpEnvelope = unsetEnvelope();
    cachedFilterEnvelope = unsetEnvelope();
    cachedPartialDecay = -1.0f;
    cachedGlissando = -1.0f;
    cachedDelayFeedback = -1.0f;  // the feedback cutoff is kept below the new Nyquist
}

HalvornAudioProcessor::HalvornAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout()),
      params (apvts),
      factoryPresets (buildFactoryPresets()),
      userPresetFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("KelvikSynth/Presets"))
{
    juce::Logger::writeToLog ("KELVIK_SYNTH_DEBUG: Plugin Processor constructor is running!");

    // The struct's own defaults leave both envelopes at JUCE's values, which could equal the first
    // real setting and keep it from being pushed.
    cachedVoiceParameters.cachedAmpEnvelope = unsetEnvelope();
    cachedVoiceParameters.cachedFilterEnvelope = unsetEnvelope();

    if (! userPresetFolder.exists())
        (void) userPresetFolder.createDirectory();  // a failure just leaves the user list empty
    scanForUserPresets();

    formatManager.registerBasicFormats();

    pallastra::fillGains (manualPartialGains, 0.5f);
    delayFeedbackFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

    addVoices (initialVoiceCount);
    const auto analogness = params.raw (Param::analogness);
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (i)))
            voice->analogness = analogness;

    synth.addSound (new SimpleSynthSound());

    // The lock is held until the constructor returns, not just for the two fills. std::mutex is
    // not recursive, so nothing added below may take gridMutex again.
    const std::lock_guard<std::mutex> lock (spectrogramBuffer.gridMutex);
    spectrogramBuffer.spectrum.fill (0.0f);
    spectrogramBuffer.noiseSpectrum.fill (0.0f);
    // masterSection() and prepareToPlay dereference or pass on these pointers unchecked, so they
    // must exist before the host's first call.
    for (auto& modulator : tapeModulators)
        modulator = std::make_unique<LFO>();
    lfo = std::make_unique<LFO>();
    arpeggiator = std::make_unique<Arpeggiator>();
    startTimer (timerIntervalMs);
    apvts.state.getOrCreateChildWithName ("SPECTROGRAM_STATE", nullptr);
}

HalvornAudioProcessor::~HalvornAudioProcessor()
{
    // The order matters: posted calls are cut off first, then the timer stops, and last the
    // running analyses are cancelled and waited for while the members they use still exist.
    lifeline->end();
    stopTimer();
    analysisJobs.cancelAndWait();
}

void HalvornAudioProcessor::addVoices (int count)
{
    // Every voice gets the addresses of the same grid buffer and animation fields, so all of them
    // follow one shared animation.
    for (int i = 0; i < count; ++i)
        synth.addVoice (new SimpleSynthVoice (&spectrogramBuffer, &animationPosition, &animationSpeed));
}

juce::AudioProcessorValueTreeState::ParameterLayout HalvornAudioProcessor::createParameterLayout()
{
    return pallastra::createParameterLayoutFromTable();
}

const juce::String HalvornAudioProcessor::getName() const { return "Pallastra"; }

void HalvornAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Hosts may pass a block size of zero; the effects are still prepared for at least one sample
    // and one channel.
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (juce::jmax (1, samplesPerBlock)),
                                        static_cast<juce::uint32> (juce::jmax (1, getTotalNumOutputChannels())) };

    {
        // Voices are walked here while a host thread may also restore state; every walker
        // outside the block callback holds the callback lock.
        const juce::ScopedLock voiceLock (getCallbackLock());

        // This has to come before the synth takes the new rate, or the two would always be equal.
        // Preparing again at an unchanged rate leaves the caches valid.
        if (sampleRate != synth.getSampleRate())
            cachedVoiceParameters.invalidateRateDependent();
        synth.setCurrentPlaybackSampleRate (sampleRate);

        if (synth.getNumVoices() > 0)
        {
            // The same coefficients as the block callback's push.
            const auto rate = static_cast<float> (sampleRate);
            const auto glide = pallastra::glideCoefficientFor (params.raw (Param::glissando), rate);
            const auto smoothing = pallastra::fixedPitchCoefficientFor (rate);

            for (int i = 0; i < synth.getNumVoices(); ++i)
            {
                if (auto* voice = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (i)))
                {
                    // Written straight into the voices, so that they hold coefficients for this
                    // rate even before the first block.
                    voice->glideCoefficient = glide;
                    voice->fixedPitchCoefficient = smoothing;
                    voice->updateSpectrogramCopy();
                }
            }
            // A second pass fills the other copy too.
            for (int i = 0; i < synth.getNumVoices(); ++i)
                if (auto* voice = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (i)))
                    voice->updateSpectrogramCopy();
        }
    }

    masterSection().prepare (spec);

    lfo->prepare (sampleRate);
    for (auto& modulator : tapeModulators)
        modulator->prepare (sampleRate);

    arpeggiator->prepare (sampleRate);

    // Reserving here, off the audio callback, lets a block add its events without allocating as
    // long as they fit the estimate.
    processedMidi.ensureSize (processedMidiBytesFor (sampleRate, samplesPerBlock));
}

pallastra::MasterSection HalvornAudioProcessor::masterSection() noexcept
{
    // The result is a short-lived view, so separate calls to prepare, process and clearTails act
    // on the same effect state. The LFOs stay owned by tapeModulators.
    return { reverb,
             tapeDelay,
             delayFeedbackFilter,
             lastDelayOutput,
             smoothedDelaySamples,
             { tapeModulators[0].get(), tapeModulators[1].get(), tapeModulators[2].get(), tapeModulators[3].get() },
             previousMasterGain,
             tailState };
}

void HalvornAudioProcessor::updateMasterEffectParameters (const pallastra::MasterSettings& settings)
{
    auto& cached = cachedVoiceParameters;
    masterSection().updateParametersOnChange (
        settings, getSampleRate(),
        { cached.cachedReverbSize, cached.cachedReverbTime, cached.cachedReverbMix, cached.cachedDelayFeedback });
}

bool HalvornAudioProcessor::processMasterSection (juce::AudioBuffer<float>& buffer, const pallastra::MasterSettings& settings) noexcept
{
    // The target is worked out afresh for each block, so a synced delay follows a tempo change.
    // lastBlockTempo must already hold this block's tempo.
    return masterSection().process (buffer, settings, computeDelayTarget (settings.delayTime, settings.delayTempoSync));
}

float HalvornAudioProcessor::computeDelayTarget (float delayTimeMs, bool tempoSync) const noexcept
{
    return pallastra::delayTargetSamples (delayTimeMs, tempoSync, lastBlockTempo.load(), getSampleRate());
}

void HalvornAudioProcessor::resetEffectState()
{
    // JUCE's callback lock is re-entrant, so a preset load that already holds it can call this.
    const juce::ScopedLock lock (getCallbackLock());
    masterSection().clearTails();
    const auto sampleRate = getSampleRate();
    // Preparing again at the current rate is how the LFOs are restarted.
    lfo->prepare (sampleRate);
    for (auto& modulator : tapeModulators)
        modulator->prepare (sampleRate);
}

void HalvornAudioProcessor::snapDelayTime (float delayTimeMs, bool tempoSync)
{
    const juce::ScopedLock lock (getCallbackLock());
    masterSection().snapDelay (computeDelayTarget (delayTimeMs, tempoSync));
}

// Nothing is freed when playback stops; the effects and voices keep their memory for the next
// prepareToPlay.
void HalvornAudioProcessor::releaseResources() {}

void HalvornAudioProcessor::updateAllSynthVoicesSpectrogram()
{
    const juce::ScopedLock voiceLock (getCallbackLock());
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SimpleSynthVoice*> (synth.getVoice (i)))
            voice->updateSpectrogramCopy();
}

double HalvornAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool HalvornAudioProcessor::acceptsMidi() const { return true; }
bool HalvornAudioProcessor::producesMidi() const { return true; }
bool HalvornAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* HalvornAudioProcessor::createEditor() { return new HalvornAudioProcessorEditor (*this); }
bool HalvornAudioProcessor::hasEditor() const { return true; }

// The host sees a single fixed program and its program changes are ignored; presets are switched
// through loadPreset instead.
int HalvornAudioProcessor::getNumPrograms() { return 1; }
int HalvornAudioProcessor::getCurrentProgram() { return 0; }
void HalvornAudioProcessor::setCurrentProgram (int) {}
// VST3 hosts and conformance tools reject a program without a name.
const juce::String HalvornAudioProcessor::getProgramName (int) { return "Default"; }
void HalvornAudioProcessor::changeProgramName (int, const juce::String&) {}

bool HalvornAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Just the main output is checked. Two channels is the most that lastDelayOutput has room for,
    // so a wider layout would need more than a change here.
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

// The format adapters create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new HalvornAudioProcessor(); }
