/*
 * Builds the preset menu and carries out what is chosen from it. An item's ID is a range base plus
 * a list index, so the number alone tells presetMenuItemChosen the action and the entry.
 * showPresetMenu opens the menu without waiting, and the answer comes back through
 * presetMenuResultCallback together with the category list the menu was numbered by. Deletions
 * first ask in a box, then remove files under the processor's callback lock, then rescan the user
 * presets and send a change message. The editor may be gone by the time a menu or box answers, so
 * those callbacks hold it through a SafePointer.
 */
#include "PresetMenu.h"

#include "PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "presets/Alerts.h"
#include "presets/PresetFormat.h"
#include "presets/UserPresetFiles.h"

#include <utility>

namespace pallastra::presetmenu
{
// count must not exceed the size of presets, since the entries are read by index unchecked; the
// callers take it from listedCount.
juce::StringArray sortedCategories (const std::vector<SynthPreset>& presets, int count, CategoryFilter filter)
{
    juce::StringArray categories;
    for (int i = 0; i < count; ++i)
    {
        const auto& category = presets[static_cast<size_t> (i)].category;
        if ((filter.skipEmpty && category.isEmpty()) || (filter.skipFile && category == "File"))
            continue;
        // The comparison respects case, so "Lead" and "lead" stay two categories.
        categories.addIfNotAlreadyThere (category);
    }
    // Plain character-code order: "Zebra" before "apple".
    std::sort (categories.begin(), categories.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    return categories;
}

namespace
{
// Presets with an empty category or the category "File" get no entry, but they still use up their
// index.
void addFactoryCategories (juce::PopupMenu& root, const std::vector<SynthPreset>& presets)
{
    const auto count = listedCount (presets);
    for (const auto& category : sortedCategories (presets, count, { true, true }))
    {
        juce::PopupMenu submenu;
        // The ID comes from the index in the whole list, not from the place in the submenu: the
        // preset at index 7 gets 1007 wherever it is shown, and choosing it loads
        // factoryPresets[7].
        for (int i = 0; i < count; ++i)
            if (presets[static_cast<size_t> (i)].category == category)
                submenu.addItem (factoryPresetBase + i, presets[static_cast<size_t> (i)].name);
        root.addSubMenu (category, submenu);
    }
}

// Each preset gets two IDs from one index, and each category one from its place in categories:
// preset 5 loads with 2005 and is deleted with 3005, while category 2 is deleted with 4002.
// categories must therefore be the same list, in the same order, that later answers the menu.
void addUserPresets (juce::PopupMenu& root, const std::vector<SynthPreset>& presets, const juce::StringArray& categories)
{
    const auto count = listedCount (presets);
    juce::PopupMenu userMenu;
    for (int c = 0; c < categories.size(); ++c)
    {
        const auto& category = categories[c];
        juce::PopupMenu categoryMenu, deleteMenu;
        for (int j = 0; j < count; ++j)
        {
            const auto& preset = presets[static_cast<size_t> (j)];
            if (preset.category != category)
                continue;
            categoryMenu.addItem (userPresetBase + j, preset.name);
            deleteMenu.addItem (deleteUserPresetBase + j, preset.name);
        }
        categoryMenu.addSeparator();
        categoryMenu.addSubMenu ("Delete Preset...", deleteMenu);
        categoryMenu.addItem (deleteCategoryBase + c, "Delete Category '" + category + "'");
        userMenu.addSubMenu (category, categoryMenu);
    }
    root.addSeparator();
    root.addSubMenu ("User Presets", userMenu);
}
}  // namespace

Menu build (const std::vector<SynthPreset>& factoryPresets, const std::vector<SynthPreset>& userPresets)
{
    Menu result;
    // Categories come from the listed presets only, so there are never more than one range.
    result.userCategories = sortedCategories (userPresets, listedCount (userPresets), {});

    result.menu.addItem (saveItemId, "Save Preset As...");
    result.menu.addItem (importItemId, "Import Preset Pack...");
    result.menu.addSeparator();
    addFactoryCategories (result.menu, factoryPresets);
    if (! userPresets.empty())
        addUserPresets (result.menu, userPresets, result.userCategories);
    return result;
}
}  // namespace pallastra::presetmenu

//==============================================================================
using namespace pallastra::presetmenu;
using pallastra::alerts::Icon;

pallastra::presetmenu::Menu HalvornAudioProcessorEditor::createPresetMenu() const
{
    return build (processorRef.factoryPresets, processorRef.userPresets);
}

void HalvornAudioProcessorEditor::showPresetMenu()
{
    auto presetMenu = createPresetMenu();
    const auto options = juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (presetDisplayBounds));
    presetMenu.menu.showMenuAsync (options, presetMenuResultCallback (std::move (presetMenu.userCategories)));
}

// The callback owns its category list, because the user presets may be rescanned while the menu is
// open and a fresh list could number the categories differently.
std::function<void (int)> HalvornAudioProcessorEditor::presetMenuResultCallback (juce::StringArray userCategories)
{
    // The menu answers later; the host may have closed the window by then.
    return [editor = juce::Component::SafePointer<HalvornAudioProcessorEditor> (this),
            categories = std::move (userCategories)] (int itemId) {
        if (editor != nullptr)
            editor->presetMenuItemChosen (itemId, categories);
    };
}

// The ranges do not overlap, so an ID fits one branch at most. A menu closed without a choice
// answers 0, which fits none.
void HalvornAudioProcessorEditor::presetMenuItemChosen (int itemId, const juce::StringArray& userCategories)
{
    // Every index is checked against the list as it is now: it may have shrunk since the menu
    // was built.
    const auto userCount = static_cast<int> (processorRef.userPresets.size());

    if (itemId == saveItemId)
    {
        savePresetButton.triggerClick();
    }
    else if (itemId == importItemId)
    {
        choosePresetPack();
    }
    else if (const auto i = indexInRange (itemId, factoryPresetBase); i >= 0)
    {
        if (i < static_cast<int> (processorRef.factoryPresets.size()))
            processorRef.loadPreset (processorRef.factoryPresets[static_cast<size_t> (i)]);
    }
    else if (const auto j = indexInRange (itemId, userPresetBase); j >= 0)
    {
        if (j < userCount)
            loadUserPreset (processorRef.userPresets[static_cast<size_t> (j)].name);
    }
    else if (const auto k = indexInRange (itemId, deleteUserPresetBase); k >= 0)
    {
        if (k < userCount)
            confirmPresetDeletion (processorRef.userPresets[static_cast<size_t> (k)].name);
    }
    else if (const auto c = indexInRange (itemId, deleteCategoryBase); c >= 0)
    {
        // Unlike the presets, the category is looked up in the list kept from when the menu was
        // built, the one its number refers to.
        if (c < userCategories.size())
            confirmCategoryDeletion (userCategories[c]);
    }
}

void HalvornAudioProcessorEditor::loadUserPreset (const juce::String& name)
{
    // The file is read again: it may have changed since the scan, so it goes through the
    // guarded reader like any outside file.
    const auto file = pallastra::userPresetFileFor (processorRef.userPresetFolder, name);
    // No usable path for the name, or a file that has gone, leaves the current sound as it is; so
    // does a file that cannot be read as a preset.
    if (! file.has_value() || ! file->existsAsFile())
        return;

    SynthPreset preset;
    if (pallastra::presetformat::readPresetFile (*file, preset))
        processorRef.loadPreset (preset);
}

// The callback takes its own copy of the name, since the reference points into the preset list,
// which may change before the answer.
void HalvornAudioProcessorEditor::confirmPresetDeletion (const juce::String& name)
{
    // The box acts on the preset it names, whatever the list holds by the time it is answered.
    pallastra::alerts::current().confirm (
        Icon::warning, "Delete Preset?", "Are you sure you want to permanently delete the preset '" + name + "'?", "Delete",
        "Cancel", [editor = juce::Component::SafePointer<HalvornAudioProcessorEditor> (this), name] (bool confirmed) {
            if (confirmed && editor != nullptr)
                editor->deleteUserPreset (name);
        });
}

// The presets are matched when the box is answered, over the whole user list, so the deletion also
// reaches presets of this category beyond the 1000 the menu lists.
void HalvornAudioProcessorEditor::confirmCategoryDeletion (const juce::String& category)
{
    pallastra::alerts::current().confirm (
        Icon::warning, "Delete Category?",
        "Are you sure you want to permanently delete all presets in the category '" + category + "'?", "Delete All", "Cancel",
        [editor = juce::Component::SafePointer<HalvornAudioProcessorEditor> (this), category] (bool confirmed) {
            if (confirmed && editor != nullptr)
                editor->deleteUserCategory (category);
        });
}

// Removes the file only and leaves userPresets alone, so that deleteUserCategory can call it while
// looping over that list. Returns false when there is no usable path, no file, or the deletion
// fails. Both callers hold the callback lock.
bool HalvornAudioProcessorEditor::deleteUserPresetFile (const juce::String& name)
{
    const auto file = pallastra::userPresetFileFor (processorRef.userPresetFolder, name);
    if (! file.has_value() || ! file->existsAsFile() || ! file->deleteFile())
        return false;

    // The sound stays; only the name it came from is gone.
    if (processorRef.currentPresetName == name)
        processorRef.currentPresetName = "Blank Preset";
    return true;
}

void HalvornAudioProcessorEditor::deleteUserPreset (const juce::String& name)
{
    // The audio thread waits from the deletion until the broadcast, as it does for a load.
    const juce::ScopedLock lock (processorRef.getCallbackLock());
    // When nothing was deleted the list still stands, so there is no rescan and no message.
    if (deleteUserPresetFile (name))
        rescanUserPresetsAndAnnounce();
}

void HalvornAudioProcessorEditor::deleteUserCategory (const juce::String& category)
{
    const juce::ScopedLock lock (processorRef.getCallbackLock());
    bool deleted = false;
    // The call stands left of the ||, so it runs for every match; the other way round, the first
    // success would skip the remaining files. One failed deletion does not stop the rest. The
    // rescan waits until after the loop, because changing the list during it would break the
    // iteration.
    for (const auto& preset : processorRef.userPresets)
        if (preset.category == category)
            deleted = deleteUserPresetFile (preset.name) || deleted;
    if (deleted)
        rescanUserPresetsAndAnnounce();
}

void HalvornAudioProcessorEditor::rescanUserPresetsAndAnnounce()
{
    // The scan comes first so that listeners find the new list; the change message itself is
    // delivered later, on the message thread.
    processorRef.scanForUserPresets();
    processorRef.sendChangeMessage();
}
