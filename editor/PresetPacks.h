#pragma once

#include "presets/SharedPresets.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Preset packs: zip archives whose preset files are copied into the user preset folder. A pack
// comes from anywhere, so its entry names and contents are checked before anything is written:
// an entry lands directly in the folder under its own file name, and only when it reads as a
// preset through the guarded reader.
namespace pallastra::presetpacks
{
// Where an entry of this name installs to, or nothing when it is not installed: folder entries,
// names not ending in ".json" (any case), resource copies under "__MACOSX", absolute names,
// drive names, names with a "." or ".." component (either separator, on every platform), and
// file names the user folder cannot hold. Folders inside the archive are flattened.
std::optional<juce::File> targetFor (const juce::String& entryName, const juce::File& folder);

// The whole of a stream when it holds at most maxBytes, reading no more than maxBytes + 1
// (a zip entry's declared size may lie); nothing when it holds more.
std::optional<juce::MemoryBlock> readAtMost (juce::InputStream& in, size_t maxBytes);

struct InstallResult
{
    int entries = 0;    // entries in the archive; 0 for an empty archive or a file that is none
    int installed = 0;  // preset files written
    // The records of the files written: while they are held, the next scan of the folder lists
    // them without reading those files again.
    std::vector<SharedPresetList::Record> records;
};

// Copies every entry of the archive that passes the checks into the folder, replacing a file
// of the same name. Empty entries and entries that do not read as a preset are skipped.
InstallResult install (const juce::File& archive, const juce::File& folder);
InstallResult install (juce::ZipFile& archive, const juce::File& folder);
}  // namespace pallastra::presetpacks
