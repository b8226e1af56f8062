#pragma once

#include "VirtualDisplay.h"
#include "helpers/MessagePump.h"
#include "helpers/ProcessorFixture.h"

#include "editor/PluginEditor.h"

// The editor as a host shows it: on the desktop of the private X server, with mouse events
// delivered through its window.
namespace pallastra::test
{
inline void runFor (int milliseconds)
{
    const auto until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    pallastra::test::pumpMessagesUntil ([until] { return juce::Time::getMillisecondCounter() >= until; },
                                        milliseconds + 1000);
}

// Presses and releases a mouse button at a point of a component, delivered through its window
// as the system would deliver it.
inline void click (juce::Component& target, juce::Point<int> local, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto inPeer = peer->getComponent().getLocalPoint (&target, local).toFloat();

    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 1000;  // clicks this far apart are never a double click
    const auto send = [&] (juce::ModifierKeys mods, juce::int64 when) {
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, when);
    };
    send ({}, time);
    send (button, time + 10);
    send ({}, time + 20);
    runFor (30);
}

inline void clickCentre (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }

// The editor on the desktop in a window the window manager leaves alone, as a host shows it.
class EditorOnScreen : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        const auto* display = pallastra::host::VirtualDisplay::shared();
        if (display == nullptr || ! display->isRunning())
            GTEST_SKIP() << (display == nullptr ? "no virtual display was started" : display->problem());

        ProcessorFixture::SetUp();
        editor = dynamic_cast<HalvornAudioProcessorEditor*> (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (100, 100);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        runFor (100);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        runFor (40);
        closeEditor();
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        processor->editorBeingDeleted (editor);
        delete editor;
        editor = nullptr;
        runFor (60);
    }

    HalvornAudioProcessorEditor* editor = nullptr;
};
}  // namespace pallastra::test
