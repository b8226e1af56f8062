/*
 * Passes finished pictures between two threads by handing out slot numbers under one mutex. A
 * render pass calls takeBack, draws without the lock, then calls publish; a reader keeps the
 * FrontView from viewFront, whose destructor gives its count back through endView. The generation
 * number, raised by resize, ties a handle to the set of images it came from.
 */
#include "RenderImageExchange.h"

namespace pallastra
{
void RenderImageExchange::resize (int width, int height)
{
    // Allocated and cleared before the lock, so the other thread waits only for the swap.
    std::array<juce::Image, numImages> fresh;
    for (auto& image : fresh)
        image = juce::Image (juce::Image::ARGB, width, height, true);

    const std::lock_guard<std::mutex> lock (mutex);
    images.swap (fresh);
    views.fill (0);
    front = 0;
    drawing = -1;
    ++generation;
    // The old images go with `fresh`, after the lock; one the renderer still draws into lives
    // on in its own handle.
}

RenderImageExchange::FrontView RenderImageExchange::viewFront()
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (front < 0)
        return { this, {}, -1, generation };
    ++views[static_cast<size_t> (front)];
    return { this, images[static_cast<size_t> (front)], front, generation };
}

void RenderImageExchange::endView (int slot, unsigned viewGeneration)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // resize has already zeroed the counts, so a view from before it must not subtract: a count of
    // -1 would keep takeBack from choosing that slot.
    if (slot >= 0 && viewGeneration == generation)
        --views[static_cast<size_t> (slot)];
}

RenderImageExchange::BackImage RenderImageExchange::takeBack()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // With front 0 and slot 1 still being viewed, this picks slot 2.
    for (int slot = 0; slot < numImages; ++slot)
        if (slot != front && views[static_cast<size_t> (slot)] == 0 && images[static_cast<size_t> (slot)].isValid())
        {
            drawing = slot;
            return { images[static_cast<size_t> (slot)], slot, generation };
        }
    return {};
}

void RenderImageExchange::publish (const BackImage& drawn)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (drawn.generation == generation && drawn.slot == drawing)
    {
        front = drawn.slot;
        drawing = -1;
        ++published;
    }
}

unsigned RenderImageExchange::publishedPictures()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return published;
}

RenderImageExchange::FrontView::FrontView (RenderImageExchange* o, juce::Image i, int s, unsigned g)
    : owner (o), picture (std::move (i)), slot (s), generation (g)
{
}

// Clears the source's owner, so that one of the two objects gives the count back, not both.
RenderImageExchange::FrontView::FrontView (FrontView&& other) noexcept
    : owner (std::exchange (other.owner, nullptr)), picture (std::move (other.picture)), slot (other.slot), generation (other.generation)
{
}

RenderImageExchange::FrontView::~FrontView()
{
    if (owner != nullptr)
        owner->endView (slot, generation);
}
}  // namespace pallastra
