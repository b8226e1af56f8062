#include "PlugViewHost.h"
#include "PluginHost.h"
#include "VirtualDisplay.h"
#include "XInput.h"

#include <gtest/gtest.h>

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
}  // namespace

namespace
{
// The plug-in's own windows and panels, reached as a person reaches them: mouse clicks at the
// screen, through the X server, into the bundle's editor inside the host's window.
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
        for (int i = 0; i < 40 && ! condition(); ++i)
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
    clickAt (1200, 790);  // anywhere else closes the menu
    EXPECT_TRUE (waitFor ([&] { return screen.mappedWindows().size() == windowsBefore; }));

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
