// The voice's sine bank against sines in double precision, over the longest run the render
// gives it, from the lowest steps to those just below half the sample rate, in both kernel
// builds and along both of its amplitude paths; also as two runs, the second going on from the
// first at a step 2 % lower (as the drift's largest jump moves it).

#include "engine/voice/VoiceKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pallastra::voice;

namespace
{
constexpr int lanes = 16;
constexpr int samples = 256;

struct StepCase
{
    double step;       // radians per sample
    double tolerance;  // largest error of a lane of amplitude 1 over the run
};

// Measured: below 1e-6 at low steps, growing towards half the sample rate, where the float
// coefficient's rounding weighs like 1 / cos(step / 2) (a rotation by the step does no better).
const StepCase stepCases[] = {
    { 1.0e-4, 1.0e-6 }, { 0.003, 3.0e-6 }, { 0.05, 3.0e-6 }, { 0.4, 3.0e-6 },  { 1.2, 2.0e-5 },
    { 2.2, 3.0e-5 },    { 2.9, 2.0e-4 },   { 3.05, 3.0e-4 }, { 3.1, 3.0e-4 },
};

struct Build
{
    const char* name;
    const Kernels* kernels;
};

std::vector<Build> builds()
{
    std::vector<Build> all { { "portable", &portableKernels() } };
    if (wideKernels() != nullptr)
        all.push_back ({ "wide", wideKernels() });
    return all;
}

// Each lane at its own phase, all at the case's step; one lane loud (amplitude 1), the others
// faint (1e-3). From sample `split` on, if it is inside the run, the step is 2 % lower. The
// largest error of their sum over the run.
double largestError (const Kernels& k, double step, BankAmplitudes::Kind kind, int loud, int split = samples)
{
    alignas (32) double phases[lanes], steps[lanes];
    alignas (32) float x[lanes], y[lanes], coefficients[lanes], rest[lanes], target[lanes], gap[lanes];
    std::vector<float> decay (samples, 1.0f), amplitudes (samples * lanes), out (samples, 0.0f);
    for (int i = 0; i < lanes; ++i)
    {
        phases[i] = std::fmod (0.83 * i + 0.2, 6.283185307179586);
        steps[i] = step;
        rest[i] = i == loud ? 1.0f : 1.0e-3f;
        for (int n = 0; n < samples; ++n)
            amplitudes[static_cast<size_t> (n * lanes + i)] = rest[i];
        target[i] = 1.0f;
        gap[i] = 0.0f;
    }

    BankStart start;
    start.lanes = lanes;
    start.phases = phases;
    start.steps = steps;
    SineBank bank;
    bank.lanes = lanes;
    bank.samples = samples;
    bank.x = x;
    bank.y = y;
    bank.coefficients = coefficients;
    bank.amplitude.kind = kind;
    bank.amplitude.rest = rest;
    bank.amplitude.lfoTarget = target;
    bank.amplitude.lfoGap = gap;
    bank.amplitude.lfoDecay = decay.data();
    bank.amplitude.amplitudes = amplitudes.data();
    bank.amplitude.stride = lanes;
    bank.out = out.data();
    float stepSines[lanes];
    bank.stepSines = stepSines;
    bank.samples = split;
    k.startBank (start, bank);
    k.renderBank (bank);
    bank.amplitude.scaled = true;  // a folded settled bank leaves its state scaled

    const auto nextStep = step * 0.98;
    if (split < samples)
    {
        for (auto& s : steps)
            s = nextStep;
        start.phases = nullptr;
        k.continueBank (start, bank);
        bank.samples = samples - split;
        bank.out = out.data() + split;
        bank.amplitude.lfoDecay = decay.data() + split;
        bank.amplitude.amplitudes = amplitudes.data() + split * lanes;
        k.renderBank (bank);
    }

    double largest = 0.0;
    for (int n = 0; n < samples; ++n)
    {
        const auto advance = n < split ? n * step : split * step + (n - split) * nextStep;
        double exact = 0.0;
        for (int i = 0; i < lanes; ++i)
            exact += std::sin (phases[i] + advance) * rest[i];
        largest = std::max (largest, std::abs (out[static_cast<size_t> (n)] - exact));
    }
    return largest;
}

TEST (SineBank, FollowsExactSinesOverAWholeRunAtEveryStep)
{
    for (const auto& build : builds())
        for (const auto kind : { BankAmplitudes::settled, BankAmplitudes::array })
            for (const auto& c : stepCases)
                for (int loud = 0; loud < lanes; ++loud)
                    for (const auto split : { samples, 100 })
                        EXPECT_LE (largestError (*build.kernels, c.step, kind, loud, split), c.tolerance)
                            << build.name << (kind == BankAmplitudes::settled ? " settled" : " array") << ", step " << c.step << ", lane "
                            << loud << (split < samples ? ", two runs" : "");
}
}  // namespace
