/*
 * Drives the preset menu, the save box, the delete box and the pack chooser as real desktop
 * windows, then checks what happened to the files. The fixture gives the processor a temporary
 * user preset folder before a test body runs, so saves and deletions can be read off that folder.
 * Boxes open and close through the message loop, so the tests pump messages, for up to 3 seconds,
 * until a component of the expected type is on the desktop or gone from it. Some tests close the
 * editor while a box is still open, to check that the box outlives it harmlessly or closes with
 * it.
 */
#include "EditorOnScreen.h"

#include "editor/EditorLayout.h"
#include "editor/SavePresetDialog.h"
#include "helpers/UniqueFolder.h"

namespace
{
using pallastra::test::click;
using pallastra::test::clickCentre;
using pallastra::test::pumpMessagesUntil;
using pallastra::test::runFor;

// The first component of type T on the desktop, or nullptr.
template <typename T>
T* onDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<T*> (desktop.getComponent (i)); c != nullptr && c->isVisible())
            return c;
    return nullptr;
}

// Looks at direct children only and compares the whole text. The result may be nullptr, so the
// tests assert on it before they click.
juce::TextButton* buttonOf (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// The topmost desktop window that is neither the editor nor one of the test's own.
juce::Component* menuWindow (juce::Component* editor)
{
    auto& desktop = juce::Desktop::getInstance();
    // The desktop lists its components from back to front, so counting down meets the topmost
    // first. An empty desktop gives no pass at all.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != editor && c->isVisible() && c->getPeer() != nullptr)
            return c;
    return nullptr;
}

class PresetMenuOnScreen : public pallastra::test::EditorOnScreen
{
protected:
    void SetUp() override
    {
        pallastra::test::EditorOnScreen::SetUp();
        // A skip raised in the base SetUp returns from that function only, so it has to be asked
        // for here before the processor is touched.
        if (IsSkipped())
            return;
        (void) folder.createDirectory();
        processor->userPresetFolder = folder;
        // Comes after the folder is set, so that the list is rebuilt from the test's own folder.
        processor->scanForUserPresets();
    }

    void TearDown() override
    {
        // Boxes of ours still open close with the test.
        if (auto* box = onDesktop<juce::CallOutBox>())
            box->dismiss();
        if (auto* alert = onDesktop<juce::AlertWindow>())
            alert->exitModalState (0);
        // Both boxes finish closing in the message loop, which therefore runs briefly before the
        // base class tears down and the folder is deleted.
        runFor (60);
        pallastra::test::EditorOnScreen::TearDown();
        (void) folder.deleteRecursively();
    }

    // The key enters at the window's peer, without going through the X server. The ASSERT returns
    // from this helper only: the test is marked as failed, but its caller runs on.
    void pressKey (juce::Component& window, int keyCode)
    {
        ASSERT_NE (window.getPeer(), nullptr);
        window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        runFor (50);
    }

    // Writes a preset file and rescans so that the processor knows it. A failed save is recorded,
    // and the path is returned all the same.
    juce::File userPreset (const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".json");
        EXPECT_TRUE (processor->savePresetToFile (file, name, "Mine"));
        processor->scanForUserPresets();
        return file;
    }

    juce::CallOutBox* openSaveBoxFromTheMenu()
    {
        // A click on the preset display opens the menu under it; its first item saves.
        click (*editor, editor->presetDisplayBounds.getCentre());
        runFor (100);
        auto* menu = menuWindow (editor);
        // ASSERT_NE needs a function returning void, so the failure is recorded here and nullptr
        // is handed back for the test to assert on.
        EXPECT_NE (menu, nullptr) << "no menu opened";
        if (menu == nullptr)
            return nullptr;
        // The menu opens with no item highlighted, so one press of the down key lands on the first
        // item and return picks it.
        pressKey (*menu, juce::KeyPress::downKey);
        pressKey (*menu, juce::KeyPress::returnKey);
        EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::CallOutBox>() != nullptr; }, 3000)) << "no save box";
        return onDesktop<juce::CallOutBox>();
    }

    // Accepts nullptr, so the result of openSaveBoxFromTheMenu can be passed straight in and a
    // single assertion in the test covers both steps.
    static HalvornAudioProcessorEditor::SavePresetDialog* dialogIn (juce::CallOutBox* box)
    {
        if (box == nullptr)
            return nullptr;
        for (auto* child : box->getChildren())
            if (auto* d = dynamic_cast<HalvornAudioProcessorEditor::SavePresetDialog*> (child))
                return d;
        return nullptr;
    }

    // Calls the menu's handler directly instead of clicking through the menu, then waits for the
    // alert. It returns nullptr when none appears in time.
    juce::AlertWindow* openDeleteBox()
    {
        editor->presetMenuItemChosen (3000, {});
        EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::AlertWindow>() != nullptr; }, 3000)) << "no box";
        return onDesktop<juce::AlertWindow>();
    }

    // GoogleTest builds a new fixture object for each test, so this path is chosen anew for each
    // of them. SetUp creates the folder itself.
    const juce::File folder = pallastra::test::uniqueTempFolder ("pallastra-menu-window");
};

TEST_F (PresetMenuOnScreen, TheMenuOpensFromTheDisplayAndItsSaveItemSavesThroughTheBox)
{
    auto* dialog = dialogIn (openSaveBoxFromTheMenu());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getWidth(), 350);
    EXPECT_EQ (dialog->getHeight(), 180);

    // The blanks around the name are deliberate: the file name and the display below are expected
    // without them.
    dialog->nameEditor.setText ("  Window Save ");
    clickCentre (dialog->saveButton);
    EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::CallOutBox>() == nullptr; }, 3000)) << "the box stayed open";
    EXPECT_TRUE (folder.getChildFile ("Window Save.json").existsAsFile());
    EXPECT_EQ (editor->presetDisplayText, "Window Save");
}

TEST_F (PresetMenuOnScreen, TheSaveBoxPointsAtThePresetDisplayAtEitherSize)
{
    for (const auto& [width, height] : { std::pair { 1126, 633 }, { 563, 316 } })
    {
        editor->setSize (width, height);
        runFor (100);
        // The scale follows the width alone: 1126 gives 1.0 and 563 gives 0.5.
        ASSERT_EQ (editor->presetDisplayBounds, pallastra::layout::scaled (pallastra::layout::presetDisplay, width / 1126.0f));

        // The box sits beside the display, its arrow's tip at the middle of one of its edges.
        auto* box = openSaveBoxFromTheMenu();
        ASSERT_NE (box, nullptr);
        const auto display = editor->localAreaToGlobal (editor->presetDisplayBounds);
        // Grown by the box's border, so that an arrow tip at the very edge of the box still counts
        // as reached.
        const auto reach = box->getScreenBounds().expanded (box->getBorderSize());
        const auto centre = display.getCentre();
        // Top, bottom, left and right. The box picks its side by the room around the display, so a
        // hit on any one of them will do.
        const juce::Point<int> edgeMiddles[] = { centre.withY (display.getY()), centre.withY (display.getBottom()),
                                                 centre.withX (display.getX()), centre.withX (display.getRight()) };
        EXPECT_TRUE (std::any_of (std::begin (edgeMiddles), std::end (edgeMiddles), [&] (auto p) { return reach.contains (p); }))
            << width << " wide: the box at " << box->getScreenBounds().toString() << ", the display at " << display.toString();
        ASSERT_NE (dialogIn (box), nullptr);
        EXPECT_FALSE (dialogIn (box)->getScreenBounds().intersects (display))
            << "and does not cover it: " << dialogIn (box)->getScreenBounds().toString();

        // The box must be gone before the next size, or the wait for a save box would end at once
        // with the old one.
        box->dismiss();
        EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::CallOutBox>() == nullptr; }, 3000));
    }
}

TEST_F (PresetMenuOnScreen, ASaveBoxLeftOpenAfterTheWindowClosedSavesNothing)
{
    auto* box = openSaveBoxFromTheMenu();
    auto* dialog = dialogIn (box);
    ASSERT_NE (dialog, nullptr);
    dialog->nameEditor.setText ("Orphan");

    closeEditor();  // the host closes the window; the box stays on the screen
    // The same pointer shows that the box outlived the editor, so the dialog inside it can still
    // be clicked.
    ASSERT_EQ (onDesktop<juce::CallOutBox>(), box);
    clickCentre (dialog->saveButton);
    EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::CallOutBox>() == nullptr; }, 3000));
    EXPECT_FALSE (folder.getChildFile ("Orphan.json").exists());
}

TEST_F (PresetMenuOnScreen, TheDeleteBoxDeletesOnlyWhenItsFirstButtonIsPressed)
{
    const auto file = userPreset ("Doomed");

    auto* alert = openDeleteBox();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete Preset?");
    ASSERT_NE (buttonOf (*alert, "Cancel"), nullptr);
    clickCentre (*buttonOf (*alert, "Cancel"));
    // Waits until the first alert has gone, because openDeleteBox would otherwise return it again.
    EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::AlertWindow>() == nullptr; }, 3000));
    EXPECT_TRUE (file.existsAsFile());

    alert = openDeleteBox();
    ASSERT_NE (alert, nullptr);
    ASSERT_NE (buttonOf (*alert, "Delete"), nullptr);
    clickCentre (*buttonOf (*alert, "Delete"));
    EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::AlertWindow>() == nullptr; }, 3000));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (processor->userPresets.empty());
}

TEST_F (PresetMenuOnScreen, DeletePressedAfterTheWindowClosedDeletesNothing)
{
    const auto file = userPreset ("Survivor");
    auto* alert = openDeleteBox();
    ASSERT_NE (alert, nullptr);

    closeEditor();
    // The alert must still be the one opened before the editor closed, or the click below would
    // prove nothing.
    ASSERT_EQ (onDesktop<juce::AlertWindow>(), alert);
    ASSERT_NE (buttonOf (*alert, "Delete"), nullptr);
    clickCentre (*buttonOf (*alert, "Delete"));
    EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::AlertWindow>() == nullptr; }, 3000));
    EXPECT_TRUE (file.existsAsFile());
}
TEST_F (PresetMenuOnScreen, ThePackChooserOpensWithItsTitleAndClosesWithTheWindow)
{
    editor->presetMenuItemChosen (2, {});
    ASSERT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::FileChooserDialogBox>() != nullptr; }, 3000))
        << "no chooser (a system dialog program would have been used instead)";
    EXPECT_EQ (onDesktop<juce::FileChooserDialogBox>()->getName(), "Select a Preset Pack to Import (.zip)");

    // Choosing again replaces the chooser: still one box.
    editor->presetMenuItemChosen (2, {});
    // Runs for a fixed time, because a wait for a chooser would be met at once by the first one.
    runFor (200);
    int boxes = 0;
    // Counts hidden choosers too, which onDesktop would pass over.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        boxes += dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)) != nullptr ? 1 : 0;
    EXPECT_EQ (boxes, 1);

    closeEditor();
    // No button is pressed here: closing the editor has to be enough to take the chooser down.
    EXPECT_TRUE (pumpMessagesUntil ([] { return onDesktop<juce::FileChooserDialogBox>() == nullptr; }, 3000));
}
}  // namespace
