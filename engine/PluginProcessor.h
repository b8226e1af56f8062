#pragma once

#include "Arpeggiator.h"
#include "BlockParameters.h"
#include "HostPosition.h"
#include "Lfo.h"
#include "MasterEffects.h"
#include "MidiInput.h"
#include "PartialGains.h"
#include "Parameters.h"
#include "SimpleSynthSound.h"
#include "SimpleSynthVoice.h"
#include "SpectrogramBuffer.h"
#include "VoiceSynthesiser.h"
#include "presets/AudioAnalysis.h"
#include "presets/BackgroundJobs.h"
#include "presets/SharedPresets.h"
#include "presets/SynthPreset.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The plug-in processor: owns every piece of sound state of one instance.
class HalvornAudioProcessor : public juce::AudioProcessor,
                              public juce::ChangeBroadcaster,
                              public juce::Timer
{
public:
    // An analysed spectrogram waiting for the timer to copy it into the grid.
    struct PendingSpectrogram
    {
        pallastra::Grid spectrum {};
        pallastra::Grid noiseSpectrum {};
        int nextFrame = 0;
    };

    // The values the block callback last pushed into the voices, per group; a group is pushed
    // again only when a value differs from its copy. -1 matches no value a parameter can take.
    struct CachedVoiceParameters
    {
        int cachedHarmonicMode = 0;
        juce::ADSR::Parameters cachedAmpEnvelope;
        float cachedPartialDecay = -1.0f;
        float cachedAnalogness = -1.0f;
        float cachedNoise = -1.0f;
        float cachedNoiseSpectrogram = -1.0f;
        int cachedNoiseMode = -1;
        float cachedGlissando = -1.0f;
        bool cachedMono = false;
        int cachedPerformanceMode = -1;
        int cachedOctaveShift = 0;
        bool cachedAnimLoop = true;
        juce::ADSR::Parameters cachedFilterEnvelope;
        int cachedFilterType = -1;
        float cachedFilterCutoff = -1.0f;
        float cachedFilterResonance = -1.0f;
        float cachedFilterEnvAmount = -1.0f;
        float cachedFilterVelSensitivity = -1.0f;
        int cachedAnimMode = -1;
        int cachedBaseWaveform = -1;
        float cachedReverbSize = -1.0f;
        float cachedReverbTime = -1.0f;
        float cachedReverbMix = -1.0f;
        float cachedDelayFeedback = -1.0f;

        // After prepare at a new sample rate every rate-dependent value must reach the voices
        // again; voice count and mono are not rate-dependent and stay, so no rebuild is asked.
        void invalidateRateDependent() noexcept;
    };

    HalvornAudioProcessor();
    ~HalvornAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void timerCallback() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Refreshes every voice's grid copy. Never called with the grid lock held.
    void updateAllSynthVoicesSpectrogram();

    // Mirrors both grids into the "SPECTROGRAM_STATE" child of the parameter tree.
    void updateSpectrogramStateFromBuffer();

    static std::vector<SynthPreset> buildFactoryPresets();
    void scanForUserPresets();

    // The grid undo history (presets/UndoHistory.cpp). Both take the grid lock themselves.
    void pushSpectrogramUndoState();
    void popSpectrogramUndoState();

    // Replaces the partial grid with a new random pattern, after an undo snapshot
    // (presets/RandomPattern.cpp). Message thread.
    void generateRandomPatternInternal();

    // The message-thread half of MIDI learn (engine/MidiInput.cpp): while learning, takes the
    // control the user touched as the target and completes the mapping when a controller has
    // already arrived. Identifiers that name no parameter are ignored.
    void setLastTouchedParameter (const juce::String& parameterID);

    // The learn target's identifier (empty: none); the exchange answers the previous one.
    juce::String getLastTouchedParameter() const;
    juce::String exchangeLastTouchedParameter (const juce::String& newTarget);

    // Replaces every voice (engine/ProcessorTimer.cpp): one voice when mono, else the count the
    // VOICE_COUNT choice index selects (held to 0..7). The new voices are built and given
    // `configure` outside the callback lock; under it the old ones are ended and swapped out
    // and the block callback's voice caches are invalidated, so the next block pushes every
    // group again. Not on the audio thread.
    using VoiceConfiguration = std::function<void (SimpleSynthVoice&)>;
    void rebuildVoices (bool mono, int voiceCountIndex, const VoiceConfiguration& configure);

    // The two halves of a rebuild, for callers that swap the voices inside a longer hold of the
    // callback lock (preset load): the voices are made before the lock is taken.
    using VoiceList = std::vector<std::unique_ptr<SimpleSynthVoice>>;
    VoiceList makeVoices (bool mono, int voiceCountIndex, const VoiceConfiguration& configure);
    void swapInVoices (VoiceList voices);

    // Makes a preset the running sound (presets/PresetLoad.cpp): every note ends, the effect
    // tails and the arpeggiator start afresh, the voices are rebuilt, and the preset's name,
    // gains, grids and 53 parameters take over, the host hearing each parameter. The audio
    // thread waits for the whole load. Message thread.
    void loadPreset (const SynthPreset& preset);

    // The two halves of a load: the voices, made without the lock, and everything else, all
    // under the callback lock (the audio thread's wait).
    VoiceList makeVoicesFor (const SynthPreset& preset);
    void applyPreset (const SynthPreset& preset, VoiceList voices);

    // Timer steps (engine/ProcessorTimer.cpp), in the order each tick runs them.
    void logCompletedMidiLearnMappings();
    void restoreParkedBaseWaveform();
    void rebuildVoicesWhenRequested();
    void serveClearRequest();
    void serveUndoRequest();
    void serveRandomPatternRequest();

    // Master section. The block callback sends changed reverb and feedback-filter parameters
    // before the voices render, then runs the section over the rendered block.
    void updateMasterEffectParameters (const pallastra::MasterSettings& settings);
    // True when the block came out exactly silent with its work skipped.
    bool processMasterSection (juce::AudioBuffer<float>& buffer, const pallastra::MasterSettings& settings) noexcept;

    // The delay target in samples for a DELAY_TIME in ms, at lastBlockTempo when synced.
    float computeDelayTarget (float delayTimeMs, bool tempoSync) const noexcept;

    // Preset load, on the message thread: clear every effect tail and restart the LFOs; jump
    // to the new delay time without a glide. Both take the callback lock themselves too.
    void resetEffectState();
    void snapDelayTime (float delayTimeMs, bool tempoSync);

    // Analyses a sound file into both grids on a processor-owned worker thread and returns at
    // once (presets/AudioFileAnalysis.cpp). The result waits in pendingSpectrogram; failures
    // are reported to the user.
    void analyzeAudioFileAndSetSpectrogram (const juce::File& file);

    // The worker of an analysis: runs `analyse` on its own thread, then reports its failure or
    // hands its result over and switches the timer to the fast interval.
    using SpectrogramAnalysis = std::function<pallastra::analysis::Result (const std::atomic<bool>& cancelled)>;
    void startSpectrogramAnalysis (SpectrogramAnalysis analyse);

    // Puts a result into the pending slot; a result still waiting there is deleted.
    void handOverPendingSpectrogram (std::unique_ptr<PendingSpectrogram> result);

    // Timer step (engine/ProcessorTimer.cpp): copies the next frames of a waiting result into
    // the grid; after the last one the timer returns to its normal interval, the voices are
    // refreshed and a change message is sent. No undo snapshot.
    void applyPendingSpectrogramFrames();

    // How long a base waveform parked for a voice rebuild stays parked.
    static constexpr juce::uint32 baseWaveformParkMs = 1000;

    // The plain value a save stores for a parameter: what it holds, except for a base
    // waveform parked while the voices are rebuilt, which is stored as the waveform that comes
    // back. State and preset saves both go through it. Any thread.
    float plainValueToSave (pallastra::Param p) const noexcept;
    // The effective amplitude release while the sustain pedal is down, in seconds.
    static constexpr float sustainPedalRelease = 2.7f;

    static constexpr int timerIntervalMs = 100;
    static constexpr int pendingSpectrogramIntervalMs = 8;
    static constexpr int pendingFramesPerTick = 4;

    // Writes the current sound to file as a preset of that name and category; true when the
    // file was replaced. Sets no preset name and rescans nothing.
    bool savePresetToFile (const juce::File& file, const juce::String& name, const juce::String& category);

    // Members, in the order their construction depends on.
    pallastra::PartialGains manualPartialGains {};
    bool useManualPartialGains = true;

    std::unique_ptr<PendingSpectrogram> pendingSpectrogram;
    std::mutex pendingSpectrogramMutex;

    juce::AudioProcessorValueTreeState apvts;
    const pallastra::ParameterRefs params;

    pallastra::VoiceSynthesiser synth;

    std::atomic<float> animationPosition { 0.0f };
    std::atomic<int> animationFrame { 0 };
    float animationSpeed = 0.001f;

    SpectrogramBuffer spectrogramBuffer;

    juce::String currentPresetName { "Blank Preset" };

    bool previousSustainPedalDown = false;
    std::atomic<bool> sustainPedalDown { false };

    float previousMasterGain = 0.0f;

    // MIDI learn: one lock-free state word (armed, learned controller, touched parameter);
    // midiLearnActive and learnedCC are views of it with an atomic's interface.
    pallastra::MidiLearnState midiLearn;
    pallastra::MidiLearnState::ArmedFlag midiLearnActive { midiLearn };
    pallastra::MidiLearnState::LearnedController learnedCC { midiLearn };
    pallastra::MidiControllerMap midiCCMappings;
    pallastra::MidiLearnLog midiLearnLog;

    std::atomic<bool> voicesNeedRebuild { false };
    int cachedVoiceCount = -1;
    std::atomic<int> parameterRefreshBlocks { 100 };
    std::atomic<bool> generatePatternRequested { false };
    std::atomic<bool> clearRequested { false };
    std::atomic<bool> undoRequested { false };

    CachedVoiceParameters cachedVoiceParameters;
    // Shared by the audio thread (which parks) and the timer (which restores). The park ends
    // at the millisecond deadline, or, while the host renders offline, once a second of audio
    // has been rendered since it began (the audio thread counts it down).
    std::atomic<int> parkedBaseWaveform { -1 };
    std::atomic<juce::uint32> baseWaveformRestoreTime { 0 };
    std::atomic<juce::int64> baseWaveformParkSamplesLeft { 0 };
    // The waveform the timer is setting back, for a save that comes in meanwhile.
    std::atomic<int> restoringBaseWaveform { -1 };
    // Held by the timer's restore and by a host state restore, so that neither lands inside
    // the other. Never taken on the audio thread.
    std::mutex baseWaveformRestoreMutex;
    // Odd while the audio thread writes a park: a host state restore on another thread learns
    // from it that a park ran alongside and may have parked, or zeroed, the wrong waveform.
    std::atomic<juce::uint32> baseWaveformParkSequence { 0 };

    std::vector<SynthPreset> factoryPresets;
    // Shared with the other instances of the process that read the same files.
    pallastra::SharedPresetList userPresets;
    juce::File userPresetFolder;

    // The tempo the last block used where one is needed: the host's, else 120. The block
    // callback stores it before the master section runs; message-thread readers such as
    // snapDelayTime load it, since only the audio thread may ask the play head.
    std::atomic<double> lastBlockTempo { pallastra::defaultTempo };

    juce::dsp::Reverb reverb;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> tapeDelay { pallastra::shortestDelayLineSamples };
    juce::dsp::StateVariableTPTFilter<float> delayFeedbackFilter;
    std::array<float, 2> lastDelayOutput {};
    float smoothedDelaySamples = 0.0f;
    pallastra::TailState tailState;

    std::unique_ptr<LFO> lfo;
    std::array<std::unique_ptr<LFO>, 4> tapeModulators;
    std::unique_ptr<Arpeggiator> arpeggiator;

    juce::AudioFormatManager formatManager;

    // The MIDI the voices render in a block: the performance-mode stage's output, room made in
    // prepare. And the played notes that reached the voices, whose note-offs must follow.
    juce::MidiBuffer processedMidi;
    pallastra::PlayedNotes playedNotes;

    // The millisecond counter of the base-waveform park and restore; tests replace it.
    using MillisecondClock = juce::uint32 (*)();
    MillisecondClock millisecondClock = [] { return juce::Time::getMillisecondCounter(); };

    // Last, so they go first: posted calls stop reaching the processor and no analysis job
    // outlives the members it uses.
    std::shared_ptr<pallastra::Lifeline<HalvornAudioProcessor>> lifeline = std::make_shared<pallastra::Lifeline<HalvornAudioProcessor>> (*this);
    pallastra::BackgroundJobs analysisJobs;

private:
    enum class MappingCompletedOn
    {
        audioThread,
        messageThread
    };

    void addVoices (int count);
    pallastra::MasterSection masterSection() noexcept;

    // Block callback steps (engine/ProcessBlock.cpp, engine/MidiInput.cpp), in their order.
    void handleSustainPedal (const juce::MidiBuffer& midiMessages);
    void startKillFadesOfReleasedKeys();
    void handleControllers (const juce::MidiBuffer& midiMessages);
    void buildProcessedMidi (const juce::MidiBuffer& midiMessages, int performanceMode, bool arpOn, int numSamples,
                             const pallastra::HostPosition& position);
    void copySingleTriggerNote (const juce::MidiBuffer& midiMessages);
    void copyChannelOne (const juce::MidiBuffer& midiMessages);
    void copyPlayedNotes (const juce::MidiBuffer& midiMessages, bool arpOn);
    void copyPlayedEvent (const juce::MidiMessageMetadata& event);
    void resetOnPerformanceModeSwitch (int performanceMode);
    void retriggerAnimation (int animMode);
    void requestVoiceRebuildOnChange (const pallastra::BlockParameters& p);
    void parkBaseWaveform();
    void writeBaseWaveformPark (int baseWaveform);
    int soundingBaseWaveform (int baseWaveform) const noexcept;
    void countParkedSamples (int numSamples) noexcept;
    pallastra::VoiceChanges detectVoiceChanges (const pallastra::BlockParameters& p);
    void pushIntoVoices (const pallastra::BlockParameters& p, const pallastra::LfoModulation& mod,
                         const pallastra::VoiceChanges& changes);
    void storeVoiceCaches (const pallastra::BlockParameters& p);
    void advanceAnimation (int numSamples, const pallastra::BlockParameters& p);
    void releaseVoicesAtLastFrame();
    void stealMonoVoice (const pallastra::BlockParameters& p);
    void invalidateVoiceCachesAfterRebuild() noexcept;

    // The base-waveform park (engine/ProcessBlock.cpp): its second starts (again) now, which
    // answers the millisecond deadline to store; it is over; a host state restore ends it, and
    // replaces the parameters so that the restored waveform is the one kept.
    juce::uint32 startBaseWaveformParkSecond() noexcept;
    bool baseWaveformParkIsOver (juce::uint32 deadline) const noexcept;
    void cancelBaseWaveformPark() noexcept;
    juce::uint32 settledBaseWaveformParkSequence() const noexcept;
    void replaceParametersKeepingTheirWaveform (const juce::ValueTree& restored);

    // Preset load steps (presets/PresetLoad.cpp).
    void setPresetParameters (const SynthPreset& preset);
    void setPresetBaseWaveform (int baseWaveform);
    void invalidateVoiceCachesAfterLoad (const SynthPreset& preset) noexcept;
    void startFromPushedValues (SimpleSynthVoice& voice) const noexcept;

    void completeMidiLearnMapping (const pallastra::MidiMapping& mapping, MappingCompletedOn side);
    static juce::String parameterIdentifier (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalvornAudioProcessor)
};
