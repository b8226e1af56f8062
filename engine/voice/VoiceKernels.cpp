/*
 * Turns the state-variable filter into coefficients that handle a group of samples at once, and
 * selects the kernel table to run. A table set through chooseKernels wins; otherwise kernels()
 * uses the wide one where the processor supports it, else the portable one.
 */
#include "VoiceKernels.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace pallastra::voice
{
// A namespace-scope const has internal linkage by default; extern lets these names refer to
// definitions in another translation unit.
extern const Kernels baselineKernels;
extern const Kernels wideBuildKernels;

// The filter is linear, so its output for a group is the sum of its responses to each state and
// each input sample taken alone. The matrices are TptFilter::processSample multiplied out: with g
// = R2 = 1 and h = 1/3, an input of 1 from rest gives a low-pass output of 1/3 and leaves both
// states at 2/3. The work is done in double and rounded to float only when stored.
void makeFilterBlockForm (float g, float h, float R2, int outputType, FilterBlockForm& form) noexcept
{
    // One sample of the filter as a map of (s1, s2, x): the next state and the output.
    const double gd = g, hd = h, r = R2;
    const auto gh = gd * hd;
    const auto share = 1.0 - gh * (gd + r);
    const double next[2][3] = { { 1.0 - 2.0 * gh * (gd + r), -2.0 * gh, 2.0 * gh },
                                { 2.0 * gd * share, 1.0 - 2.0 * gd * gh, 2.0 * gd * gh } };
    double output[3] = {};
    switch (outputType)
    {
        case 1: output[0] = share; output[1] = -gh; output[2] = gh; break;                            // band-pass
        case 2: output[0] = -hd * (gd + r); output[1] = -hd; output[2] = hd; break;                  // high-pass
        default: output[0] = gd * share; output[1] = 1.0 - gd * gh; output[2] = gd * gh; break;      // low-pass
    }

    auto step = [&] (const double* s, double x, double* result) {
        result[0] = next[0][0] * s[0] + next[0][1] * s[1] + next[0][2] * x;
        result[1] = next[1][0] * s[0] + next[1][1] * s[1] + next[1][2] * x;
    };
    auto out = [&] (const double* s, double x) { return output[0] * s[0] + output[1] * s[1] + output[2] * x; };

    // Responses to a unit state and to a unit input at each position, eight samples long.
    for (int source = 0; source < 2 + laneGroup; ++source)
    {
        // Sources 0 and 1 start from a unit state with silent input; source 5 starts from rest
        // with a single 1 at sample 3, so fromInput[3] is zero before position 3.
        double s[2] = { source == 0 ? 1.0 : 0.0, source == 1 ? 1.0 : 0.0 };
        for (int j = 0; j < laneGroup; ++j)
        {
            const auto x = (source >= 2 && j == source - 2) ? 1.0 : 0.0;
            const auto y = static_cast<float> (out (s, x));
            if (source == 0)
                form.fromState1[j] = y;
            else if (source == 1)
                form.fromState2[j] = y;
            else
                form.fromInput[source - 2][j] = y;
            // Both new states depend on both old ones, so they are built aside before s is
            // overwritten.
            double after[2];
            step (s, x, after);
            s[0] = after[0];
            s[1] = after[1];
        }
        if (source == 0)
        {
            // stateMap is stored by rows: the new s1 takes entries 0 and 1 times the old s1 and
            // s2, the new s2 takes entries 2 and 3.
            form.stateMap[0] = static_cast<float> (s[0]);
            form.stateMap[2] = static_cast<float> (s[1]);
        }
        else if (source == 1)
        {
            form.stateMap[1] = static_cast<float> (s[0]);
            form.stateMap[3] = static_cast<float> (s[1]);
        }
        else
        {
            form.toState1[source - 2] = static_cast<float> (s[0]);
            form.toState2[source - 2] = static_cast<float> (s[1]);
        }
    }
}

const Kernels& portableKernels() noexcept { return baselineKernels; }

const Kernels* wideKernels() noexcept
{
    // Both instruction sets must be present; the answer is kept after the first call.
    static const bool available = juce::SystemStats::hasAVX2() && juce::SystemStats::hasFMA3();
    return available ? &wideBuildKernels : nullptr;
}

namespace
{
std::atomic<const Kernels*> chosenKernels { nullptr };
}

// Passing null restores the automatic choice. The table is not copied, so it must outlive its use.
void chooseKernels (const Kernels* chosen) noexcept { chosenKernels = chosen; }

const Kernels& kernels() noexcept
{
    static const Kernels& automatic = wideKernels() != nullptr ? *wideKernels() : portableKernels();
    // Relaxed order makes only the pointer atomic; it does not publish the contents of the table
    // behind it.
    const auto* chosen = chosenKernels.load (std::memory_order_relaxed);
    return chosen != nullptr ? *chosen : automatic;
}
}  // namespace pallastra::voice
