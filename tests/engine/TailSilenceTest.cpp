#include "engine/voice/VoiceKernels.h"
#include "helpers/PlayingFixture.h"
#include "helpers/StereoRecording.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// A factory sound played as a host plays it: a chord held, released, and its tails rendered.
// The voices use the portable kernels and seeded random draws, so a render is the same on
// every machine.
class TailSilence : public pallastra::test::PlayingFixture
{
protected:
    void SetUp() override
    {
        PlayingFixture::SetUp();
        pallastra::voice::chooseKernels (&pallastra::voice::portableKernels());
        settle();
    }

    void TearDown() override
    {
        pallastra::voice::chooseKernels (nullptr);
        PlayingFixture::TearDown();
    }

    // A new instance, as the host makes one, playing the factory sound with tails ending so.
    void start (const juce::String& presetName, pallastra::TailEnding ending)
    {
        PlayingFixture::TearDown();
        processor = std::make_unique<HalvornAudioProcessor>();
        SetUp();
        processor->tailState.ending = ending;
        load (presetName);
    }

    void load (const juce::String& presetName)
    {
        for (const auto& preset : processor->factoryPresets)
            if (preset.name == presetName)
            {
                processor->loadPreset (preset);
                for (int i = 0; i < numVoices(); ++i)
                    voice (i)->random.setSeed (1000 + i);
                return;
            }
        FAIL() << "no factory preset " << presetName;
    }

    using Render = pallastra::test::StereoRecording;

    // The samples of whole blocks in so many seconds.
    static size_t samplesIn (double seconds) { return static_cast<size_t> (seconds * sampleRate / blockSize) * blockSize; }

    // The chord held for `heldSeconds`, then released; with `againAt`, played once more from
    // there for as long.
    Render render (double heldSeconds, double totalSeconds, double againAt = -1.0)
    {
        const auto blockAt = [] (double seconds) { return seconds < 0.0 ? -1 : static_cast<int> (seconds * sampleRate / blockSize); };
        const auto heldBlocks = blockAt (heldSeconds), blocks = blockAt (totalSeconds);
        const auto againBlock = blockAt (againAt);
        Render r;
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<std::pair<juce::MidiMessage, int>> events;
            for (const auto note : { 60, 64, 67 })
                if (b == 0 || b == againBlock)
                    events.push_back ({ on (note), 0 });
                else if (b == heldBlocks || (againBlock >= 0 && b == againBlock + heldBlocks))
                    events.push_back ({ off (note), 0 });
            runBlock (events);
            r.append (buffer);
        }
        return r;
    }
};

// Renders as the plug-in made them before its tails were ended, with the same seeds.
TEST_F (TailSilence, TailsEndInExactZerosAndAreUntouchedAboveMinusNinetyDecibels)
{
    const struct
    {
        const char* preset;
        double goldenSeconds;
        uint64_t golden;
        double silentWithin;  // seconds after the release
    } cases[] = {
        { "Echo Keys", 14.0, 0xfc4ceb1ae71d3cb2ull, 12.0 },     // reverb and a tape echo
        { "Full Drawbars", 12.0, 0x9286e5a69703f920ull, 2.5 },  // an organ with reverb
    };

    constexpr double held = 0.5, total = 24.0;
    for (const auto& c : cases)
    {
        start (c.preset, pallastra::TailEnding::ringForEver);
        const auto reference = render (held, total);
        EXPECT_EQ (reference.fingerprint (samplesIn (c.goldenSeconds)), c.golden) << c.preset;

        start (c.preset, pallastra::TailEnding::clearAndSkip);
        const auto ended = render (held, total);

        const auto silentFrom = ended.silentFrom();
        EXPECT_LT (static_cast<double> (silentFrom) / sampleRate, held + c.silentWithin) << c.preset;
        EXPECT_GT (reference.silentFrom(), ended.left.size() - 10) << c.preset << ": the reference rings for ever";

        // Sample for sample the same up to where the tail was cleared, and from there the
        // reference never rises above -90 dBFS.
        const auto firstDifference = ended.firstDifference (reference);
        ASSERT_LT (firstDifference, ended.size()) << c.preset;
        EXPECT_LT (reference.peak (firstDifference, reference.size()), std::pow (10.0f, -90.0f / 20.0f)) << c.preset;
        EXPECT_GT (static_cast<double> (firstDifference) / sampleRate, held + 1.0) << c.preset;
    }
}

// A note after its tails have ended, as the plug-in made it before silence was skipped: the
// idle voices carry their phases, levels and generators through the silence as before, and the
// skipped blocks of the master section leave it where processed silence leaves it.
TEST_F (TailSilence, ANoteAfterTheSilenceSoundsAsWithoutSkipping)
{
    constexpr double held = 0.5, again = 14.0, total = 15.5;
    start ("Echo Keys", pallastra::TailEnding::clearOnly);
    const auto working = render (held, total, again);
    EXPECT_EQ (working.fingerprint (samplesIn (total)), 0x219d22de8457abd5ull);

    start ("Echo Keys", pallastra::TailEnding::clearAndSkip);
    const auto skipping = render (held, total, again);
    EXPECT_EQ (skipping.left, working.left);
    EXPECT_EQ (skipping.right, working.right);

    // It was silent for seconds before the note.
    const auto againSample = samplesIn (again);
    EXPECT_EQ (skipping.peak (againSample - samplesIn (2.0), againSample), 0.0f);
    EXPECT_GT (skipping.peak (againSample, againSample + 24000), 0.05f);
}

}  // namespace
