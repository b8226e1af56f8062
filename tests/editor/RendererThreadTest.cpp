#include "helpers/CanvasFixture.h"
#include "helpers/ImageFixtures.h"
#include "helpers/MessagePump.h"
#include "helpers/PictureReference.h"

#include "editor/RenderImageExchange.h"
#include "editor/SpectrogramRenderer.h"

#include <atomic>
#include <thread>

// The renderer thread against the message thread. Suites ending in "Thread" also run in the
// ThreadSanitizer configuration.
namespace
{
using pallastra::Param;

// A stand-in renderer that fills its whole back image with one value per pass, row by row:
// a picture shown half drawn, or drawn into while shown, would show two values.
TEST (RenderImageExchangeThread, PaintAlwaysSeesACompletePictureWhileTheCanvasResizes)
{
    pallastra::RenderImageExchange exchange;
    std::atomic<bool> done { false };
    std::atomic<int> passes { 0 };

    // The painting loop asserts a valid front image from its first round on, perhaps before the
    // renderer has published anything, so sizing alone has to provide one.
    exchange.resize (64, 48);
    std::thread renderer ([&] {
        for (juce::uint32 pass = 1; ! done.load(); ++pass)
        {
            auto back = exchange.takeBack();
            if (! back.image.isValid())
            {
                // No back image can be had right now. Going round again also rereads the flag, so
                // the thread can still end.
                std::this_thread::yield();
                continue;
            }
            // Sized by its own image, whatever the canvas is doing now.
            const juce::Image::BitmapData pixels (back.image, juce::Image::BitmapData::writeOnly);
            // The pass number is combined with an opaque alpha, so a drawn pixel is never 0 and
            // neighbouring passes differ in value. Zero can then stand for an image that nobody
            // has drawn yet.
            for (int y = 0; y < back.image.getHeight(); ++y)
                for (int x = 0; x < back.image.getWidth(); ++x)
                    reinterpret_cast<juce::uint32*> (pixels.getLinePointer (y))[x] = pass | 0xff000000u;
            exchange.publish (back);
            // Counted after publishing, so 50 passes mean at least 50 pictures handed over.
            ++passes;
        }
    });

    const std::array<std::pair<int, int>, 4> sizes { { { 64, 48 }, { 90, 20 }, { 7, 300 }, { 128, 128 } } };
    int checked = 0;
    // At least 4000 rounds, and more if the renderer has not reached 50 passes by then, so a slow
    // thread start cannot leave the two sides without overlap.
    for (int i = 0; i < 4000 || passes.load() < 50; ++i)
    {
        if (i % 97 == 0)
        {
            // The size changes every 97 rounds: i = 0 gives 64 x 48, 97 gives 90 x 20, 194 gives 7
            // x 300, 291 gives 128 x 128, and 388 starts over.
            const auto& [w, h] = sizes[static_cast<size_t> (i / 97) % sizes.size()];
            exchange.resize (w, h);
        }

        // The view is kept until the end of the round because the image reference is taken from
        // it.
        const auto view = exchange.viewFront();
        const auto& front = view.image();
        ASSERT_TRUE (front.isValid());
        const juce::Image::BitmapData pixels (front, juce::Image::BitmapData::readOnly);
        const auto first = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (0))[0];
        for (int y = 0; y < front.getHeight(); ++y)
            for (int x = 0; x < front.getWidth(); ++x)
                ASSERT_EQ (reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y))[x], first) << "pass " << i;
        checked += first != 0 ? 1 : 0;
    }
    // The flag goes up before the join, since the renderer's loop has no other way to end.
    done = true;
    renderer.join();
    EXPECT_GT (checked, 0) << "some pictures were shown";
}

class RendererThread : public pallastra::test::CanvasFixture
{
protected:
    bool waitForPictures (unsigned count)
    {
        // The count is read on entry, so pictures published before the call do not satisfy the
        // wait.
        const auto target = canvas().renderImages.publishedPictures() + count;
        return pallastra::test::pumpMessagesUntil ([&] { return canvas().renderImages.publishedPictures() >= target; }, 20000);
    }
};

TEST_F (RendererThread, ResizingPaintingAndStrokesGoOnWhileItDraws)
{
    fillGrids (0.8f, 0.8f);
    ASSERT_TRUE (editor->spectrogramRenderer->isThreadRunning());

    const std::array<int, 5> widths { 1126, 563, 1700, 845, 2252 };
    juce::Image target (juce::Image::ARGB, 2048, 1444, true);
    for (int i = 0; i < 60; ++i)
    {
        // Every size keeps the 1126 to 633 shape: a width of 1700 gives 955.7, so a height of 956.
        const auto width = widths[static_cast<size_t> (i) % widths.size()];
        editor->setSize (width, juce::roundToInt (width * 633.0 / 1126.0));

        juce::Graphics g (target);
        canvas().paintEntireComponent (g, false);

        // Taken from the canvas as it is after this round's resize, so the stroke starts inside it
        // at every size.
        const auto where = canvas().getLocalBounds().getCentre().toFloat();
        press (where);
        drag (where.translated (20.0f, 5.0f));
        release (where);
        pallastra::test::deliverPendingMessages (20);
    }
    // Two more pictures after all the resizing show that the renderer is still publishing and not
    // merely alive.
    EXPECT_TRUE (waitForPictures (2));
}

TEST_F (RendererThread, ClosingTheWindowWaitsForTheLoopAndLateRepaintsDoNothing)
{
    fillGrids (1.0f, 1.0f);
    editor->setSize (4504, 2532);  // the largest canvas: the longest passes
    ASSERT_TRUE (waitForPictures (1));

    auto* renderer = editor->spectrogramRenderer.get();
    closeEditor();  // stops the renderer first and waits for it
    juce::ignoreUnused (renderer);
    pallastra::test::deliverPendingMessages();  // repaints posted for the deleted canvas
    // No value is compared: getting here without a crash or a hang is the result.
    SUCCEED();
}

TEST_F (RendererThread, OnePassDrawsTheGridIntoTheNextImage)
{
    // A canvas and renderer of their own, the renderer never started: one synchronous pass.
    editor->spectrogramRenderer->stop();
    auto& c = canvas();
    // Read after the stop, so the one extra picture expected below comes from the pass run by
    // hand.
    const auto before = c.renderImages.publishedPictures();

    HalvornAudioProcessorEditor::SpectrogramRenderer renderer (&c);
    fillGrids (0.0f, 0.0f);
    {
        // The block releases the grid's mutex before the inputs are gathered from the same grid on
        // this thread.
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        for (int f = 0; f < pallastra::numFrames; ++f)
            at (spectrum(), f, 12) = 1.0f;
    }
    processor->manualPartialGains[3] = 0.9f;
    editor->analogAmount = 0.4f;
    editor->noiseDisplayScale = 2.0f;
    hostSets (Param::partialWeight, 0.7f);

    const auto in = renderer.gatherInputs();
    EXPECT_EQ (in.spectrum, copyOf (spectrum()));
    ASSERT_TRUE (in.partialGains.has_value());
    EXPECT_EQ ((*in.partialGains)[3], 0.9f);
    EXPECT_EQ (in.analogAmount, 0.4f);
    EXPECT_EQ (in.noiseDisplayScale, 2.0f);
    EXPECT_FLOAT_EQ (in.partialWeight, 0.7f);

    ASSERT_TRUE (renderer.renderOnePass());
    EXPECT_EQ (c.renderImages.publishedPictures(), before + 1);
    const auto view = c.renderImages.viewFront();
    EXPECT_EQ (view.image().getBounds(), c.getLocalBounds());

    // The ridge of partial 12 lies near its row; partial 3's gain draws one too.
    const auto x = c.getWidth() / 2;
    // Takes the greatest alpha within 8 pixels above and below the row, because baselines sway and
    // the barrel mapping bends them, so a ridge seldom lies exactly on its row.
    const auto lit = [&view, x] (float y) {
        int brightest = 0;
        for (int dy = -8; dy <= 8; ++dy)
            brightest = std::max (brightest, static_cast<int> (view.image().getPixelAt (x, juce::roundToInt (y) + dy).getAlpha()));
        return brightest;
    };
    const auto h = static_cast<float> (c.getHeight());
    // Partial p has its centre at 1 - (p + 0.5) / 32 of the height: about 0.61 for partial 12,
    // 0.89 for partial 3 and 0.30 for partial 22, which was given neither a level nor a gain.
    EXPECT_GT (lit ((1.0f - 12.5f / 32.0f) * h), 150);
    EXPECT_GT (lit ((1.0f - 3.5f / 32.0f) * h), 50);
    EXPECT_EQ (lit ((1.0f - 22.5f / 32.0f) * h), 0);
}

// Pictures of the canvas for review, next to the editor's.
TEST_F (RendererThread, WritesCanvasSnapshotsForReview)
{
    const juce::File folder (PALLASTRA_SNAPSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());

    // A painted sound: a falling sweep of harmonics, a band of noise and a few painted strokes.
    {
        const std::lock_guard<std::mutex> lock (processor->spectrogramBuffer.gridMutex);
        spectrum().fill (0.0f);
        noise().fill (0.0f);
        for (int f = 0; f < pallastra::numFrames; ++f)
            for (int p = 0; p < pallastra::numPartials; ++p)
            {
                const auto fall = std::exp (-0.12f * static_cast<float> (p)) * (1.0f - static_cast<float> (f) / 160.0f);
                // Every fifth partial is at full level, and the pattern moves down by one every 16
                // frames: partials 0, 5, 10 and so on in frames 0 to 15, then 4, 9, 14 and so on
                // in frames 16 to 31.
                at (spectrum(), f, p) = (p + f / 16) % 5 == 0 ? 1.0f : fall;
                if (f > 70 && f < 100 && p > 18)
                    at (noise(), f, p) = 0.9f;
            }
    }
    editor->brushSize = 3.0f;
    press (pixelOf (10, 28));
    // The row drops by one every ten frames, from 27 at frame 10 to 23 at frame 58, and the
    // release ends the stroke at 22.
    for (int f = 10; f < 60; f += 2)
        drag (pixelOf (f, 28 - f / 10));
    release (pixelOf (60, 22));
    processor->animationFrame = 40;
    hostSets (Param::noise, 0.3f);
    editor->timerCallback();

    for (const auto& [width, name] : { std::pair<int, const char*> { 1126, "canvas-1126x633.png" }, { 2252, "canvas-2252x1266.png" } })
    {
        editor->setSize (width, juce::roundToInt (width * 633.0 / 1126.0));
        // The first picture after a resize may come from a pass begun at the old size, so a second
        // one is awaited.
        ASSERT_TRUE (waitForPictures (2));
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (pallastra::test::images::writePng (folder.getChildFile (name), image));
    }
}
}  // namespace
