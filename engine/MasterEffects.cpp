/*
 * Runs a block in place through a tape delay, a reverb and a gain ramp, and leaves out work where
 * input and effect state are known to be zero. process picks the route: the sample loop or
 * advanceSilentTapeDelay for the delay, then either an early return or the reverb and the gain.
 * The counters in TailState link the blocks: the loops count quiet samples, clear a tail when
 * enough have passed, and set the flags that let later blocks skip. prepare comes first, as it
 * sizes the line from which the delay's quiet run is measured.
 */
#include "MasterEffects.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace pallastra
{
namespace
{
// Kept just below Nyquist so the feedback filter stays stable at low sample rates.
constexpr double highestCutoffShareOfRate = 0.49;

// Infinity would pass through jmax, so finiteness is tested first; NaN, infinities and negatives
// all become 0.
float finiteNonNegative (float value) noexcept { return std::isfinite (value) ? juce::jmax (0.0f, value) : 0.0f; }

bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }
    return true;
}
}  // namespace

int maximumDelaySamplesAt (double sampleRate) noexcept
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return shortestDelayLineSamples;
    const auto atRate = std::ceil (longestDelaySeconds * sampleRate);
    // Compared as a double, before the cast. 44.1 kHz needs 88200 and gets the minimum of 96000;
    // 96 kHz gets 192000.
    return atRate > shortestDelayLineSamples ? static_cast<int> (atRate) : shortestDelayLineSamples;
}

double reverbDecaySeconds (float roomSize, double decibels) noexcept
{
    constexpr double longestCombSeconds = 1640.0 / 44100.0;
    // The upper limit keeps the logarithm below 0, so the division stays finite. Size 0.5 gives
    // 0.84, about 1.51 dB lost per pass; 140 dB then take about 92 passes of 37 ms, or 3.4 s.
    const auto recirculation = juce::jlimit (0.0, 0.999, 0.28 * static_cast<double> (roomSize) + 0.7);
    return decibels / (-20.0 * std::log10 (recirculation)) * longestCombSeconds;
}

float glideDelay (float smoothed, float target, int steps) noexcept
{
    for (int i = 0; i < steps; ++i)
    {
        const auto next = glideDelayStep (smoothed, target);
        if (next == smoothed)
            break;
        // Rounding can leave the glide swapping between two values for ever. The steps still to
        // take decide where it ends: with 3 left it goes next, smoothed, next, so an odd count
        // returns next. The result equals that of running every step.
        if (glideDelayStep (next, target) == smoothed)
            return (steps - i) % 2 == 1 ? next : smoothed;
        smoothed = next;
    }
    return smoothed;
}

int lastSoundingSample (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Silence first, the usual answer: the bits of every sample but their signs, ored.
    uint32_t any = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);
            // Dropping the sign bit makes -0.0 count as silence, while a NaN still counts as
            // sound.
            any |= bits & 0x7fffffffu;
        }
    }
    if (any == 0)
        return -1;

    int last = -1;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        // Stops at the best index so far, as a later channel matters only if it sounds beyond it.
        for (int i = buffer.getNumSamples() - 1; i > last; --i)
            if (samples[i] != 0.0f)
            {
                last = i;
                break;
            }
    }
    return last;
}

int delaySyncIndex (float delayTimeMs) noexcept
{
    // Spreads 1 to 2000 ms over 0 to 11.99, so the top still truncates to 11, the last table
    // entry. 500 ms gives 2.99 and so index 2. Times outside the range are clamped below.
    const auto scaled = (static_cast<double> (delayTimeMs) - 1.0) * 11.99 / 1999.0;
    if (! std::isfinite (scaled))
        return 0;
    return static_cast<int> (juce::jlimit (0.0, 11.0, scaled));
}

float delayTargetSamples (float delayTimeMs, bool tempoSync, double tempo, double sampleRate) noexcept
{
    double seconds = delayTimeMs / 1000.0;
    if (tempoSync)
    {
        const auto bpm = tempoOrDefault ({ std::nullopt, tempo, false });
        // When synced, the time in ms only picks the note value: 500 ms selects 0.125 beats, which
        // at 120 bpm is 0.0625 s, or 3000 samples at 48 kHz.
        seconds = delaySyncBeats[static_cast<size_t> (delaySyncIndex (delayTimeMs))] * 60.0 / bpm;
    }
    return finiteNonNegative (static_cast<float> (seconds * sampleRate));
}

float masterGainFor (float masterGainDb) noexcept { return std::pow (10.0f, masterGainDb / 20.0f); }

float delayFeedbackCutoff (float delayFeedback, double sampleRate) noexcept
{
    const auto cutoff = 6000.0f - 3500.0f * delayFeedback / 0.95f;
    // At 8 kHz the cap is 3920 Hz, which takes over for feedback below about 0.56.
    return juce::jmin (cutoff, static_cast<float> (highestCutoffShareOfRate * sampleRate));
}

juce::Reverb::Parameters reverbParametersFor (float size, float time, float mix) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = size;
    // Time changes only the damping. The room size alone sets the decay that reverbDecaySeconds
    // works out, so the hold before clearing does not depend on time.
    p.damping = 0.9f * time;
    p.wetLevel = mix;
    p.dryLevel = 1.0f - mix;
    p.width = size;
    p.freezeMode = 0.0f;
    return p;
}

MasterSettings readMasterSettings (const ParameterRefs& params) noexcept
{
    MasterSettings s;
    s.reverbSize = params.raw (Param::reverbSize);
    s.reverbTime = params.raw (Param::reverbTime);
    s.reverbMix = params.raw (Param::reverbMix);
    s.delayTime = params.raw (Param::delayTime);
    s.delayFeedback = params.raw (Param::delayFeedback);
    s.delayMix = params.raw (Param::delayMix);
    s.delayTempoSync = params.rawBool (Param::delayTempoSync);
    s.dropoutAmount = params.raw (Param::dropoutAmt);
    s.masterGainDb = params.raw (Param::masterGain);
    return s;
}

void MasterSection::prepare (const juce::dsp::ProcessSpec& spec)
{
    reverb.prepare (spec);

    // Two lines and two filter states whatever the bus: the section runs at most two
    // channels, and a buffer wider than the prepared bus can then never index past them.
    auto stereo = spec;
    stereo.numChannels = 2;
    // The maximum has to be set before setLineDelay, which clamps to it, and before
    // markTailsCleared, which reads the line length from it.
    tapeDelay.setMaximumDelayInSamples (maximumDelaySamplesAt (spec.sampleRate));
    tapeDelay.prepare (stereo);
    setLineDelay (0.5f * static_cast<float> (spec.sampleRate));
    delayFeedbackFilter.prepare (stereo);

    lastDelayOutput.fill (0.0f);

    // Everything starts cleared, the reverb's smoothing at rest.
    tails.sampleRate = spec.sampleRate;
    tails.reverbSmoothing = 0;
    markTailsCleared();
}

void MasterSection::markTailsCleared() noexcept
{
    // A cleared line counts as already full of quiet writes. The reverb's runs start at 0 instead,
    // because they are counted only while reverbSilent is false.
    tails.delayQuietRun = delayLineLength();
    tails.delaySilent = true;
    tails.reverbSilentRun = 0;
    tails.reverbQuietRun = 0;
    tails.reverbSilent = true;
}

void MasterSection::updateParametersOnChange (const MasterSettings& settings, double sampleRate, SentEffectParameters sent)
{
    if (settings.reverbSize != sent.reverbSize || settings.reverbTime != sent.reverbTime || settings.reverbMix != sent.reverbMix)
    {
        reverb.setParameters (reverbParametersFor (settings.reverbSize, settings.reverbTime, settings.reverbMix));
        // processReverb counts this down, and process does not skip the reverb before it reaches
        // 0, since a skipped block would leave the ramps standing. At 48 kHz it is 480 samples.
        tails.reverbSmoothing = static_cast<int> (std::floor (0.01 * sampleRate));  // the framework's 10 ms ramps
        sent.reverbSize = settings.reverbSize;
        sent.reverbTime = settings.reverbTime;
        sent.reverbMix = settings.reverbMix;
    }

    // Only the feedback is compared, so a new sample rate alone does not resend the cutoff; the
    // sent copy has to be reset for that.
    if (settings.delayFeedback != sent.delayFeedback)
    {
        delayFeedbackFilter.setCutoffFrequency (delayFeedbackCutoff (settings.delayFeedback, sampleRate));
        sent.delayFeedback = settings.delayFeedback;
    }
}

bool MasterSection::process (juce::AudioBuffer<float>& buffer, const MasterSettings& settings, float delayTarget) noexcept
{
    const auto gain = masterGainFor (settings.masterGainDb);
    // The gain ramps between these two values during the block, so a tail must be quiet under the
    // louder one.
    const auto gainAfter = juce::jmax (gain, previousMasterGain);
    const auto skipping = tails.ending == TailEnding::clearAndSkip;

    // Silence through silent effects comes out as silence: only what it carries forward moves.
    // The block is scanned for sound once as it enters the delay (only when the delay could be
    // skipped) and once as it enters the reverb (only when the delay ran over it).
    const auto delaySkipped = skipping && tails.delaySilent && lastSoundingSample (buffer) < 0;
    // Stays -1 when the delay is skipped, because the buffer was just found silent and nothing has
    // written to it.
    auto reverbInputLastSounding = -1;
    if (delaySkipped)
    {
        advanceSilentTapeDelay (buffer.getNumSamples(), delayTarget);
    }
    else
    {
        processTapeDelay (buffer, settings, delayTarget, gainAfter);
        reverbInputLastSounding = lastSoundingSample (buffer);
    }

    const auto reverbAtRest = tails.reverbSilent && tails.reverbSmoothing <= 0;
    if (skipping && reverbAtRest && reverbInputLastSounding < 0)
    {
        // Moves on as applyMasterGain would have moved it; otherwise the next sounding block would
        // ramp from an outdated gain.
        previousMasterGain = gain;
        return true;
    }

    processReverb (buffer, reverbInputLastSounding, gainAfter);
    applyMasterGain (buffer, gain);
    return false;
}

void MasterSection::setTapeModulators() noexcept
{
    // Wow, flutter, slow drift and dropout; set every block so nothing else can retune them.
    constexpr struct
    {
        int wave;
        float frequency;
    } modulatorSettings[] = { { LFO::sine, 0.5f }, { LFO::randomGlide, 14.5f }, { LFO::randomGlide, 2.1f }, { LFO::randomGlide, 1.2f } };

    for (size_t i = 0; i < tapeModulators.size(); ++i)
    {
        tapeModulators[i]->wave = modulatorSettings[i].wave;
        tapeModulators[i]->frequency = modulatorSettings[i].frequency;
    }
}

void MasterSection::setLineDelay (float samples) noexcept
{
    // Modulation can ask for up to 0.5 % more than the glided delay, so a target at the line's
    // maximum would overshoot without this clamp. Non-finite requests become 0.
    tapeDelay.setDelay (juce::jlimit (0.0f, static_cast<float> (tapeDelay.getMaximumDelayInSamples()), finiteNonNegative (samples)));
}

void MasterSection::processTapeDelay (juce::AudioBuffer<float>& buffer, const MasterSettings& settings, float delayTarget,
                                      float gainAfter) noexcept
{
    setTapeModulators();

    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    if (numChannels == 0)
        return;

    const auto target = finiteNonNegative (delayTarget);
    // Each glide step keeps 0.999 of the old value, so a NaN or infinity would never leave by
    // itself.
    if (! std::isfinite (smoothedDelaySamples))
        smoothedDelaySamples = target;

    auto& wow = *tapeModulators[0];
    auto& flutter = *tapeModulators[1];
    auto& drift = *tapeModulators[2];
    auto& dropout = *tapeModulators[3];
    const auto feedbackAmount = settings.delayFeedback;
    const auto mix = settings.delayMix;
    // With one channel both pointers refer to channel 0, so an absent channel 1 is never
    // requested.
    float* const channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (numChannels - 1) };
    const auto lineLength = delayLineLength();
    const auto tailEnds = tails.ending != TailEnding::ringForEver;
    // At unity gain this is about 5e-7. The floor under the gain avoids dividing by 0 when the
    // output is muted.
    const auto quietLevel = quietTailLevel / (delayLineHeadroom * juce::jmax (gainAfter, 1.0e-9f));
    auto quietRun = tails.delayQuietRun;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        smoothedDelaySamples = glideDelayStep (smoothedDelaySamples, target);

        const auto m0 = wow.process();
        const auto m1 = flutter.process();
        const auto m2 = drift.process();
        // The depths add up to 0.005 at most, so a delay of 24000 samples moves by up to 120
        // either way. advanceSilentTapeDelay repeats this formula and must be changed with it.
        setLineDelay (smoothedDelaySamples * (1.0f + 0.001f * m0 + 0.004f * (0.3f * m1 + 0.7f * m2)));

        const auto firstDelayed = tapeDelay.popSample (0);
        const auto m3 = dropout.process();
        const auto half = (m3 + 1.0f) / 2.0f;
        // Squaring keeps the gain near 1 for much of the modulator's range: at amount 0.8, m3 = 0
        // gives 0.8 and m3 = 1 gives 0.2.
        const auto dropoutGain = 1.0f - half * half * settings.dropoutAmount;

        auto quiet = true;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto delayed = ch == 0 ? firstDelayed : tapeDelay.popSample (ch);
            // Feeds back the line's output from the previous sample. Saturation comes before the
            // feedback amount and the filter, so what enters the filter stays within plus or minus
            // feedbackAmount.
            const auto feedback = delayFeedbackFilter.processSample (ch, saturate (dropoutGain * lastDelayOutput[(size_t) ch]) * feedbackAmount);

            auto* samples = channels[ch];
            const auto dry = samples[i];
            // A non-finite sample is never stored: it would ring in the line for ever.
            const auto recirculated = feedback + dry;
            const auto written = std::isfinite (recirculated) ? recirculated : 0.0f;
            tapeDelay.pushSample (ch, written);
            lastDelayOutput[(size_t) ch] = delayed;
            // One channel with any input, or with a loud write, is enough to make the whole sample
            // count as not quiet.
            quiet = quiet && dry == 0.0f && std::abs (written) < quietLevel;

            samples[i] = dry * (1.0f - mix) + delayed * mix;
        }

        // A whole line of quiet writes: what still recirculates is cleared.
        if (! tailEnds)
            continue;
        // Capped at the line length, so the count cannot overflow in a long silence. The clear
        // below happens once, as it needs delaySilent to be false and then sets it.
        quietRun = quiet ? juce::jmin (quietRun + 1, lineLength) : 0;
        if (! quiet)
            tails.delaySilent = false;
        else if (quietRun >= lineLength && ! tails.delaySilent)
            clearDelayTail();
    }
    tails.delayQuietRun = quietRun;
}

void MasterSection::clearDelayTail() noexcept
{
    // delaySilent promises zeros in the line, the filter and the remembered outputs alike, so the
    // three are cleared together; a skipped block would ignore anything left in one of them.
    tapeDelay.reset();
    delayFeedbackFilter.reset();
    lastDelayOutput.fill (0.0f);
    tails.delaySilent = true;
}

void MasterSection::advanceSilentTapeDelay (int numSamples, float delayTarget) noexcept
{
    setTapeModulators();
    // LFO::advance needs at least one sample.
    if (numSamples <= 0)
        return;

    const auto target = finiteNonNegative (delayTarget);
    if (! std::isfinite (smoothedDelaySamples))
        smoothedDelaySamples = target;
    smoothedDelaySamples = glideDelay (smoothedDelaySamples, target, numSamples);

    // The line's delay as the block's last sample sets it.
    const auto m0 = tapeModulators[0]->advance (numSamples);
    const auto m1 = tapeModulators[1]->advance (numSamples);
    const auto m2 = tapeModulators[2]->advance (numSamples);
    setLineDelay (smoothedDelaySamples * (1.0f + 0.001f * m0 + 0.004f * (0.3f * m1 + 0.7f * m2)));
    // The value is not needed, but phase and random draws must move on, or the dropouts after a
    // skipped block would differ from those of the full loop.
    tapeModulators[3]->advance (numSamples);
}

void MasterSection::processReverb (juce::AudioBuffer<float>& buffer, int lastSounding, float gainAfter) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    if (numChannels == 0 || buffer.getNumSamples() == 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels),
                                        static_cast<size_t> (buffer.getNumSamples()));
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    // Counted after processing, since the ramps have just moved by this many samples.
    tails.reverbSmoothing = juce::jmax (0, tails.reverbSmoothing - buffer.getNumSamples());

    // A non-finite input reaches the reverb's tanks at once; clear them so it cannot ring on.
    if (! allFinite (buffer, numChannels))
        reverb.reset();

    if (tails.ending == TailEnding::ringForEver)
        return;
    if (lastSounding >= 0)
    {
        // Both runs restart behind the last sounding sample: if that is index 99 of 512, counting
        // starts at 100 and covers 412 samples.
        tails.reverbSilentRun = 0;
        tails.reverbQuietRun = 0;
        tails.reverbSilent = false;
    }
    if (! tails.reverbSilent)
        clearQuietReverbTail (buffer, lastSounding + 1, gainAfter);
}

// Counts the silent input from `firstSilent` on; where the tail has been quiet long enough, or
// has had time to decay whatever its level, the state is cleared and the rest of the block is 0.
void MasterSection::clearQuietReverbTail (juce::AudioBuffer<float>& buffer, int firstSilent, float gainAfter) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());
    const auto& parameters = reverb.getParameters();
    // At zero wet level the output says nothing about the tail, so only the decay hold can end it.
    const auto heard = parameters.wetLevel > 0.0f;
    const auto quietHold = static_cast<int> (std::ceil (quietTailSeconds * tails.sampleRate));
    // The limit of 1e9 keeps the cast within int. At size 0.5 and 48 kHz the hold is about 165000
    // samples, against 9600 for the quiet hold.
    const auto decayHold = static_cast<int> (juce::jmin (1.0e9, std::ceil (reverbDecaySeconds (parameters.roomSize, tailDecayDecibels) * tails.sampleRate)));
    // No headroom factor as in the delay: only the master gain follows the reverb's output.
    const auto quietLevel = quietTailLevel / juce::jmax (gainAfter, 1.0e-9f);

    auto silentRun = tails.reverbSilentRun;
    auto quietRun = tails.reverbQuietRun;
    const auto n = buffer.getNumSamples();
    for (int i = firstSilent; i < n; ++i)
    {
        auto quiet = heard;
        for (int ch = 0; ch < numChannels; ++ch)
            quiet = quiet && std::abs (buffer.getSample (ch, i)) < quietLevel;
        silentRun = juce::jmin (silentRun + 1, decayHold);
        quietRun = quiet ? juce::jmin (quietRun + 1, quietHold) : 0;

        if (quietRun >= quietHold || silentRun >= decayHold)
        {
            reverb.reset();
            // Sample i keeps its value and the clearing starts behind it; at the block's last
            // sample the length is 0.
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::clear (buffer.getWritePointer (ch, i + 1), n - i - 1);
            tails.reverbSilent = true;
            break;
        }
    }
    // Kept between blocks, because a hold usually spans many of them. After a clear they stay as
    // they are until the next sound resets them.
    tails.reverbSilentRun = silentRun;
    tails.reverbQuietRun = quietRun;
}

void MasterSection::applyMasterGain (juce::AudioBuffer<float>& buffer, float gain) noexcept
{
    const auto n = buffer.getNumSamples();

    if (n > 0)
    {
        const auto change = gain - previousMasterGain;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            // Sample i gets i/n of the change: from 0 to 1 over 4 samples the gains are 0, 0.25,
            // 0.5 and 0.75. The next block starts exactly at the new gain, so the ramps join
            // without a repeated step.
            for (int i = 0; i < n; ++i)
                samples[i] *= previousMasterGain + static_cast<float> (i) * change / static_cast<float> (n);
        }
    }
    previousMasterGain = gain;
}

void MasterSection::clearTails() noexcept
{
    reverb.reset();
    tapeDelay.reset();
    delayFeedbackFilter.reset();
    lastDelayOutput.fill (0.0f);
    // Leaves reverbSmoothing alone, so parameter ramps still under way keep the reverb running
    // until they end.
    markTailsCleared();
}

void MasterSection::snapDelay (float delayTarget) noexcept
{
    // Sets the glide state as well as the line; with the line alone, the next block would glide on
    // from the old delay.
    smoothedDelaySamples = finiteNonNegative (delayTarget);
    setLineDelay (smoothedDelaySamples);
}
}  // namespace pallastra
