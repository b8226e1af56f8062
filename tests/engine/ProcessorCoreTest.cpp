/*
 * Checks the synth processor apart from its timer work: the state of a fresh instance, its answers
 * to the host, and what preparing and block processing do to the voices. The construction tests
 * build their own processor, while the fixture tests share a member called processor and, where
 * the rate matters, call prepare before looking at the voices. Fields are read and written
 * directly, so a test can plant a value, run one step and see exactly what that step changed.
 */
#include "helpers/ProcessorFixture.h"

#include <cmath>

using pallastra::Param;

namespace
{
// Gives null when the index is past the last voice or the voice is of another class, so a test
// that has not yet proved the pool should assert on the result before using it.
SimpleSynthVoice* voiceAt (HalvornAudioProcessor& p, int index) { return dynamic_cast<SimpleSynthVoice*> (p.synth.getVoice (index)); }

class ProcessorCoreTest : public pallastra::test::ProcessorFixture
{
};

TEST (ProcessorConstruction, FreshProcessorHoldsTheBlankSound)
{
    HalvornAudioProcessor p;

    EXPECT_EQ (p.getName(), "Pallastra");
    EXPECT_EQ (p.currentPresetName, "Blank Preset");
    EXPECT_EQ (p.synth.getNumVoices(), 8);
    EXPECT_EQ (p.synth.getNumSounds(), 1);
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_NE (voiceAt (p, i), nullptr);
        EXPECT_FLOAT_EQ (voiceAt (p, i)->analogness, 0.1f);
    }

    for (auto cell : p.spectrogramBuffer.spectrum)
        ASSERT_EQ (cell, 0.0f);
    for (auto cell : p.spectrogramBuffer.noiseSpectrum)
        ASSERT_EQ (cell, 0.0f);
    for (const auto gain : pallastra::loadGains (p.manualPartialGains))
        EXPECT_EQ (gain, 0.5f);
    EXPECT_TRUE (p.spectrogramBuffer.undoStack.empty());

    // The mirror child exists from construction on but stays without properties until a grid
    // change is written to it.
    const auto mirror = p.apvts.state.getChildWithName ("SPECTROGRAM_STATE");
    ASSERT_TRUE (mirror.isValid());
    EXPECT_EQ (mirror.getNumProperties(), 0);
    EXPECT_EQ (mirror.getNumChildren(), 0);

    EXPECT_EQ (p.apvts.state.getType().toString(), "PARAMETERS");
    // The caches start at -1, a value no real count or envelope time takes, so the first
    // comparison with the parameters finds a difference and pushes the settings.
    EXPECT_EQ (p.cachedVoiceCount, -1);
    EXPECT_EQ (p.cachedVoiceParameters.cachedAmpEnvelope.attack, -1.0f);
    EXPECT_EQ (p.cachedVoiceParameters.cachedFilterEnvelope.release, -1.0f);
    EXPECT_EQ (p.parameterRefreshBlocks.load(), 100);
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getTimerInterval(), 100);
    ASSERT_FALSE (p.factoryPresets.empty());
    EXPECT_EQ (p.factoryPresets.back().name, "Blank Preset");
    EXPECT_EQ (p.factoryPresets.back().category, "File");
}

TEST (ProcessorConstruction, IdentityAndHostQueries)
{
    HalvornAudioProcessor p;
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getProgramName (0).isEmpty());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorConstruction, CreatesTheUserPresetFolderUnderTheHome)
{
    HalvornAudioProcessor p;
    // JUCE expands the leading tilde to the home folder of the current user, so this test depends
    // on the real disk and leaves the folder behind.
    const auto expected = juce::File ("~/.config/KelvikSynth/Presets");
    EXPECT_EQ (p.userPresetFolder, expected);
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_TRUE (expected.isAChildOf (juce::File ("~")));
}

TEST (ProcessorConstruction, AcceptsMonoAndStereoOutputOnly)
{
    HalvornAudioProcessor p;
    const struct
    {
        juce::AudioChannelSet set;
        bool supported;
    } cases[] = {
        { juce::AudioChannelSet::mono(), true },        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), false }, { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported) << c.set.getDescription();
    }
}

TEST_F (ProcessorCoreTest, GlideCoefficientStartsAboveTheThreshold)
{
    // The two lowest cases bracket the threshold: 0.001 must give no glide at all, while 0.002
    // must already give one.
    const struct
    {
        float glissando;
        bool gliding;
    } cases[] = { { 0.001f, false }, { 0.002f, true }, { 0.5f, true } };

    for (const auto& c : cases)
    {
        processor->params.setAndNotify (Param::glissando, c.glissando);
        // Read back after setting, because the parameter's range may have snapped the value; the
        // expectation has to use the number the processor sees.
        const auto value = processor->params.raw (Param::glissando);
        prepare (44100.0, 256);

        // One-pole smoothing with the glissando as its time constant in seconds. At 0.5 s and
        // 44100 Hz this is exp(-1/22050), about 0.99995 per sample; 0 makes the pitch jump.
        const auto expected = c.gliding ? std::exp (-1.0f / (44100.0f * value)) : 0.0f;
        for (int i = 0; i < processor->synth.getNumVoices(); ++i)
        {
            EXPECT_FLOAT_EQ (voiceAt (*processor, i)->glideCoefficient, expected) << c.glissando;
            // The fixed pitch smoothing takes 10 ms whatever the glissando is: 441 samples here,
            // so about 0.9977 per sample.
            EXPECT_FLOAT_EQ (voiceAt (*processor, i)->fixedPitchCoefficient, std::exp (-1.0f / (0.01f * 44100.0f)));
        }
    }
}

TEST_F (ProcessorCoreTest, TapeDelayStartsAtHalfASecondWithinTheLine)
{
    // Half a second is 22050 samples at 44100 Hz and 96000 at 192 kHz. The second case shows that
    // the delay line is long enough for the higher rate, so the delay is not cut short.
    prepare (44100.0, 512);
    EXPECT_FLOAT_EQ (processor->tapeDelay.getDelay(), 22050.0f);
    prepare (192000.0, 512);
    EXPECT_FLOAT_EQ (processor->tapeDelay.getDelay(), 96000.0f);
}

TEST_F (ProcessorCoreTest, PrepareFillsBothGridCopiesOfEveryVoice)
{
    {
        // The lock ends with this scope, before prepare runs. A std::mutex cannot be taken twice
        // by one thread, so holding it over a call that copies the grid could hang.
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        processor->spectrogramBuffer.spectrum[5] = 0.75f;
        processor->spectrogramBuffer.noiseSpectrum[7] = 0.25f;
    }
    prepare (48000.0, 512);

    auto* voice = voiceAt (*processor, 0);
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ (voice->currentSpectrumCopy()[5], 0.75f);
        EXPECT_EQ (voice->currentNoiseCopy()[7], 0.25f);
        // The copy not in use holds the grid too: a refresh of the unchanged grid switches to it.
        voice->updateSpectrogramCopy();
    }
}

TEST_F (ProcessorCoreTest, NewSampleRatePushesRateDependentValuesWithoutAskingForARebuild)
{
    auto& cached = processor->cachedVoiceParameters;
    // Plausible values stand in for settings already pushed, so a later -1 can only come from
    // prepare.
    cached.cachedAmpEnvelope = { 0.1f, 0.2f, 0.3f, 0.4f };
    cached.cachedFilterEnvelope = { 0.1f, 0.2f, 0.3f, 0.4f };
    cached.cachedPartialDecay = 0.3f;
    cached.cachedGlissando = 0.0f;
    cached.cachedMono = true;
    processor->cachedVoiceCount = 2;

    prepare (48000.0, 256);  // same rate: nothing to push again
    EXPECT_EQ (cached.cachedAmpEnvelope.attack, 0.1f);
    EXPECT_EQ (cached.cachedPartialDecay, 0.3f);

    prepare (96000.0, 256);
    EXPECT_EQ (cached.cachedAmpEnvelope.attack, -1.0f);
    EXPECT_EQ (cached.cachedFilterEnvelope.release, -1.0f);
    EXPECT_EQ (cached.cachedPartialDecay, -1.0f);
    EXPECT_EQ (cached.cachedGlissando, -1.0f);
    // Mono and the voice count do not depend on the sample rate. Resetting them as well would make
    // the next comparison see a change and ask for new voices.
    EXPECT_TRUE (cached.cachedMono);
    EXPECT_EQ (processor->cachedVoiceCount, 2);
}

TEST_F (ProcessorCoreTest, VoiceRefreshSkipsMissingAndForeignVoices)
{
    struct ForeignVoice : juce::SynthesiserVoice
    {
        bool canPlaySound (juce::SynthesiserSound*) override { return false; }
        void startNote (int, float, juce::SynthesiserSound*, int) override {}
        void stopNote (float, bool) override {}
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}
        void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    };

    processor->synth.clearVoices();
    processor->updateAllSynthVoicesSpectrogram();  // no voices: nothing happens

    // The foreign voice takes index 0 and the real one index 1, so the refresh has to step over a
    // failed cast and carry on. The synthesiser owns both and deletes them.
    processor->synth.addVoice (new ForeignVoice());
    processor->synth.addVoice (new SimpleSynthVoice (&processor->spectrogramBuffer, &processor->animationPosition,
                                                     &processor->animationSpeed));
    processor->spectrogramBuffer.spectrum[0] = 1.0f;
    processor->updateAllSynthVoicesSpectrogram();
    EXPECT_EQ (voiceAt (*processor, 1)->currentSpectrumCopy()[0], 1.0f);
}

TEST_F (ProcessorCoreTest, BlocksAtAnyCommonSizeStayFiniteAndClearTheMidi)
{
    for (int blockSize : { 1, 64, 512, 2048 })
    {
        prepare (44100.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Sample 0 is the one position that lies inside the block at each size, including the
        // block of a single sample.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        processor->processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}
}  // namespace
