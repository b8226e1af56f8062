#pragma once

// The voice render's inner loops, as plain functions of plain data. Each is built twice, for
// any x86-64 processor and for processors with AVX2 and FMA; kernels() picks the one that fits
// the processor it runs on. Nothing here may be inline with external linkage: the two builds
// of the kernels share this header but not their compiler settings.

#include <cstdint>

namespace pallastra::voice
{
// Lanes are processed in groups of this many; lane counts are padded to a multiple of it.
inline constexpr int laneGroup = 8;

// Levels smoothed towards targets for a run of samples, exactly as one step per sample does it:
// level x= decay; then, if the target is above, level = level x (1 - c) + target x c, with
// c = fastShare for the first fastSamples samples and slowShare afterwards.
struct LevelRun
{
    int lanes = 0;                          // multiple of laneGroup
    int samples = 0;
    float* levels = nullptr;                // [lanes], advanced in place
    const float* targets = nullptr;         // [lanes], or null when targetsPerSample is given
    const float* targetsPerSample = nullptr;  // [samples][lanes]
    float decay = 1.0f;
    float fastShare = 0.9f, slowShare = 0.02f;
    int fastSamples = 0;

    // Partial lanes also smooth their level factor, lfo = lfo x lfoKeep + lfoStep (keep 0.995
    // and step target x 0.005 for lanes that sound, 1 and 0 for lanes that stand still), and
    // write level x factor per sample.
    float* lfoLevels = nullptr;             // [lanes]
    const float* lfoKeeps = nullptr;        // [lanes]
    const float* lfoSteps = nullptr;        // [lanes]
    float* amplitudes = nullptr;            // [samples][lanes], or null

    // Noise lanes: the weighted sums of the levels, per sample.
    const float* lowWeights = nullptr;      // [lanes]
    const float* highWeights = nullptr;     // [lanes]
    float* lowShares = nullptr;             // [samples], or null
    float* highShares = nullptr;            // [samples]
};

// How the amplitude of each lane of a sine bank moves over a run of samples, n counted from the
// run's start, with rise[n], fall[n] and lfoDecay[n] the powers of the per-sample factors after
// n + 1 steps:
//   level(n) = rest + rising x rise[n] + falling x fall[n], but falling x fall[n] alone while
//              n < switchAt (a level that falls freely, then rises once below its target);
//   amplitude(n) = level(n) x (lfoTarget + lfoGap x lfoDecay[n]).
// Settled banks have no rising or falling terms and no switch; array banks read amplitudes.
struct BankAmplitudes
{
    enum Kind
    {
        settled,
        moving,
        switching,
        array,
    };
    Kind kind = settled;
    const float* rest = nullptr;       // [lanes]
    const float* rising = nullptr;     // [lanes]
    const float* falling = nullptr;    // [lanes]
    const float* switchAt = nullptr;   // [lanes], as whole-valued floats
    const float* lfoTarget = nullptr;  // [lanes]
    const float* lfoGap = nullptr;     // [lanes]
    const float* rise = nullptr;       // [samples]
    const float* fall = nullptr;       // [samples]
    const float* lfoDecay = nullptr;   // [samples]
    const float* amplitudes = nullptr; // [samples][stride], for array banks
    int stride = 0;
    // Settled banks: every lane's rest x lfoTarget is nonzero (padding lanes aside), so the
    // kernel may scale each lane's sine by it. It leaves x and y so scaled, and `scaled` says
    // they come so: a run that goes on from a folded one with the same amplitudes (the
    // continuation is linear in x and y, so it keeps the scale).
    bool foldable = true;
    bool scaled = false;
};

// A bank of sines, one per lane, at a steady phase step each, for a run of samples: adds
// sum over lanes of sin(phase + n x step) x amplitude(n) into out[n] (or writes it there).
// Each lane is a two-term recurrence: x holds the sine, y its rise over the step before
// (x[n] - x[n-1]), coefficient is 4 sin^2(step / 2).
struct SineBank
{
    int lanes = 0;   // multiple of laneGroup
    int samples = 0;
    float* x = nullptr;             // [lanes]
    float* y = nullptr;             // [lanes]
    float* coefficients = nullptr;  // [lanes]
    float* stepSines = nullptr;     // [lanes], sin(step), for a run that goes on from this one
    BankAmplitudes amplitude;
    float* out = nullptr;           // [samples]
    bool replace = false;           // out[n] = the sum, instead of out[n] += the sum
};

// The start of a sine bank run: phase (radians) and step (radians per sample, 0..pi) of each lane.
struct BankStart
{
    int lanes = 0;  // multiple of laneGroup
    const double* phases = nullptr;
    const double* steps = nullptr;
};

// A fixed-coefficient filter stepped eight samples at a time: the outputs of the eight samples
// and the state after them as sums of the state before and the eight inputs.
struct FilterBlockForm
{
    float fromState1[laneGroup], fromState2[laneGroup];  // output j from each state value
    float fromInput[laneGroup][laneGroup];               // [i][j]: output j from input i
    float toState1[laneGroup], toState2[laneGroup];      // each state value after eight samples, from input i
    float stateMap[4];                                   // the state after eight samples from the state before
};

// A voice's output for a run of samples in one pass, while nothing but its steady filter stands
// between the saturation and the write (no crossfade, no quick fade, no moving cutoff):
//   mix = 0.1 base + 0.1 partials + noiseGain x (low x lowShare + high x highShare)
//         + noiseLevel x (2u - 1), u the top 24 bits of each random draw over 2^24;
//   y = filter (tanh(mix) x amplitude); left += y x leftGain, right += y x rightGain.
// A steady envelope's amplitude is given once, after the samples that it moves over.
struct VoiceOutput
{
    int samples = 0;  // multiple of laneGroup
    const float* base = nullptr;
    const float* partials = nullptr;
    const float* lowNoise = nullptr;
    const float* highNoise = nullptr;
    const float* lowShares = nullptr;   // [samples]; both null for lowShare and highShare throughout
    const float* highShares = nullptr;  // [samples]
    float lowShare = 0.0f, highShare = 0.0f;
    float noiseGain = 0.0f;
    const int* randomBits = nullptr;    // [samples], or null without the white noise
    float noiseLevel = 0.0f;
    const float* amplitudes = nullptr;
    int amplitudeSamples = 1 << 30;     // samples read from amplitudes (a multiple of laneGroup), the rest at amplitude
    float amplitude = 0.0f;
    const FilterBlockForm* filter = nullptr;
    float* filterState = nullptr;       // s1, s2, advanced
    const float* leftGains = nullptr;   // [samples], or null for leftGain throughout
    const float* rightGains = nullptr;  // [samples], or null for rightGain throughout
    float leftGain = 0.0f, rightGain = 0.0f;
    float* left = nullptr;
    float* right = nullptr;             // null for a single channel
};

struct Kernels
{
    const char* name;

    // D[n] = 2^((analogness x 6 x sin(slowPhase[n]) + analogness x 30 x random[n]) / 1200), double.
    // The slow phases move by at most a few thousandths of a radian over the count.
    void (*driftFactors) (const float* slowPhases, const float* randoms, double analogness, int count, double* drift);

    void (*smoothLevels) (const LevelRun& run);

    // Filters count samples (a multiple of laneGroup) through a block form; state holds s1, s2.
    void (*filterBlocks) (const FilterBlockForm& form, float* state, const float* in, float* out, int count);

    // Sets the recurrence state of each lane of a bank for its start.
    void (*startBank) (const BankStart& start, SineBank& bank);
    void (*renderBank) (const SineBank& bank);

    // phases[k] = (phases[k] + multipliers[k] x amount) wrapped into 0..2 pi, for lanes lanes.
    void (*advancePhases) (double* phases, const double* multipliers, double amount, int lanes);

    // out[n] = sin(in[n]) for single floats of moderate size (|in| < 1e4).
    void (*sines) (const float* in, int count, float* out);

    // left/right = cos/sin(pan x pi/2).
    void (*panGains) (const float* pans, int count, float* left, float* right);

    // out[n] = tanh(in[n]) x gain[n].
    void (*saturate) (const float* in, const float* gains, int count, float* out);

    void (*renderOutput) (const VoiceOutput& output);

    // Sets new steps for a bank whose sines go on from where its last run left them (the
    // start's phases are not read): new coefficients, and each rise made over the new step.
    void (*continueBank) (const BankStart& start, SineBank& bank);
};

// The block form of the state-variable filter with these coefficients and output type
// (0 low-pass, 1 band-pass, 2 high-pass), computed in double precision.
void makeFilterBlockForm (float g, float h, float R2, int outputType, FilterBlockForm& form) noexcept;

// The kernels built for this processor.
const Kernels& kernels() noexcept;

// Both builds, for tests and benchmarks that compare them; the second is null where it cannot
// run. A kernel set chosen here replaces the automatic choice until null is chosen again.
const Kernels& portableKernels() noexcept;
const Kernels* wideKernels() noexcept;
void chooseKernels (const Kernels* chosen) noexcept;
}  // namespace pallastra::voice
