// SimpleSynthVoice::renderNextBlock: the voice's sound, a chunk of up to 256 samples at a time.
//
// Per sample, the voice does what a plain loop over its steps would do (the tests hold that
// loop, ReferenceVoice, and compare). It gets there faster by splitting each chunk into passes:
// - one scalar pass over the values that must evolve exactly sample by sample (envelopes, fades,
//   drift and noise generators, glide, pan), kept in registers;
// - the levels in closed form (voice/LevelPaths.h): while the animation frame stands still a
//   level rises or falls geometrically towards its target;
// - the partial sines from a recurrence of one multiply-add and one add per sample (a "sine
//   bank" run), started from the exact double-precision phases at the chunk's start and given a
//   new step wherever the phase step stops following a straight line; the amplitudes are
//   evaluated inside the run from the level paths;
// - the noise filters, and the voice filter while its coefficients stand still, eight samples
//   at a time; drift factors, saturation and pan gains in vector kernels.
// Phases are kept wrapped, so the cost does not grow with playing time. A voice that is idle
// (envelope idle, no fade or crossfade running, filter rung out) advances its state in closed
// form instead (renderIdle).

#include "PhaseRun.h"
#include "SimpleSynthVoice.h"
#include "voice/LevelPaths.h"
#include "voice/SharedSignals.h"
#include "voice/VoiceKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <optional>
#include <xmmintrin.h>

using pallastra::numFrames;
using pallastra::numPartials;

namespace pallastra::voice
{
namespace
{
constexpr int chunkLength = maxChunkLength;  // a multiple of 8, so every 8th sample of a call stays aligned
constexpr int stepwiseLength = 32;  // levels stepped sample by sample go through arrays this long
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr float twoPiF = juce::MathConstants<float>::twoPi;

// The largest phase error a partial may collect inside one sine bank run, from the run's steady
// step, before the bank takes a new step (it moves the output by a tenth of this at most).
constexpr double phaseTolerance = 3.0e-5;

// A rung-out filter: states this small are taken as zero.
constexpr float silentState = 1.0e-15f;

// The level factors of the partial-level LFO close their gap by 0.995 a sample: 0.995^(n + 1).
const std::array<float, chunkLength> lfoDecayTable = [] {
    std::array<float, chunkLength> table {};
    double power = 1.0;
    for (auto& value : table)
        value = static_cast<float> (power *= 0.995);
    return table;
}();

uint32_t nextLcg (uint32_t state) noexcept { return state * 1664525u + 1013904223u; }
float lcgValue (uint32_t state) noexcept { return static_cast<float> (static_cast<int32_t> (state)) * (1.0f / 2147483648.0f); }

// The generator's next `count` values into `out`; returns its state after them. Four draws in
// flight at once (each four steps on from the one before it), so the multiplications overlap.
uint32_t runWhiteNoise (uint32_t state, float* out, int count) noexcept
{
    constexpr uint32_t a = 1664525u, c = 1013904223u;
    constexpr uint32_t a4 = a * a * a * a, c4 = ((a * a + 1u) * (a + 1u)) * c;  // four steps at once
    int n = 0;
    if (count >= 4)
    {
        uint32_t lanes[4];
        lanes[0] = nextLcg (state);
        for (int i = 1; i < 4; ++i)
            lanes[i] = nextLcg (lanes[i - 1]);
        for (;; n += 4)
        {
            for (int i = 0; i < 4; ++i)
                out[n + i] = lcgValue (lanes[i]);
            state = lanes[3];
            if (n + 8 > count)
                break;
            for (auto& lane : lanes)
                lane = lane * a4 + c4;
        }
        n += 4;
    }
    for (; n < count; ++n)
    {
        state = nextLcg (state);
        out[n] = lcgValue (state);
    }
    return state;
}

double wrapPhase (double phase) noexcept
{
    phase -= twoPi * std::floor (phase * (1.0 / twoPi));
    return phase >= twoPi ? phase - twoPi : (phase < 0.0 ? phase + twoPi : phase);
}

// phases[k] = wrapPhase (phases[k] + multipliers[k] x step) for the partials marked, two at a
// time: the same operations in the same order (no fused multiply-add), so the same bits.
void advanceMarkedPhases (double* phases, const float* multipliers, const bool* marked, double step) noexcept
{
    const auto twoPiPair = _mm_set1_pd (twoPi), perTurn = _mm_set1_pd (1.0 / twoPi), steps = _mm_set1_pd (step);
    const auto one = _mm_set1_pd (1.0), zero = _mm_setzero_pd(), intRange = _mm_set1_pd (2147483648.0);
    const auto magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffll));
    const auto choose = [] (__m128d mask, __m128d ifSet, __m128d otherwise) {
        return _mm_or_pd (_mm_and_pd (mask, ifSet), _mm_andnot_pd (mask, otherwise));
    };

    for (int k = 0; k < numPartials; k += 2)
    {
        if (! marked[k] && ! marked[k + 1])
            continue;
        const auto pair = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (multipliers + k));
        auto x = _mm_add_pd (_mm_loadu_pd (phases + k), _mm_mul_pd (_mm_cvtps_pd (_mm_castsi128_ps (pair)), steps));
        const auto turns = _mm_mul_pd (x, perTurn);
        if (_mm_movemask_pd (_mm_cmplt_pd (_mm_and_pd (turns, magnitude), intRange)) != 3)
        {
            // Beyond the whole numbers the conversion takes (or not a number): one by one.
            for (int j = k; j < k + 2; ++j)
                if (marked[j])
                    phases[j] = wrapPhase (phases[j] + multipliers[j] * step);
            continue;
        }
        auto whole = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (turns));
        whole = _mm_sub_pd (whole, _mm_and_pd (_mm_cmpgt_pd (whole, turns), one));  // truncation to floor
        x = _mm_sub_pd (x, _mm_mul_pd (twoPiPair, whole));
        x = choose (_mm_cmpge_pd (x, twoPiPair), _mm_sub_pd (x, twoPiPair), choose (_mm_cmplt_pd (x, zero), _mm_add_pd (x, twoPiPair), x));

        if (marked[k] && marked[k + 1])
            _mm_storeu_pd (phases + k, x);
        else if (marked[k])
            _mm_storel_pd (phases + k, x);
        else
            _mm_storeh_pd (phases + k + 1, x);
    }
}

double baseWaveformValue (int waveform, double phase) noexcept
{
    constexpr double pi = juce::MathConstants<double>::pi;
    switch (waveform)
    {
        case 1: return phase / pi - 1.0;
        case 2: return phase < pi ? 1.0 : -1.0;
        case 3:
            // (2/pi) asin(sin(phase)) for a phase in 0..2 pi: a triangle through 0 at 0 and pi.
            if (phase < 0.5 * pi)
                return phase * (2.0 / pi);
            if (phase < 1.5 * pi)
                return (pi - phase) * (2.0 / pi);
            return (phase - twoPi) * (2.0 / pi);
        default: return 0.0;
    }
}

// The draws of juce::Random::nextInt (a 48-bit linear congruential generator), four streams
// side by side, each jumping four draws at a time, so the multiplications overlap; the random
// object ends where count draws of its own would leave it. The streams run modulo 2^64: their
// low 48 bits, all a draw reads, are those of the 48-bit generator.
void fillRandomInts (juce::Random& random, int* out, int count) noexcept
{
    constexpr uint64_t multiplier = 0x5deece66dULL, increment = 11, mask = 0xffffffffffffULL;
    constexpr uint64_t multiplier2 = (multiplier * multiplier) & mask;
    constexpr uint64_t multiplier4 = (multiplier2 * multiplier2) & mask;
    constexpr uint64_t increment4 = (increment * (1 + multiplier + multiplier2 + ((multiplier2 * multiplier) & mask))) & mask;

    auto seed = static_cast<uint64_t> (random.getSeed());
    uint64_t streams[4];
    for (auto& stream : streams)
        stream = seed = (seed * multiplier + increment) & mask;

    const auto whole = count / 4 * 4;
    for (int n = 0; n < whole; n += 4)
        for (size_t j = 0; j < 4; ++j)
        {
            out[n + static_cast<int> (j)] = static_cast<int> (static_cast<uint32_t> (streams[j] >> 16));
            seed = streams[j];
            streams[j] = streams[j] * multiplier4 + increment4;
        }
    for (int n = whole; n < count; ++n)
    {
        const auto& stream = streams[static_cast<size_t> (n - whole)];
        out[n] = static_cast<int> (static_cast<uint32_t> (stream >> 16));
        seed = stream;
    }
    if (count > 0)
        random.setSeed (static_cast<juce::int64> (seed & mask));
}

int filterOutputType (TptFilter::Type type) noexcept
{
    return type == TptFilter::Type::bandpass ? 1 : type == TptFilter::Type::highpass ? 2 : 0;
}

// Everything a chunk's passes hand each other. Lives on the stack of the render call, so all
// voices of a block reuse the same memory.
struct alignas (32) ChunkScratch
{
    // Control pass
    float pan[chunkLength];
    double frequency[chunkLength];
    double increment[chunkLength];
    float amplitude[chunkLength];  // envelope or fade, times the velocity gain
    float filterEnvelope[chunkLength];
    float position[chunkLength];
    float slowPhase[chunkLength];
    float driftRandom[chunkLength];
    float white[chunkLength];
    float outputFade[chunkLength];
    int driftChanges[chunkLength];  // samples at which the drift's random value changed

    // Pitch
    double drift[chunkLength];
    double driftSums[chunkLength + 1];
    float singleDriftSums[chunkLength + 1];
    double step[chunkLength];
    double accumulated[chunkLength + 1];  // sum of the steps before each sample
    float singleAccumulated[chunkLength + 1];

    // Levels
    float rise[chunkLength], fall[chunkLength];
    float lowShare[chunkLength], highShare[chunkLength];
    float targets[stepwiseLength * numPartials];
    float noiseTargets[stepwiseLength * numPartials];
    float amplitudes[stepwiseLength * numPartials];

    // Sound
    float partials[chunkLength];
    float base[chunkLength];
    float lowNoise[chunkLength];
    float highNoise[chunkLength];
    int randomBits[chunkLength];
    float mix[chunkLength];
    float voice[chunkLength];
    float left[chunkLength];
    float right[chunkLength];
};

// The partials of a chunk sorted into lanes: first those that sound every sample of the chunk
// and are heard (the sine bank's lanes), then those that sound but stay silent (phase and
// level factor advance only), then those that do not sound at all, then those that cross half
// the sample rate during the chunk (each handled sample by sample).
struct PartialLanes
{
    int lane[numPartials];  // partial of each lane
    int sines = 0, sounding = 0, off = 0, crossing = 0;
    bool inOrder = false;   // the sounding lanes are the partials 0, 1, 2, ... (the usual case)

    int crossingBegin() const noexcept { return sounding + off; }
};

// The sine bank's lanes as it reads them: amplitude terms, phases and multipliers.
struct alignas (32) BankLanes
{
    float rest[numPartials], rising[numPartials], falling[numPartials], switchAt[numPartials];
    float lfoTarget[numPartials], lfoGap[numPartials];
    double phase[numPartials], multiplier[numPartials];
    float x[numPartials], y[numPartials], coefficients[numPartials], stepSines[numPartials];
    BankAmplitudes::Kind kind = BankAmplitudes::settled;
    bool foldable = true;  // settled: every lane's steady amplitude is nonzero
};
}  // namespace

class BlockRenderer
{
public:
    BlockRenderer (SimpleSynthVoice& v, double rate) : voice (v), sampleRate (rate), kernel (kernels()) {}

    BlockRenderer (const BlockRenderer&) = delete;
    BlockRenderer& operator= (const BlockRenderer&) = delete;

    // A voice with nothing to hear: no envelope, no fade, no crossfade, its filter rung out.
    static bool isIdle (const SimpleSynthVoice& v) noexcept
    {
        const auto& filter = v.voiceFilter;
        return ! v.ampEnvelope.isActive() && ! v.killing && v.crossfadeRemaining == 0
               && std::abs (filter.s1) < silentState && std::abs (filter.s2) < silentState;
    }

    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
    {
        const auto idle = isIdle();
        beginBlock (idle);
        if (idle)
        {
            renderIdle (numSamples);
        }
        else
        {
            voice.restingIdle.valid = false;
            for (int done = 0; done < numSamples; done += chunkLength)
                renderChunk (buffer, startSample + done, done, std::min (chunkLength, numSamples - done));
        }

        if (! voice.ampEnvelope.isActive())
            voice.clearCurrentNote();
    }

private:
    //==============================================================================
    // Once per call: what stays constant for the whole call.
    void beginBlock (bool idle)
    {
        const auto copy = static_cast<size_t> (voice.takeLatestCopy());
        spectrum = &voice.spectrumCopies[copy];
        noise = &voice.noiseCopies[copy];
        prefetchFrames (voice.animMode == 2 ? voice.voiceAnimationPosition : voice.animationPosition->load());

        if (voice.weightsDirty)
        {
            voice.partialWeights = makePartialWeights (voice.partialWeight);
            voice.weightsDirty = false;
        }
        if (voice.voiceFilter.getResonance() != voice.filterResonance)
            voice.voiceFilter.setResonance (voice.filterResonance);

        auto& pitch = voice.pitchCache;
        if (pitch.lfoPitch != voice.lfoPitch || pitch.wheel != voice.pitchWheel || pitch.mode != voice.performanceMode
            || pitch.octaveShift != voice.octaveShift)
        {
            const auto span = voice.performanceMode == 0 ? 4.0 : 72.0;
            const auto bend = static_cast<double> (voice.pitchWheel) * span / 16383.0 - span / 2.0;
            pitch.ratio = std::pow (2.0, (2.0 * voice.lfoPitch + bend) / 12.0);
            const auto fixedNote = std::clamp (60 + 12 * voice.octaveShift, 0, 127);
            pitch.fixedFrequency = pitch.ratio * 440.0 * std::pow (2.0, (fixedNote - 69) / 12.0);
            pitch.lfoPitch = voice.lfoPitch;
            pitch.wheel = voice.pitchWheel;
            pitch.mode = voice.performanceMode;
            pitch.octaveShift = voice.octaveShift;
        }
        pitchRatio = pitch.ratio;
        fixedFrequency = pitch.fixedFrequency;

        slowDriftStep = static_cast<float> (twoPi * 0.1 / sampleRate);
        fastDriftStep = static_cast<float> (twoPi * 15.0 / sampleRate);
        halfRate = 0.5 * sampleRate;
        radiansPerHertz = twoPi / sampleRate;
        highestCutoff = std::min (20000.0f, highestStableCutoff (sampleRate));

        auto& cache = voice.tableCache;
        if (! cache.valid || cache.harmonicMode != voice.harmonicMode || cache.stretchFactor != voice.stretchFactor
            || ! sameCells (cache.ratios, voice.partialRatios))
        {
            cache.table = makePartialTable (voice.harmonicMode, voice.stretchFactor, voice.stretchExponents, voice.partialRatios);
            cache.harmonicMode = voice.harmonicMode;
            cache.stretchFactor = voice.stretchFactor;
            cache.ratios = voice.partialRatios;
            cache.valid = true;
        }

        // Level factors of the partial-level LFO (not for an idle voice: its note starts them
        // afresh), and manual gains, for this block.
        if (! idle)
        {
            if (voice.lfoPartialLevels > 0.001f)
            {
                alignas (32) float angles[numPartials];
                for (int k = 0; k < numPartials; ++k)
                    angles[k] = voice.lfoValue * juce::MathConstants<float>::pi + static_cast<float> (k) * 0.5f;
                kernel.sines (angles, numPartials, lfoTargets);
                for (auto& target : lfoTargets)
                    target = 1.0f + voice.lfoPartialLevels * target;
            }
            else
            {
                std::fill (std::begin (lfoTargets), std::end (lfoTargets), 1.0f);
            }
            for (int k = 0; k < numPartials; ++k)
                lfoSteps[k] = lfoTargets[k] * 0.005f;
        }

        gainsActive = voice.useManualGains && voice.manualGains != nullptr;
        if (gainsActive)
            std::copy (voice.manualGains, voice.manualGains + numPartials, manualGains);

        // The frame stands still for the block, except for a voice's own moving position.
        frameTargets (voice.animMode == 2 ? voice.voiceAnimationPosition : voice.animationPosition->load(), partialTargets, noiseTargets);
    }

    // The two frames of both grids the block reads, fetched ahead while the rest is set up.
    void prefetchFrames (float position) const noexcept
    {
        const auto frame0 = std::clamp (static_cast<int> (position), 0, numFrames - 1);
        const auto frame1 = (frame0 + 1) % numFrames;
        for (const auto* grid : { spectrum, noise })
            for (auto frame : { frame0, frame1 })
            {
                const auto* row = grid->data() + cellIndex (frame, 0);
                for (int cell = 0; cell < numPartials; cell += 16)  // 64-byte lines
                    _mm_prefetch (reinterpret_cast<const char*> (row + cell), _MM_HINT_T0);
            }
    }

    // The targets of the partial levels and the noise cells at an animation position.
    void frameTargets (float position, float* partialOut, float* noiseOut) const noexcept
    {
        const auto frame0 = std::clamp (static_cast<int> (position), 0, numFrames - 1);
        const auto frame1 = (frame0 + 1) % numFrames;
        const auto blend = position - static_cast<float> (frame0);
        const auto* spectrum0 = spectrum->data() + cellIndex (frame0, 0);
        const auto* spectrum1 = spectrum->data() + cellIndex (frame1, 0);
        const auto* noise0 = noise->data() + cellIndex (frame0, 0);
        const auto* noise1 = noise->data() + cellIndex (frame1, 0);

        // Plain loops, each vectorised.
        const auto* weights = voice.partialWeights.data();
        for (int k = 0; k < numPartials; ++k)
        {
            partialOut[k] = spectrum0[k] * (1.0f - blend) + spectrum1[k] * blend;
            noiseOut[k] = noise0[k] * (1.0f - blend) + noise1[k] * blend;
        }
        if (gainsActive)
            for (int k = 0; k < numPartials; ++k)
                partialOut[k] = applyManualGain (partialOut[k], manualGains[k]);
        for (int k = 0; k < numPartials; ++k)
            partialOut[k] *= weights[k];
    }

    //==============================================================================
    void renderChunk (juce::AudioBuffer<float>& buffer, int bufferStart, int callOffset, int length)
    {
        padKernelInputs (length);
        runControls (length);
        computeSteps (length);

        const auto stepwise = voice.animMode == 2 || fastSamples > 0;
        sortPartials (stepwise ? nullptr : partialTargets);
        chunkSamples = length;
        currentRunEnd = 0;
        paceSamples = 0;
        if (stepwise)
            renderPartialsStepwise (length);
        else
            renderPartialsInClosedForm (length);
        finishPartials (length);

        renderBaseWaveform (length);
        renderNoise (length);
        mixAndSaturate (length);
        renderCrossfade (length);
        filterAndWrite (buffer, bufferStart, callOffset, length);
    }

    // Kernels work in whole groups of samples: what they read past the chunk's end is zero.
    void padKernelInputs (int length) noexcept
    {
        const auto padded = (length + laneGroup - 1) / laneGroup * laneGroup;
        for (auto* array : { s.slowPhase, s.driftRandom, s.mix, s.amplitude, s.pan, s.white })
            std::fill (array + length, array + padded, 0.0f);
    }

    // The values that evolve sample by sample and feed back on themselves. Each loop keeps its
    // values in locals, so they stay in registers; steady values skip their loop.
    void runControls (int length)
    {
        runEnvelopes (length);
        runPitch (length);
        runPan (length);
    }

    // Steps an envelope for `length` samples. Once two samples in a row come out equal it
    // stands still (no stage moves a value it leaves unchanged), so the rest is that value.
    // Returns how many samples it stepped; the rest of `out` is for the caller to fill with the
    // last of them (or to treat as that value).
    static int stepEnvelope (juce::ADSR& envelope, float* out, int length) noexcept
    {
        out[0] = envelope.getNextSample();
        for (int n = 1; n < length; ++n)
        {
            out[n] = envelope.getNextSample();
            if (out[n] == out[n - 1])
                return n + 1;
        }
        return length;
    }

    // Envelopes, the quick fade and a voice's own animation position, in the order each sample
    // takes them: amplitude (times the velocity gain) and filter envelope per sample.
    void runEnvelopes (int length)
    {
        auto& v = voice;
        auto amp = v.ampEnvelope;
        auto filterEnvelope = v.filterEnvelope;
        const auto velocityGain = v.velocityGain;
        fading = v.killing.load (std::memory_order_relaxed);

        if (! fading && v.animMode != 2)
        {
            const auto stepped = stepEnvelope (amp, s.amplitude, length);
            const auto filterStepped = stepEnvelope (filterEnvelope, s.filterEnvelope, length);
            filterEnvelopeSteps = filterStepped;
            const auto last = s.amplitude[stepped - 1];
            v.currentAmplitude = last * last;
            for (int n = 0; n < stepped; ++n)
                s.amplitude[n] = s.amplitude[n] * s.amplitude[n] * velocityGain;
            // The rest stands at the last value; filled out to a whole group here, further
            // only where a pass reads the array (fillAmplitudes).
            steadyAmplitude = last * last * velocityGain;
            amplitudeFilled = std::min (length, (stepped + laneGroup - 1) / laneGroup * laneGroup);
            std::fill (s.amplitude + stepped, s.amplitude + amplitudeFilled, steadyAmplitude);
            v.ampEnvelope = amp;
            v.filterEnvelope = filterEnvelope;
            return;
        }

        filterEnvelopeSteps = length;
        amplitudeFilled = length;
        auto killing = fading;
        auto killGain = v.killGain;
        const auto killStep = v.killStep, killLevel = v.killLevel;
        auto position = v.voiceAnimationPosition;
        const auto ownPosition = v.animMode == 2;
        const auto speed = ownPosition ? *v.animationSpeed : 0.0f;
        auto amplitude = v.currentAmplitude;
        bool faded = false;

        for (int n = 0; n < length; ++n)
        {
            const auto envelope = amp.getNextSample();
            if (killing)
            {
                killGain = std::max (killGain - killStep, 0.0f);
                amplitude = killGain * killLevel;
                if (killGain <= 0.0f)
                {
                    killing = false;
                    faded = true;
                    amp.reset();
                    filterEnvelope.reset();
                }
            }
            else
            {
                amplitude = envelope * envelope;
            }
            s.amplitude[n] = amplitude * velocityGain;
            s.filterEnvelope[n] = filterEnvelope.getNextSample();

            if (ownPosition)
            {
                if (amp.isActive())
                {
                    if (v.animLoop)
                    {
                        position += speed;
                        while (position >= 128.0f)
                            position -= 128.0f;
                        while (position < 0.0f)
                            position += 128.0f;
                    }
                    else if (position < 127.0f)
                    {
                        position += speed;
                        if (position >= 127.0f)
                        {
                            position = 127.0f;
                            amp.noteOff();
                            if (filterEnvelope.isActive())
                                filterEnvelope.noteOff();
                        }
                    }
                }
                s.position[n] = position;
            }

            // The quick fade also scales the filtered sample, a second step per sample.
            s.outputFade[n] = 1.0f;
            if (killing)
            {
                killGain = std::max (killGain - killStep, 0.0f);
                s.outputFade[n] = killGain;
                if (killGain <= 0.0f)
                {
                    killing = false;
                    faded = true;
                    amp.reset();
                    filterEnvelope.reset();
                }
            }
        }

        v.ampEnvelope = amp;
        v.filterEnvelope = filterEnvelope;
        v.killing = killing;
        v.killGain = killGain;
        v.voiceAnimationPosition = position;
        v.currentAmplitude = amplitude;
        if (faded)
            v.clearCurrentNote();
    }

    // The note frequency and its phase step per sample (glide, or the fixed pitch's smoothing).
    void runPitch (int length)
    {
        auto& v = voice;
        steadyPitch = false;
        auto sinceNoteOn = v.samplesSinceNoteOn;
        const auto glideDelay = v.glideDelaySamples;
        if (v.performanceMode == 1)
        {
            auto fixedPitch = v.fixedPitchFrequency;
            const auto coefficient = v.fixedPitchCoefficient;
            for (int n = 0; n < length; ++n)
            {
                auto frequency = fixedFrequency;
                if (sinceNoteOn >= glideDelay)
                    frequency = frequency + (fixedPitch - frequency) * coefficient;
                fixedPitch = frequency;
                s.frequency[n] = frequency;
                s.increment[n] = frequency * radiansPerHertz;
                if (sinceNoteOn <= glideDelay)
                    ++sinceNoteOn;
            }
            v.fixedPitchFrequency = fixedPitch;
        }
        else if (v.glideCoefficient > 0.0f && v.currentFrequency != v.targetFrequency)
        {
            auto current = v.currentFrequency;
            const auto target = v.targetFrequency;
            const double glide = v.glideCoefficient;
            for (int n = 0; n < length; ++n)
            {
                current = target + (current - target) * glide;
                s.frequency[n] = pitchRatio * current;
                s.increment[n] = s.frequency[n] * radiansPerHertz;
            }
            v.currentFrequency = current;
        }
        else
        {
            v.currentFrequency = v.targetFrequency;
            const auto frequency = pitchRatio * v.targetFrequency;
            // Steady: only the first entries are read.
            s.frequency[0] = frequency;
            s.increment[0] = frequency * radiansPerHertz;
            steadyPitch = true;
        }

        // The fast level attack lasts while the count of samples since the note started is below
        // 256; the count stops one past 50 ms, so at very low rates it never ends.
        const auto since = v.samplesSinceNoteOn;
        const auto counting = since <= glideDelay;
        const auto highest = counting ? glideDelay + 1 : since;
        if (highest < 256)
            fastSamples = length;
        else
            fastSamples = counting ? std::clamp (256 - since, 0, length) : 0;
        if (counting)
            v.samplesSinceNoteOn = std::min (since + length, glideDelay + 1);
    }

    void runPan (int length)
    {
        auto& v = voice;
        auto pan = v.smoothedPan;
        const auto target = v.panTarget;
        panSettled = pan + (target - pan) * 0.002f == pan;
        if (panSettled)
        {
            s.pan[0] = s.pan[length - 1] = pan;
            return;
        }
        for (int n = 0; n < length; ++n)
        {
            pan += (target - pan) * 0.002f;
            s.pan[n] = pan;
        }
        v.smoothedPan = pan;
    }

    // The drift oscillators and their random values, step by step, into the drift factors; or
    // the factors another voice left for the same state.
    void runDrift (int length)
    {
        auto& v = voice;
        SharedSignals::DriftStart key;
        key.slowPhase = v.driftPhases[0];
        key.fastPhase = v.driftPhases[1];
        key.randomValue = v.driftRandom;
        key.randomState = v.driftRandomState;
        key.analogness = v.analogness;
        key.slowStep = slowDriftStep;
        key.fastStep = fastDriftStep;
        key.length = length;
        if (v.shared != nullptr)
            if (const auto* found = v.shared->findDrift (key))
            {
                drift = found->factors.data();
                driftSums = found->sums.data();
                singleDriftSums = found->singleSums.data();
                lowestDrift = found->lowest;
                highestDrift = found->highest;
                driftChangeAt = found->changeAt.data();
                driftChanges = found->changes;
                v.driftPhases = { found->slowPhaseAfter, found->fastPhaseAfter };
                v.driftRandom = found->randomValueAfter;
                v.driftRandomState = found->randomStateAfter;
                return;
            }

        // Each phase steps by its own amount and loses 2 pi once past it; the fast one draws a
        // new random value as it does.
        constexpr pallastra::PhaseWrap driftWrap { twoPiF, false };
        const auto slow = pallastra::runPhase (v.driftPhases[0], slowDriftStep, length, driftWrap, s.slowPhase);
        const auto fast = pallastra::runPhase (v.driftPhases[1], fastDriftStep, length, driftWrap, nullptr, s.driftChanges);
        auto driftState = v.driftRandomState;
        auto driftRandom = v.driftRandom;
        driftChanges = fast.wraps;
        for (int change = 0, n = 0; change <= driftChanges; ++change)
        {
            const auto until = change < driftChanges ? s.driftChanges[change] : length;
            std::fill (s.driftRandom + n, s.driftRandom + until, driftRandom);
            if (change < driftChanges)
            {
                driftState = nextLcg (driftState);
                driftRandom = lcgValue (driftState);
            }
            n = until;
        }
        v.driftPhases = { slow.phase, fast.phase };
        v.driftRandomState = driftState;
        v.driftRandom = driftRandom;

        if (v.analogness == 0.0f)
            std::fill (s.drift, s.drift + length, 1.0);
        else
            kernel.driftFactors (s.slowPhase, s.driftRandom, v.analogness, length, s.drift);
        s.driftSums[0] = 0.0;
        s.singleDriftSums[0] = 0.0f;
        lowestDrift = highestDrift = s.drift[0];
        for (int n = 0; n < length; ++n)
        {
            s.driftSums[n + 1] = s.driftSums[n] + s.drift[n];
            s.singleDriftSums[n + 1] = static_cast<float> (s.driftSums[n + 1]);
            lowestDrift = std::min (lowestDrift, s.drift[n]);
            highestDrift = std::max (highestDrift, s.drift[n]);
        }
        drift = s.drift;
        driftSums = s.driftSums;
        singleDriftSums = s.singleDriftSums;
        driftChangeAt = s.driftChanges;

        if (v.shared != nullptr)
        {
            auto& slot = v.shared->nextDriftSlot();
            slot.start = key;
            slot.slowPhaseAfter = slow.phase;
            slot.fastPhaseAfter = fast.phase;
            slot.randomValueAfter = driftRandom;
            slot.randomStateAfter = driftState;
            slot.changes = driftChanges;
            std::copy (s.driftChanges, s.driftChanges + driftChanges, slot.changeAt.begin());
            std::copy (s.drift, s.drift + length, slot.factors.begin());
            std::copy (s.driftSums, s.driftSums + length + 1, slot.sums.begin());
            std::copy (s.singleDriftSums, s.singleDriftSums + length + 1, slot.singleSums.begin());
            slot.lowest = lowestDrift;
            slot.highest = highestDrift;
        }
    }

    // The white noise through its two filters; or what another voice left for the same state.
    void runNoiseSource (int length)
    {
        auto& v = voice;
        auto& low = v.noiseLowPass;
        auto& high = v.noiseHighPass;
        SharedSignals::NoiseStart key;
        key.randomState = v.noiseRandomState;
        key.filterState = { low.s1, low.s2, high.s1, high.s2 };
        key.coefficients = { low.g, low.h, low.R2, high.g, high.h, high.R2 };
        key.length = length;
        if (v.shared != nullptr)
            if (const auto* found = v.shared->findNoise (key))
            {
                lowNoise = found->low.data();
                highNoise = found->high.data();
                v.noiseRandomState = found->randomStateAfter;
                low.s1 = found->filterStateAfter[0];
                low.s2 = found->filterStateAfter[1];
                high.s1 = found->filterStateAfter[2];
                high.s2 = found->filterStateAfter[3];
                return;
            }

        const auto noiseState = runWhiteNoise (v.noiseRandomState, s.white, length);
        v.noiseRandomState = noiseState;

        const auto whole = length / laneGroup * laneGroup;
        float lowState[2] = { low.s1, low.s2 };
        float highState[2] = { high.s1, high.s2 };
        kernel.filterBlocks (v.noiseLowForm, lowState, s.white, s.lowNoise, whole);
        kernel.filterBlocks (v.noiseHighForm, highState, s.white, s.highNoise, whole);
        low.s1 = lowState[0];
        low.s2 = lowState[1];
        high.s1 = highState[0];
        high.s2 = highState[1];
        for (int n = whole; n < length; ++n)
        {
            s.lowNoise[n] = low.processSample (s.white[n]);
            s.highNoise[n] = high.processSample (s.white[n]);
        }
        lowNoise = s.lowNoise;
        highNoise = s.highNoise;

        if (v.shared != nullptr)
        {
            auto& slot = v.shared->nextNoiseSlot();
            slot.start = key;
            slot.randomStateAfter = noiseState;
            slot.filterStateAfter = { low.s1, low.s2, high.s1, high.s2 };
            std::copy (s.lowNoise, s.lowNoise + length, slot.low.begin());
            std::copy (s.highNoise, s.highNoise + length, slot.high.begin());
        }
    }

    // Drift factors and the per-sample phase step of a multiplier of 1.
    void computeSteps (int length)
    {
        runDrift (length);

        if (steadyPitch)
        {
            // One step for the chunk times the drift: its sums give the phase before each sample
            // (accumulatedAt), with no array of its own.
            accumulatedScale = s.increment[0];
            accumulatedSums = driftSums;
            singleSums = singleDriftSums;
            lowestFrequency = s.frequency[0] * lowestDrift;
            highestFrequency = s.frequency[0] * highestDrift;
            return;
        }

        accumulatedScale = 1.0;
        accumulatedSums = s.accumulated;
        singleSums = s.singleAccumulated;
        s.accumulated[0] = 0.0;
        s.singleAccumulated[0] = 0.0f;
        lowestFrequency = s.frequency[0] * drift[0];
        highestFrequency = lowestFrequency;
        for (int n = 0; n < length; ++n)
        {
            s.step[n] = s.increment[n] * drift[n];
            s.accumulated[n + 1] = s.accumulated[n] + s.step[n];
            s.singleAccumulated[n + 1] = static_cast<float> (s.accumulated[n + 1]);
            const auto driftedFrequency = s.frequency[n] * drift[n];
            lowestFrequency = std::min (lowestFrequency, driftedFrequency);
            highestFrequency = std::max (highestFrequency, driftedFrequency);
        }
    }

    //==============================================================================
    // targetsNow: the level targets when they stand still, to find silent partials; null
    // when the levels are stepped sample by sample (no partial is taken as silent then).
    void sortPartials (const float* targetsNow)
    {
        // Rounding can move the product by an ulp; partials that close are checked per sample.
        const auto above = highestFrequency * (1.0 + 1.0e-9);
        const auto below = lowestFrequency * (1.0 - 1.0e-9);
        int silent[numPartials], crossing[numPartials], off[numPartials];
        int silentCount = 0, crossingCount = 0, offCount = 0;
        lanes.sines = 0;

        for (int k = 0; k < numPartials; ++k)
        {
            const auto kk = static_cast<size_t> (k);
            const double multiplier = table.multipliers[kk];
            if (! table.sounding[kk] || multiplier * below >= halfRate)
                off[offCount++] = k;
            else if (multiplier * above >= halfRate)
                crossing[crossingCount++] = k;
            else if (targetsNow != nullptr && voice.partialLevels[kk] == 0.0f && targetsNow[k] <= 0.0f)
                silent[silentCount++] = k;
            else
                lanes.lane[lanes.sines++] = k;
        }

        auto next = lanes.sines;
        for (int i = 0; i < silentCount; ++i)
            lanes.lane[next++] = silent[i];
        lanes.sounding = next;
        lanes.inOrder = silentCount == 0 && (lanes.sines == 0 || lanes.lane[lanes.sines - 1] == lanes.sines - 1);
        for (int i = 0; i < offCount; ++i)
            lanes.lane[next++] = off[i];
        lanes.off = offCount;
        for (int i = 0; i < crossingCount; ++i)
            lanes.lane[next++] = crossing[i];
        lanes.crossing = crossingCount;
    }

    // Calls body with the partial of each lane: the lane itself while the lanes are in order,
    // so that the loops it runs copy straight; otherwise the lane's entry.
    template <typename Body>
    void withPartialOfLane (Body&& body)
    {
        if (lanes.inOrder)
            body ([] (int i) { return i; });
        else
            body ([this] (int i) { return lanes.lane[i]; });
    }

    //==============================================================================
    // The ordinary pace of level smoothing over the chunk, with the powers of its factors per
    // sample (partials and noise cells share it).
    const LevelPace& ordinaryPace (int length)
    {
        if (paceSamples == length)
            return pace;
        const double decay = voice.partialDecayCoefficient;
        paceSamples = length;

        // Every voice with this decay shares the powers.
        auto* shared = voice.shared != nullptr ? &voice.shared->levelPowers : nullptr;
        if (shared != nullptr && shared->pace.fall == decay && shared->pace.steps == length)
        {
            pace = shared->pace;
            risePowers = shared->rise.data();
            fallPowers = shared->fall.data();
            return pace;
        }

        constexpr double share = 0.02f;
        pace.fall = decay;
        pace.share = share;
        pace.rise = decay * (1.0 - share);
        pace.settleScale = share / (1.0 - pace.rise);
        pace.steps = length;
        auto* rise = shared != nullptr ? shared->rise.data() : s.rise;
        auto* fall = shared != nullptr ? shared->fall.data() : s.fall;
        // Eight chains of powers side by side, each stepping by the eighth power, so the
        // multiplications do not wait on each other.
        double rises[laneGroup], falls[laneGroup];
        rises[0] = pace.rise;
        falls[0] = decay;
        for (int j = 1; j < laneGroup; ++j)
        {
            rises[j] = rises[j - 1] * pace.rise;
            falls[j] = falls[j - 1] * decay;
        }
        const auto riseStride = rises[laneGroup - 1], fallStride = falls[laneGroup - 1];
        for (int n = 0; n < length; n += laneGroup)
            for (int j = 0; j < laneGroup; ++j)
            {
                rise[n + j] = static_cast<float> (rises[j]);
                fall[n + j] = static_cast<float> (falls[j]);
                rises[j] *= riseStride;
                falls[j] *= fallStride;
            }
        pace.risePower = std::pow (pace.rise, length);
        pace.fallPower = std::pow (decay, length);
        risePowers = rise;
        fallPowers = fall;
        if (shared != nullptr)
            shared->pace = pace;
        return pace;
    }

    // Levels that follow their paths; the sine bank evaluates the amplitudes itself.
    void renderPartialsInClosedForm (int length)
    {
        const auto& chunkPace = ordinaryPace (length);

        // The crossing partials step their own levels (added to the bank's, after it); the others
        // follow their paths.
        if (! reuseSettledPartials())
            followPartialPaths (chunkPace);
        // Moving banks add the falling term to the rising one: keep it for falling lanes only.
        if (bank.kind == BankAmplitudes::moving)
            for (int i = 0; i < lanes.sines; ++i)
                if (bank.switchAt[i] < 0.0f)
                    bank.falling[i] = 0.0f;

        prepareBankLanes();
        BankAmplitudes amplitudes;
        amplitudes.kind = bank.kind;
        amplitudes.rest = bank.rest;
        amplitudes.rising = bank.rising;
        amplitudes.falling = bank.falling;
        amplitudes.switchAt = bank.switchAt;
        amplitudes.lfoTarget = bank.lfoTarget;
        amplitudes.lfoGap = bank.lfoGap;
        renderBankRuns (0, length, amplitudes);
        renderCrossingPartials (length, nullptr);
    }

    // The level paths of the partials that do not cross half the sample rate; where they all
    // came to rest, kept for the chunks that follow.
    void followPartialPaths (const LevelPace& chunkPace)
    {
        auto& v = voice;
        auto& settled = v.settledPartials;
        bool allSettled = lanes.crossing == 0;
        bank.kind = BankAmplitudes::settled;
        for (int i = 0; i < lanes.crossingBegin(); ++i)
        {
            const auto k = static_cast<size_t> (lanes.lane[i]);
            const auto path = levelPath (v.partialLevels[k], partialTargets[k], chunkPace);
            allSettled = allSettled && isAtRest (path, v.partialLevels[k], partialTargets[k]);
            settled.settle[k] = static_cast<float> (path.rises ? path.settle : 0.0);
            if (i < lanes.sines)
            {
                bank.rest[i] = settled.settle[k];
                bank.rising[i] = static_cast<float> (path.rises ? path.gap : 0.0);
                bank.falling[i] = static_cast<float> (path.falling);
                bank.switchAt[i] = path.rises ? static_cast<float> (path.switchStep - 1) : static_cast<float> (chunkLength);
                if (! path.isSettled())
                    bank.kind = std::max (bank.kind, BankAmplitudes::moving);
                if (path.rises && path.switchStep > 0)
                    bank.kind = BankAmplitudes::switching;
            }
            v.partialLevels[k] = static_cast<float> (path.atEnd (chunkPace));
        }

        settled.valid = allSettled;
        if (allSettled)
        {
            settled.decay = v.partialDecayCoefficient;
            settled.levels = v.partialLevels;
            std::copy (partialTargets, partialTargets + numPartials, settled.targets.begin());
        }
    }

    // Levels at rest under the targets they came to rest at stay there: the bank's terms are
    // those of the chunk before.
    bool reuseSettledPartials() noexcept
    {
        const auto& v = voice;
        const auto& settled = v.settledPartials;
        if (! settled.valid || lanes.crossing != 0 || settled.decay != v.partialDecayCoefficient || ! sameCells (settled.levels, v.partialLevels)
            || ! sameCells (settled.targets, partialTargets))
            return false;

        bank.kind = BankAmplitudes::settled;
        withPartialOfLane ([this] (auto partialOf) { copySettledLanes (partialOf); });
        return true;
    }

    template <typename PartialOf>
    void copySettledLanes (PartialOf partialOf) noexcept
    {
        const auto& v = voice;
        const auto& settled = v.settledPartials;
        for (int i = 0; i < lanes.sines; ++i)
        {
            const auto k = static_cast<size_t> (partialOf (i));
            bank.rest[i] = settled.settle[k];
            bank.rising[i] = 0.0f;
            bank.falling[i] = v.partialLevels[k];
            bank.switchAt[i] = settled.settle[k] != 0.0f ? -1.0f : static_cast<float> (chunkLength);  // rests where it rose to, or at zero
        }
    }

    // Levels stepped sample by sample: in animation mode 2 (the frame moves every sample) and
    // during a note's fast attack. The amplitudes go through arrays, a few samples at a time.
    void renderPartialsStepwise (int length)
    {
        auto& v = voice;
        alignas (32) float levels[numPartials], lfo[numPartials], keeps[numPartials], steps[numPartials], targets[numPartials];
        for (int i = 0; i < numPartials; ++i)
        {
            const auto k = static_cast<size_t> (lanes.lane[i]);
            levels[i] = v.partialLevels[k];
            targets[i] = partialTargets[k];
            const auto advances = i < lanes.sounding;
            lfo[i] = advances ? v.partialLfoLevels[k] : 1.0f;
            keeps[i] = advances ? 0.995f : 1.0f;
            steps[i] = advances ? lfoSteps[k] : 0.0f;
        }

        prepareBankLanes();
        BankAmplitudes amplitudes;
        amplitudes.kind = BankAmplitudes::array;
        amplitudes.amplitudes = s.amplitudes;
        amplitudes.stride = numPartials;

        const auto moving = v.animMode == 2;
        for (int begin = 0; begin < length; begin += stepwiseLength)
        {
            const auto samples = std::min (stepwiseLength, length - begin);
            if (moving)
                for (int n = 0; n < samples; ++n)
                {
                    float row[numPartials];
                    frameTargets (s.position[begin + n], row, s.noiseTargets + n * numPartials);
                    for (int i = 0; i < numPartials; ++i)
                        s.targets[n * numPartials + i] = row[lanes.lane[i]];
                }

            LevelRun run;
            run.lanes = numPartials;
            run.samples = samples;
            run.levels = levels;
            run.targets = moving ? nullptr : targets;
            run.targetsPerSample = moving ? s.targets : nullptr;
            run.decay = v.partialDecayCoefficient;
            run.fastSamples = std::clamp (fastSamples - begin, 0, samples);
            run.lfoLevels = lfo;
            run.lfoKeeps = keeps;
            run.lfoSteps = steps;
            run.amplitudes = s.amplitudes;
            kernel.smoothLevels (run);

            renderBankRuns (begin, begin + samples, amplitudes);
            renderCrossingPartials (samples, s.amplitudes, begin);
            if (moving)
                smoothNoiseStepwise (begin, samples);
        }

        for (int i = 0; i < numPartials; ++i)
        {
            const auto k = static_cast<size_t> (lanes.lane[i]);
            v.partialLevels[k] = levels[i];
            if (i < lanes.sounding)
                v.partialLfoLevels[k] = lfo[i];
        }
    }

    // The bank's lanes at the chunk's start: level factors, phases and multipliers.
    void prepareBankLanes()
    {
        runLengthHint = 0;
        const auto sines = lanes.sines;
        withPartialOfLane ([this, sines] (auto partialOf) { copyBankLanes (sines, partialOf); });

        // Padding lanes: silent copies.
        const auto padded = (sines + laneGroup - 1) / laneGroup * laneGroup;
        for (int i = sines; i < padded; ++i)
        {
            bank.rest[i] = bank.rising[i] = bank.falling[i] = bank.lfoTarget[i] = bank.lfoGap[i] = 0.0f;
            bank.switchAt[i] = 0.0f;
            bank.phase[i] = 0.0;
            bank.multiplier[i] = 0.0;
        }

        highestMultiplier = 1.0;
        for (int i = 0; i < sines; ++i)
            highestMultiplier = std::max (highestMultiplier, bank.multiplier[i]);
        allowedBend = phaseTolerance / highestMultiplier;

        bool foldable = true;
        if (bank.kind == BankAmplitudes::settled)
            for (int i = 0; i < sines; ++i)
                foldable &= bank.rest[i] * bank.lfoTarget[i] != 0.0f;
        bank.foldable = foldable;
    }

    // The bank lanes' level factors, phases and multipliers, from the partial of each lane.
    template <typename PartialOf>
    void copyBankLanes (int sines, PartialOf partialOf) noexcept
    {
        const auto& v = voice;
        for (int i = 0; i < sines; ++i)
        {
            const auto k = static_cast<size_t> (partialOf (i));
            bank.lfoTarget[i] = lfoTargets[k];
            bank.lfoGap[i] = v.partialLfoLevels[k] - lfoTargets[k];
            bank.phase[i] = v.partialPhases[k];
            bank.multiplier[i] = table.multipliers[k];
        }
    }

    // The bank from sample begin to end, in runs along which the phase step follows a straight
    // line closely enough; the chunk's first run starts from the exact phases, later ones go on
    // from the sines the run before left. A run may go on past `end` into the next piece of a
    // stepwise chunk. The bank writes the partials' sum; the crossing partials are added to it.
    void renderBankRuns (int begin, int end, const BankAmplitudes& amplitudes)
    {
        const auto padded = (lanes.sines + laneGroup - 1) / laneGroup * laneGroup;
        if (padded == 0)
        {
            std::fill (s.partials + begin, s.partials + end, 0.0f);
            return;
        }

        SineBank run;
        run.lanes = padded;
        run.x = bank.x;
        run.y = bank.y;
        run.coefficients = bank.coefficients;
        run.stepSines = bank.stepSines;
        run.amplitude = amplitudes;
        run.amplitude.foldable = bank.foldable;
        run.amplitude.switchAt = runSwitch;
        run.replace = true;
        for (int from = begin; from < end;)
        {
            if (from >= currentRunEnd)
            {
                currentRunEnd = findRunEnd (from);
                startRun (from, currentRunEnd, run);
            }
            const auto to = std::min (end, currentRunEnd);

            run.samples = to - from;
            if (amplitudes.kind == BankAmplitudes::array)
            {
                run.amplitude.amplitudes = amplitudes.amplitudes + (from - begin) * numPartials;
            }
            else
            {
                run.amplitude.rise = risePowers + from;
                run.amplitude.fall = fallPowers + from;
                run.amplitude.lfoDecay = lfoDecayTable.data() + from;
                if (amplitudes.kind == BankAmplitudes::switching)
                    for (int i = 0; i < padded; ++i)
                        runSwitch[i] = bank.switchAt[i] - static_cast<float> (from);
            }
            run.out = s.partials + from;
            kernel.renderBank (run);
            run.amplitude.scaled = true;  // as a folded bank leaves its state
            from = to;
        }
    }

    // The end of the longest run from `begin` along which a straight-line step stays within the
    // phase tolerance of every lane, with a straight line that meets the phase at the end.
    int findRunEnd (int begin) noexcept
    {
        // Never across a change of the drift's random value.
        auto end = chunkSamples;
        for (int c = 0; c < driftChanges; ++c)
            if (driftChangeAt[c] > begin)
            {
                end = driftChangeAt[c];
                break;
            }

        // The bend of a smoothly drifting step grows with the square of the length: one pass
        // over the longest run tells how long a run may be; a second confirms it.
        if (end - begin > runLengthHint)
        {
            const auto bend = bendOf (begin, end);
            if (bend <= allowedBend)
                return end;
            const auto scale = std::sqrt (allowedBend / bend) * 0.9;
            runLengthHint = std::max (8, static_cast<int> ((end - begin) * scale) / 8 * 8);
        }
        end = std::min (end, begin + runLengthHint);
        while (end - begin > 1 && bendOf (begin, end) > allowedBend)
            end = begin + (end - begin) / 2;
        return end;
    }

    // The sum of the steps before sample n (n up to the chunk's length), for a multiplier of 1.
    // Without a branch: a moving pitch reads its own sums at a scale of 1.
    double accumulatedAt (int n) const noexcept { return accumulatedScale * accumulatedSums[n]; }

    // Largest gap, over a run, between the exact phase step sum and a steady step (the mean of
    // the run's steps), for a multiplier of 1.
    double bendOf (int begin, int end) const noexcept
    {
        const auto step = (accumulatedAt (end) - accumulatedAt (begin)) / (end - begin);
        const auto origin = accumulatedAt (begin);
        const auto gapAt = [&] (int n) { return accumulatedAt (n) - origin - (n - begin) * step; };
        const auto middle = (begin + end) / 2;

        // A steady pitch's step moves only with the drift's slow sine along a run (runs end at
        // its jumps), all but a straight line: its gap curve is a parabola, largest mid-run.
        // The quarters and a margin cover what little it curves.
        if (steadyPitch)
        {
            const auto quarter = (end - begin) / 4;
            return std::max ({ std::abs (gapAt (middle)), std::abs (gapAt (begin + quarter)), std::abs (gapAt (end - quarter)) }) * 1.25;
        }

        // A gliding step is smooth too, but not that straight: every 8th sample, and a margin,
        // find the gap curve's largest value.
        double most = gapAt (middle), least = most;
        for (int n = begin + 1; n < end; n += 8)
        {
            const auto gap = gapAt (n);
            most = std::max (most, gap);
            least = std::min (least, gap);
        }
        return std::max (most, -least) * 1.25;
    }

    // The chunk's first run starts from the exact phases; later ones go on from where the one
    // before left the sines, with their own steps.
    void startRun (int begin, int end, SineBank& state)
    {
        const auto padded = state.lanes;
        const auto step = (accumulatedAt (end) - accumulatedAt (begin)) / (end - begin);
        alignas (32) double steps[numPartials];
        for (int i = 0; i < padded; ++i)
            steps[i] = bank.multiplier[i] * step;

        BankStart start;
        start.lanes = padded;
        start.steps = steps;
        if (begin > 0)
        {
            kernel.continueBank (start, state);
            return;
        }

        // The chunk's start: the phases as the chunk before left them, wrapped.
        start.phases = bank.phase;
        kernel.startBank (start, state);
        state.amplitude.scaled = false;
    }

    // Phases and level factors of the partials that sounded the whole chunk.
    void finishPartials (int length)
    {
        const auto sounding = lanes.sounding;
        if (sounding == 0)
            return;
        withPartialOfLane ([this, length] (auto partialOf) { finishSoundingPartials (length, partialOf); });
    }

    template <typename PartialOf>
    void finishSoundingPartials (int length, PartialOf partialOf) noexcept
    {
        auto& v = voice;
        alignas (32) double phases[numPartials], multipliers[numPartials];
        const auto sounding = lanes.sounding;
        const auto padded = (sounding + 3) / 4 * 4;
        for (int i = 0; i < padded; ++i)
        {
            const auto k = static_cast<size_t> (partialOf (std::min (i, sounding - 1)));
            phases[i] = v.partialPhases[k];
            multipliers[i] = table.multipliers[k];
        }
        kernel.advancePhases (phases, multipliers, accumulatedAt (length), padded);
        for (int i = 0; i < sounding; ++i)
            v.partialPhases[static_cast<size_t> (partialOf (i))] = phases[i];

        if (voice.animMode != 2 && fastSamples == 0)
        {
            const auto decay = lfoDecayTable[static_cast<size_t> (length - 1)];
            for (int i = 0; i < sounding; ++i)
            {
                const auto k = static_cast<size_t> (partialOf (i));
                v.partialLfoLevels[k] = lfoTargets[k] + (v.partialLfoLevels[k] - lfoTargets[k]) * decay;
            }
        }
    }

    // Partials that cross half the sample rate during the chunk: sample by sample, as written.
    // levels: the stepped amplitudes of a stepwise piece starting at `offset`, or null to step
    // the crossing partials' levels here.
    void renderCrossingPartials (int length, const float* levels, int offset = 0)
    {
        auto& v = voice;
        const auto decay = v.partialDecayCoefficient;
        for (int i = lanes.crossingBegin(); i < lanes.crossingBegin() + lanes.crossing; ++i)
        {
            const auto k = static_cast<size_t> (lanes.lane[i]);
            const double multiplier = table.multipliers[k];
            auto& phase = v.partialPhases[k];
            auto& lfo = v.partialLfoLevels[k];
            auto& level = v.partialLevels[k];
            const auto target = partialTargets[k];
            for (int j = 0; j < length; ++j)
            {
                const auto n = offset + j;
                if (levels == nullptr)
                {
                    level *= decay;
                    if (target > level)
                        level = level * 0.98f + target * 0.02f;
                }
                const auto heard = levels != nullptr ? levels[j * numPartials + i] : level;
                const auto pitch = steadyPitch ? 0 : n;
                if (multiplier * s.frequency[pitch] * drift[n] >= halfRate)
                    continue;
                lfo = lfo * 0.995f + lfoSteps[k];
                s.partials[n] += static_cast<float> (std::sin (phase) * heard * lfo);
                phase += multiplier * (steadyPitch ? s.increment[0] * drift[n] : s.step[n]);
            }
            phase = wrapPhase (phase);
        }
    }

    //==============================================================================
    // Bit for bit: stricter than equal values (a zero's sign counts), so never wrongly the same.
    static bool sameCells (const pallastra::PartialArray& kept, const float* cells) noexcept
    {
        return std::memcmp (kept.data(), cells, sizeof (kept)) == 0;
    }

    static bool sameCells (const pallastra::PartialArray& kept, const pallastra::PartialArray& cells) noexcept
    {
        return sameCells (kept, cells.data());
    }

    // A level that no step moves any more: settled where it rises to, or at zero with nothing
    // to rise to.
    static bool isAtRest (const LevelPath& path, float level, float target) noexcept
    {
        return path.isSettled() ? static_cast<float> (path.settle) == level : (level == 0.0f && target <= 0.0f);
    }

    void setConstantShares (float low, float high) noexcept
    {
        constantShares = true;
        lowShareValue = low;
        highShareValue = high;
    }

    // Noise cells: with the frame standing still, the shares follow the cells' paths.
    void smoothNoise (int length)
    {
        constantShares = false;
        if (voice.animMode == 2)
            return;  // stepped with the partials
        auto& v = voice;
        const auto decay = v.partialDecayCoefficient;
        auto& settled = v.settledNoise;
        if (settled.valid && settled.decay == decay && sameCells (settled.levels, v.noiseLevels) && sameCells (settled.targets, noiseTargets))
        {
            setConstantShares (settled.lowShare, settled.highShare);
            return;
        }
        settled.valid = false;
        const auto& chunkPace = ordinaryPace (length);

        double low[3] = {}, high[3] = {};
        bool stepped = false, allSettled = true;
        for (int k = 0; k < numPartials; ++k)
        {
            const auto lowWeight = static_cast<double> (31 - k) / 31.0;
            const auto highWeight = static_cast<double> (k) / 31.0;
            auto& level = v.noiseLevels[static_cast<size_t> (k)];
            const auto target = noiseTargets[k];
            const auto path = levelPath (level, target, chunkPace);
            allSettled = allSettled && isAtRest (path, level, target);
            if (path.rises && path.switchStep > 0)
            {
                if (! stepped)
                {
                    std::fill (s.lowShare, s.lowShare + length, 0.0f);
                    std::fill (s.highShare, s.highShare + length, 0.0f);
                    stepped = true;
                }
                for (int n = 0; n < length; ++n)
                {
                    level *= decay;
                    if (target > level)
                        level = level * 0.98f + target * 0.02f;
                    s.lowShare[n] += level * static_cast<float> (lowWeight);
                    s.highShare[n] += level * static_cast<float> (highWeight);
                }
                continue;
            }
            const double parts[3] = { path.rises ? path.settle : 0.0, path.rises ? path.gap : 0.0, path.rises ? 0.0 : path.falling };
            for (int p = 0; p < 3; ++p)
            {
                low[p] += parts[p] * lowWeight;
                high[p] += parts[p] * highWeight;
            }
            level = static_cast<float> (path.atEnd (chunkPace));
        }

        const float lowParts[3] = { static_cast<float> (low[0]), static_cast<float> (low[1]), static_cast<float> (low[2]) };
        const float highParts[3] = { static_cast<float> (high[0]), static_cast<float> (high[1]), static_cast<float> (high[2]) };
        if (! stepped && lowParts[1] == 0.0f && lowParts[2] == 0.0f && highParts[1] == 0.0f && highParts[2] == 0.0f)
        {
            setConstantShares (lowParts[0], highParts[0]);
            // Where every level came to rest, the next chunks give the same until a target moves.
            if (allSettled)
            {
                settled.valid = true;
                settled.decay = decay;
                settled.levels = v.noiseLevels;
                std::copy (noiseTargets, noiseTargets + numPartials, settled.targets.begin());
                settled.lowShare = lowParts[0];
                settled.highShare = highParts[0];
            }
            return;
        }
        for (int n = 0; n < length; ++n)
        {
            const auto lowNow = lowParts[0] + lowParts[1] * risePowers[n] + lowParts[2] * fallPowers[n];
            const auto highNow = highParts[0] + highParts[1] * risePowers[n] + highParts[2] * fallPowers[n];
            s.lowShare[n] = stepped ? s.lowShare[n] + lowNow : lowNow;
            s.highShare[n] = stepped ? s.highShare[n] + highNow : highNow;
        }
    }

    void smoothNoiseStepwise (int begin, int samples)
    {
        alignas (32) float lowWeights[numPartials], highWeights[numPartials];
        for (int k = 0; k < numPartials; ++k)
        {
            lowWeights[k] = static_cast<float> (31 - k) / 31.0f;
            highWeights[k] = static_cast<float> (k) / 31.0f;
        }
        LevelRun run;
        run.lanes = numPartials;
        run.samples = samples;
        run.levels = voice.noiseLevels.data();
        run.targets = noiseTargets;
        run.targetsPerSample = s.noiseTargets;
        run.decay = voice.partialDecayCoefficient;
        run.lowWeights = lowWeights;
        run.highWeights = highWeights;
        run.lowShares = s.lowShare + begin;
        run.highShares = s.highShare + begin;
        kernel.smoothLevels (run);
    }

    //==============================================================================
    // The base waveform's phase moves with the partials' common step.
    void renderBaseWaveform (int length)
    {
        auto& v = voice;
        switch (v.baseWaveform)
        {
            case 1: renderSaw (length); break;
            case 2: renderBase (length, [] (double phase) { return phase < juce::MathConstants<double>::pi ? 1.0 : -1.0; }); break;
            case 3: renderBase (length, [] (double phase) { return baseWaveformValue (3, phase); }); break;
            default:
                std::fill (s.base, s.base + length, 0.0f);
                if (v.baseWaveform >= 1)
                    v.basePhase = wrapPhase (v.basePhase + accumulatedAt (length));
                break;
        }
    }

    // The first sample from `from` on whose accumulated steps exceed `limit` (or `length`). The
    // steps hardly change within a chunk, so the mean step lands on it or next to it.
    int firstAbove (double limit, int from, int length) const noexcept
    {
        const auto meanStep = accumulatedAt (length) / length;
        auto guess = from;
        if (meanStep > 0.0)
            guess += static_cast<int> (std::clamp ((limit - accumulatedAt (from)) / meanStep, 0.0, static_cast<double> (length - from)));
        while (guess > from && accumulatedAt (guess - 1) > limit)
            --guess;
        while (guess < length && accumulatedAt (guess) <= limit)
            ++guess;
        return guess;
    }

    // One straight stretch of the saw, a plain loop over the accumulated steps (vectorised). In
    // single precision: what that loses of the sums (a few millionths of a turn) is far below
    // what the saw's 0.1 share in the mix would let through.
    void sawStretch (int from, int to, double offset) noexcept
    {
        constexpr double perPi = 1.0 / juce::MathConstants<double>::pi;
        auto* base = s.base;
        const auto scale = static_cast<float> (accumulatedScale * perPi);
        const auto start = static_cast<float> (offset);
        const auto* sums = singleSums;
        for (int j = from; j < to; ++j)
            base[j] = scale * sums[j] + start;
    }

    // The saw in stretches between whole turns of its phase, each a straight line of the
    // accumulated steps.
    void renderSaw (int length)
    {
        constexpr double pi = juce::MathConstants<double>::pi;
        const auto start = voice.basePhase;
        auto turns = 0.0;
        for (int n = 0; n < length;)
        {
            // The phase loses a turn where it passes 2 pi; a step is below pi.
            const auto limit = twoPi + turns - start;
            const auto end = firstAbove (limit, n, length);
            const auto offset = (start - turns) * (1.0 / pi) - 1.0;
            sawStretch (n, end, offset);
            n = end;
            if (end < length)
            {
                turns += twoPi;
                s.base[end] = static_cast<float> ((start + accumulatedAt (end) - turns) * (1.0 / pi) - 1.0);
                ++n;
            }
        }
        voice.basePhase = start + accumulatedAt (length);
        if (voice.basePhase > twoPi)
            voice.basePhase = wrapPhase (voice.basePhase);
    }

    template <typename Shape>
    void renderBase (int length, Shape shape)
    {
        // The phase loses whole turns as it passes 2 pi; a step is below pi, so one at a time.
        const auto start = voice.basePhase;
        auto turns = 0.0;
        for (int n = 0; n < length; ++n)
        {
            auto phase = start + accumulatedAt (n) - turns;
            while (phase > twoPi)
            {
                turns += twoPi;
                phase -= twoPi;
            }
            s.base[n] = static_cast<float> (shape (phase));
        }
        voice.basePhase = start + accumulatedAt (length);
        if (voice.basePhase > twoPi)
            voice.basePhase = wrapPhase (voice.basePhase);
    }

    void renderNoise (int length)
    {
        smoothNoise (length);
        runNoiseSource (length);
    }

    // The mix of the voice's sources and its saturation. While nothing comes between them and
    // the filter's write (no crossfade, no quick fade), filterAndWrite takes them into its pass.
    void mixAndSaturate (int length)
    {
        auto& v = voice;
        if (v.noiseLevel > 0.0f)
            fillRandomInts (v.random, s.randomBits, length);
        outputPending = ! fading && v.crossfadeRemaining == 0;
        if (! outputPending)
            mixRange (0, length);
    }

    // Mixed and saturated samples from begin (a multiple of 8) to end into s.voice.
    void mixRange (int begin, int end)
    {
        auto& v = voice;
        const auto noiseGain = 0.1f * v.noiseSpectrogramLevel;
        for (int n = begin; n < end; ++n)
        {
            const auto noiseMix = constantShares ? lowNoise[n] * lowShareValue + highNoise[n] * highShareValue
                                                 : lowNoise[n] * s.lowShare[n] + highNoise[n] * s.highShare[n];
            s.mix[n] = 0.1f * s.base[n] + 0.1f * s.partials[n] + noiseGain * noiseMix;
        }

        if (v.noiseLevel > 0.0f)
            for (int n = begin; n < end; ++n)
            {
                const auto uniform = static_cast<float> (static_cast<int> (static_cast<uint32_t> (s.randomBits[n]) >> 8)) * (1.0f / 16777216.0f);
                s.mix[n] += v.noiseLevel * (2.0f * uniform - 1.0f);
            }

        fillAmplitudes (end);
        kernel.saturate (s.mix + begin, s.amplitude + begin, end - begin, s.voice + begin);
    }

    // The amplitudes up to `end`, where the envelope pass left them standing.
    void fillAmplitudes (int end) noexcept
    {
        if (end <= amplitudeFilled)
            return;
        std::fill (s.amplitude + amplitudeFilled, s.amplitude + end, steadyAmplitude);
        amplitudeFilled = end;
    }

    // The snapshot of a stolen note fading out under the new one: 16 partials, sample by sample.
    void renderCrossfade (int length)
    {
        auto& v = voice;
        for (int n = 0; n < length && v.crossfadeRemaining > 0; ++n)
        {
            double snapshot = 0.0;
            for (size_t k = 0; k < 16; ++k)
            {
                if (! v.crossfadeActive[k])
                    continue;
                snapshot += std::sin (v.crossfadePhases[k]) * v.crossfadeAmplitudes[k];
                v.crossfadePhases[k] += v.crossfadeRatios[k] * v.crossfadePhaseIncrement;
            }
            const auto snapshotBase = baseWaveformValue (v.crossfadeBaseWaveform, v.crossfadeBasePhase);
            if (v.crossfadeBaseWaveform >= 1)
            {
                v.crossfadeBasePhase += v.crossfadePhaseIncrement;
                if (v.crossfadeBasePhase > twoPi)
                    v.crossfadeBasePhase -= twoPi;
            }
            const auto fadingOut = static_cast<float> (v.crossfadeRemaining) / static_cast<float> (v.crossfadeLength);
            const auto old = (0.1f * static_cast<float> (snapshotBase) + 0.1f * static_cast<float> (snapshot)) * v.crossfadeLevel;
            s.voice[n] = s.voice[n] * (1.0f - fadingOut) + old * fadingOut;
            --v.crossfadeRemaining;
        }
    }

    //==============================================================================
    // The filter's cutoff from an 8th sample on, which moves its coefficients.
    float nextCutoff (float filterEnvelope) noexcept
    {
        auto& v = voice;
        if (v.performanceMode != 0)
            v.smoothedCutoff += (v.filterCutoff - v.smoothedCutoff) * 0.03f;
        else
            v.smoothedCutoff = v.filterCutoff;
        const auto envelopeScale = v.filterEnvAmount * (v.filterVelSensitivity * v.velocity + 1.0f - v.filterVelSensitivity);
        const auto cutoff = v.smoothedCutoff + 10000.0f * v.lfoFilter + filterEnvelope * envelopeScale;
        return std::clamp (cutoff, std::min (20.0f, highestCutoff), highestCutoff);
    }

    // The cutoffs of this chunk's 8-sample runs; true while they all equal the present one
    // (the filter then runs in its block form).
    // The filter envelope at sample n: past the samples stepped it stands at the last of them.
    float filterEnvelopeAt (int n) const noexcept { return s.filterEnvelope[std::min (n, filterEnvelopeSteps - 1)]; }

    bool planCutoffs (int callOffset, int length) noexcept
    {
        auto& v = voice;
        const auto present = v.voiceFilter.getCutoffFrequency();
        const auto first = (8 - callOffset % 8) % 8;
        int runs = 0;
        bool steady = true;
        if (v.performanceMode != 0)
        {
            for (int n = first; n < length; n += 8, ++runs)
            {
                cutoffs[runs] = nextCutoff (filterEnvelopeAt (n));
                steady = steady && cutoffs[runs] == present;
            }
        }
        else
        {
            // nextCutoff with what stands still for the chunk taken out of the loop.
            v.smoothedCutoff = v.filterCutoff;
            const auto steadyPart = v.smoothedCutoff + 10000.0f * v.lfoFilter;
            const auto envelopeScale = v.filterEnvAmount * (v.filterVelSensitivity * v.velocity + 1.0f - v.filterVelSensitivity);
            const auto lowest = std::min (20.0f, highestCutoff);
            const auto cutoffAt = [&] (int n) { return std::clamp (steadyPart + filterEnvelopeAt (n) * envelopeScale, lowest, highestCutoff); };
            auto n = first;
            for (; n < length && n < filterEnvelopeSteps - 1; n += 8, ++runs)
            {
                cutoffs[runs] = cutoffAt (n);
                steady = steady && cutoffs[runs] == present;
            }
            // Past the envelope's stepped samples every run has the same cutoff.
            if (n < length)
            {
                const auto rest = cutoffAt (n);
                std::fill (cutoffs + runs, cutoffs + runs + (length - n + 7) / 8, rest);
                steady = steady && rest == present;
            }
        }
        return steady;
    }

    const FilterBlockForm& steadyFilterForm()
    {
        const auto& filter = voice.voiceFilter;
        const std::array<float, 3> key { filter.g, filter.h, filter.R2 };
        if (key != voice.voiceFilterFormKey || filter.getType() != voice.voiceFilterFormType)
        {
            makeFilterBlockForm (filter.g, filter.h, filter.R2, filterOutputType (filter.getType()), voice.voiceFilterForm);
            voice.voiceFilterFormKey = key;
            voice.voiceFilterFormType = filter.getType();
        }
        return voice.voiceFilterForm;
    }

    void filterVoice (int callOffset, int length, bool steady)
    {
        auto& filter = voice.voiceFilter;
        if (steady)
        {
            const auto whole = length / laneGroup * laneGroup;
            float state[2] = { filter.s1, filter.s2 };
            kernel.filterBlocks (steadyFilterForm(), state, s.voice, s.voice, whole);
            filter.s1 = state[0];
            filter.s2 = state[1];
            for (int n = whole; n < length; ++n)
                s.voice[n] = filter.processSample (s.voice[n]);
            return;
        }

        int run = 0;
        for (int n = 0; n < length; ++n)
        {
            if ((callOffset + n) % 8 == 0)
            {
                const auto cutoff = cutoffs[run++];
                if (cutoff != filter.getCutoffFrequency())
                    filter.setCutoffFrequency (cutoff);
            }
            s.voice[n] = filter.processSample (s.voice[n]);
        }
    }

    // Pan gains: constant once the pan has settled (panGainArrays false), else per sample in
    // s.left and s.right.
    void planPanGains (int length)
    {
        auto& v = voice;
        panGainArrays = ! (panSettled || s.pan[0] == s.pan[length - 1]);
        if (! panGainArrays)
        {
            const auto angle = s.pan[0] * juce::MathConstants<float>::halfPi;
            v.panGains = { std::cos (angle), std::sin (angle) };
            return;
        }
        kernel.panGains (s.pan, length, s.left, s.right);
        v.panGains = { s.left[length - 1], s.right[length - 1] };
    }

    void filterAndWrite (juce::AudioBuffer<float>& buffer, int bufferStart, int callOffset, int length)
    {
        auto& v = voice;
        const auto steady = planCutoffs (callOffset, length);
        planPanGains (length);
        auto* left = buffer.getWritePointer (0, bufferStart);
        auto* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1, bufferStart) : nullptr;
        const auto leftGain = v.panGains[0], rightGain = v.panGains[1];

        if (outputPending && steady)
        {
            writeInOnePass (left, right, length);
            return;
        }

        if (outputPending)
            mixRange (0, length);
        filterVoice (callOffset, length, steady);
        if (fading)
            for (int n = 0; n < length; ++n)
                s.voice[n] *= s.outputFade[n];

        if (! panGainArrays)
        {
            for (int n = 0; n < length; ++n)
                left[n] += s.voice[n] * leftGain;
            if (right != nullptr)
                for (int n = 0; n < length; ++n)
                    right[n] += s.voice[n] * rightGain;
            return;
        }
        for (int n = 0; n < length; ++n)
            left[n] += s.voice[n] * s.left[n];
        if (right != nullptr)
            for (int n = 0; n < length; ++n)
                right[n] += s.voice[n] * s.right[n];
    }

    // Mix, saturation, the steady filter and the write in one kernel pass over whole groups of
    // eight samples; the rest of the chunk sample by sample.
    void writeInOnePass (float* left, float* right, int length)
    {
        auto& v = voice;
        auto& filter = v.voiceFilter;
        const auto whole = length / laneGroup * laneGroup;
        float state[2] = { filter.s1, filter.s2 };

        VoiceOutput output;
        output.samples = whole;
        output.base = s.base;
        output.partials = s.partials;
        output.lowNoise = lowNoise;
        output.highNoise = highNoise;
        output.lowShares = constantShares ? nullptr : s.lowShare;
        output.highShares = constantShares ? nullptr : s.highShare;
        output.lowShare = lowShareValue;
        output.highShare = highShareValue;
        output.noiseGain = 0.1f * v.noiseSpectrogramLevel;
        output.randomBits = v.noiseLevel > 0.0f ? s.randomBits : nullptr;
        output.noiseLevel = v.noiseLevel;
        output.amplitudes = s.amplitude;
        output.amplitudeSamples = std::min (amplitudeFilled, whole);
        output.amplitude = steadyAmplitude;
        output.filter = &steadyFilterForm();
        output.filterState = state;
        output.leftGains = panGainArrays ? s.left : nullptr;
        output.rightGains = panGainArrays ? s.right : nullptr;
        output.leftGain = v.panGains[0];
        output.rightGain = v.panGains[1];
        output.left = left;
        output.right = right;
        if (whole > 0)
            kernel.renderOutput (output);
        filter.s1 = state[0];
        filter.s2 = state[1];

        if (whole == length)
            return;
        mixRange (whole, length);
        for (int n = whole; n < length; ++n)
        {
            const auto y = filter.processSample (s.voice[n]);
            left[n] += y * (panGainArrays ? s.left[n] : output.leftGain);
            if (right != nullptr)
                right[n] += y * (panGainArrays ? s.right[n] : output.rightGain);
        }
    }

    //==============================================================================
    bool isIdle() const noexcept { return isIdle (voice); }

    // What an idle voice carries into its next note moves on as a sample-by-sample run would
    // move it, in closed form where it has one; its drift and noise generators keep in step
    // with the other voices' (and are mostly taken from them). Only its draws for the second
    // white noise are not taken.
    void renderIdle (int length)
    {
        auto& v = voice;
        v.voiceFilter.s1 = v.voiceFilter.s2 = 0.0f;
        v.currentAmplitude = 0.0f;
        const auto fastSamplesOfCall = std::clamp (256 - v.samplesSinceNoteOn, 0, length);

        advanceIdleInStep (length);
        if (fastSamplesOfCall == 0 && stillAtRest())
            return;

        // Levels towards their targets, at the fast attack's pace first if the note just began.
        const double decay = v.partialDecayCoefficient;
        const auto fast = fastSamplesOfCall > 0 ? LevelPace::of (decay, 0.9f, fastSamplesOfCall) : LevelPace {};
        auto& cached = v.idlePace;
        if (cached.fall != decay || cached.steps != length)
            cached = LevelPace::of (decay, 0.02f, length);
        const auto ordinary = fastSamplesOfCall == 0 ? cached : LevelPace::of (decay, 0.02f, length - fastSamplesOfCall);
        const auto& noiseOrdinary = cached;
        const auto levelsBefore = v.partialLevels;
        const auto noiseBefore = v.noiseLevels;
        for (int k = 0; k < numPartials; ++k)
        {
            const auto kk = static_cast<size_t> (k);
            double level = v.partialLevels[kk];
            if (fastSamplesOfCall > 0)
                level = levelPath (level, partialTargets[k], fast).atEnd (fast);
            if (ordinary.steps > 0)
                level = levelPath (level, partialTargets[k], ordinary).atEnd (ordinary);
            v.partialLevels[kk] = static_cast<float> (level);
            v.noiseLevels[kk] = static_cast<float> (levelPath (v.noiseLevels[kk], noiseTargets[k], noiseOrdinary).atEnd (noiseOrdinary));
        }

        const auto angle = v.smoothedPan * juce::MathConstants<float>::halfPi;
        v.panGains = { std::cos (angle), std::sin (angle) };

        // Levels that stood still stand still again under the same targets: a level at where
        // it settles stays there, and one at 0 with nothing to rise to stays at 0, over any
        // number of samples.
        auto& rest = v.restingIdle;
        rest.decay = v.partialDecayCoefficient;
        rest.pan = v.smoothedPan;
        std::copy (partialTargets, partialTargets + numPartials, rest.partialTargets.begin());
        std::copy (noiseTargets, noiseTargets + numPartials, rest.noiseTargets.begin());
        rest.partialLevels = v.partialLevels;
        rest.noiseLevels = v.noiseLevels;
        rest.valid = fastSamplesOfCall == 0 && sameCells (levelsBefore, v.partialLevels) && sameCells (noiseBefore, v.noiseLevels);
    }

    bool stillAtRest() const noexcept
    {
        const auto& v = voice;
        const auto& rest = v.restingIdle;
        return rest.valid && rest.decay == v.partialDecayCoefficient && rest.pan == v.smoothedPan
               && sameCells (rest.partialTargets, partialTargets) && sameCells (rest.noiseTargets, noiseTargets)
               && sameCells (rest.partialLevels, v.partialLevels.data()) && sameCells (rest.noiseLevels, v.noiseLevels.data());
    }

    // Drift and noise in step, phases by the drifted note frequencies, pitch and controls in
    // closed form or step by step while they move.
    void advanceIdleInStep (int length)
    {
        auto& v = voice;
        advanceIdleControls (length);
        const auto pitch = advanceIdlePitch (length);
        const auto steady = pitch.gap == 0.0 || pitch.coefficient == 0.0;
        if (v.samplesSinceNoteOn <= v.glideDelaySamples)
            v.samplesSinceNoteOn = std::min (v.samplesSinceNoteOn + length, v.glideDelaySamples + 1);

        for (int done = 0; done < length; done += chunkLength)
        {
            const auto samples = std::min (chunkLength, length - done);
            runDrift (samples);
            runNoiseSource (samples);

            // The sum of the drifted note frequencies over the chunk: the phases move by it.
            double sum = 0.0;
            if (steady)
            {
                const auto frequency = pitch.at (0);
                sum = frequency * driftSums[samples];
                lowestFrequency = frequency * lowestDrift;
                highestFrequency = frequency * highestDrift;
            }
            else
            {
                lowestFrequency = highestFrequency = pitch.at (done) * drift[0];
                for (int n = 0; n < samples; ++n)
                {
                    s.frequency[n] = pitch.at (done + n);
                    const auto drifted = s.frequency[n] * drift[n];
                    sum += drifted;
                    lowestFrequency = std::min (lowestFrequency, drifted);
                    highestFrequency = std::max (highestFrequency, drifted);
                }
            }
            sortPartials (partialTargets);
            if (steady && lanes.crossing > 0)
                std::fill (s.frequency, s.frequency + samples, pitch.at (0));

            // The phases only: the partial-level LFO's factors start afresh with the next note.
            const auto phaseStep = sum * radiansPerHertz;
            bool advancing[numPartials] {};
            for (int i = 0; i < lanes.sounding; ++i)
                advancing[lanes.lane[i]] = true;
            advanceMarkedPhases (v.partialPhases.data(), table.multipliers.data(), advancing, phaseStep);
            for (int i = lanes.crossingBegin(); i < lanes.crossingBegin() + lanes.crossing; ++i)
            {
                const auto k = static_cast<size_t> (lanes.lane[i]);
                const double multiplier = table.multipliers[k];
                for (int n = 0; n < samples; ++n)
                    if (multiplier * s.frequency[n] * drift[n] < halfRate)
                        v.partialPhases[k] += multiplier * (s.frequency[n] * radiansPerHertz) * drift[n];
                v.partialPhases[k] = wrapPhase (v.partialPhases[k]);
            }
            if (v.baseWaveform >= 1)
                v.basePhase = wrapPhase (v.basePhase + phaseStep);
        }
    }

    // The note frequency of an idle block: f(n) = ratio x (base + gap x coefficient^(n + 1 - plain))
    // from sample `plain` on, ratio x base before it.
    struct IdlePitch
    {
        double ratio = 1.0, base = 0.0, gap = 0.0, coefficient = 0.0;
        int plain = 0;

        double at (int n) const noexcept
        {
            return n < plain ? ratio * base : ratio * (base + gap * std::pow (coefficient, n + 1 - plain));
        }

        // The sum of f(n) over the first `length` samples.
        double sum (int length) const noexcept
        {
            const auto moving = length - plain;
            const auto power = std::pow (coefficient, moving);
            const auto geometric = coefficient < 1.0 ? coefficient * (1.0 - power) / (1.0 - coefficient) : moving;
            return ratio * (length * base + gap * geometric);
        }
    };

    // The glide (or the fixed pitch's smoothing) in closed form.
    IdlePitch advanceIdlePitch (int length)
    {
        auto& v = voice;
        IdlePitch pitch;
        if (v.performanceMode == 1)
        {
            // Unsmoothed for the first 50 ms of a note, then smoothed towards the fixed pitch.
            pitch.base = fixedFrequency;
            pitch.plain = std::clamp (v.glideDelaySamples - v.samplesSinceNoteOn, 0, length);
            pitch.coefficient = v.fixedPitchCoefficient;
            pitch.gap = pitch.plain > 0 ? 0.0 : v.fixedPitchFrequency - fixedFrequency;
            v.fixedPitchFrequency = fixedFrequency + pitch.gap * std::pow (pitch.coefficient, length - pitch.plain);
        }
        else
        {
            pitch.ratio = pitchRatio;
            pitch.base = v.targetFrequency;
            pitch.gap = v.currentFrequency - v.targetFrequency;
            pitch.coefficient = v.glideCoefficient > 0.0f ? v.glideCoefficient : 0.0;
            if (pitch.gap != 0.0)
                v.currentFrequency = v.targetFrequency + pitch.gap * std::pow (pitch.coefficient, length);
        }
        return pitch;
    }

    // Pan glide, filter envelope and the filter's cutoff, step by step only while they move.
    void advanceIdleControls (int length)
    {
        auto& v = voice;
        for (int n = 0; n < length; ++n)
        {
            const auto next = v.smoothedPan + (v.panTarget - v.smoothedPan) * 0.002f;
            if (next == v.smoothedPan)
                break;
            v.smoothedPan = next;
        }

        // The filter's cutoff moves every 8th sample; without an envelope or glide it stands.
        const auto filterMoving = v.filterEnvelope.isActive();
        if (! filterMoving && v.performanceMode == 0)
        {
            const auto cutoff = nextCutoff (0.0f);
            if (cutoff != v.voiceFilter.getCutoffFrequency())
                v.voiceFilter.setCutoffFrequency (cutoff);
            return;
        }
        auto filterEnvelope = v.filterEnvelope;
        for (int n = 0; n < length; ++n)
        {
            const auto envelope = filterMoving ? filterEnvelope.getNextSample() : 0.0f;
            if (n % 8 == 0)
            {
                const auto cutoff = nextCutoff (envelope);
                if (cutoff != v.voiceFilter.getCutoffFrequency())
                    v.voiceFilter.setCutoffFrequency (cutoff);
            }
        }
        v.filterEnvelope = filterEnvelope;
    }

    SimpleSynthVoice& voice;
    const double sampleRate;
    const Kernels& kernel;

    const pallastra::Grid* spectrum = nullptr;
    const pallastra::Grid* noise = nullptr;
    double pitchRatio = 1.0, fixedFrequency = 0.0, halfRate = 0.0, radiansPerHertz = 0.0;
    float slowDriftStep = 0.0f, fastDriftStep = 0.0f, highestCutoff = 20000.0f;
    const PartialTable& table = voice.tableCache.table;
    // Filled at the block start before anything reads them (not cleared: a renderer lives for
    // one block of one voice, and clearing costs as much as some of its passes).
    alignas (32) float lfoTargets[numPartials];
    float lfoSteps[numPartials];
    bool gainsActive = false;
    float manualGains[numPartials];
    float partialTargets[numPartials];
    float noiseTargets[numPartials];

    int fastSamples = 0, driftChanges = 0;
    const double* drift = nullptr;
    const double* driftSums = nullptr;
    const float* singleDriftSums = nullptr;
    double lowestDrift = 1.0, highestDrift = 1.0;
    bool steadyPitch = false;
    int filterEnvelopeSteps = 0;  // samples of s.filterEnvelope the chunk's envelope pass wrote
    int amplitudeFilled = 0;      // samples of s.amplitude written; the rest are steadyAmplitude
    float steadyAmplitude = 0.0f;
    double accumulatedScale = 1.0;  // accumulatedAt's factor and sums
    const double* accumulatedSums = nullptr;
    const float* singleSums = nullptr;  // accumulatedSums in single precision, for the saw
    const int* driftChangeAt = nullptr;
    const float* lowNoise = nullptr;
    const float* highNoise = nullptr;
    bool fading = false, panSettled = false;
    bool constantShares = false;  // the noise shares stand still: the values below, not the arrays
    float lowShareValue = 0.0f, highShareValue = 0.0f;
    bool outputPending = false, panGainArrays = false;
    float cutoffs[chunkLength / 8 + 1] {};
    double lowestFrequency = 0.0, highestFrequency = 0.0;
    PartialLanes lanes;
    BankLanes bank;
    alignas (32) float runSwitch[numPartials];  // filled before each run
    int chunkSamples = 0, currentRunEnd = 0, paceSamples = 0;
    const float* risePowers = nullptr;
    const float* fallPowers = nullptr;
    LevelPace pace;
    double highestMultiplier = 1.0, allowedBend = 0.0;
    int runLengthHint = 0;
    ChunkScratch s;
};
}  // namespace pallastra::voice

void SimpleSynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (animationPosition == nullptr || numSamples <= 0)
        return;
    const auto rate = getSampleRate();
    if (rate <= 0.0)
        return;

    // The state a block reads (everything past the grid copies) lies in lines of its own that
    // the other voices' blocks have pushed out of the cache: ask for them all at once, so that
    // their fetches overlap instead of stalling one by one.
    {
        // First the four grid rows the block plays (those of the copy it read last).
        const auto copy = static_cast<size_t> (copyIndex.load (std::memory_order_relaxed));
        const auto position = animMode == 2 ? voiceAnimationPosition : animationPosition->load (std::memory_order_relaxed);
        const auto frame0 = std::clamp (static_cast<int> (position), 0, pallastra::numFrames - 1);
        const auto frame1 = (frame0 + 1) % pallastra::numFrames;
        for (const auto* grid : { &spectrumCopies[copy], &noiseCopies[copy] })
            for (auto frame : { frame0, frame1 })
                for (int cell = 0; cell < pallastra::numPartials; cell += 16)  // 64-byte lines
                    _mm_prefetch (reinterpret_cast<const char*> (grid->data() + pallastra::cellIndex (frame, cell)), _MM_HINT_T0);
    }
    // Not for an idle voice, whose block reads little of it.
    if (! pallastra::voice::BlockRenderer::isIdle (*this))
        for (const auto* line = reinterpret_cast<const char*> (&killing); line < reinterpret_cast<const char*> (this + 1); line += 64)
            _mm_prefetch (line, _MM_HINT_T0);

    // Denormals off for the render, unless the caller has them off already (the block callback does).
    constexpr unsigned int flushAndTreatAsZero = 0x8040u;
    std::optional<juce::ScopedNoDenormals> noDenormals;
    if ((_mm_getcsr() & flushAndTreatAsZero) != flushAndTreatAsZero)
        noDenormals.emplace();
    pallastra::voice::BlockRenderer renderer (*this, rate);
    renderer.render (outputBuffer, startSample, numSamples);
}

void SimpleSynthVoice::quickFadeReachedZero()
{
    killing = false;
    ampEnvelope.reset();
    filterEnvelope.reset();
    clearCurrentNote();
}
