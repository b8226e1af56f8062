#pragma once

#include "presets/SharedPresets.h"
#include "presets/SynthPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

// The preset menu's item IDs and the lists it is built from. The editor's side (building,
// showing and answering the menu, loading and deleting user presets) is in PresetMenu.cpp; the
// lists, which a host that lists the factory presets reads too, are in PresetMenuLists.cpp.
namespace pallastra::presetmenu
{
inline constexpr int saveItemId = 1;
inline constexpr int importItemId = 2;

// The menu's item IDs after the two fixed items: four sections in a row (factory presets, user
// presets, deleting a user preset, deleting a user category), each starting at a multiple of
// 1000 and holding room for every entry of its list. Lists below 1000 entries give the IDs
// 1000 + i, 2000 + j, 3000 + j and 4000 + c; a longer list moves the sections after it. The
// numbering is made with the menu and read back with it, so an ID always names the action and
// the entry it was shown for.
class Numbering
{
public:
    enum class Section
    {
        none,
        factoryPreset,
        userPreset,
        deleteUserPreset,
        deleteCategory,
    };

    struct Item
    {
        Section section = Section::none;
        int index = -1;
    };

    static constexpr int sectionStep = 1000;

    // The numbering of the menu of lists that long. A default numbering is that of lists
    // below 1000 entries.
    Numbering() noexcept = default;
    static Numbering forLists (size_t factoryPresets, size_t userPresets, size_t userCategories) noexcept;

    int itemId (Section section, int index) const noexcept { return bases[static_cast<size_t> (section)] + index; }
    Item itemFor (int itemId) const noexcept;

private:
    // Where each section starts, in Section order, and where the last one ends.
    std::array<int, 6> bases { 0, 1000, 2000, 3000, 4000, 5000 };
};

// Either kind of preset list, read by index: the factory list holds its records, the user list
// shares them with the other instances.
class PresetListView
{
public:
    PresetListView (const std::vector<SynthPreset>& list) noexcept : plain (&list) {}
    PresetListView (const SharedPresetList& list) noexcept : shared (&list) {}

    int size() const noexcept { return static_cast<int> (plain != nullptr ? plain->size() : shared->size()); }
    const SynthPreset& operator[] (int i) const noexcept
    {
        const auto index = static_cast<size_t> (i);
        return plain != nullptr ? (*plain)[index] : (*shared)[index];
    }

private:
    const std::vector<SynthPreset>* plain = nullptr;
    const SharedPresetList* shared = nullptr;
};

// Each category of the presets once, sorted by character codes (case first).
// Empty categories are left out when asked, and so is the built-in blank preset's "File".
struct CategoryFilter
{
    bool skipEmpty = false;
    bool skipFile = false;
};
juce::StringArray sortedCategories (PresetListView presets, CategoryFilter filter);

// The factory presets as the menu shows them: its categories in order, each with the indices of
// its presets in list order.
struct Category
{
    juce::String name;
    std::vector<int> presets;
};
std::vector<Category> factoryCategories (PresetListView presets);

// What a menu's answer is read against: the numbering it was built with and the user
// categories in the order their delete entries were numbered.
struct Choices
{
    Numbering numbering;
    juce::StringArray userCategories;
};

// The menu as built from the two lists.
struct Menu
{
    juce::PopupMenu menu;
    Choices choices;
};
Menu build (PresetListView factoryPresets, PresetListView userPresets);
}  // namespace pallastra::presetmenu
