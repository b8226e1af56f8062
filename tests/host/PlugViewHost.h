#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace pallastra::host
{
// Opens the plug-in's own editor view the way a VST3 host embeds it (an X11 window of the host,
// the plug-in's view inside), and resizes it as a host does: ask the view for an allowed size,
// size the host's frame to it, tell the view. Unlike the framework's own host window it can
// also read back the size the plug-in's editor actually has.
class PlugViewHost
{
public:
    // Needs an instance loaded from the bundle, with no editor of its own open.
    PlugViewHost (juce::AudioPluginInstance&, const juce::File& bundle);
    ~PlugViewHost();

    bool isOpen() const noexcept;
    const juce::String& error() const noexcept { return problem; }

    // The host frame's size and the size the view reports for the plug-in's editor.
    juce::Rectangle<int> hostSize() const;
    juce::Rectangle<int> viewSize() const;

    // Asks the view to constrain the size, applies the answer to the host frame and the view.
    void resizeAsHost (int width, int height);

    struct Internals;

private:
    std::unique_ptr<Internals> internals;
    juce::String problem;
};

// Lets queued messages and the plug-in's events run for a while.
void runMessageLoopFor (int milliseconds);
}  // namespace pallastra::host
