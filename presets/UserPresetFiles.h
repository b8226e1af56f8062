#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace pallastra
{
// The file that holds the user preset of this name: name + ".json" directly in the folder.
// Preset names come from files and packs of outside origin, and the framework's child lookup
// follows ".." and separators, so a name gives no file when it would lead outside the folder
// or into a subfolder: empty, "." or "..", or holding a character that separates or is
// reserved in file names on any platform the plug-in ships for (/ \ : * ? " < > | and
// control characters), or a reserved device name of Windows (CON, NUL, COM1, ...). The same
// name gives the same answer on every platform, so packs behave alike everywhere.
std::optional<juce::File> userPresetFileFor (const juce::File& folder, const juce::String& name);
}  // namespace pallastra
