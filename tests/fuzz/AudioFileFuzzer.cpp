// Arbitrary bytes as a dropped .wav, .aif and .flac file: reading and analysing them must
// neither crash, hang nor allocate without bound.
#include "presets/AudioFileInput.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct Setup
{
    Setup()
    {
        formats.registerBasicFormats();
        folder.createDirectory();
    }
    ~Setup() { folder.deleteRecursively(); }

    juce::AudioFormatManager formats;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pallastra-fuzz-audio", "", false);
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Setup setup;

    for (const char* extension : { ".wav", ".aif", ".flac" })
    {
        const auto file = setup.folder.getChildFile (juce::String ("input") + extension);
        if (! file.replaceWithData (data, size))
            continue;
        const auto result = pallastra::audiofile::analyseFile (file, setup.formats);
        for (auto v : result.spectrum)
            if (! std::isfinite (v))
                __builtin_trap();
    }
    return 0;
}
