// A preset pack from outside (any bytes, read as a zip archive) installed into a folder:
// no crash, hang or leak, nothing written outside the folder or into a subfolder, and every
// file written reads as a preset.
#include "editor/PresetPacks.h"
#include "presets/PresetFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("pallastra-pack-fuzz-" + juce::Uuid().toString());
    static const auto folder = root.getChildFile ("one/two/Presets");
    (void) root.deleteRecursively();
    (void) folder.createDirectory();

    {
        juce::ZipFile zip (new juce::MemoryInputStream (data, size, false), true);
        (void) pallastra::presetpacks::install (zip, folder);
    }

    for (auto level = folder.getParentDirectory(); level != root.getParentDirectory(); level = level.getParentDirectory())
        if (level.findChildFiles (juce::File::findFilesAndDirectories, false).size() != 1)
            __builtin_trap();  // something landed beside the folder or above it
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
    {
        SynthPreset preset;
        if (entry.isDirectory() || ! pallastra::presetformat::readPresetFile (entry, preset))
            __builtin_trap();
    }
    (void) root.deleteRecursively();
    return 0;
}
