/*
 * Checks how the host's tempo, position and play flag are cleaned before the engine uses them.
 * Table-driven tests feed raw values to the sanitising functions and compare optionals, so an
 * absent value is told apart from a zero. A fake play head then takes the same kinds of value
 * through readHostPosition, which has to apply the same rules.
 */
#include "engine/HostPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using pallastra::HostPosition;

namespace
{
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto inf = std::numeric_limits<double>::infinity();

TEST (HostPosition, TempoOutsideFiniteAboveZeroIsAbsentAndTheRestIsHeldTo1To999)
{
    const struct
    {
        std::optional<double> raw;
        std::optional<double> sanitised;
    } cases[] = {
        { std::nullopt, std::nullopt }, { 120.0, 120.0 }, { 0.0, std::nullopt }, { -5.0, std::nullopt },
        { nan, std::nullopt },          { inf, std::nullopt }, { -inf, std::nullopt }, { 1.0e-9, 1.0 },
        { 0.5, 1.0 },                   { 999.0, 999.0 },  { 1000.0, 999.0 }, { 1.0e300, 999.0 },
    };

    for (const auto& c : cases)
    {
        const auto clean = pallastra::sanitise ({ 1.0, c.raw, true });
        EXPECT_EQ (clean.bpm, c.sanitised) << (c.raw ? *c.raw : -1.0);
        // tempoOrDefault gets the raw value, not the cleaned one, so it has to apply the same
        // rules itself: 0.5 gives 1, while 0 and NaN give the default of 120.
        EXPECT_EQ (pallastra::tempoOrDefault ({ std::nullopt, c.raw, false }), c.sanitised.value_or (120.0));
        EXPECT_TRUE (clean.isPlaying);
    }
}

TEST (HostPosition, NonFinitePositionIsAbsentAndNegativeOnesStay)
{
    const struct
    {
        std::optional<double> raw;
        std::optional<double> sanitised;
    } cases[] = {
        { std::nullopt, std::nullopt }, { nan, std::nullopt }, { inf, std::nullopt }, { -inf, std::nullopt },
        { -3.5, -3.5 },                 { 0.0, 0.0 },          { 1.0e12, 1.0e12 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (pallastra::sanitise ({ c.raw, 120.0, false }).ppqPosition, c.sanitised);
        EXPECT_EQ (pallastra::positionOrZero ({ c.raw, std::nullopt, false }), c.sanitised.value_or (0.0));
    }
}

TEST (HostPosition, PositiveModuloStaysInsideTheCycleForNegativePositions)
{
    // std::fmod keeps the sign of its first argument, so a negative remainder needs the cycle
    // length added: -5.5 modulo 2 gives -1.5, then 0.5. The result must stay below m, since a
    // phase of exactly one cycle is out of range.
    const struct
    {
        double x, m, expected;
    } cases[] = {
        { 0.25, 1.0, 0.25 }, { -0.25, 1.0, 0.75 }, { 5.5, 2.0, 1.5 }, { -5.5, 2.0, 0.5 },
        { -1.0e-17, 1.0, 0.0 },  // fmod + m rounds to m itself
        { 4.0, 0.5, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto r = pallastra::positiveModulo (c.x, c.m);
        EXPECT_DOUBLE_EQ (r, c.expected) << c.x << " mod " << c.m;
        EXPECT_GE (r, 0.0);
        EXPECT_LT (r, c.m);
    }
}

// Returns a preset position and counts the reads. The counter is mutable because getPosition is
// const.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++calls;
        return info;
    }

    juce::Optional<PositionInfo> info;
    mutable int calls = 0;
};

TEST (HostPosition, ReadsThePlayHeadOnceAndSanitisesWhatItSays)
{
    EXPECT_FALSE (pallastra::readHostPosition (nullptr).bpm.has_value());

    FakePlayHead head;
    const auto nothing = pallastra::readHostPosition (&head);
    EXPECT_FALSE (nothing.bpm || nothing.ppqPosition || nothing.isPlaying);

    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (0.0);
    info.setPpqPosition (-2.0);
    info.setIsPlaying (true);
    head.info = info;
    head.calls = 0;

    const auto read = pallastra::readHostPosition (&head);
    // A second read within one call could return a different position, mixing the tempo of one
    // moment with the place of another.
    EXPECT_EQ (head.calls, 1);
    EXPECT_FALSE (read.bpm.has_value());
    EXPECT_EQ (read.ppqPosition, -2.0);
    EXPECT_TRUE (read.isPlaying);

    info.setBpm (2000.0);
    info.setPpqPosition (nan);
    // The head holds its own copy, so edits to info reach it only through this assignment.
    head.info = info;
    const auto clamped = pallastra::readHostPosition (&head);
    EXPECT_EQ (clamped.bpm, 999.0);
    EXPECT_FALSE (clamped.ppqPosition.has_value());
}
}  // namespace
