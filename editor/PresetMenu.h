#pragma once

#include "presets/SynthPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

// The preset menu's item IDs and the lists it is built from. The editor's side (building,
// showing and answering the menu, loading and deleting user presets) is in PresetMenu.cpp.
namespace pallastra::presetmenu
{
inline constexpr int saveItemId = 1;
inline constexpr int importItemId = 2;

// Each range holds this many IDs; a list entry whose index would reach into the next range is
// not listed, so an ID always names the action and the preset it was shown for.
inline constexpr int rangeSize = 1000;
inline constexpr int factoryPresetBase = 1000;
inline constexpr int userPresetBase = 2000;
inline constexpr int deleteUserPresetBase = 3000;
inline constexpr int deleteCategoryBase = 4000;

// The index an ID names within the range starting at base, or -1 when it lies outside it.
constexpr int indexInRange (int itemId, int base) noexcept
{
    return itemId >= base && itemId < base + rangeSize ? itemId - base : -1;
}

// The number of entries of a list the menu shows.
inline int listedCount (const std::vector<SynthPreset>& presets) noexcept
{
    return static_cast<int> (std::min (presets.size(), static_cast<size_t> (rangeSize)));
}

// Each category of the first `count` presets once, sorted by character codes (case first).
// Empty categories are left out when asked, and so is the built-in blank preset's "File".
struct CategoryFilter
{
    bool skipEmpty = false;
    bool skipFile = false;
};
juce::StringArray sortedCategories (const std::vector<SynthPreset>& presets, int count, CategoryFilter filter);

// The menu as built from the two lists, and the user categories in the order their delete
// entries were numbered.
struct Menu
{
    juce::PopupMenu menu;
    juce::StringArray userCategories;
};
Menu build (const std::vector<SynthPreset>& factoryPresets, const std::vector<SynthPreset>& userPresets);
}  // namespace pallastra::presetmenu
