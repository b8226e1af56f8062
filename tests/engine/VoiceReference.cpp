/*
 * Renders a voice into an audio buffer one sample at a time, with its state kept in members of
 * SimpleSynthVoice. renderNextBlock picks one copy of the grid and refreshes the partial weights,
 * then asks renderSample for each mono sample and pans the result into the buffer. renderSample
 * moves the envelopes, levels and oscillators on by one sample, so it has to run once per output
 * sample and in order. Both methods lower the gain of a quick fade, and whichever reaches zero
 * calls quickFadeReachedZero to end the note.
 */
#include "VoiceReference.h"

#include <algorithm>
#include <cmath>

namespace pallastra::test
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Relies on unsigned arithmetic wrapping at 32 bits. The caller stores the result as the next
// state.
uint32_t nextLcg (uint32_t state) noexcept { return state * 1664525u + 1013904223u; }
// Reads the state as signed and scales it to -1..1: 0x40000000 gives 0.5 and 0x80000000 gives -1.
float lcgValue (uint32_t state) noexcept { return static_cast<float> (static_cast<int32_t> (state)) * (1.0f / 2147483648.0f); }

// Expects a phase within one cycle, 0 to 2 pi, as the saw and the square don't wrap it themselves.
// At pi / 2 the saw gives -0.5, the square 1 and the triangle 1. Other waveform numbers give 0 and
// so add nothing to the mix.
double baseWaveformValue (int waveform, double phase)
{
    switch (waveform)
    {
        case 1: return phase / pi - 1.0;
        case 2: return phase < pi ? 1.0 : -1.0;
        case 3: return (2.0 / pi) * std::asin (std::sin (phase));
        default: return 0.0;
    }
}
}  // namespace

void ReferenceVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (animationPosition == nullptr)
        return;

    const auto sampleRate = getSampleRate();
    if (sampleRate <= 0.0)
        return;

    // The partial and noise levels are multiplied by a decay on every sample with no floor, so in
    // silence they would sink into denormal numbers, which are slow to compute.
    const juce::ScopedNoDenormals noDenormals;

    // Taken once, so the spectrum and the noise come from the same copy for the whole block.
    const auto copy = static_cast<size_t> (takeLatestCopy());
    const auto& spectrum = spectrumCopies[copy];
    const auto& noise = noiseCopies[copy];

    if (weightsDirty)
    {
        // The first term falls from 1 to 1/32 over the partials, and partialWeight tilts it around
        // partial 16. With 0.15, partial 0 gets 1 - 0.15 = 0.85, partial 16 stays at 0.5 and
        // partial 31 gets 0.031 + 0.141 = 0.172.
        for (int k = 0; k < numPartials; ++k)
            partialWeights[static_cast<size_t> (k)] = (1.0f - static_cast<float> (k) / 32.0f)
                                                      + partialWeight * static_cast<float> (k - 16) / 16.0f;
        weightsDirty = false;
    }

    voiceFilter.setResonance (filterResonance);

    // Runs for a voice without a note too, so that a steal crossfade and the ringing of the filter
    // can finish.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto out = renderSample (spectrum, noise, i, sampleRate);

        // The squares of the two gains add up to 1, so the power stays equal across the pan range;
        // 0.5 gives 0.707 on both sides. renderSample has just moved smoothedPan.
        panGains[0] = std::cos (smoothedPan * juce::MathConstants<float>::halfPi);
        panGains[1] = std::sin (smoothedPan * juce::MathConstants<float>::halfPi);

        auto filtered = out;
        if (killing)
        {
            // The second step of the fade in this sample, after the one in renderSample, so
            // killGain falls by 2 * killStep per sample. If renderSample has already ended the
            // fade, killing is false and this is skipped.
            killGain = std::max (killGain - killStep, 0.0f);
            filtered *= killGain;
            if (killGain <= 0.0f)
                quickFadeReachedZero();
        }

        outputBuffer.addSample (0, startSample + i, filtered * panGains[0]);
        if (outputBuffer.getNumChannels() >= 2)
            outputBuffer.addSample (1, startSample + i, filtered * panGains[1]);

        // Stops one past the glide delay, so the counter can't overflow on a long note.
        if (samplesSinceNoteOn <= glideDelaySamples)
            ++samplesSinceNoteOn;
    }

    // Checked after the block, so a note whose envelope ends midway is still rendered to the
    // block's end at zero amplitude.
    if (! ampEnvelope.isActive())
        clearCurrentNote();
}

// Both envelopes are reset because renderSample returns to the envelope's amplitude as soon as
// killing is false; a release still under way would otherwise become audible again.
void ReferenceVoice::quickFadeReachedZero()
{
    killing = false;
    ampEnvelope.reset();
    filterEnvelope.reset();
    clearCurrentNote();
}

float ReferenceVoice::renderSample (const pallastra::Grid& spectrum, const pallastra::Grid& noise, int sampleInBlock, double sampleRate)
{
    // Covers 0.2% of the remaining distance per sample, a time constant of about 500 samples.
    smoothedPan += (panTarget - smoothedPan) * 0.002f;

    // Pitch.
    const auto span = performanceMode == 0 ? 4.0 : 72.0;
    // Maps the wheel's 0..16383 to -2..2 semitones, or -36..36 in the other performance modes. The
    // centre value 8192 gives about 0.0001 semitones, not exactly 0.
    const auto bend = static_cast<double> (pitchWheel) * span / 16383.0 - span / 2.0;
    const auto ratio = std::pow (2.0, (2.0 * lfoPitch + bend) / 12.0);

    double frequency = 0.0;
    if (performanceMode == 1)
    {
        // The played key has no part in this pitch: with octaveShift 0 it is note 60, 261.6 Hz.
        const auto fixedNote = std::clamp (60 + 12 * octaveShift, 0, 127);
        frequency = ratio * 440.0 * std::pow (2.0, (fixedNote - 69) / 12.0);
        // Before the delay has passed the pitch jumps straight to its value. After it, the
        // previous frequency is kept in the share fixedPitchCoefficient, which smooths bend and
        // LFO as well since ratio is already included.
        if (samplesSinceNoteOn >= glideDelaySamples)
            frequency = frequency + (fixedPitchFrequency - frequency) * fixedPitchCoefficient;
        fixedPitchFrequency = frequency;
    }
    else
    {
        // The distance to the target shrinks by this factor per sample: 100 Hz away with 0.9
        // becomes 90 Hz. Bend and LFO are applied afterwards, so the glide doesn't slow them.
        if (glideCoefficient > 0.0f)
            currentFrequency = targetFrequency + (currentFrequency - targetFrequency) * glideCoefficient;
        else
            currentFrequency = targetFrequency;
        frequency = ratio * currentFrequency;
    }
    const auto increment = twoPi * frequency / sampleRate;

    // Amplitude, or the quick fade-out.
    const auto envelope = ampEnvelope.getNextSample();
    float amplitude = 0.0f;
    if (killing)
    {
        // The envelope above has moved on even though its value isn't used during the fade.
        // killLevel is the amplitude the fade starts from.
        killGain = std::max (killGain - killStep, 0.0f);
        amplitude = killGain * killLevel;
        if (killGain <= 0.0f)
            quickFadeReachedZero();
    }
    else
    {
        // Squaring makes an envelope of 0.5 an amplitude of 0.25.
        amplitude = envelope * envelope;
    }
    currentAmplitude = amplitude;

    const auto filterEnvelopeValue = filterEnvelope.getNextSample();

    // Animation position.
    float position = 0.0f;
    if (animMode == 2)
    {
        position = voiceAnimationPosition;
        if (ampEnvelope.isActive())
        {
            // The loop keeps the position in 0 to below 128 for either sign of speed: 127.5 + 1
            // becomes 0.5.
            if (animLoop)
            {
                position += *animationSpeed;
                while (position >= 128.0f)
                    position -= 128.0f;
                while (position < 0.0f)
                    position += 128.0f;
            }
            else if (position < 127.0f)
            {
                position += *animationSpeed;
                if (position >= 127.0f)
                {
                    // Holding exactly 127 makes the test above fail from the next sample on, so
                    // the envelopes are released once and not on every sample.
                    position = 127.0f;
                    ampEnvelope.noteOff();
                    if (filterEnvelope.isActive())
                        filterEnvelope.noteOff();
                }
            }
        }
        voiceAnimationPosition = position;
    }
    else
    {
        position = animationPosition->load();
    }

    // Position 127.5 gives frames 127 and 0 with a blend of 0.5, so the last frame runs into the
    // first. At exactly 127 the blend is 0 and frame 0 isn't heard.
    const auto frame0 = std::clamp (static_cast<int> (position), 0, numFrames - 1);
    const auto frame1 = (frame0 + 1) % numFrames;
    const auto blend = position - static_cast<float> (frame0);

    // Levels.
    const auto attackShare = samplesSinceNoteOn < 256 ? 0.9f : 0.02f;
    for (int k = 0; k < numPartials; ++k)
    {
        const auto kk = static_cast<size_t> (k);
        auto level = spectrum[static_cast<size_t> (cellIndex (frame0, k))] * (1.0f - blend)
                     + spectrum[static_cast<size_t> (cellIndex (frame1, k))] * blend;
        const auto noiseCell = noise[static_cast<size_t> (cellIndex (frame0, k))] * (1.0f - blend)
                               + noise[static_cast<size_t> (cellIndex (frame1, k))] * blend;

        // A manual gain of 0.5 changes nothing. Below it the level is scaled, so 0.25 halves it;
        // above it the level gets a floor, so 0.75 lifts an empty cell to 0.5.
        if (useManualGains && manualGains != nullptr)
        {
            const auto gain = manualGains[k].load();
            if (gain < 0.5f)
                level = level * 2.0f * gain;
            else
                level = std::max (level, 2.0f * (gain - 0.5f));
        }

        const auto target = level * partialWeights[kk];
        // Decay comes first and the level rises only towards a higher target, so a lower target is
        // reached by decay alone. Under a steady target the level settles slightly below it.
        partialLevels[kk] *= partialDecayCoefficient;
        if (target > partialLevels[kk])
            partialLevels[kk] = partialLevels[kk] * (1.0f - attackShare) + target * attackShare;

        noiseLevels[kk] *= partialDecayCoefficient;
        if (noiseCell > noiseLevels[kk])
            noiseLevels[kk] = noiseLevels[kk] * 0.98f + noiseCell * 0.02f;
    }

    // Analog drift.
    constexpr auto twoPiF = juce::MathConstants<float>::twoPi;
    driftPhases[0] += static_cast<float> (twoPi * 0.1 / sampleRate);
    if (driftPhases[0] > twoPiF)
        driftPhases[0] -= twoPiF;
    driftPhases[1] += static_cast<float> (twoPi * 15.0 / sampleRate);
    if (driftPhases[1] > twoPiF)
    {
        // One wrap is 1/15 s, so the random part of the drift holds its value for that long and
        // then jumps.
        driftPhases[1] -= twoPiF;
        driftRandomState = nextLcg (driftRandomState);
        driftRandom = lcgValue (driftRandomState);
    }
    // The sum is in cents: an analogness of 0.1 gives up to 0.6 from the slow sine and 3 from the
    // random value. With 0 the factor is exactly 1.
    const auto drift = std::exp2 ((analogness * 6.0 * std::sin (static_cast<double> (driftPhases[0]))
                                   + analogness * 30.0 * driftRandom) / 1200.0);

    // White noise through the two share filters.
    noiseRandomState = nextLcg (noiseRandomState);
    const auto white = lcgValue (noiseRandomState);
    const auto lowNoise = noiseLowPass.processSample (white);
    const auto highNoise = noiseHighPass.processSample (white);

    // Partials.
    double partialSum = 0.0;
    for (int k = 0; k < numPartials; ++k)
    {
        const auto kk = static_cast<size_t> (k);
        double multiplier = 0.0;
        if (harmonicMode == 3)
        {
            multiplier = partialRatios[kk];
        }
        else
        {
            const auto harmonic = static_cast<float> (partialHarmonicTable[kk]);
            auto stretched = harmonic;
            if (stretchFactor > 1.01f)
            {
                const auto share = stretchExponents[kk];
                // Blends the plain harmonic with its stretched multiple and rounds to a whole
                // number: harmonic 10 with share 0.5 and factor 1.2 gives 5 + 6 = 11.
                stretched = std::round ((1.0f - share) * harmonic + stretchFactor * harmonic * share);
            }
            const auto odd = static_cast<long> (stretched) % 2 != 0;
            // Mode 1 drops odd and mode 2 even numbers, judged after stretching. A dropped partial
            // also keeps its phase and LFO level where they are.
            if ((harmonicMode == 1 && odd) || (harmonicMode == 2 && ! odd))
                continue;
            multiplier = stretched;
        }

        // Partials at or above half the sample rate would alias. Drift counts here, so a partial
        // close to the limit can come and go.
        if (multiplier * frequency * drift >= 0.5 * sampleRate)
            continue;

        auto lfoLevel = 1.0f;
        // Each partial is half a radian behind its neighbour in the LFO's swing, so they don't all
        // rise and fall together.
        if (lfoPartialLevels > 0.001f)
            lfoLevel = 1.0f + lfoPartialLevels * std::sin (lfoValue * juce::MathConstants<float>::pi + static_cast<float> (k) * 0.5f);
        partialLfoLevels[kk] = partialLfoLevels[kk] * 0.995f + lfoLevel * 0.005f;

        partialSum += std::sin (partialPhases[kk]) * partialLevels[kk] * partialLfoLevels[kk];
        partialPhases[kk] += multiplier * increment * drift;
    }

    // Base waveform.
    const auto base = baseWaveformValue (baseWaveform, basePhase);
    if (baseWaveform >= 1)
    {
        basePhase += increment * drift;
        // One subtraction is enough as long as the increment stays below a full cycle.
        if (basePhase > twoPi)
            basePhase -= twoPi;
    }

    // Mix and saturation.
    float lowShare = 0.0f, highShare = 0.0f;
    for (int k = 0; k < numPartials; ++k)
    {
        // The two shares of a partial add up to its noise level: partial 0 feeds just the
        // low-passed noise, partial 31 just the high-passed.
        lowShare += noiseLevels[static_cast<size_t> (k)] * static_cast<float> (31 - k) / 31.0f;
        highShare += noiseLevels[static_cast<size_t> (k)] * static_cast<float> (k) / 31.0f;
    }
    const auto noiseMix = lowNoise * lowShare + highNoise * highShare;
    auto mix = 0.1f * static_cast<float> (base) + 0.1f * static_cast<float> (partialSum) + 0.1f * noiseSpectrogramLevel * noiseMix;
    // The generator advances only while this noise is on, so a render compared with this one has
    // to draw under the same condition.
    if (noiseLevel > 0.0f)
        mix += noiseLevel * (2.0f * uniformFromBits (random.nextInt()) - 1.0f);
    // Saturation acts before amplitude and velocity, so a quieter note keeps the same waveform.
    auto voiceSample = std::tanh (mix) * amplitude * velocityGain;

    // Steal crossfade: the first 16 partials of the snapshot fade out as the new note fades in.
    auto snapshotSample = 0.0f;
    if (crossfadeRemaining > 0)
    {
        double snapshotSum = 0.0;
        for (size_t k = 0; k < 16; ++k)
        {
            if (! crossfadeActive[k])
                continue;
            snapshotSum += std::sin (crossfadePhases[k]) * crossfadeAmplitudes[k];
            crossfadePhases[k] += crossfadeRatios[k] * crossfadePhaseIncrement;
        }
        const auto snapshotBase = baseWaveformValue (crossfadeBaseWaveform, crossfadeBasePhase);
        if (crossfadeBaseWaveform >= 1)
        {
            crossfadeBasePhase += crossfadePhaseIncrement;
            if (crossfadeBasePhase > twoPi)
                crossfadeBasePhase -= twoPi;
        }
        snapshotSample = (0.1f * static_cast<float> (snapshotBase) + 0.1f * static_cast<float> (snapshotSum)) * crossfadeLevel;
        // With a length of 4 the snapshot's share runs 1, 0.75, 0.5, 0.25 while the new note gets
        // the rest, so the two always sum to 1.
        const auto remaining = static_cast<float> (crossfadeRemaining) / static_cast<float> (crossfadeLength);
        voiceSample *= 1.0f - remaining;
        snapshotSample *= remaining;
        --crossfadeRemaining;
    }

    // Voice filter: new coefficients every 8 samples.
    if (sampleInBlock % 8 == 0)
    {
        if (performanceMode != 0)
            smoothedCutoff += (filterCutoff - smoothedCutoff) * 0.03f;
        else
            smoothedCutoff = filterCutoff;

        const auto highest = std::min (20000.0f, highestStableCutoff (sampleRate));
        // Velocity sensitivity 0 leaves the envelope's effect whole and 1 scales it by velocity;
        // 0.5 with velocity 0.8 gives 0.9.
        auto cutoff = smoothedCutoff + 10000.0f * lfoFilter
                      + filterEnvelopeValue * filterEnvAmount * (filterVelSensitivity * velocity + 1.0f - filterVelSensitivity);
        // The lower bound is limited too, because std::clamp requires it not to exceed the upper
        // one.
        cutoff = std::clamp (cutoff, std::min (20.0f, highest), highest);
        voiceFilter.setCutoffFrequency (cutoff);
    }

    return voiceFilter.processSample (voiceSample + snapshotSample);
}
}  // namespace pallastra::test
