#pragma once

#include "editor/PresetMenu.h"
#include "helpers/EditorFixture.h"
#include "helpers/MessagePump.h"
#include "helpers/RecordingAlerts.h"
#include "presets/PresetTestSupport.h"

namespace pallastra::test
{
// An open editor whose processor keeps its user presets in a fresh temporary folder.
class PresetMenuFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor->userPresetFolder = user.folder;
        processor->scanForUserPresets();
    }

    // Saves the current sound as a user preset file (name + ".json" unless a file name is
    // given), each one a second newer than the last so the scan lists them in this order.
    juce::File addUserPreset (const juce::String& name, const juce::String& category, juce::String fileName = {})
    {
        if (fileName.isEmpty())
            fileName = name + ".json";
        auto file = user.file (fileName);
        EXPECT_TRUE (processor->savePresetToFile (file, name, category));
        EXPECT_TRUE (file.setLastModificationTime (juce::Time (1700000000000 + 1000 * ++saved)));
        return file;
    }

    void rescan() { processor->scanForUserPresets(); }

    juce::StringArray userNames() const
    {
        juce::StringArray names;
        for (const auto& p : processor->userPresets)
            names.add (p.name);
        return names;
    }

    // What the menu does with an item chosen from the menu as it is built now.
    void choose (int itemId)
    {
        const auto menu = editor->createPresetMenu();
        editor->presetMenuResultCallback (menu.choices) (itemId);
    }

    TempFolder user;
    RecordingAlerts alerts;
    juce::int64 saved = 0;
};
}  // namespace pallastra::test
