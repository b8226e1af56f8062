#include "PresetMenu.h"

#include <algorithm>

// The lists the preset menu is built from. They touch no processor and no editor, so a host can
// list the factory presets as the menu does.
namespace pallastra::presetmenu
{
juce::StringArray sortedCategories (PresetListView presets, CategoryFilter filter)
{
    juce::StringArray categories;
    for (int i = 0; i < presets.size(); ++i)
    {
        const auto& category = presets[i].category;
        if ((filter.skipEmpty && category.isEmpty()) || (filter.skipFile && category == "File"))
            continue;
        categories.addIfNotAlreadyThere (category);
    }
    // Plain character-code order: "Zebra" before "apple".
    std::sort (categories.begin(), categories.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    return categories;
}

std::vector<Category> factoryCategories (PresetListView presets)
{
    std::vector<Category> categories;
    for (const auto& name : sortedCategories (presets, { true, true }))
    {
        auto& category = categories.emplace_back();
        category.name = name;
        for (int i = 0; i < presets.size(); ++i)
            if (presets[i].category == name)
                category.presets.push_back (i);
    }
    return categories;
}
}  // namespace pallastra::presetmenu
