/*
 * Keeps snapshots of both grids on a stack in the shared buffer. Each function holds the grid
 * mutex throughout, so a snapshot pairs grids from the same moment.
 */
#include "UndoHistory.h"

#include "engine/PluginProcessor.h"

namespace pallastra::undo
{
void push (SpectrogramBuffer& buffer)
{
    const std::lock_guard<std::mutex> lock (buffer.gridMutex);
    auto& stack = buffer.undoStack;

    // Trims down to maxUndoStates - 1, so the push below lands on the limit: were it 3, a full
    // stack would keep its last 2.
    if (stack.size() >= SpectrogramBuffer::maxUndoStates)
        stack.erase (stack.begin(), stack.end() - static_cast<std::ptrdiff_t> (SpectrogramBuffer::maxUndoStates - 1));

    stack.push_back ({ buffer.spectrum, buffer.noiseSpectrum });
}

bool pop (SpectrogramBuffer& buffer)
{
    const std::lock_guard<std::mutex> lock (buffer.gridMutex);
    auto& stack = buffer.undoStack;

    if (stack.empty())
        return false;

    buffer.spectrum = stack.back().spectrum;
    buffer.noiseSpectrum = stack.back().noiseSpectrum;
    stack.pop_back();
    return true;
}
}  // namespace pallastra::undo

void HalvornAudioProcessor::pushSpectrogramUndoState() { pallastra::undo::push (spectrogramBuffer); }

void HalvornAudioProcessor::popSpectrogramUndoState() { (void) pallastra::undo::pop (spectrogramBuffer); }
