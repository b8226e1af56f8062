#include "presets/AudioAnalysis.h"

#include "helpers/AudioFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace an = pallastra::analysis;
using pallastra::cellIndex;
using pallastra::test::sine;

namespace
{
float at (const pallastra::Grid& g, int frame, int partial) { return g[static_cast<size_t> (cellIndex (frame, partial))]; }

// The centre of a transform bin. At 44100 Hz bins are 10.77 Hz apart, so a 220 Hz tone lies at
// 20.4 and is found as bin 20, 215.3 Hz.
float binFrequency (int bin, float rate) { return static_cast<float> (bin) * rate / 4096.0f; }

// Remembers the start of every window the analysis reads.
class RecordingSource final : public an::WindowSource
{
public:
    RecordingSource (const float* samples, juce::int64 length) : memory (samples, length) {}
    void readWindow (juce::int64 start, float* destination) override
    {
        // The start is noted before the read is passed on, so the analysis still gets the real
        // samples and its result can be checked as well.
        starts.push_back (start);
        memory.readWindow (start, destination);
    }
    an::MemoryWindowSource memory;
    std::vector<juce::int64> starts;
};

TEST (AudioAnalysis, ToneAt220HzFindsBin20AndNormalisesTheStrongestPartialToOne)
{
    const auto x = sine (44100, 220.0, 44100.0);
    const auto r = an::analyse (x.data(), static_cast<juce::int64> (x.size()), 44100.0);

    ASSERT_EQ (r.status, an::Status::ok);
    EXPECT_FLOAT_EQ (r.fundamentalHz, binFrequency (20, 44100.0f));

    float strongest = 0.0f;
    for (int frame = 0; frame < pallastra::numFrames; ++frame)
    {
        strongest = std::max (strongest, at (r.spectrum, frame, 0));
        // The tone sits at the fundamental, so partial 0 has to lead in every frame, not only in
        // the one that holds the overall maximum.
        for (int k = 1; k < pallastra::numPartials; ++k)
            EXPECT_LT (at (r.spectrum, frame, k), at (r.spectrum, frame, 0));
    }
    EXPECT_FLOAT_EQ (strongest, 1.0f);
    for (auto v : r.spectrum)
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
    EXPECT_EQ (at (r.noiseSpectrum, 0, 31), 0.0f);  // the last partial has no noise cell
}

TEST (AudioAnalysis, EqualPeaksPickTheLowerBin)
{
    // At 2048 Hz the search covers bins 1..3999, which hold both a cosine's bin 100 and its
    // mirror image at bin 3996, with the same magnitude.
    const float rate = 2048.0f;
    // Bins are 2048 / 4096 = 0.5 Hz apart, so 50 Hz is exactly bin 100. Taking the mirror image
    // instead would report 1998 Hz.
    const auto x = sine (8192, 50.0, rate);
    const auto r = an::analyse (x.data(), 8192, rate);
    ASSERT_EQ (r.status, an::Status::ok);
    EXPECT_FLOAT_EQ (r.fundamentalHz, 50.0f);
}

TEST (AudioAnalysis, FundamentalSearchStopsAtTheTransformOutput)
{
    // Below 2 kHz the search range would pass the 4096 bins the transform gives.
    for (float rate : { 1999.0f, 1500.0f, 1000.0f })
    {
        // At 1999 Hz a bin is 0.488 Hz wide and 2000 Hz would be bin 4098, past the end. Bin 100
        // is 24.4 Hz at the lowest rate here, still above the 20 Hz limit for a fundamental.
        const auto x = sine (16384, binFrequency (100, rate), rate);
        const auto r = an::analyse (x.data(), 16384, rate);
        ASSERT_EQ (r.status, an::Status::ok) << rate;
        EXPECT_FLOAT_EQ (r.fundamentalHz, binFrequency (100, rate)) << rate;
    }
}

TEST (AudioAnalysis, TheFundamentalSearchEndsOnTheLastBinBelow2kHz)
{
    // Bins 1 to trunc (8192000 / rate) - 1: at 96 kHz, bins 1 to 84. A quiet tone on the last
    // bin searched beats a loud one two bins above it, whose leakage reaches only its neighbours.
    struct Case
    {
        float rate;
        int lastBin;
    };
    for (const auto& c : { Case { 96000.0f, 84 }, Case { 48000.0f, 169 }, Case { 44100.0f, 184 } })
    {
        auto x = sine (16384, binFrequency (c.lastBin, c.rate), c.rate, 0.2f);
        const auto loud = sine (16384, binFrequency (c.lastBin + 2, c.rate), c.rate, 0.8f);
        for (size_t n = 0; n < x.size(); ++n)
            x[n] += loud[n];

        const auto r = an::analyse (x.data(), 16384, c.rate);
        ASSERT_EQ (r.status, an::Status::ok) << c.rate;
        EXPECT_FLOAT_EQ (r.fundamentalHz, binFrequency (c.lastBin, c.rate)) << c.rate;
    }
}

// The last frame starts one hop of 1024 before the last window that would fit. With 100000
// samples, (100000 - 4096) / 1024 gives 93 whole hops, so frame 127 starts at hop 92; the other
// checked frames fit an even spread rounded down, as frame 64 at 64 * 92 / 127 = 46.4, hop 46. At
// 6144 two hops fit, so only frame 127 reaches hop 1.
TEST (AudioAnalysis, FramePlacementFollowsTheLength)
{
    struct Case
    {
        juce::int64 length;
        std::vector<juce::int64> windowsRead;  // in order, the first being the fundamental's
    };
    const Case cases[] {
        { 4095, {} },  // too short: nothing read, zero result
        { 4096, { 0 } },
        { 5119, { 0 } },
        { 5120, { 0 } },
        { 6143, { 0 } },
        { 6144, { 0, 1024 } },  // only the last frame moves
    };

    for (const auto& c : cases)
    {
        const auto x = sine (c.length, 220.0, 44100.0);
        RecordingSource source (x.data(), c.length);
        const auto r = an::analyse (source, c.length, 44100.0);
        ASSERT_EQ (r.status, an::Status::ok) << c.length;
        // Frames that share a start cause no second read, and the window read for the fundamental
        // also serves the frames at 0. That is why 4096 samples give one read and not 129.
        EXPECT_EQ (source.starts, c.windowsRead) << c.length;
        if (c.length < 4096)
        {
            for (auto v : r.spectrum)
                ASSERT_EQ (v, 0.0f);
        }
    }

    const auto positions = an::framePositions (100000);
    EXPECT_EQ (positions[0], 0);
    EXPECT_EQ (positions[1], 0);
    EXPECT_EQ (positions[2], 1024);
    EXPECT_EQ (positions[64], 1024 * 46);
    EXPECT_EQ (positions[126], 1024 * 91);
    EXPECT_EQ (positions[127], 1024 * 92);  // the last 1696 samples are never analysed
    EXPECT_TRUE (std::is_sorted (positions.begin(), positions.end()));

    // Lengths past 32 bits keep their positions.
    const juce::int64 huge = (juce::int64 { 1 } << 40) + 12345;
    // The last start here is 2^40 + 7168, which a 32-bit position would cut down to 7168.
    const auto far = an::framePositions (huge);
    EXPECT_EQ (far[127], 1024 * ((huge - 4096) / 1024 - 1));
    EXPECT_LE (far[127] + 4096, huge);
}

TEST (AudioAnalysis, SilenceHasNoFundamental)
{
    const std::vector<float> x (20000, 0.0f);
    EXPECT_EQ (an::analyse (x.data(), 20000, 44100.0).status, an::Status::analysisError);

    // A fundamental at or below 20 Hz (bin 1 at 44.1 kHz is 10.8 Hz) fails too.
    const auto low = sine (20000, binFrequency (1, 44100.0f), 44100.0);
    EXPECT_EQ (an::analyse (low.data(), 20000, 44100.0).status, an::Status::analysisError);
}

TEST (AudioAnalysis, SampleRateMustBeAFiniteNumberAboveZero)
{
    const auto x = sine (8192, 220.0, 44100.0);
    // 1.0e300 is finite as a double but far beyond the range of a float, and it has to be refused
    // like the others.
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e300 })
        EXPECT_EQ (an::analyse (x.data(), 8192, rate).status, an::Status::fileError) << rate;
}

TEST (AudioAnalysis, SamplesThatAreNotFiniteCountAsZero)
{
    auto clean = sine (30000, 330.0, 44100.0);
    auto damaged = clean;
    for (size_t n = 0; n < damaged.size(); n += 97)
    {
        // Every 97th sample is damaged: index 0 becomes NaN, 97 and 194 infinity, 291 NaN again.
        // The clean copy gets zeros at the same places, so equal grids show that both kinds were
        // taken as zero.
        damaged[n] = (n % 3 == 0) ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        clean[n] = 0.0f;
    }
    const auto a = an::analyse (clean.data(), 30000, 44100.0);
    const auto b = an::analyse (damaged.data(), 30000, 44100.0);
    ASSERT_EQ (b.status, an::Status::ok);
    EXPECT_EQ (a.spectrum, b.spectrum);
    EXPECT_EQ (a.noiseSpectrum, b.noiseSpectrum);
}

TEST (AudioAnalysis, NoiseBetweenHarmonicsIsScaledByThePartialMaximumAndMayExceedOne)
{
    // A quiet 220 Hz tone sets the fundamental; a loud tone between harmonics 18 and 20
    // (partials 16 and 17) fills the noise band of partial 16.
    const float rate = 44100.0f;
    auto x = sine (44100, 220.0, rate, 0.01f);
    // Bin 380 is 19 times bin 20, about 4091 Hz. That lies above the 2 kHz end of the fundamental
    // search, so the tone 90 times weaker still decides the pitch.
    const auto loud = sine (44100, binFrequency (380, rate), rate, 0.9f);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] += loud[n];

    const auto r = an::analyse (x.data(), 44100, rate);
    ASSERT_EQ (r.status, an::Status::ok);
    ASSERT_FLOAT_EQ (r.fundamentalHz, binFrequency (20, rate));
    EXPECT_GT (at (r.noiseSpectrum, 10, 16), 1.0f);
    for (auto v : r.spectrum)
        ASSERT_LE (v, 1.0f);
}

TEST (AudioAnalysis, ANoiseCellIsTheMeanOfTheBinsFromTwoAboveAPartialToThreeBelowTheNext)
{
    // With the fundamental on bin 20, partials 15 and 16 (harmonics 16 and 18) sit on bins 320
    // and 360, so the noise cell of partial 15 is the mean of bins 322 to 357 (36 bins), divided
    // by the strongest partial (the fundamental). A tone on a bin's centre shows there at full
    // height and in each neighbour at half: moving a quiet tone across the band's edges changes
    // how much of it the mean sees.
    const float rate = 44100.0f, fundamental = 0.5f, quiet = 0.05f;
    struct Case
    {
        int bin;
        float heightsInBand;  // of the quiet tone's full height
    };
    const Case cases[] { { 321, 0.5f }, { 322, 1.5f }, { 340, 2.0f }, { 357, 1.5f }, { 358, 0.5f }, { 361, 0.0f } };

    for (const auto& c : cases)
    {
        auto x = sine (44100, binFrequency (20, rate), rate, fundamental);
        const auto tone = sine (44100, binFrequency (c.bin, rate), rate, quiet);
        for (size_t n = 0; n < x.size(); ++n)
            x[n] += tone[n];

        const auto r = an::analyse (x.data(), 44100, rate);
        ASSERT_EQ (r.status, an::Status::ok) << c.bin;
        ASSERT_FLOAT_EQ (r.fundamentalHz, binFrequency (20, rate));
        const auto oneHeight = quiet / (fundamental * 36.0f);
        EXPECT_NEAR (at (r.noiseSpectrum, 64, 15), c.heightsInBand * oneHeight, 0.01f * oneHeight) << c.bin;
    }
}

TEST (AudioAnalysis, CancellingStopsBetweenWindows)
{
    const auto x = sine (200000, 220.0, 44100.0);
    // Set before the call, so the outcome does not depend on how fast the analysis runs.
    const std::atomic<bool> cancelled { true };
    an::MemoryWindowSource source (x.data(), 200000);
    EXPECT_EQ (an::analyse (source, 200000, 44100.0, &cancelled).status, an::Status::cancelled);
}
}  // namespace
