#include "PluginProcessor.h"

#include <algorithm>

// The message-thread timer: serves what must not run on the audio thread. Each tick tries
// every step in order; applying a pending analysis comes last.
void HalvornAudioProcessor::timerCallback()
{
    applyPendingSpectrogramFrames();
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
