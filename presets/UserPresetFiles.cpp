/*
 * Turns a preset name into a file directly inside the folder, or into nothing: the name is checked
 * first, then the path made from it.
 */
#include "UserPresetFiles.h"

namespace pallastra
{
namespace
{
bool isReservedCharacter (juce::juce_wchar c) noexcept
{
    return c < 32 || c == 127 || juce::String ("/\\:*?\"<>|").containsChar (c);
}

bool isWindowsDeviceName (const juce::String& name)
{
    const auto base = name.trim().toUpperCase();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    // Matches COM1 to COM9 and LPT1 to LPT9; COM0 and the five-character COM10 pass.
    return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")) && base.getLastCharacter() >= '1'
           && base.getLastCharacter() <= '9';
}
}  // namespace

std::optional<juce::File> userPresetFileFor (const juce::File& folder, const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || isWindowsDeviceName (name))
        return std::nullopt;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isReservedCharacter (*p))
            return std::nullopt;

    const auto file = folder.getChildFile (name + ".json");
    // Checks the finished path as well, whatever the child lookup made of the name.
    if (file.getParentDirectory() != folder)
        return std::nullopt;
    return file;
}
}  // namespace pallastra
