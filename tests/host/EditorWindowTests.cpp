#include "PlugViewHost.h"
#include "PluginHost.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <malloc.h>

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
