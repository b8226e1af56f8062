#include "PluginProcessor.h"

#include "MillisecondDeadline.h"

#include <algorithm>
#include <cstdlib>

using pallastra::Param;

// The message-thread timer: serves what must not run on the audio thread. Each tick tries
// every step, in this order, whatever the others did.
void HalvornAudioProcessor::timerCallback()
{
    logCompletedMidiLearnMappings();
    restoreParkedBaseWaveform();
    rebuildVoicesWhenRequested();
    serveClearRequest();
    serveUndoRequest();
    serveRandomPatternRequest();
    applyPendingSpectrogramFrames();
    params.announceSnappedSwitches();
}

// The base waveform parked for a voice rebuild (block callback) or a preset load comes back
// once its second is over. The host hears the change.
void HalvornAudioProcessor::restoreParkedBaseWaveform()
{
    // A host state restore on another thread waits, so its waveform is never overwritten.
    const std::lock_guard<std::mutex> lock (baseWaveformRestoreMutex);

    auto deadline = baseWaveformRestoreTime.load();
    if (deadline == 0 || ! baseWaveformParkIsOver (deadline))
        return;

    // Whoever clears the deadline restores; a park renewed meanwhile waits for its own time.
    if (! baseWaveformRestoreTime.compare_exchange_strong (deadline, 0))
        return;

    restoringBaseWaveform.store (parkedBaseWaveform.load());
    const auto parked = parkedBaseWaveform.exchange (-1);
    if (parked >= 0)
        params.setAndNotify (Param::baseWaveform, static_cast<float> (parked));
    restoringBaseWaveform.store (-1);
}

void HalvornAudioProcessor::rebuildVoicesWhenRequested()
{
    if (! voicesNeedRebuild.exchange (false))
        return;

    const auto mono = params.rawBool (Param::mono);
    const auto monoLegato = params.rawBool (Param::monoLegato);
    const auto index = params.rawInt (Param::voiceCount);

    rebuildVoices (mono, index, [this, mono, monoLegato] (SimpleSynthVoice& voice) {
        voice.mono = mono;
        voice.monoLegato = monoLegato;
        voice.animMode = params.rawInt (Param::animMode);
        voice.animLoop = params.raw (Param::animLoop) > 0.5f;
        voice.octaveShift = params.rawInt (Param::octaveShift);
        voice.updateSpectrogramCopy();
    });
    // No change message: nothing the editor shows has changed.
}

void HalvornAudioProcessor::rebuildVoices (bool mono, int voiceCountIndex, const VoiceConfiguration& configure)
{
    swapInVoices (makeVoices (mono, voiceCountIndex, configure));
}

// Built and configured while blocks keep running on the old voices.
HalvornAudioProcessor::VoiceList HalvornAudioProcessor::makeVoices (bool mono, int voiceCountIndex, const VoiceConfiguration& configure)
{
    const auto index = static_cast<size_t> (juce::jlimit (0, static_cast<int> (pallastra::voiceCountTable.size()) - 1, voiceCountIndex));
    const auto count = mono ? 1 : pallastra::voiceCountTable[index];

    VoiceList voices;
    voices.reserve (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
    {
        voices.push_back (std::make_unique<SimpleSynthVoice> (&spectrogramBuffer, &animationPosition, &animationSpeed));
        if (configure)
            configure (*voices.back());
    }
    return voices;
}

// The audio thread waits only for the swap.
void HalvornAudioProcessor::swapInVoices (VoiceList voices)
{
    const juce::ScopedLock lock (getCallbackLock());
    SimpleSynthVoice::endAllNotesWithCrossfade (synth);
    synth.clearVoices();
    for (auto& voice : voices)
    {
        startFromPushedValues (*voice);
        synth.addVoice (voice.release());
    }
    invalidateVoiceCachesAfterRebuild();
}

// The values the block callback pushes only when they change: a new voice starts with the
// ones it last pushed (the parameter's, before any block), so the next block pushes whatever
// changed since, and the voices always play the current performance mode, base waveform and
// octave shift, never a base waveform parked meanwhile. Under the callback lock.
void HalvornAudioProcessor::startFromPushedValues (SimpleSynthVoice& voice) const noexcept
{
    const auto& cached = cachedVoiceParameters;
    voice.performanceMode = cached.cachedPerformanceMode >= 0 ? cached.cachedPerformanceMode : params.rawInt (Param::performanceMode);
    voice.baseWaveform = cached.cachedBaseWaveform >= 0 ? cached.cachedBaseWaveform : params.rawInt (Param::baseWaveform);
    const auto octaveKnown = std::abs (cached.cachedOctaveShift) <= 3;  // a preset load marks it unknown
    voice.octaveShift = octaveKnown ? cached.cachedOctaveShift : params.rawInt (Param::octaveShift);
}

// Under the callback lock, so no block can overwrite them: the next block pushes these
// groups into the new voices, whatever values the new voices were built with.
void HalvornAudioProcessor::invalidateVoiceCachesAfterRebuild() noexcept
{
    auto& cached = cachedVoiceParameters;
    cached.cachedAmpEnvelope = { -1.0f, -1.0f, -1.0f, -1.0f };
    cached.cachedFilterEnvelope = { -1.0f, -1.0f, -1.0f, -1.0f };
    cached.cachedFilterType = -1;
    cached.cachedFilterCutoff = -1.0f;
    cached.cachedFilterResonance = -1.0f;
    cached.cachedFilterEnvAmount = -1.0f;
    cached.cachedFilterVelSensitivity = -1.0f;
    cached.cachedPartialDecay = -1.0f;
    cached.cachedAnalogness = -1.0f;
    cached.cachedNoise = -1.0f;
    cached.cachedGlissando = -1.0f;
    cached.cachedHarmonicMode = -1;
    cached.cachedAnimMode = -1;
}

void HalvornAudioProcessor::serveClearRequest()
{
    if (! clearRequested.exchange (false))
        return;

    pushSpectrogramUndoState();
    {
        const std::lock_guard<std::mutex> gridLock (spectrogramBuffer.gridMutex);
        spectrogramBuffer.spectrum.fill (0.0f);
        spectrogramBuffer.noiseSpectrum.fill (0.0f);
    }
    updateSpectrogramStateFromBuffer();
    updateAllSynthVoicesSpectrogram();
    sendChangeMessage();
}

// Also with an empty history: the mirror, the voices and the editor are brought up to date.
void HalvornAudioProcessor::serveUndoRequest()
{
    if (! undoRequested.exchange (false))
        return;

    popSpectrogramUndoState();
    updateSpectrogramStateFromBuffer();
    updateAllSynthVoicesSpectrogram();
    sendChangeMessage();
}

void HalvornAudioProcessor::serveRandomPatternRequest()
{
    if (generatePatternRequested.exchange (false))
        generateRandomPatternInternal();
}

void HalvornAudioProcessor::applyPendingSpectrogramFrames()
{
    {
        const std::lock_guard<std::mutex> pendingLock (pendingSpectrogramMutex);
        if (pendingSpectrogram == nullptr)
            return;

        auto& pending = *pendingSpectrogram;
        // One frame per grid lock, so painting and the voices' copies are never held up long.
        for (int copied = 0; copied < pendingFramesPerTick && pending.nextFrame < pallastra::numFrames; ++copied)
        {
            const auto first = static_cast<size_t> (pallastra::cellIndex (pending.nextFrame++, 0));
            const std::lock_guard<std::mutex> gridLock (spectrogramBuffer.gridMutex);
            std::copy_n (pending.spectrum.begin() + static_cast<std::ptrdiff_t> (first), pallastra::numPartials,
                         spectrogramBuffer.spectrum.begin() + static_cast<std::ptrdiff_t> (first));
            std::copy_n (pending.noiseSpectrum.begin() + static_cast<std::ptrdiff_t> (first), pallastra::numPartials,
                         spectrogramBuffer.noiseSpectrum.begin() + static_cast<std::ptrdiff_t> (first));
        }

        if (pending.nextFrame < pallastra::numFrames)
            return;

        pendingSpectrogram.reset();
        startTimer (timerIntervalMs);
    }

    // The voices keep their previous copies until the whole result is in the grid.
    updateAllSynthVoicesSpectrogram();
    sendChangeMessage();
}
