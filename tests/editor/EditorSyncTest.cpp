/*
 * Checks that the editor follows the processor without writing back to it. State arrives by two
 * routes: timerCallback, which picks up automation and display values, and changeListenerCallback,
 * which rereads the controls and the preset name. The tests call both by hand and deliver queued
 * messages where a result depends on them. The last test adds a second thread that reads the
 * atomic display fields while the timer callback updates them.
 */
#include "helpers/EditorFixture.h"
#include "helpers/MessagePump.h"

#include <cmath>
#include <thread>

namespace
{
using pallastra::Param;
using EditorSync = pallastra::test::EditorFixture;

// Counts every value the host would hear about.
struct ParameterWrites : juce::AudioProcessorParameter::Listener
{
    // Registers with every parameter of a processor that must outlive this object, since the
    // destructor goes through the same list again.
    explicit ParameterWrites (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    // The parameters hold plain pointers to their listeners, so leaving without this would have
    // them call a destroyed object.
    ~ParameterWrites() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    // Keeps the index only, enough to name the culprit. The array has no lock, so parameters must
    // change on one thread while this listens.
    void parameterValueChanged (int index, float) override { written.add (index); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    juce::Array<int> written;
};

TEST_F (EditorSync, TimerFollowsAutomationWithoutMovingAHeldKnob)
{
    hostSets (Param::noise, 0.4f);
    hostSets (Param::analogness, 0.7f);
    hostSets (Param::noiseSpectrogram, 0.5f);
    editor->timerCallback();
    EXPECT_DOUBLE_EQ (editor->noiseKnob.getValue(), static_cast<double> (raw (Param::noise)));
    EXPECT_FLOAT_EQ (editor->noiseAmount, raw (Param::noise));
    EXPECT_FLOAT_EQ (editor->analogAmount.load(), raw (Param::analogness));
    // The display scale maps 0 to 0.2 and 1 to 3.0; here 2.8 * 0.5 + 0.2 gives 1.6.
    EXPECT_FLOAT_EQ (editor->noiseDisplayScale.load(), 2.8f * 0.5f + 0.2f);

    // Held: between the drag's start and its end the timer leaves the knob alone.
    editor->noiseKnob.onDragStart();
    hostSets (Param::noise, 0.9f);
    editor->timerCallback();
    // The float 0.4f is widened because the knob was set from a float parameter, and 0.4f as a
    // double is not equal to 0.4.
    EXPECT_DOUBLE_EQ (editor->noiseKnob.getValue(), static_cast<double> (0.4f));
    EXPECT_FLOAT_EQ (editor->noiseAmount, 0.9f);  // the canvas still sees the parameter
    editor->noiseKnob.onDragEnd();
    editor->timerCallback();
    EXPECT_DOUBLE_EQ (editor->noiseKnob.getValue(), static_cast<double> (0.9f));

    // An automated noise mode switches the lamp and the knob's parameter within one tick.
    hostSets (Param::noiseMode, 1.0f);
    editor->timerCallback();
    EXPECT_TRUE (static_cast<bool> (editor->noiseKnob.getProperties()["ledOn"]));
    EXPECT_DOUBLE_EQ (editor->noiseKnob.getValue(), static_cast<double> (0.5f));
}

TEST_F (EditorSync, BroadcastRereadsEveryControlAndThePresetName)
{
    processor->currentPresetName = "Glass Choir";
    hostSets (Param::attack, 1.5f);
    hostSets (Param::mono, 1.0f);
    hostSets (Param::brushIntensity, 0.3f);
    editor->presetDisplayText = "typed in a dialog";

    editor->changeListenerCallback (processor.get());
    EXPECT_EQ (editor->presetDisplayText, "Glass Choir");
    EXPECT_NEAR (editor->attackSlider.getValue(), raw (Param::attack), 1e-6);
    EXPECT_TRUE (editor->monoToggle.getToggleState());
    // The brush field is checked only after queued messages have run, unlike the controls above,
    // which are read straight after the callback.
    pallastra::test::deliverPendingMessages();
    EXPECT_FLOAT_EQ (editor->brushIntensity, 0.3f);
}

TEST_F (EditorSync, IgnoresAForeignBroadcaster)
{
    processor->currentPresetName = "Not Shown";
    juce::ChangeBroadcaster stranger;
    editor->changeListenerCallback (&stranger);
    EXPECT_EQ (editor->presetDisplayText, "Blank Preset");
}

TEST_F (EditorSync, OpeningAfterAStateRestoreWritesNothingIntoTheProcessor)
{
    // A project's state, saved by another instance with its own noise settings.
    juce::MemoryBlock project;
    {
        HalvornAudioProcessor other;
        other.params.setAndNotify (Param::noise, 0.35f);
        other.params.setAndNotify (Param::noiseSpectrogram, 0.8f);
        other.params.setAndNotify (Param::noiseMode, 1.0f);
        other.params.setAndNotify (Param::attack, 0.2f);
        other.getStateInformation (project);
    }

    // The host restores it while a window is listening, then reopens the window before the
    // broadcast is delivered: the new window receives it as it opens.
    processor->setStateInformation (project.getData(), static_cast<int> (project.getSize()));
    closeEditor();
    // Listening starts after the restore, so the restore's own writes do not count, and before the
    // window opens, so anything written while it opens does.
    const ParameterWrites writes (*processor);
    openEditor();
    pallastra::test::deliverPendingMessages();
    editor->timerCallback();
    pallastra::test::deliverPendingMessages();

    // The message is built only when the check fails, so written[0] exists whenever it is read.
    EXPECT_TRUE (writes.written.isEmpty()) << "first write: parameter " << writes.written[0];
    EXPECT_FLOAT_EQ (raw (Param::noise), 0.35f);
    EXPECT_FLOAT_EQ (raw (Param::noiseSpectrogram), 0.8f);
    EXPECT_DOUBLE_EQ (editor->noiseKnob.getValue(), static_cast<double> (0.8f));
}

TEST_F (EditorSync, MirrorsTheToolWindowAndExpandStateIntoTheirToggles)
{
    // Set without notification, so only the picture is wrong and no handler runs; the tick must
    // bring it back to the real state.
    editor->lfoWindowToggle.setToggleState (true, juce::dontSendNotification);
    editor->timerCallback();
    EXPECT_FALSE (editor->lfoWindowToggle.getToggleState());  // no window is open

    editor->drawTarget = 1;
    editor->timerCallback();
    EXPECT_TRUE (static_cast<bool> (editor->brushIntensityKnob.getProperties()["ledOn"]));
}
}  // namespace

namespace
{
using EditorFieldsThread = pallastra::test::EditorFixture;

// The renderer thread reads the two display fields while the timer writes them.
TEST_F (EditorFieldsThread, TheRendererReadsTheTimersDisplayFieldsWithoutARace)
{
    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };
    // The lambda holds references to done and reads, so the thread must be joined before they go
    // out of scope.
    std::thread renderer ([this, &done, &reads] {
        float sum = 0.0f;
        while (! done.load())
        {
            // Relaxed loads suffice because each field stands alone and neither announces other
            // data.
            sum += editor->analogAmount.load (std::memory_order_relaxed) + editor->noiseDisplayScale.load (std::memory_order_relaxed);
            reads.fetch_add (1);
        }
        EXPECT_TRUE (std::isfinite (sum));
    });

    for (int i = 0; i < 200; ++i)
    {
        hostSets (Param::analogness, static_cast<float> (i % 10) / 10.0f);
        hostSets (Param::noiseSpectrogram, static_cast<float> (i % 7) / 7.0f);
        editor->timerCallback();
    }
    // Should the thread start late, this still guarantees 100 reads before it is told to stop.
    while (reads.load() < 100)
        std::this_thread::yield();
    done.store (true);
    renderer.join();

    EXPECT_FLOAT_EQ (editor->analogAmount.load(), raw (Param::analogness));
}
}  // namespace
