#pragma once

#include "helpers/UniqueFolder.h"
#include "presets/PresetFormat.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace pallastra::test
{
// A fresh folder under the system's temporary folder, deleted with its contents at the end.
struct TempFolder
{
    TempFolder() { (void) folder.createDirectory(); }
    ~TempFolder() { (void) folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto f = file (name);
        EXPECT_TRUE (f.replaceWithText (text, false, false, "\n"));
        return f;
    }

    const juce::File folder = uniqueTempFolder ("pallastra-presets");
};

// The record populatePresetFromVar makes of text parsed by the guarded reader; nullopt when
// the reader answers false.
inline std::optional<SynthPreset> readText (const juce::String& text)
{
    SynthPreset preset;
    const auto utf8 = text.toRawUTF8();
    if (! presetformat::readPresetData (utf8, text.getNumBytesAsUTF8(), preset))
        return std::nullopt;
    return preset;
}
}  // namespace pallastra::test
