#include "PlugViewHost.h"
#include "PluginHost.h"
#include "VirtualDisplay.h"
#include "XInput.h"

#include "editor/CanvasGeometry.h"
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <malloc.h>
#include <optional>

namespace
{
using pallastra::host::bundleUnderTest;
using pallastra::host::runMessageLoopFor;

constexpr double normalRatio = 1126.0 / 633.0;

// The window tests open real windows: they run on a private X server with a window manager.
class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* display = pallastra::host::VirtualDisplay::shared();
        if (display == nullptr || ! display->isRunning())
            GTEST_SKIP() << (display == nullptr ? "no virtual display was started for this run" : display->problem());

        juce::String error;
        plugin = pallastra::host::loadPlugin (bundleUnderTest(), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        plugin.reset();
        runMessageLoopFor (50);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The framework's host window for a plug-in editor, on the desktop as a host shows it. The
// window is one the window manager leaves alone, so its placement races cannot resize the
// editor behind the test's back.
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        frame.setSize (editor->getWidth(), editor->getHeight());
        frame.addAndMakeVisible (editor);
        frame.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        frame.setVisible (true);
        runMessageLoopFor (80);
    }

    ~HostWindow()
    {
        // Calls the framework's embedding posted for this window run while it still exists.
        runMessageLoopFor (40);
        frame.removeChildComponent (editor);
        frame.removeFromDesktop();
        runMessageLoopFor (20);
        delete editor;  // tells the plug-in, as a host closing the window does
        runMessageLoopFor (40);
    }

    juce::AudioProcessorEditor* editor;
    juce::Component frame;
};

TEST_F (HostedEditor, OpensAtItsDesignSizeAndClosesTwentyTimes)
{
    const auto heapInUse = [] { return static_cast<long long> (mallinfo2().uordblks); };
    { HostWindow warmUp (*plugin); }  // fonts, image cache and X resources stay
    const auto before = heapInUse();

    for (int i = 0; i < 20; ++i)
    {
        HostWindow host (*plugin);
        ASSERT_NE (host.editor, nullptr) << "round " << i;
        EXPECT_EQ (host.editor->getWidth(), 1126) << "round " << i;
        EXPECT_EQ (host.editor->getHeight(), 633) << "round " << i;
    }

    EXPECT_LT (heapInUse() - before, 8 * 1024 * 1024);
}

TEST_F (HostedEditor, AHostWindowDraggedOffTheRatioIsCorrectedByThePlugIn)
{
    HostWindow host (*plugin);
    ASSERT_NE (host.editor, nullptr);

    // The framework's host asks the plug-in which size it may take before it applies one:
    // too tall keeps the width, too wide keeps the height.
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = { { 1400, 1000, 1400, 788 }, { 1400, 633, 1126, 633 }, { 200, 100, 563, 317 } };
    for (const auto& c : cases)
    {
        host.editor->setSize (c.width, c.height);
        runMessageLoopFor (100);
        EXPECT_NEAR (host.editor->getWidth(), c.expectedWidth, 1) << c.width << "x" << c.height;
        EXPECT_NEAR (host.editor->getHeight(), c.expectedHeight, 1) << c.width << "x" << c.height;
        EXPECT_NEAR (host.editor->getWidth() / normalRatio, host.editor->getHeight(), 1.0) << c.width << "x" << c.height;
    }
}

TEST_F (HostedEditor, OffRatioResizeEndsWithHostViewAndEditorAtTheSameSize)
{
    pallastra::host::PlugViewHost view (*plugin, bundleUnderTest());
    ASSERT_TRUE (view.isOpen()) << view.error();
    EXPECT_EQ (view.viewSize(), juce::Rectangle<int> (1126, 633));

    struct Case
    {
        int width, height;
    };
    const Case cases[] = { { 1400, 633 }, { 900, 700 }, { 1127, 633 }, { 1701, 900 }, { 4000, 4000 }, { 300, 200 }, { 1126, 633 } };
    for (const auto& c : cases)
    {
        view.resizeAsHost (c.width, c.height);
        const auto hostSize = view.hostSize();
        const auto editorSize = view.viewSize();
        EXPECT_EQ (hostSize.getWidth(), editorSize.getWidth()) << c.width << "x" << c.height;
        EXPECT_EQ (hostSize.getHeight(), editorSize.getHeight()) << c.width << "x" << c.height;
        EXPECT_NEAR (editorSize.getWidth() / normalRatio, editorSize.getHeight(), 1.0) << c.width << "x" << c.height;
        EXPECT_GE (editorSize.getWidth(), 563);
        EXPECT_LE (editorSize.getHeight(), 2532);
    }
}
// The plug-in's partial grid as its saved state holds it (the host's blob wraps the
// plug-in's own XML in its component stream).
std::vector<float> savedPartialGrid (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock blob;
    plugin.getStateInformation (blob);
    const auto host = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock stream;
    if (component == nullptr || ! stream.fromBase64Encoding (component->getAllSubText()))
        return {};
    const auto state = juce::AudioProcessor::getXmlFromBinary (stream.getData(), static_cast<int> (stream.getSize()));
    auto* grids = state != nullptr ? state->getChildByName ("SPECTROGRAM_DATA") : nullptr;
    juce::MemoryBlock cells;
    if (grids == nullptr || ! cells.fromBase64Encoding (grids->getStringAttribute ("harmonicData")))
        return {};
    const auto* data = static_cast<const float*> (cells.getData());
    return { data, data + cells.getSize() / sizeof (float) };
}

// How many pixels of the area got at least this much brighter (0xRRGGBB pixels, row by row).
int brightenedPixels (const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int width,
                      juce::Rectangle<int> area, float by)
{
    const auto brightness = [] (std::uint32_t rgb) { return juce::Colour (rgb | 0xff000000u).getBrightness(); };
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto i = static_cast<size_t> (y * width + x);
            count += brightness (after[i]) - brightness (before[i]) >= by ? 1 : 0;
        }
    return count;
}

TEST_F (HostedEditor, AStrokeWithThePointerReachesTheGridAndIsDrawnOnTheCanvas)
{
    pallastra::host::XInput screen;
    if (! screen.isOpen())
        GTEST_SKIP() << "the display has no test extension for pointer input";

    HostWindow host (*plugin);
    ASSERT_NE (host.editor, nullptr);
    const auto canvas = pallastra::layout::toRectangle (pallastra::layout::canvas) + host.frame.getScreenPosition();
    const auto grab = [&] { return screen.pixels (canvas.getX(), canvas.getY(), canvas.getWidth(), canvas.getHeight()); };
    runMessageLoopFor (300);
    const auto before = grab();
    ASSERT_EQ (before.size(), static_cast<size_t> (canvas.getWidth() * canvas.getHeight()));

    // Across the middle of the canvas from its left edge, as a user drags the mouse, along the
    // middle of row 15 as the picture draws it.
    const auto y = canvas.getY() + juce::roundToInt (pallastra::canvas::rowCentreY (15, static_cast<float> (canvas.getHeight())));
    screen.moveTo (canvas.getX() + 1, y);
    runMessageLoopFor (50);
    screen.press();
    runMessageLoopFor (50);
    for (auto x = canvas.getX() + 1; x <= canvas.getRight() - 40; x += 16)
    {
        screen.moveTo (x, y);
        runMessageLoopFor (15);
    }
    screen.release();
    screen.moveTo (5, 5);
    runMessageLoopFor (500);

    // The grid holds it (the release mirrors it into the state)...
    const auto cells = savedPartialGrid (*plugin);
    ASSERT_EQ (cells.size(), 4096u);
    int painted = 0;
    for (int frame = 0; frame < 128; ++frame)
        painted += cells[static_cast<size_t> (frame * 32 + 15)] > 0.0f ? 1 : 0;
    EXPECT_GT (painted, 80) << "frames painted on row 15";
    EXPECT_EQ (std::count_if (cells.begin(), cells.end(), [] (float v) { return v > 0.0f; }), painted) << "and on no other row";

    // ...and the renderer draws its ridge, a little below the middle.
    const auto after = grab();
    ASSERT_EQ (after.size(), before.size());
    const auto band = juce::Rectangle<int> (60, canvas.getHeight() / 2 - 10, canvas.getWidth() - 120, 30);
    EXPECT_GT (brightenedPixels (before, after, canvas.getWidth(), band, 0.2f), 300);
    EXPECT_LT (brightenedPixels (before, after, canvas.getWidth(), band.withY (20), 0.2f), 50) << "and nothing far from it";
}

TEST_F (HostedEditor, APressAndAShortMoveOfThePointerPaintTheCellDrawnUnderIt)
{
    pallastra::host::XInput screen;
    if (! screen.isOpen())
        GTEST_SKIP() << "the display has no test extension for pointer input";

    HostWindow host (*plugin);
    ASSERT_NE (host.editor, nullptr);

    // At the design size and at half of it, cells from the top row to the bottom one, at the
    // edges and in the middle; the second size takes other columns, so every cell is new.
    struct Size
    {
        int width, height;
        std::array<int, 3> frames;
    };
    const Size sizes[] = { { 1126, 633, { 0, 64, 127 } }, { 563, 316, { 2, 63, 125 } } };
    std::set<int> expected;
    for (const auto& size : sizes)
    {
        host.editor->setSize (size.width, size.height);
        host.frame.setSize (size.width, size.height);
        runMessageLoopFor (300);
        ASSERT_EQ (host.editor->getWidth(), size.width);

        const auto scale = static_cast<float> (size.width) / 1126.0f;
        const auto canvas = pallastra::layout::scaled (pallastra::layout::canvas, scale);
        const auto origin = host.frame.getScreenPosition() + canvas.getPosition();
        int offTheCanvas = 0;
        for (const auto frame : size.frames)
            for (const auto row : { 31, 28, 24, 19, 16, 12, 7, 3, 0 })
            {
                // The pixel nearest the cell's drawn middle, then one pixel towards the canvas's
                // middle: a press and a move, as the shortest stroke a hand makes. The bend
                // pushes the middles of the outer columns' top and bottom cells a pixel or two
                // past the canvas's edge: a press cannot land there.
                const auto centre = pallastra::canvas::cellCentre (frame, row, canvas.getWidth(), canvas.getHeight());
                if (! juce::Rectangle<float> (static_cast<float> (canvas.getWidth()), static_cast<float> (canvas.getHeight())).contains (centre))
                {
                    ++offTheCanvas;
                    continue;
                }
                const juce::Point<int> at (std::min (juce::roundToInt (centre.x), canvas.getWidth() - 1),
                                           std::min (juce::roundToInt (centre.y), canvas.getHeight() - 1));
                const auto inward = at.y < canvas.getHeight() / 2 ? 1 : -1;
                screen.moveTo (origin.x + at.x, origin.y + at.y);
                runMessageLoopFor (30);
                screen.press();
                runMessageLoopFor (30);
                screen.moveTo (origin.x + at.x, origin.y + at.y + inward);
                runMessageLoopFor (30);
                screen.release();
                runMessageLoopFor (30);
                expected.insert (frame * 32 + row);
            }
        EXPECT_LE (offTheCanvas, 8) << size.width << " wide: only near the corners";
        screen.moveTo (5, 5);
        runMessageLoopFor (200);

        const auto cells = savedPartialGrid (*plugin);
        ASSERT_EQ (cells.size(), 4096u);
        std::set<int> painted;
        for (int i = 0; i < 4096; ++i)
            if (cells[static_cast<size_t> (i)] > 0.0f)
                painted.insert (i);
        const auto describe = [] (const std::set<int>& set) {
            juce::String text;
            for (const auto i : set)
                text << " " << (i / 32) << "," << (i % 32);
            return text;
        };
        EXPECT_EQ (painted, expected) << size.width << " wide; painted:" << describe (painted) << "\nexpected:" << describe (expected);
    }
}

TEST_F (HostedEditor, ItsPanelsToolWindowAndHelpWorkInsideAHost)
{
    pallastra::host::XInput screen;
    ASSERT_TRUE (screen.isOpen()) << "no XTEST on the virtual display";

    HostWindow host (*plugin);
    ASSERT_NE (host.editor, nullptr);
    runMessageLoopFor (200);

    const auto origin = host.editor->getScreenPosition();
    const auto clickAt = [&] (int x, int y, int button = 1) {
        screen.click (origin.x + x, origin.y + y, button);
        runMessageLoopFor (300);
    };
    const auto windowsNamed = [&screen] (const std::string& name) {
        int count = 0;
        for (const auto& w : screen.mappedWindows())
            count += w.name == name ? 1 : 0;
        return count;
    };
    const auto waitFor = [] (auto condition) {
        for (int i = 0; i < 100 && ! condition(); ++i)
            runMessageLoopFor (50);
        return condition();
    };
    const auto parameter = [this] (int index) { return plugin->getParameters()[index]->getValue(); };
    constexpr int filterTypeIndex = 24, delayTimeIndex = 36;

    // The LFO/ARP toggle opens the tool window, and closes it again.
    const std::string toolWindow = "LFO & ARP Control Panel";
    clickAt (935, 486);
    EXPECT_TRUE (waitFor ([&] { return windowsNamed (toolWindow) == 1; })) << "the tool window did not open";
    clickAt (935, 486);
    EXPECT_TRUE (waitFor ([&] { return windowsNamed (toolWindow) == 0; })) << "the tool window did not close";

    // Expanding grows the window to the expanded design size, with its panels.
    clickAt (994, 486);
    EXPECT_TRUE (waitFor ([&] { return host.editor->getWidth() == 1380 && host.editor->getHeight() == 820; }))
        << host.editor->getWidth() << "x" << host.editor->getHeight();
    host.frame.setSize (host.editor->getWidth(), host.editor->getHeight());  // a host's window follows its plug-in
    runMessageLoopFor (200);

    // The filter type steps on a click on its display: Low Pass to Band Pass.
    const auto typeBefore = parameter (filterTypeIndex);
    clickAt (1094 + 29 + 54, 107 + 250 + 14);
    EXPECT_TRUE (waitFor ([&] { return parameter (filterTypeIndex) != typeBefore; }));
    EXPECT_NEAR (parameter (filterTypeIndex), 0.5f, 1e-6f);

    // A right press on the delay time opens its menu and leaves the time alone.
    const auto windowsBefore = screen.mappedWindows().size();
    const auto delayBefore = parameter (delayTimeIndex);
    clickAt (1094 + 8 + 12, 477 + 2 + 80, 3);
    EXPECT_EQ (parameter (delayTimeIndex), delayBefore);
    EXPECT_TRUE (waitFor ([&] { return screen.mappedWindows().size() > windowsBefore; })) << "no menu opened";
    // Anywhere else closes the menu. A loaded machine can map the menu before it takes clicks,
    // so a click that came too early is given once more.
    const auto menuClosed = [&] { return screen.mappedWindows().size() == windowsBefore; };
    runMessageLoopFor (300);
    clickAt (1200, 790);
    if (! waitFor (menuClosed))
        clickAt (1200, 790);
    EXPECT_TRUE (waitFor (menuClosed));

    // The help button opens the quick guide in a box of its own; "Got it!" closes it.
    clickAt (1338 + 16, 8 + 16);
    const auto findGuide = [&screen]() -> std::optional<pallastra::host::XInput::Window> {
        for (const auto& w : screen.mappedWindows())
            if (w.width == 360 + 40 && w.height == 630 + 40)  // the guide and the box's border
                return w;
        return std::nullopt;
    };
    ASSERT_TRUE (waitFor ([&] { return findGuide().has_value(); })) << "the quick guide did not open";
    const auto box = *findGuide();
    screen.click (box.x + 20 + 15 + 165, box.y + 20 + 590 + 12);
    EXPECT_TRUE (waitFor ([&] { return ! findGuide().has_value(); })) << "Got it! did not close the guide";
}
}  // namespace

namespace
{
TEST_F (HostedEditor, APressOnThePresetDisplayOpensTheMenuAndItsSaveItemTheSaveBox)
{
    pallastra::host::XInput screen;
    ASSERT_TRUE (screen.isOpen()) << "no XTEST on the virtual display";

    HostWindow host (*plugin);
    ASSERT_NE (host.editor, nullptr);
    runMessageLoopFor (200);

    const auto origin = host.editor->getScreenPosition();
    const auto waitFor = [] (auto condition) {
        for (int i = 0; i < 100 && ! condition(); ++i)
            runMessageLoopFor (50);
        return condition();
    };
    const auto windowsBefore = screen.mappedWindows();
    const auto newWindow = [&]() -> std::optional<pallastra::host::XInput::Window> {
        for (const auto& w : screen.mappedWindows())
        {
            const auto known = std::any_of (windowsBefore.begin(), windowsBefore.end(), [&w] (const auto& b) {
                return b.x == w.x && b.y == w.y && b.width == w.width && b.height == w.height;
            });
            if (! known)
                return w;
        }
        return std::nullopt;
    };

    // The preset display, then the menu's first item, "Save Preset As...".
    const auto display = pallastra::layout::scaled (pallastra::layout::presetDisplay, 1.0f).getCentre();
    screen.click (origin.x + display.x, origin.y + display.y);
    ASSERT_TRUE (waitFor ([&] { return newWindow().has_value(); })) << "no menu opened";
    runMessageLoopFor (300);  // a loaded machine can map the menu before it takes clicks
    const auto menu = *newWindow();
    EXPECT_GT (menu.height, 100) << "the menu holds the factory categories";
    screen.click (menu.x + 20, menu.y + 12);

    // The save box opens in place of the menu, its arrow at the preset display; a click
    // elsewhere closes it.
    const auto saveBoxOpen = [&] {
        const auto w = newWindow();
        return w.has_value() && w->width >= 350 && w->width < 500 && w->height >= 180 && w->height < 300;
    };
    ASSERT_TRUE (waitFor (saveBoxOpen)) << "no save box";
    const auto box = *newWindow();
    const auto boxArea = juce::Rectangle<int> (box.x, box.y, box.width, box.height).expanded (20);
    const auto displayArea = pallastra::layout::scaled (pallastra::layout::presetDisplay, 1.0f) + origin;
    EXPECT_TRUE (boxArea.contains (displayArea.getCentre().withY (displayArea.getY()))
                 || boxArea.contains (displayArea.getCentre().withY (displayArea.getBottom())))
        << "the box at " << juce::Rectangle<int> (box.x, box.y, box.width, box.height).toString() << " is not at the display "
        << displayArea.toString();
    runMessageLoopFor (300);
    screen.click (origin.x + 1060, origin.y + 300);
    EXPECT_TRUE (waitFor ([&] { return ! newWindow().has_value(); })) << "the save box stayed open";
}
}  // namespace
