#include "DroppedImage.h"
#include "SpectrogramComponent.h"
#include "engine/PluginProcessor.h"

// Files dropped on the canvas: the first usable name of the drop wins. An audio file is
// analysed into both grids later; an image sets the partial grid from its brightness at once.

namespace
{
bool endsWithAny (const juce::String& name, std::initializer_list<const char*> extensions)
{
    for (const auto* extension : extensions)
        if (name.endsWithIgnoreCase (extension))
            return true;
    return false;
}

bool isAudioName (const juce::String& name) { return endsWithAny (name, { ".wav", ".aif", ".aiff", ".flac" }); }
bool isImageName (const juce::String& name) { return endsWithAny (name, { ".png", ".jpg", ".jpeg" }); }
}  // namespace

bool SpectrogramComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& name : files)
        if (isAudioName (name) || isImageName (name))
            return true;
    return false;
}

void SpectrogramComponent::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& name : files)
    {
        if (! juce::File::isAbsolutePath (name))
            continue;
        const juce::File file (name);

        if (isAudioName (name))
        {
            dropAudioFile (file);
            return;
        }
        if (isImageName (name) && dropImageFile (file))
            return;
    }
}

bool SpectrogramComponent::dropImageFile (const juce::File& file)
{
    const auto picture = pallastra::droppedimage::load (file);
    if (! picture.isValid())
        return false;

    processor.pushSpectrogramUndoState();
    const auto partials = pallastra::droppedimage::toPartialGrid (picture);
    {
        const std::lock_guard<std::mutex> lock (spectrogramBuffer->gridMutex);
        spectrogramBuffer->spectrum = partials;
    }
    processor.updateAllSynthVoicesSpectrogram();
    repaint();
    return true;
}

void SpectrogramComponent::dropAudioFile (const juce::File& file)
{
    // The analysis runs on a job the processor owns and returns at once; its result reaches
    // the grid through the processor's timer even if this window closes first.
    processor.analyzeAudioFileAndSetSpectrogram (file);

    juce::Component::SafePointer<SpectrogramComponent> canvas (this);
    juce::MessageManager::callAsync ([canvas] {
        if (canvas == nullptr)
            return;
        canvas->processor.updateAllSynthVoicesSpectrogram();
        canvas->repaint();
    });
}
