#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <mutex>

namespace pallastra
{
// Hands the renderer thread's pictures to the canvas. Three images of the canvas's size: the
// front one (the newest complete picture), possibly one that paint is reading, and one the
// renderer draws into. Neither side writes, reads or frees pixels the other one uses: the lock
// guards only the handles, never any drawing, and a resize replaces the images while whoever
// still holds an old one keeps it alive until they let go.
class RenderImageExchange
{
public:
    // Message thread: new transparent images of this size; the front one stays empty until
    // the renderer's next pass. A picture being drawn at the old size is thrown away.
    void resize (int width, int height);

    // Message thread: the newest complete picture, invalid before the first resize. While the
    // returned view lives, the renderer draws into other images.
    class FrontView
    {
    public:
        FrontView (FrontView&&) noexcept;
        FrontView& operator= (FrontView&&) = delete;
        ~FrontView();
        const juce::Image& image() const noexcept { return picture; }

    private:
        friend class RenderImageExchange;
        FrontView (RenderImageExchange*, juce::Image, int slot, unsigned generation);
        RenderImageExchange* owner;
        juce::Image picture;
        int slot;
        unsigned generation;
    };
    FrontView viewFront();

    // Renderer thread: an image nobody shows or reads; invalid before the first resize (or in
    // the rare moment when every image is shown or read).
    struct BackImage
    {
        juce::Image image;
        int slot = -1;
        unsigned generation = 0;
    };
    BackImage takeBack();

    // Renderer thread: a finished picture becomes the front one, unless a resize came since.
    void publish (const BackImage&);

    // How many pictures have become the front one so far.
    unsigned publishedPictures();

private:
    void endView (int slot, unsigned viewGeneration);

    static constexpr int numImages = 3;
    std::mutex mutex;
    std::array<juce::Image, numImages> images;
    std::array<int, numImages> views {};  // FrontViews reading each image
    int front = -1;
    int drawing = -1;
    unsigned generation = 0;
    unsigned published = 0;
};
}  // namespace pallastra
