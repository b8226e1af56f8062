/*
 * Loads the built bundle through the host code and checks what a host can observe: its
 * description, parameters, bus layouts, audio output, saved state and heap use. Each test creates
 * its own instances with load(), so no plug-in state passes from one test to the next. Parameters
 * are reached by index where the table order is itself under test, and by name in the switch test.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <malloc.h>

namespace
{
using pallastra::host::bundleUnderTest;
using pallastra::host::loadPlugin;

// The plug-in's own parameters, as the table declares them: display name and default.
struct Expected
{
    const char* name;
    // Between 0 and 1; a negative value marks a default that the table test does not compare as a
    // number.
    float normalisedDefault;
};

// Records a failure but still returns null, because a fatal assertion cannot be used in a function
// that returns a value. Callers must check the pointer before using it.
std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::String error;
    auto plugin = loadPlugin (bundleUnderTest(), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Subnormals are the nonzero floats below about 1.2e-38 in magnitude; many processors handle them
// far more slowly, so a decaying tail that sinks into them can cost a lot of time.
bool isSubnormal (float x) { return x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL; }

// Runs blocks and checks every sample is finite and not subnormal.
void expectCleanOutput (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& buffer, const char* context)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (ch, i);
            // A fatal assertion leaves only this helper: a bad block is reported once, at its
            // first bad sample, and the calling test goes on with the next block.
            ASSERT_TRUE (std::isfinite (x)) << context;
            ASSERT_FALSE (isSubnormal (x)) << context;
        }
    juce::ignoreUnused (plugin);
}

TEST (HostedBundle, DescribesItselfAsThePallastraInstrument)
{
    juce::String error;
    const auto description = pallastra::host::describeBundle (bundleUnderTest(), error);
    ASSERT_NE (description, nullptr) << error;

    EXPECT_EQ (description->name, "Pallastra");
    EXPECT_EQ (description->manufacturerName, "Brindlewick");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);
    EXPECT_TRUE (description->category.contains ("Instrument"));
    EXPECT_TRUE (description->category.contains ("Synth"));
}

TEST (HostedBundle, ExposesItsParametersFirstInTableOrder)
{
    // The position in this list is the parameter index. Defaults are normalised as (default -
    // minimum) / range, so Arp Note Length is (0.5 - 0.01) / 0.99, about 0.495, and Voice Count is
    // step 2 of 0 to 7.
    const std::vector<Expected> expected = {
        { "Attack", 0.0f }, { "Decay", -1 }, { "Sustain", 1.0f }, { "Release", -1 }, { "Partial Decay", -1 },
        { "Master Gain", 60.0f / 72.0f }, { "Stereo Spread", 1.0f }, { "Analogness", 0.1f }, { "Noise", 0.0f },
        { "Noise Spectrogram", 0.5f }, { "Noise Mode", 0.0f }, { "Animation Speed", -1 }, { "Harmonic Mode", 0.0f },
        { "Mono", 0.0f }, { "Mono Legato", 1.0f }, { "Glissando", 0.0f }, { "Base Waveform", 0.0f },
        { "Octave Shift", 0.5f }, { "Performance Mode", 0.0f }, { "Animation Mode", 0.0f }, { "Animation Loop", 1.0f },
        { "Brush Size", 0.0f }, { "Brush Intensity", 1.0f }, { "Partial Weight", 0.15f }, { "Filter Type", 0.0f },
        { "Filter Cutoff", 1.0f }, { "Filter Resonance", 0.0f }, { "Filter Env Amount", 0.0f },
        { "Filter Vel Sensitivity", 0.5f }, { "Filter Attack", -1 }, { "Filter Decay", -1 }, { "Filter Sustain", 1.0f },
        { "Filter Release", -1 }, { "Reverb Time", 0.3f }, { "Reverb Size", 0.5f }, { "Reverb Mix", 0.2f },
        { "Delay Time", -1 }, { "Delay Feedback", 0.5f / 0.95f }, { "Delay Mix", 0.3f }, { "Delay Tempo Sync", 0.0f },
        { "Tape Dropout", 0.0f }, { "LFO Waveform", 0.0f }, { "LFO Speed", -1 }, { "LFO Tempo Sync", 0.0f },
        { "LFO Spec Speed Amt", 0.0f }, { "LFO Filter Amt", 0.0f }, { "LFO Pitch Amt", 0.0f },
        { "LFO Partial Levels Amt", 0.0f }, { "Arp On", 0.0f }, { "Arp Speed", -1 }, { "Arp Tempo Sync", 0.0f },
        { "Arp Pattern", 0.0f }, { "Arp Octaves", 0.0f }, { "Arp Note Length", (0.5f - 0.01f) / 0.99f },
        { "Arp Swing", 0.0f }, { "Voice Count", 2.0f / 7.0f },
    };

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    // At least, not exactly: the host may see further parameters after these 56, and only the
    // leading ones have a fixed place.
    ASSERT_GE (params.size(), 56);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* p = params[static_cast<int> (i)];
        EXPECT_EQ (p->getName (100), expected[i].name) << i;
        if (expected[i].normalisedDefault >= 0.0f)  // skewed ranges are checked by their text below
            EXPECT_NEAR (p->getDefaultValue(), expected[i].normalisedDefault, 1e-5) << expected[i].name;
        // A new instance must also stand at its defaults, which the text check below relies on,
        // since it reads the current value.
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6) << expected[i].name;
    }

    // Skewed defaults, read back through the plug-in's own value-to-text.
    const std::pair<int, const char*> texts[] = { { 1, "0.1" }, { 3, "0.2" }, { 36, "500" }, { 55, "8 Voices" } };
    // Only the start of the text is compared, so a unit or more digits may follow the number.
    // Indices 1, 3 and 36 are Decay, Release and Delay Time; 55 is Voice Count, whose 2/7 must
    // read as eight voices.
    for (const auto& [index, text] : texts)
        EXPECT_TRUE (params[index]->getCurrentValueAsText().startsWith (text)) << params[index]->getCurrentValueAsText();
}

TEST (HostedBundle, AcceptsMonoAndStereoOutputAndRefusesSurround)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // The layout has a single output bus and no input bus, as fits an instrument.
    const auto layoutWith = [] (const juce::AudioChannelSet& out) {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
    // Asking whether a layout is supported changes nothing; this call applies mono, and the
    // channel count shows that it took effect.
    EXPECT_TRUE (plugin->setBusesLayout (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 1);
}

TEST (HostedBundle, ProcessesCleanlyAtCommonRatesAndBlockSizes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int blockSize : { 1, 64, 512, 2048 })
        {
            // A new instance for each of the twelve combinations, so no tail or setting from one
            // rate or block size reaches the next.
            auto plugin = load (rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            plugin->setPlayConfigDetails (0, 2, rate, blockSize);
            plugin->prepareToPlay (rate, blockSize);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            // The division is cut to whole blocks: 48000 / 2 / 512 is 46.9, so 46 blocks. At a
            // block size of 1 and 96 kHz it is 48000 calls.
            const auto blocks = juce::jmax (4, static_cast<int> (rate / 2 / blockSize));  // half a second
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                // The buffer carries MIDI both ways, so it is emptied before each block; otherwise
                // events left in it would be played again. The note from block 0 is never released
                // and sounds throughout.
                midi.clear();
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
                plugin->processBlock (buffer, midi);
                expectCleanOutput (*plugin, buffer, "fixed block size");
            }
            plugin->releaseResources();
        }
    }
}

TEST (HostedBundle, ProcessesAVaryingBlockSize)
{
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    // The fixed seed gives the same sequence of block sizes on every run, so a failure can be
    // repeated.
    juce::Random random (42);
    juce::MidiBuffer midi;
    for (int b = 0; b < 400; ++b)
    {
        // nextInt (512) gives 0 to 511, so n runs from 1 to 512: never empty and never above the
        // size the plug-in was prepared for.
        const auto n = 1 + random.nextInt (512);
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        midi.clear();
        // Blocks 0, 50 and so on up to 350 start the notes 48 to 55. None is released, so the
        // voices pile up while the block size changes.
        if (b % 50 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b / 50, 0.7f), 0);
        plugin->processBlock (buffer, midi);
        expectCleanOutput (*plugin, buffer, "varying block size");
    }
}

TEST (HostedBundle, StateRoundTripsThroughTheHostInterface)
{
    // The host's cached values are what it set, not what the plug-in snapped them to; after a
    // restore the host re-reads them from the plug-in. So: set, save, restore into a second
    // instance (its values are the plug-in's), save that, restore into a third, compare.
    const auto saveOf = [] (juce::AudioPluginInstance& plugin) {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    };

    auto first = load();
    ASSERT_NE (first, nullptr);
    // Spreads the values over the range: index 0 gets 0.13, index 6 gets 0.91, and index 7 wraps
    // from 1.04 to 0.04.
    for (int i = 0; i < 56; ++i)
        first->getParameters()[i]->setValueNotifyingHost (std::fmod (0.13f * static_cast<float> (i + 1), 1.0f));
    const auto firstState = saveOf (*first);
    ASSERT_GT (firstState.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (firstState.getData(), static_cast<int> (firstState.getSize()));
    const auto secondState = saveOf (*second);

    auto third = load();
    ASSERT_NE (third, nullptr);
    third->setStateInformation (secondState.getData(), static_cast<int> (secondState.getSize()));

    int changedFromDefault = 0;
    for (int i = 0; i < 56; ++i)
    {
        auto* restored = second->getParameters()[i];
        EXPECT_NEAR (third->getParameters()[i]->getValue(), restored->getValue(), 1e-6) << restored->getName (100);
        if (std::abs (restored->getValue() - restored->getDefaultValue()) > 1e-4)
            ++changedFromDefault;
    }
    // Guards against a round trip that passes because everything stayed at its default. The margin
    // of eleven leaves room for values that land on their default or snap to it.
    EXPECT_GE (changedFromDefault, 45);
    EXPECT_EQ (secondState, firstState);  // what the second instance holds is what the first saved
}

TEST (HostedBundle, OnOffParametersReadBackTheValueTheyHoldAndKeepItThroughAState)
{
    const char* const switches[] = { "Mono", "Mono Legato", "Animation Loop", "Delay Tempo Sync", "Arp On" };
    const auto named = [] (juce::AudioPluginInstance& plugin, const char* name) -> juce::AudioProcessorParameter* {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    };
    // Blocks and message-loop turns until every switch reads `expected`, or about five seconds.
    const auto readsBack = [&] (juce::AudioPluginInstance& plugin, float expected) {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int turn = 0; turn < 250; ++turn)
        {
            // The values are read before any block is processed, so an instance that already
            // agrees returns at once.
            auto all = true;
            for (const auto* name : switches)
                all = all && named (plugin, name)->getValue() == expected;
            if (all)
                return true;
            buffer.clear();
            plugin.processBlock (buffer, midi);
            // Turns the message loop for 20 ms so that queued updates can be delivered; 250 turns
            // make the five seconds.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        return false;
    };

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    for (const auto* name : switches)
    {
        // Checked here because readsBack uses the result of named without a null test.
        auto* p = named (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        EXPECT_EQ (p->getNumSteps(), 2) << name;
        EXPECT_TRUE (p->isDiscrete()) << name;
    }

    // Neither written value is one a switch can hold, so reading back exactly 0 or 1 shows the
    // plug-in's own value and not the host's copy of what it wrote. Mono Legato and Animation Loop
    // start on and the other three off, so both passes move some switch away from its default.
    for (const auto& [written, held] : { std::pair { 0.31f, 0.0f }, std::pair { 0.79f, 1.0f } })
    {
        for (const auto* name : switches)
            named (*plugin, name)->setValueNotifyingHost (written);
        EXPECT_TRUE (readsBack (*plugin, held)) << "written " << written;

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        auto restored = load();
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_TRUE (readsBack (*restored, held)) << "restored after " << written;
        for (const auto* name : switches)
            EXPECT_EQ (named (*restored, name)->getValue(), held) << name << " restored after " << written;
    }
}

TEST (HostedBundle, CreatesAndDeletesTwentyTimesWithoutGrowing)
{
    // Signed, so that a heap that shrank gives a negative difference instead of wrapping to a huge
    // one.
    const auto heapInUse = [] { return static_cast<long long> (mallinfo2().uordblks); };

    { auto warmUp = load(); }  // the module and the framework's singletons stay loaded
    const auto before = heapInUse();

    for (int i = 0; i < 20; ++i)
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // One processed block brings in whatever is allocated on first use, so that has to be
        // given back too.
        plugin->processBlock (buffer, midi);
        plugin->releaseResources();
    }

    // One instance holds megabytes (grid copies, delay lines); a leaked instance per round shows.
    EXPECT_LT (heapInUse() - before, 1024 * 1024);
}
}  // namespace
