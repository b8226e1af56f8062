/*
 * Holds pallastra::runPhase to the exact result of adding the step one sample at a time.
 * stepOneByOne builds the reference phases, wrap positions and final state, and the test compares
 * them for equality with a run taken at once, with and without output arrays. No tolerance is
 * allowed, so rounding has to match at each addition and each wrap.
 */
#include "engine/PhaseRun.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Stepped
{
    pallastra::PhaseRun run;
    std::vector<float> phases;
    std::vector<int> wrapsAt;
};

Stepped stepOneByOne (float phase, float step, int count, pallastra::PhaseWrap wrap)
{
    Stepped result { { phase, 0 }, {}, {} };
    for (int i = 0; i < count; ++i)
    {
        phase += step;
        // With atLimit a phase equal to the limit wraps to 0; without it the phase may rest on the
        // limit. Only the upper end wraps, so a negative step can carry the phase below 0.
        if (wrap.atLimit ? phase >= wrap.limit : phase > wrap.limit)
        {
            // A wrap keeps the overshoot: with limit 1, a step of 0.5 from 0.75 gives 1.25, stored
            // as 0.25.
            phase -= wrap.limit;
            result.wrapsAt.push_back (i);
        }
        result.phases.push_back (phase);
    }
    result.run = { phase, static_cast<int> (result.wrapsAt.size()) };
    return result;
}

TEST (PhaseRun, AStretchOfStepsTakenAtOnceLandsBitForBitWhereSingleStepsDo)
{
    // The LFOs' phase (0 to 1, wrapping at 1) and the voices' drift phases (0 to 2 pi, wrapping
    // past it), at the rates they meet; steps with few bits (whose halves tie in some binade),
    // a step too small to move the phase, and the edges of the ranges.
    const pallastra::PhaseWrap wraps[] = { { 1.0f, true }, { juce::MathConstants<float>::twoPi, false } };
    juce::Random random (5);
    for (const auto wrap : wraps)
    {
        std::vector<float> steps;
        for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            for (const double hz : { 0.01, 0.1, 0.5, 1.0, 1.2, 2.1, 14.5, 15.0, 30.0 })
                steps.push_back (static_cast<float> (hz * wrap.limit / rate));
        for (const float step : { 0x3p-20f, 0x5p-12f, 0x1p-10f, 0x1.8p-3f, 0.4999f, 1.0e-9f, 0.5f, 0.7f, 0.0f, -1.0e-4f })
            steps.push_back (step * wrap.limit);

        for (const auto step : steps)
            for (int trial = 0; trial < 40; ++trial)
            {
                const auto phase = trial == 0 ? 0.0f
                                 : trial == 1 ? std::nextafter (wrap.limit, 0.0f)
                                 : trial == 2 ? wrap.limit
                                              : random.nextFloat() * wrap.limit;
                // The first five trials take 144000 steps, so small rounding differences have time
                // to show; the others take 0 to 4095, which admits an empty run.
                const auto count = trial < 5 ? 48000 * 3 : random.nextInt (4096);
                const auto expected = stepOneByOne (phase, step, count, wrap);

                // One spare element keeps the arrays non-empty at count 0, and the -1 fill makes a
                // wrap position left unwritten fail the comparison.
                std::vector<float> phases (static_cast<size_t> (count) + 1, -1.0f);
                std::vector<int> wrapsAt (static_cast<size_t> (count) + 1, -1);
                const auto run = pallastra::runPhase (phase, step, count, wrap, phases.data(), wrapsAt.data());
                ASSERT_EQ (run.phase, expected.run.phase) << step << " from " << phase << " x" << count;
                ASSERT_EQ (run.wraps, expected.run.wraps) << step << " from " << phase << " x" << count;
                phases.resize (static_cast<size_t> (count));
                wrapsAt.resize (static_cast<size_t> (run.wraps));
                ASSERT_EQ (phases, expected.phases) << step << " from " << phase;
                ASSERT_EQ (wrapsAt, expected.wrapsAt) << step << " from " << phase;

                const auto alone = pallastra::runPhase (phase, step, count, wrap);
                ASSERT_EQ (alone.phase, run.phase);
                ASSERT_EQ (alone.wraps, run.wraps);
            }
    }
}
}  // namespace
