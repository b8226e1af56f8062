/*
 * Handles a voice's control side: note starts and stops, rate changes and the hand-over of grid
 * copies, leaving the sound itself to renderNextBlock. startNote and stopNote mostly set members
 * and envelope states that the next block reads. Notes that must end at once leave a snapshot of
 * their partials, which the render fades out. Grid data travels through three slots, one each for
 * the writer, the hand-over and the render, whose indices are exchanged atomically so the audio
 * thread takes no lock.
 */
#include "SimpleSynthVoice.h"

#include <algorithm>
#include <cmath>

using pallastra::numPartials;

SimpleSynthVoice::SimpleSynthVoice (SpectrogramBuffer* buffer, std::atomic<float>* sharedAnimationPosition, float* sharedAnimationSpeed)
    : spectrogramBuffer (buffer), animationPosition (sharedAnimationPosition), animationSpeed (sharedAnimationSpeed)
{
    if (buffer != nullptr)
        shared = &buffer->voiceSignals;
    partialLfoLevels.fill (1.0f);
    partialRatios = pallastra::inharmonicRatios;
    stretchExponents = pallastra::makeStretchExponents();
    partialWeights = pallastra::makePartialWeights (partialWeight);

    noiseLowPass.setType (pallastra::TptFilter::Type::lowpass);
    noiseHighPass.setType (pallastra::TptFilter::Type::highpass);
    prepareNoiseForms();
}

void SimpleSynthVoice::prepareNoiseForms() noexcept
{
    // The 0 picks the low-pass output and, below, 2 the high-pass. The forms are derived from the
    // coefficients, so they must be rebuilt whenever those change.
    pallastra::voice::makeFilterBlockForm (noiseLowPass.g, noiseLowPass.h, noiseLowPass.R2, 0, noiseLowForm);
    pallastra::voice::makeFilterBlockForm (noiseHighPass.g, noiseHighPass.h, noiseHighPass.R2, 2, noiseHighForm);
}

SimpleSynthVoice::~SimpleSynthVoice() = default;

bool SimpleSynthVoice::canPlaySound (juce::SynthesiserSound* sound) { return dynamic_cast<SimpleSynthSound*> (sound) != nullptr; }

void SimpleSynthVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*, int)
{

    // Every note of a non-legato mono line starts its envelopes from zero.
    if (mono && ! monoLegato)
    {
        ampEnvelope.reset();
        filterEnvelope.reset();
    }

    killing = false;
    killGain = 1.0f;
    // Restarts both the render's fast level attack, which covers the first 256 samples, and the
    // glide delay count.
    samplesSinceNoteOn = 0;
    basePhase = 0.0;

    if (animMode == 2)
        voiceAnimationPosition = 0.0f;

    // Note 60 with octaveShift 1 plays as 72: 440 x 2^(3/12), about 523.25 Hz.
    const auto playedNote = std::clamp (midiNoteNumber + 12 * octaveShift, 0, 127);
    targetFrequency = 440.0 * std::pow (2.0, (playedNote - 69) / 12.0);

    // Glide from wherever this voice was; a mono line that had fallen silent starts in tune.
    if (glideCoefficient <= 0.0f || (! isVoiceActive() && mono))
        currentFrequency = targetFrequency;

    // Must follow the glide decision above, which reads the envelope to learn whether the voice
    // was still sounding.
    ampEnvelope.noteOn();
    filterEnvelope.noteOn();

    smoothedCutoff = filterCutoff;
    velocityGain = noteVelocity * noteVelocity;
    velocity = noteVelocity;

    // The stretch follows the key played, not the octave-shifted note.
    stretchFactor = pallastra::stretchFactorForNote (midiNoteNumber);
    partialRatios = pallastra::inharmonicRatios;

    // A spread of 0.4 draws from 0.3 to 0.7, centred on 0.5; a spread of 0 stays in the middle.
    panTarget = 0.5f;
    if (stereoSpread > 0.0f)
        panTarget = random.nextFloat() * stereoSpread + (1.0f - stereoSpread) * 0.5f;

    noteHeld = true;
    partialLfoLevels.fill (1.0f);
}

void SimpleSynthVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        takeCrossfadeSnapshot();
        return;
    }

    if (ampEnvelope.isActive())
        ampEnvelope.noteOff();
    if (filterEnvelope.isActive())
        filterEnvelope.noteOff();

    noteHeld = false;
    crossfadeRemaining = 0;

    // A release time of zero makes the envelope idle at once. Otherwise the render frees the voice
    // after the release has run out.
    if (! ampEnvelope.isActive())
        clearCurrentNote();
}

void SimpleSynthVoice::endNoteWithCrossfade()
{
    if (! ampEnvelope.isActive() && ! killing)
        return;

    takeCrossfadeSnapshot();
    // A running kill fade also scaled the output by its gain once more.
    if (killing)
        crossfadeLevel *= killGain;

    // Reset only after the snapshot level has used killGain. The voice now counts as free, but the
    // nonzero crossfadeRemaining keeps the render off its idle path until the fade is done.
    ampEnvelope.reset();
    filterEnvelope.reset();
    killing = false;
    killGain = 1.0f;
    noteHeld = false;
    clearCurrentNote();
}

void SimpleSynthVoice::endAllNotesWithCrossfade (juce::Synthesiser& synth)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = synth.getVoice (i);
        if (auto* ours = dynamic_cast<SimpleSynthVoice*> (voice))
            ours->endNoteWithCrossfade();
        else if (voice != nullptr)
            voice->stopNote (1.0f, false);
    }
}

void SimpleSynthVoice::takeCrossfadeSnapshot()
{
    // currentAmplitude is already the squared envelope: velocity 0.5 and amplitude 0.8 give 0.25 x
    // 0.8 = 0.2.
    crossfadeLevel = velocityGain * currentAmplitude;
    const auto rate = getSampleRate();
    crossfadePhaseIncrement = rate > 0.0 ? juce::MathConstants<double>::twoPi * currentFrequency / rate : 0.0;
    crossfadeBaseWaveform = baseWaveform;
    crossfadeBasePhase = basePhase;

    // Built from the ending note's stretchFactor, so the snapshot has to be taken before startNote
    // replaces it.
    const auto table = pallastra::makePartialTable (harmonicMode, stretchFactor, stretchExponents, partialRatios);
    crossfadePhases = partialPhases;
    crossfadeAmplitudes = partialLevels;
    crossfadeRatios = table.multipliers;
    crossfadeActive = table.sounding;

    crossfadeRemaining = crossfadeLength;
}

bool SimpleSynthVoice::isVoiceActive() const { return ampEnvelope.isActive(); }

void SimpleSynthVoice::pitchWheelMoved (int newPitchWheelValue) { pitchWheel = newPitchWheelValue; }

void SimpleSynthVoice::controllerMoved (int, int) {}

void SimpleSynthVoice::setCurrentPlaybackSampleRate (double newRate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

    // The synthesiser announces rate 0 until it is prepared; keep the last usable values.
    if (newRate <= 0.0)
        return;

    // At 48 kHz a step is 1/2880. The render takes two steps per sample during a quick fade, so a
    // full fade lasts about 30 ms.
    killStep = 1.0f / (0.06f * static_cast<float> (newRate));
    crossfadeLength = static_cast<int> (0.001 * newRate);
    glideDelaySamples = static_cast<int> (0.05 * newRate);

    voiceFilter.prepare (newRate);
    noiseLowPass.prepare (newRate);
    noiseHighPass.prepare (newRate);

    // At low rates a fixed cutoff at or above half the rate would make the filter unstable.
    const auto stableLimit = pallastra::highestStableCutoff (newRate);
    noiseLowPass.setCutoffFrequency (std::min (400.0f, stableLimit));
    noiseHighPass.setCutoffFrequency (std::min (4000.0f, stableLimit));
    // The render filters whole groups of eight samples with these forms and the leftovers with the
    // filters' own coefficients, so both must match.
    prepareNoiseForms();

    voiceFilter.reset();
}

//==============================================================================
void SimpleSynthVoice::updateSpectrogramCopy()
{
    if (spectrogramBuffer == nullptr)
        return;

    // Held until the exchange is done, because writeCopy belongs to one writer at a time.
    const std::lock_guard<std::mutex> writer (copyWriterMutex);
    // The first refresh fills slot 2, publishes 2 | 4 = 6 and gets slot 1 back to write next.
    const auto slot = static_cast<size_t> (writeCopy);
    {
        const std::lock_guard<std::mutex> grid (spectrogramBuffer->gridMutex);
        spectrumCopies[slot] = spectrogramBuffer->spectrum;
        noiseCopies[slot] = spectrogramBuffer->noiseSpectrum;
    }
    // The copy published before, if the render never took it, becomes the next one to write.
    writeCopy = publishedCopy.exchange (writeCopy | freshCopy, std::memory_order_acq_rel) & copySlotMask;
}

int SimpleSynthVoice::takeLatestCopy() noexcept
{
    // Without the fresh mark a swap would bring back an older slot. With 6 published and slot 0
    // being read, the exchange leaves 0, unmarked, and the render reads slot 2.
    if ((publishedCopy.load (std::memory_order_acquire) & freshCopy) != 0)
    {
        const auto reading = copyIndex.load (std::memory_order_relaxed);
        copyIndex.store (publishedCopy.exchange (reading, std::memory_order_acq_rel) & copySlotMask, std::memory_order_relaxed);
    }
    return copyIndex.load (std::memory_order_relaxed);
}

const pallastra::Grid& SimpleSynthVoice::currentSpectrumCopy() const noexcept
{
    // Only looks: the fresh mark stays set, so the next block still takes the copy.
    const auto published = publishedCopy.load();
    const auto slot = (published & freshCopy) != 0 ? (published & copySlotMask) : copyIndex.load();
    return spectrumCopies[static_cast<size_t> (slot)];
}

const pallastra::Grid& SimpleSynthVoice::currentNoiseCopy() const noexcept
{
    const auto published = publishedCopy.load();
    const auto slot = (published & freshCopy) != 0 ? (published & copySlotMask) : copyIndex.load();
    return noiseCopies[static_cast<size_t> (slot)];
}
