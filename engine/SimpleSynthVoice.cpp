#include "SimpleSynthVoice.h"

SimpleSynthVoice::SimpleSynthVoice (SpectrogramBuffer* buffer, std::atomic<float>* sharedAnimationPosition, float* sharedAnimationSpeed)
    : spectrogramBuffer (buffer), animationPosition (sharedAnimationPosition), animationSpeed (sharedAnimationSpeed)
{
}

void SimpleSynthVoice::updateSpectrogramCopy()
{
    if (spectrogramBuffer == nullptr)
        return;

    const auto target = static_cast<size_t> (1 - copyIndex.load());
    {
        const std::lock_guard<std::mutex> lock (spectrogramBuffer->gridMutex);
        spectrumCopies[target] = spectrogramBuffer->spectrum;
        noiseCopies[target] = spectrogramBuffer->noiseSpectrum;
    }
    copyIndex.exchange (static_cast<int> (target));
}
