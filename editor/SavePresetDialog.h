#pragma once

#include "PluginEditor.h"

// The content of the save call-out box: a name, a category (one of the user categories or a
// new one typed in) and the two buttons. It holds a safe pointer to the editor, so a click
// after the host has closed the window only closes the box.
class HalvornAudioProcessorEditor::SavePresetDialog : public juce::Component
{
public:
    static constexpr int dialogWidth = 350;
    static constexpr int dialogHeight = 180;

    SavePresetDialog (HalvornAudioProcessorEditor& editor, const juce::StringArray& userCategories);
    ~SavePresetDialog() override;

    void resized() override;

    juce::TextEditor nameEditor;
    juce::ComboBox categoryBox;
    juce::Label nameLabel { "Name:", "Preset Name" };
    juce::Label categoryLabel { "Category:", "Preset Category" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton cancelButton { "Cancel" };

private:
    void save();
    void dismiss();

    juce::Component::SafePointer<HalvornAudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialog)
};
