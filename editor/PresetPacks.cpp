#include "PresetPacks.h"

#include "PluginEditor.h"
#include "engine/PluginProcessor.h"
#include "presets/Alerts.h"
#include "presets/OutsideInput.h"
#include "presets/PresetFormat.h"
#include "presets/UserPresetFiles.h"

#include <array>
#include <cstring>

namespace pallastra::presetpacks
{
namespace
{
bool isSeparator (juce::juce_wchar c) noexcept { return c == '/' || c == '\\'; }

// The name's parts between separators; both separators count, whichever system made the pack.
juce::StringArray componentsOf (const juce::String& name)
{
    juce::StringArray parts;
    parts.addTokens (name, "/\\", {});
    return parts;
}
}  // namespace

std::optional<juce::File> targetFor (const juce::String& storedName, const juce::File& folder)
{
    // The framework takes an entry's name bytes as UTF-8 unchecked; with a malformed sequence its
    // string functions read past the name, so the bytes are decoded again first.
    const auto* raw = storedName.toRawUTF8();
    const auto entryName = outsideinput::textFromBytes (raw, std::strlen (raw));

    if (entryName.isEmpty() || isSeparator (entryName.getLastCharacter()) || ! entryName.endsWithIgnoreCase (".json")
        || entryName.startsWith ("__MACOSX"))
        return std::nullopt;

    if (isSeparator (entryName[0]))
        return std::nullopt;  // absolute, or a network share

    const auto parts = componentsOf (entryName);
    if (parts[0].containsChar (':'))
        return std::nullopt;  // a drive ("C:", "C:x.json")
    for (const auto& part : parts)
        if (part == "." || part == "..")
            return std::nullopt;

    // The file name must be one the user folder can hold as a preset file.
    const auto fileName = parts[parts.size() - 1];
    if (! userPresetFileFor (folder, fileName.dropLastCharacters (5)).has_value())
        return std::nullopt;

    const auto target = folder.getChildFile (fileName);
    if (target.getParentDirectory() != folder)
        return std::nullopt;
    return target;
}

std::optional<juce::MemoryBlock> readAtMost (juce::InputStream& in, size_t maxBytes)
{
    juce::MemoryBlock data;
    std::array<char, 65536> buffer;
    while (data.getSize() <= maxBytes)
    {
        const auto wanted = std::min (buffer.size(), maxBytes + 1 - data.getSize());
        const auto got = in.read (buffer.data(), static_cast<int> (wanted));
        if (got <= 0)
            return data;
        data.append (buffer.data(), static_cast<size_t> (got));
    }
    return std::nullopt;
}

InstallResult install (const juce::File& archive, const juce::File& folder)
{
    juce::ZipFile zip (archive);
    return install (zip, folder);
}

InstallResult install (juce::ZipFile& zip, const juce::File& folder)
{
    InstallResult result;
    result.entries = zip.getNumEntries();

    for (int i = 0; i < result.entries; ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto target = entry != nullptr ? targetFor (entry->filename, folder) : std::nullopt;
        if (! target.has_value())
            continue;

        const std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        if (stream == nullptr)
            continue;

        const auto data = readAtMost (*stream, outsideinput::maxTextBytes);
        if (! data.has_value() || data->isEmpty())
            continue;

        // Only what the plug-in can read as a preset is written.
        auto record = presetlists::readUserPresetBytes (data->getData(), data->getSize());
        if (record == nullptr)
            continue;

        if (presetformat::replaceFileWithData (*target, data->getData(), data->getSize()))
        {
            ++result.installed;
            presetlists::rememberUserPreset (*target, record);
            result.records.push_back (std::move (record));
        }
    }
    return result;
}
}  // namespace pallastra::presetpacks

//==============================================================================
using pallastra::alerts::Icon;

void HalvornAudioProcessorEditor::choosePresetPack()
{
    // Replacing the chooser closes one still open; the editor's end closes it too.
    presetFileChooser = std::make_unique<juce::FileChooser> ("Select a Preset Pack to Import (.zip)", juce::File(), "*.zip", true);
    presetFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                    [editor = juce::Component::SafePointer<HalvornAudioProcessorEditor> (this)] (
                                        const juce::FileChooser& chooser) {
                                        if (editor != nullptr)
                                            editor->importPresetPack (chooser.getResult());
                                    });
}

void HalvornAudioProcessorEditor::importPresetPack (const juce::File& pack)
{
    // An empty result is a cancelled chooser.
    if (pack == juce::File() || ! pack.existsAsFile())
        return;

    auto& alerts = pallastra::alerts::current();
    // The records of the installed files live until the rescan below has listed them.
    const auto result = pallastra::presetpacks::install (pack, processorRef.userPresetFolder);
    if (result.entries == 0)
    {
        alerts.showMessage (Icon::warning, "Import Failed", "The selected .zip file is empty or invalid.");
        return;
    }

    if (result.installed == 0)
    {
        alerts.showMessage (Icon::warning, "Import Failed", "No valid .json preset files were found in the selected .zip file.");
        return;
    }

    processorRef.scanForUserPresets();
    processorRef.sendChangeMessage();
    alerts.showMessage (Icon::info, "Import Successful",
                        juce::String (result.installed) + " preset(s) have been installed successfully!");
}
