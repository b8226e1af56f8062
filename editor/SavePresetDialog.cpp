/*
 * Collects a preset name and category in a call-out box and turns them into a preset file. The
 * Save button hands both texts to the editor's saveUserPreset, whose answer decides whether the
 * box stays: false means the input was refused and can be corrected, true closes it. The checks on
 * the typed text sit in that function, not in the dialog. After a successful write the user
 * presets are scanned again and the display takes the new name.
 */
#include "SavePresetDialog.h"

#include "PresetMenu.h"
#include "engine/PluginProcessor.h"
#include "presets/Alerts.h"
#include "presets/UserPresetFiles.h"

using pallastra::alerts::Icon;

HalvornAudioProcessorEditor::SavePresetDialog::SavePresetDialog (HalvornAudioProcessorEditor& e,
                                                                 const juce::StringArray& userCategories)
    : editor (&e)
{
    nameEditor.setText ("New Preset", juce::dontSendNotification);
    nameEditor.setSelectAllWhenFocused (true);
    addAndMakeVisible (nameEditor);

    // Editable, so a new category can be typed in.
    categoryBox.setEditableText (true);
    // Item ids start at 1 because a ComboBox reserves 0 for "nothing selected".
    categoryBox.addItemList (userCategories, 1);
    // Set after the items are added, so a "User" entry in the list gets selected; without one it
    // is shown as typed text.
    categoryBox.setText ("User", juce::dontSendNotification);
    addAndMakeVisible (categoryBox);

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (categoryLabel);

    saveButton.onClick = [this] { save(); };
    cancelButton.onClick = [this] { dismiss(); };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);

    setSize (dialogWidth, dialogHeight);
}

HalvornAudioProcessorEditor::SavePresetDialog::~SavePresetDialog() = default;

void HalvornAudioProcessorEditor::SavePresetDialog::resized()
{
    auto area = getLocalBounds().reduced (15);

    auto buttonRow = area.removeFromBottom (30);
    // At the default size the row is 320 wide: 53 go from each side, and each button gets half of
    // the remaining 214, less 5 on either side, so 97.
    buttonRow.reduce (buttonRow.getWidth() / 6, 0);
    saveButton.setBounds (buttonRow.removeFromLeft (buttonRow.getWidth() / 2).reduced (5, 0));
    cancelButton.setBounds (buttonRow.reduced (5, 0));
    area.removeFromBottom (10);

    auto categoryRow = area.removeFromBottom (area.getHeight() / 2);
    categoryLabel.setBounds (categoryRow.removeFromLeft (80));
    categoryBox.setBounds (categoryRow);
    area.removeFromBottom (10);

    nameLabel.setBounds (area.removeFromLeft (80));
    nameEditor.setBounds (area);
}

void HalvornAudioProcessorEditor::SavePresetDialog::save()
{
    // With the window gone there is nothing to save from: the box just closes.
    if (editor == nullptr || editor->saveUserPreset (nameEditor.getText(), categoryBox.getText()))
        dismiss();
}

void HalvornAudioProcessorEditor::SavePresetDialog::dismiss()
{
    // CallOutBox::dismiss only posts a message, so this dialog still exists when the button's
    // callback returns.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

//==============================================================================
std::unique_ptr<HalvornAudioProcessorEditor::SavePresetDialog> HalvornAudioProcessorEditor::createSavePresetDialog()
{
    const auto categories = pallastra::presetmenu::sortedCategories (processorRef.userPresets, { true, false });
    return std::make_unique<SavePresetDialog> (*this, categories);
}

void HalvornAudioProcessorEditor::savePresetFlow()
{
    // savePresetButton carries the flow but is never laid out; the display is what the user
    // clicked to get here.
    juce::CallOutBox::launchAsynchronously (createSavePresetDialog(), presetDisplayScreenArea(), nullptr);
}

bool HalvornAudioProcessorEditor::saveUserPreset (const juce::String& typedName, const juce::String& typedCategory)
{
    // Trimmed before the checks, so a name of spaces counts as empty, and the file, the stored
    // name and the display share one spelling.
    const auto name = typedName.trim();
    const auto category = typedCategory.trim();
    // Always answers false, so a single return both shows the reason and keeps the box open.
    const auto refuse = [] (const char* text) {
        pallastra::alerts::current().showMessage (Icon::warning, "Save Error", text);
        return false;
    };

    if (name.isEmpty())
        return refuse ("Preset name cannot be empty.");

    // A name that would lead out of the folder, into a subfolder or to a reserved file name.
    const auto file = pallastra::userPresetFileFor (processorRef.userPresetFolder, name);
    if (! file.has_value())
        return refuse ("Preset name cannot be used as a file name.");

    if (category.isEmpty())
        return refuse ("Category cannot be empty.");

    if (processorRef.savePresetToFile (*file, name, category))
    {
        // The display shows the saved name until the next change broadcast.
        processorRef.scanForUserPresets();
        presetDisplayText = name;
        repaint();
    }
    else
    {
        pallastra::alerts::current().showMessage (Icon::warning, "Save Failed", "Could not save the preset file.");
    }
    // Also reached after a failed write: the box closes then too, once the warning has been
    // requested.
    return true;
}
