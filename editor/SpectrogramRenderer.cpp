/*
 * Runs the picture loop on its own thread: wait, take a back image, copy the inputs, draw,
 * publish, then ask for a repaint. The canvas is shared with the message thread, so grids are
 * copied under their mutex and the repaint is posted as a message. An exit request ends the wait
 * or the drawing, and the destructor waits for that.
 */
#include "SpectrogramRenderer.h"

#include "engine/PluginProcessor.h"

using pallastra::Param;

HalvornAudioProcessorEditor::SpectrogramRenderer::SpectrogramRenderer (SpectrogramComponent* canvasToDraw)
    : juce::Thread ("Spectrogram Renderer"), canvas (canvasToDraw), canvasReference (canvasToDraw)
{
}

HalvornAudioProcessorEditor::SpectrogramRenderer::~SpectrogramRenderer() { stop(); }

void HalvornAudioProcessorEditor::SpectrogramRenderer::stop()
{
    // The flag must be set before the wake-up, or the loop could wake, see no exit request and
    // wait again. The -1 means no time limit.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void HalvornAudioProcessorEditor::SpectrogramRenderer::run()
{
    while (! threadShouldExit())
    {
        // Waiting comes after each pass, so the period is 30 ms plus the drawing time. notify()
        // ends the wait early, hence the second exit check.
        wait (intervalMs);
        if (threadShouldExit())
            return;
        if (renderOnePass())
            postRepaint();
    }
}

pallastra::picture::Inputs HalvornAudioProcessorEditor::SpectrogramRenderer::gatherInputs() const
{
    pallastra::picture::Inputs in;
    {
        // Nothing else of a pass holds the lock: strokes wait at most for these two copies.
        const std::lock_guard<std::mutex> lock (canvas->spectrogramBuffer->gridMutex);
        in.spectrum = canvas->spectrogramBuffer->spectrum;
        in.noiseSpectrum = canvas->spectrogramBuffer->noiseSpectrum;
    }

    if (canvas->manualPartialGains != nullptr)
    {
        in.partialGains.emplace();
        std::copy (canvas->manualPartialGains, canvas->manualPartialGains + pallastra::numPartials, in.partialGains->begin());
    }
    in.analogAmount = canvas->analogAmount != nullptr ? canvas->analogAmount->load (std::memory_order_relaxed) : 0.0f;
    in.noiseDisplayScale = canvas->noiseDisplayScale != nullptr ? canvas->noiseDisplayScale->load (std::memory_order_relaxed) : 1.0f;
    in.partialWeight = canvas->processor.params.raw (Param::partialWeight);
    in.playFrame = canvas->animationFrame != nullptr ? canvas->animationFrame->load (std::memory_order_relaxed) : 0;
    in.timeSeconds = juce::Time::getMillisecondCounter() * 0.001;
    return in;
}

bool HalvornAudioProcessorEditor::SpectrogramRenderer::renderOnePass()
{
    // The back image's own size, not the canvas's bounds, which the message thread may be
    // changing right now.
    auto back = canvas->renderImages.takeBack();
    if (! back.image.isValid())
        return false;

    const auto inputs = gatherInputs();
    if (! pallastra::picture::renderPass (back.image, inputs, random, plan, [this] { return threadShouldExit(); }))
        return false;

    // Reached only by a complete pass; a stopped one has returned above, so its half-drawn image
    // is never published.
    canvas->renderImages.publish (back);
    return true;
}

void HalvornAudioProcessorEditor::SpectrogramRenderer::postRepaint()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->hasStopMessageBeenSent())
        return;

    // The safe pointer turns null if the canvas is deleted before this message runs.
    juce::MessageManager::callAsync ([target = canvasReference] {
        if (auto* c = target.getComponent())
            c->repaint();
    });
}
