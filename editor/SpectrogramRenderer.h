#pragma once

#include "PluginEditor.h"
#include "SpectrogramComponent.h"
#include "SpectrogramPicture.h"

// The editor's background thread that turns both grids into the canvas's picture every 30 ms:
// it copies the grids under the grid lock, draws into a render image nobody is showing, hands
// it to the canvas and asks the message thread to repaint.
//
// It is stopped by signalling and waiting for its loop to end (stop()), never by a timed
// stopThread, which kills a thread that overruns and can leave the grid lock locked and the
// canvas freed under a running pass. A pass checks the exit request between partials and dot
// columns, so closing the window stays quick.
class HalvornAudioProcessorEditor::SpectrogramRenderer : public juce::Thread
{
public:
    static constexpr int intervalMs = 30;

    explicit SpectrogramRenderer (SpectrogramComponent* canvasToDraw);
    ~SpectrogramRenderer() override;

    void run() override;

    // Asks the loop to end and waits until it has; safe to call more than once.
    void stop();

    // One pass into the canvas's next render image: false when there was nothing to draw into
    // or the pass was stopped.
    bool renderOnePass();

    // What a pass draws, read from the canvas and the processor now.
    pallastra::picture::Inputs gatherInputs() const;

    SpectrogramComponent* canvas;

private:
    void postRepaint();

    // Its own random source: the framework's shared one is not safe across threads.
    juce::Random random;
    pallastra::picture::Plan plan;
    // Made on the message thread, copied on this one: only the copy's count is touched here.
    const juce::Component::SafePointer<SpectrogramComponent> canvasReference;
};
