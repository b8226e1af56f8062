/*
 * Drives the save-preset dialog against the editor, processor, user preset folder and recorded
 * alerts that the fixture supplies. Each test gets its dialog from createSavePresetDialog(). Where
 * closing matters, the dialog goes into a BoxedDialog, and the test calls the buttons' onClick
 * handlers directly instead of simulating the mouse. Results are then read from the files on disk,
 * the recorded alerts, the editor's display text and the visibility of the box.
 */
#include "PresetMenuSupport.h"
#include "editor/EditorLayout.h"
#include "editor/SavePresetDialog.h"

namespace
{
using pallastra::alerts::Icon;
using SavePreset = pallastra::test::PresetMenuFixture;
using Dialog = HalvornAudioProcessorEditor::SavePresetDialog;

// The dialog inside a call-out box on a plain parent component, so no display is needed.
struct BoxedDialog
{
    explicit BoxedDialog (std::unique_ptr<Dialog> d) : dialog (std::move (d))
    {
        parent.setBounds (0, 0, 800, 600);
        box = std::make_unique<juce::CallOutBox> (*dialog, juce::Rectangle<int> (10, 10, 1, 1), &parent);
    }

    bool isOpen()
    {
        // A call-out box is dismissed through a posted message, so it still counts as visible
        // until the queue has run. Asking isOpen() therefore also delivers everything else that is
        // pending.
        pallastra::test::deliverPendingMessages();
        return box->isVisible();
    }

    void type (const juce::String& name, const juce::String& category)
    {
        dialog->nameEditor.setText (name);
        dialog->categoryBox.setText (category);
    }

    // The order of these members matters: they are destroyed from last to first, so the box goes
    // before the dialog it refers to but does not own, and before the parent it sits in.
    juce::Component parent;
    std::unique_ptr<Dialog> dialog;
    std::unique_ptr<juce::CallOutBox> box;
};

TEST_F (SavePreset, TheDialogStartsWithItsTextsAndTheSortedUserCategories)
{
    addUserPreset ("One", "pads");
    addUserPreset ("Two", "Bass");
    addUserPreset ("Three", "pads");
    rescan();

    const auto dialog = editor->createSavePresetDialog();
    EXPECT_EQ (dialog->getWidth(), 350);
    EXPECT_EQ (dialog->getHeight(), 180);
    EXPECT_EQ (dialog->nameEditor.getText(), "New Preset");
    EXPECT_EQ (dialog->categoryBox.getText(), "User");
    EXPECT_TRUE (dialog->categoryBox.isTextEditable());
    // Three presets in two categories give two items. "pads" was added first and twice, yet it is
    // listed once and after "Bass". The ids start at 1 because a combo box reserves 0 for no
    // selection.
    ASSERT_EQ (dialog->categoryBox.getNumItems(), 2);
    EXPECT_EQ (dialog->categoryBox.getItemText (0), "Bass");
    EXPECT_EQ (dialog->categoryBox.getItemId (0), 1);
    EXPECT_EQ (dialog->categoryBox.getItemText (1), "pads");
    EXPECT_EQ (dialog->categoryBox.getItemId (1), 2);
    EXPECT_EQ (dialog->nameLabel.getName(), "Name:");
    EXPECT_EQ (dialog->nameLabel.getText(), "Preset Name");
    EXPECT_EQ (dialog->categoryLabel.getName(), "Category:");
    EXPECT_EQ (dialog->categoryLabel.getText(), "Preset Category");
    EXPECT_EQ (dialog->saveButton.getButtonText(), "Save");
    EXPECT_EQ (dialog->cancelButton.getButtonText(), "Cancel");
}

TEST_F (SavePreset, TheBoxPointsAtThePresetDisplayAtEverySize)
{
    // The window somewhere on the screen, so that window and screen places differ.
    editor->setTopLeftPosition (140, 90);
    struct Case
    {
        int width, height;
        bool expanded;
        float scale;
    };
    // The scale is the width over 1126 while collapsed, so 563 gives 0.5 and 2252 gives 2. The
    // expanded window is wider but keeps scale 1.
    const Case cases[] = { { 1126, 633, false, 1.0f }, { 563, 316, false, 0.5f }, { 2252, 1266, false, 2.0f }, { 1380, 820, true, 1.0f } };
    for (const auto& c : cases)
    {
        // The button toggles, so it is clicked only when the state differs. The size is set
        // afterwards so that the case's own size is the one that holds.
        if (editor->isExpanded != c.expanded)
            editor->expandToggle.onClick();
        editor->setSize (c.width, c.height);
        ASSERT_EQ (editor->getWidth(), c.width);

        const auto display = pallastra::layout::scaled (pallastra::layout::presetDisplay, c.scale);
        // Only the display area scales; the window offset of 140, 90 is added unscaled.
        EXPECT_EQ (editor->presetDisplayScreenArea(), display + juce::Point<int> (140, 90)) << c.width << "x" << c.height;
        EXPECT_EQ (editor->presetDisplayScreenArea(), editor->localAreaToGlobal (editor->presetDisplayBounds));
    }
    // The button stays the flow's holder, never laid out.
    EXPECT_TRUE (editor->savePresetButton.getBounds().isEmpty());
}

TEST_F (SavePreset, TheLayoutSplitsTheDialogIntoItsRows)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> nameLabel, nameEditor, categoryLabel, categoryBox, save, cancel;
    };
    // In the first case the margins of 15 leave 150 of the 180 in height. The button row takes 30
    // and the gap above it 10, and the other 110 is split into halves of 55. The name row gives up
    // 10 of its half as a gap, hence 45 and 55. The buttons take 97 + 10 + 97 = 204 of the width,
    // which leaves 73 on either side.
    const Case cases[] = {
        { 350, 180, { 15, 15, 80, 45 }, { 95, 15, 240, 45 }, { 15, 70, 80, 55 }, { 95, 70, 240, 55 }, { 73, 135, 97, 30 }, { 180, 135, 97, 30 } },
        { 420, 240, { 15, 15, 80, 75 }, { 95, 15, 310, 75 }, { 15, 100, 80, 85 }, { 95, 100, 310, 85 }, { 85, 195, 120, 30 }, { 215, 195, 120, 30 } },
        // Too small for its rows: nothing gets a negative size.
        { 60, 40, { 15, 15, 30, 0 }, { 45, 15, 0, 0 }, { 15, 15, 30, 0 }, { 45, 15, 0, 0 }, { 25, 15, 0, 10 }, { 35, 15, 0, 10 } },
    };

    auto dialog = editor->createSavePresetDialog();
    for (const auto& c : cases)
    {
        // The dialog already has the size of the first case, so that case checks the layout made
        // at creation. The later ones lay out the same dialog again.
        dialog->setSize (c.w, c.h);
        const auto at = [&] { return juce::String (c.w) + "x" + juce::String (c.h); };
        EXPECT_EQ (dialog->nameLabel.getBounds(), c.nameLabel) << at();
        EXPECT_EQ (dialog->nameEditor.getBounds(), c.nameEditor) << at();
        EXPECT_EQ (dialog->categoryLabel.getBounds(), c.categoryLabel) << at();
        EXPECT_EQ (dialog->categoryBox.getBounds(), c.categoryBox) << at();
        EXPECT_EQ (dialog->saveButton.getBounds(), c.save) << at();
        EXPECT_EQ (dialog->cancelButton.getBounds(), c.cancel) << at();
        for (auto* child : dialog->getChildren())
            EXPECT_GE (juce::jmin (child->getWidth(), child->getHeight()), 0) << at();
    }
}

TEST_F (SavePreset, SavingStoresTheTrimmedNameAndCategoryAndShowsTheName)
{
    processor->loadPreset (processor->factoryPresets[3]);
    const auto loadedName = processor->currentPresetName;
    BoxedDialog boxed (editor->createSavePresetDialog());
    // Without this check, a box that never became visible would pass the closing check at the end.
    ASSERT_TRUE (boxed.isOpen());

    // Spaces and tabs are trimmed at the ends only; the space inside "My Pad" stays.
    boxed.type ("  My Pad \t", "  Warm Pads  ");
    boxed.dialog->saveButton.onClick();

    const auto file = user.file ("My Pad.json");
    ASSERT_TRUE (file.existsAsFile());
    SynthPreset stored;
    ASSERT_TRUE (pallastra::presetformat::readPresetFile (file, stored));
    EXPECT_EQ (stored.name, "My Pad");
    EXPECT_EQ (stored.category, "Warm Pads");
    // The file holds the sound loaded above, under the newly typed name.
    EXPECT_EQ (stored.spectrum, processor->factoryPresets[3].spectrum);
    EXPECT_EQ (userNames(), juce::StringArray ({ "My Pad" }));
    EXPECT_EQ (editor->presetDisplayText, "My Pad");
    EXPECT_EQ (processor->currentPresetName, loadedName);  // a save is no load
    EXPECT_TRUE (alerts.messages.empty());
    EXPECT_FALSE (boxed.isOpen());

    // The display shows the loaded name again after the next broadcast.
    processor->sendChangeMessage();
    // Change messages are delivered asynchronously, so the display text is stale until the queue
    // has run.
    pallastra::test::deliverPendingMessages();
    EXPECT_EQ (editor->presetDisplayText, loadedName);
}

TEST_F (SavePreset, RefusedNamesAndCategoriesKeepTheDialogOpen)
{
    struct Case
    {
        const char* name;
        const char* category;
        const char* message;
    };
    // Blank texts count as empty after trimming. The other names hold path parts, a quote or a
    // Windows device name, and are refused on whichever platform the test runs.
    const Case cases[] = {
        { "", "User", "Preset name cannot be empty." },
        { " \t ", "User", "Preset name cannot be empty." },
        { "Fine", "   ", "Category cannot be empty." },
        { "../../Escaped", "User", "Preset name cannot be used as a file name." },
        { "Sub/Folder", "User", "Preset name cannot be used as a file name." },
        { "..", "User", "Preset name cannot be used as a file name." },
        { "Pad \"Warm\"", "User", "Preset name cannot be used as a file name." },
        { "CON", "User", "Preset name cannot be used as a file name." },
    };

    for (const auto& c : cases)
    {
        // The alert list outlives each dialog, so it is emptied for the count of one to belong to
        // this case.
        alerts.messages.clear();
        BoxedDialog boxed (editor->createSavePresetDialog());
        boxed.type (c.name, c.category);
        boxed.dialog->saveButton.onClick();

        ASSERT_EQ (alerts.messages.size(), 1u) << c.name;
        EXPECT_EQ (alerts.messages[0].icon, Icon::warning);
        EXPECT_EQ (alerts.messages[0].title, "Save Error");
        EXPECT_EQ (alerts.messages[0].text, c.message) << c.name;
        EXPECT_TRUE (boxed.isOpen()) << c.name;
    }
    // The search is recursive and includes folders, so a "Sub" folder left behind by "Sub/Folder"
    // would show up too.
    EXPECT_TRUE (user.folder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    // This path lies two levels above the user folder, where the search above does not look.
    EXPECT_FALSE (user.folder.getChildFile ("../../Escaped.json").exists());
    EXPECT_EQ (editor->presetDisplayText, "Blank Preset");
}

TEST_F (SavePreset, AFailedWriteIsReportedAndClosesTheDialog)
{
    // A folder that already has the preset's file name makes the write fail, although the name
    // itself passes the checks.
    ASSERT_TRUE (user.file ("Taken.json").createDirectory());
    BoxedDialog boxed (editor->createSavePresetDialog());
    boxed.type ("Taken", "User");
    boxed.dialog->saveButton.onClick();

    ASSERT_EQ (alerts.messages.size(), 1u);
    EXPECT_EQ (alerts.messages[0].icon, Icon::warning);
    EXPECT_EQ (alerts.messages[0].title, "Save Failed");
    EXPECT_EQ (alerts.messages[0].text, "Could not save the preset file.");
    // Unlike a refused text, a failed write does not keep the dialog open for another try.
    EXPECT_FALSE (boxed.isOpen());
    EXPECT_TRUE (user.file ("Taken.json").isDirectory());
    EXPECT_EQ (editor->presetDisplayText, "Blank Preset");
}

TEST_F (SavePreset, SavingOverAnExistingPresetReplacesIt)
{
    addUserPreset ("Same", "Old");
    rescan();
    BoxedDialog boxed (editor->createSavePresetDialog());
    boxed.type ("Same", "New");
    boxed.dialog->saveButton.onClick();
    // The test does not rescan after the save, so the save itself has to refresh the list. The
    // assertion also guards the index below.
    ASSERT_EQ (processor->userPresets.size(), 1u);
    EXPECT_EQ (processor->userPresets[0].category, "New");
}

TEST_F (SavePreset, CancelClosesTheDialogAndSavesNothing)
{
    BoxedDialog boxed (editor->createSavePresetDialog());
    boxed.dialog->cancelButton.onClick();
    EXPECT_FALSE (boxed.isOpen());
    EXPECT_TRUE (user.folder.findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST_F (SavePreset, ASaveClickedAfterTheWindowClosedOnlyClosesTheDialog)
{
    BoxedDialog boxed (editor->createSavePresetDialog());
    boxed.type ("Late", "User");
    // The boxed dialog is owned here and outlives the editor, so its save handler has to cope with
    // the editor being gone. The name and category are valid, so no refusal can explain the
    // missing file.
    closeEditor();
    boxed.dialog->saveButton.onClick();
    EXPECT_FALSE (boxed.isOpen());
    EXPECT_TRUE (user.folder.findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_TRUE (alerts.messages.empty());
}
}  // namespace
