/*
 * Builds the preset menu and acts on its answer, which arrives later as a bare item ID. build
 * gives each entry an ID made of an action and a list index, and returns the numbering together
 * with the menu; the callback keeps both the numbering and the category names until the answer
 * comes. presetMenuItemChosen turns the ID back into action and index, then loads a preset, starts
 * a save or import, or asks before deleting. A deletion runs under the processor's callback lock
 * and ends with one rescan and a change message.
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
Numbering Numbering::forLists (size_t factoryPresets, size_t userPresets, size_t userCategories) noexcept
{
    // Whole steps of 1000, at least one; a list would need hundreds of millions of entries
    // (terabytes of records) before the IDs left the int range.
    const auto span = [] (size_t entries) { return static_cast<int> (std::max<size_t> (1, (entries + sectionStep - 1) / sectionStep)) * sectionStep; };

    // The default bases 0 and 1000 stay; each later base is the one before it plus the room for
    // that list, so these lines must keep their order. With 1500 factory presets, 20 user presets
    // and 3 categories, span (1500) is 2000, the bases become 3000, 4000 and 5000, and 6000 is the
    // end.
    Numbering numbering;
    auto& b = numbering.bases;
    b[static_cast<size_t> (Section::userPreset)] = b[static_cast<size_t> (Section::factoryPreset)] + span (factoryPresets);
    b[static_cast<size_t> (Section::deleteUserPreset)] = b[static_cast<size_t> (Section::userPreset)] + span (userPresets);
    b[static_cast<size_t> (Section::deleteCategory)] = b[static_cast<size_t> (Section::deleteUserPreset)] + span (userPresets);
    b.back() = b[static_cast<size_t> (Section::deleteCategory)] + span (userCategories);
    return numbering;
}

// IDs below the first section, such as the fixed items, give none and -1. With the default bases
// 3007 gives deleteUserPreset and 7. The spare room after a list's last entry belongs to its
// section too, so the index can lie past the list and the caller must check it.
Numbering::Item Numbering::itemFor (int itemId) const noexcept
{
    for (auto s = static_cast<size_t> (Section::factoryPreset); s + 1 < bases.size(); ++s)
        if (itemId >= bases[s] && itemId < bases[s + 1])
            return { static_cast<Section> (s), itemId - bases[s] };
    return {};
}

namespace
{
using Section = Numbering::Section;

void addFactoryCategories (juce::PopupMenu& root, PresetListView presets, const Numbering& numbering)
{
    for (const auto& category : factoryCategories (presets))
    {
        juce::PopupMenu submenu;
        // The index is the place in the whole factory list, not within the category, because the
        // answer is looked up in that list.
        for (const auto i : category.presets)
            submenu.addItem (numbering.itemId (Section::factoryPreset, i), presets[i].name);
        root.addSubMenu (category.name, submenu);
    }
}

void addUserPresets (juce::PopupMenu& root, PresetListView presets, const Choices& choices)
{
    const auto& numbering = choices.numbering;
    juce::PopupMenu userMenu;
    for (int c = 0; c < choices.userCategories.size(); ++c)
    {
        const auto& category = choices.userCategories[c];
        juce::PopupMenu categoryMenu, deleteMenu;
        for (int j = 0; j < presets.size(); ++j)
        {
            const auto& preset = presets[j];
            if (preset.category != category)
                continue;
            // Both entries carry the same list index; only the section tells loading from
            // deleting.
            categoryMenu.addItem (numbering.itemId (Section::userPreset, j), preset.name);
            deleteMenu.addItem (numbering.itemId (Section::deleteUserPreset, j), preset.name);
        }
        categoryMenu.addSeparator();
        categoryMenu.addSubMenu ("Delete Preset...", deleteMenu);
        categoryMenu.addItem (numbering.itemId (Section::deleteCategory, c), "Delete Category '" + category + "'");
        userMenu.addSubMenu (category, categoryMenu);
    }
    root.addSeparator();
    root.addSubMenu ("User Presets", userMenu);
}
}  // namespace

Menu build (PresetListView factoryPresets, PresetListView userPresets)
{
    Menu result;
    auto& choices = result.choices;
    // The empty filter leaves no category out, so each user preset has a submenu to appear in. The
    // categories come before the numbering, which needs their count.
    choices.userCategories = sortedCategories (userPresets, {});
    choices.numbering = Numbering::forLists (static_cast<size_t> (factoryPresets.size()), static_cast<size_t> (userPresets.size()),
                                             static_cast<size_t> (choices.userCategories.size()));

    result.menu.addItem (saveItemId, "Save Preset As...");
    result.menu.addItem (importItemId, "Import Preset Pack...");
    result.menu.addSeparator();
    addFactoryCategories (result.menu, factoryPresets, choices.numbering);
    if (userPresets.size() > 0)
        addUserPresets (result.menu, userPresets, choices);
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

juce::Rectangle<int> HalvornAudioProcessorEditor::presetDisplayScreenArea() const
{
    return localAreaToGlobal (presetDisplayBounds);
}

void HalvornAudioProcessorEditor::showPresetMenu()
{
    auto presetMenu = createPresetMenu();
    const auto options = juce::PopupMenu::Options().withTargetScreenArea (presetDisplayScreenArea());
    // The call returns before the user has chosen, so the callback takes over the choices. Only
    // they are moved out; the menu itself is still whole.
    presetMenu.menu.showMenuAsync (options, presetMenuResultCallback (std::move (presetMenu.choices)));
}

std::function<void (int)> HalvornAudioProcessorEditor::presetMenuResultCallback (Choices shown)
{
    // The menu answers later; the host may have closed the window by then.
    return [editor = juce::Component::SafePointer<HalvornAudioProcessorEditor> (this), shown = std::move (shown)] (int itemId) {
        if (editor != nullptr)
            editor->presetMenuItemChosen (itemId, shown);
    };
}

void HalvornAudioProcessorEditor::presetMenuItemChosen (int itemId, const Choices& shown)
{
    // Every index is checked against the list as it is now: it may have shrunk since the menu
    // was built.
    const auto userCount = static_cast<int> (processorRef.userPresets.size());
    // A dismissed menu answers 0, which matches no branch below. A section other than none comes
    // with an index of 0 or more, so the branches test only the upper end.
    const auto [section, index] = shown.numbering.itemFor (itemId);
    using Section = Numbering::Section;

    if (itemId == saveItemId)
    {
        savePresetButton.triggerClick();
    }
    else if (itemId == importItemId)
    {
        choosePresetPack();
    }
    else if (section == Section::factoryPreset)
    {
        if (index < static_cast<int> (processorRef.factoryPresets.size()))
            processorRef.loadPreset (processorRef.factoryPresets[static_cast<size_t> (index)]);
    }
    else if (section == Section::userPreset)
    {
        if (index < userCount)
            loadUserPreset (processorRef.userPresets[static_cast<size_t> (index)].name);
    }
    else if (section == Section::deleteUserPreset)
    {
        if (index < userCount)
            confirmPresetDeletion (processorRef.userPresets[static_cast<size_t> (index)].name);
    }
    else if (section == Section::deleteCategory)
    {
        // The index counts in the categories as shown, not as they are now. If the category has
        // gone since, deleteUserCategory finds nothing to delete.
        if (index < shown.userCategories.size())
            confirmCategoryDeletion (shown.userCategories[index]);
    }
}

void HalvornAudioProcessorEditor::loadUserPreset (const juce::String& name)
{
    // The file is read again: it may have changed since the scan, so it goes through the
    // guarded reader like any outside file.
    const auto file = pallastra::userPresetFileFor (processorRef.userPresetFolder, name);
    if (! file.has_value() || ! file->existsAsFile())
        return;

    // Filled apart from the processor, so a file that fails to read leaves the current sound as it
    // was.
    SynthPreset preset;
    if (pallastra::presetformat::readPresetFile (*file, preset))
        processorRef.loadPreset (preset);
}

// The lambda keeps its own copy of the name, since the reference passed in points into the user
// preset list, which can change before the answer.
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

// Unlike the single deletion, this covers whatever the category holds when the box is answered, as
// deleteUserCategory walks the list of that moment.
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

// True only when the file was there and has been deleted. The list itself is left alone until the
// caller rescans, so deleteUserCategory can call this while walking it.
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
    if (deleteUserPresetFile (name))
        rescanUserPresetsAndAnnounce();
}

void HalvornAudioProcessorEditor::deleteUserCategory (const juce::String& category)
{
    const juce::ScopedLock lock (processorRef.getCallbackLock());
    bool deleted = false;
    // The deletion must stand before "|| deleted": the other way round, the first success would
    // skip the remaining files. One success is enough to call for the rescan.
    for (const auto& preset : processorRef.userPresets)
        if (preset.category == category)
            deleted = deleteUserPresetFile (preset.name) || deleted;
    if (deleted)
        rescanUserPresetsAndAnnounce();
}

// Both callers hold the callback lock here. The scan comes first, so that listeners to the change
// find the new list.
void HalvornAudioProcessorEditor::rescanUserPresetsAndAnnounce()
{
    processorRef.scanForUserPresets();
    processorRef.sendChangeMessage();
}
