#include "PresetFormat.h"

#include "engine/PluginProcessor.h"
#include "presets/JsonGuard.h"
#include "presets/OutsideInput.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace
{
using pallastra::Param;
namespace outsideinput = pallastra::outsideinput;

const juce::Identifier& keyOf (Param p)
{
    static const auto keys = [] {
        std::array<juce::Identifier, pallastra::numParameters> ids;
        for (size_t i = 0; i < ids.size(); ++i)
            if (const auto* key = pallastra::parameterTable[i].presetKey)
                ids[i] = key;
        return ids;
    }();
    return keys[static_cast<size_t> (p)];
}

// A member's value as a number, converted as the framework converts it; text that the
// framework's number reader could overflow on counts as not finite.
double numberOf (const juce::var& value)
{
    if (value.isString())
        return outsideinput::numberFromText (value.toString()).value_or (std::numeric_limits<double>::infinity());
    return static_cast<double> (value);
}

// The three typed readers. A value that is not a finite number takes the fallback.
void readField (const juce::var& value, float& field, float fallback) { field = outsideinput::finiteFloatOr (numberOf (value), fallback); }

void readField (const juce::var& value, int& field, float fallback)
{
    const auto number = numberOf (value);
    field = std::isfinite (number) ? static_cast<int> (std::clamp (std::trunc (number), static_cast<double> (INT_MIN), static_cast<double> (INT_MAX)))
                                   : static_cast<int> (fallback);
}

void readField (const juce::var& value, bool& field, float fallback)
{
    field = value.isDouble() && ! std::isfinite (static_cast<double> (value)) ? fallback != 0.0f : static_cast<bool> (value);
}

// The framework's JSON parser reads a \u escape as one UTF-16 unit, so a character beyond the
// basic plane (written as a surrogate pair) arrives as two surrogates; join them again.
juce::String joinSurrogatePairs (const juce::String& text)
{
    const auto isHigh = [] (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; };
    const auto isLow = [] (juce::juce_wchar c) { return c >= 0xdc00 && c <= 0xdfff; };

    auto p = text.getCharPointer();
    bool any = false;
    for (auto t = p; ! t.isEmpty(); ++t)
        any = any || isHigh (*t) || isLow (*t);
    if (! any)
        return text;

    juce::String joined;
    while (! p.isEmpty())
    {
        auto c = p.getAndAdvance();
        if (isHigh (c) && isLow (*p))
            c = 0x10000 + ((c - 0xd800) << 10) + (p.getAndAdvance() - 0xdc00);
        else if (isHigh (c) || isLow (c))
            c = 0xfffd;  // a lone surrogate is no character
        joined += juce::String::charToString (c);
    }
    return joined;
}

void readGrid (const juce::var* member, pallastra::Grid& grid)
{
    grid.fill (0.0f);
    const auto* frames = member != nullptr ? member->getArray() : nullptr;
    if (frames == nullptr)
        return;

    for (int frame = 0; frame < juce::jmin (frames->size(), pallastra::numFrames); ++frame)
        if (const auto* cells = frames->getReference (frame).getArray())
            for (int partial = 0; partial < juce::jmin (cells->size(), pallastra::numPartials); ++partial)
                grid[static_cast<size_t> (pallastra::cellIndex (frame, partial))] = outsideinput::finiteFloatOr (numberOf (cells->getReference (partial)), 0.0f);
}

void readGains (const juce::var* member, std::array<float, pallastra::numPartials>& gains)
{
    gains = pallastra::neutralPartialGains();
    const auto* values = member != nullptr ? member->getArray() : nullptr;
    if (values == nullptr)
        return;

    for (int k = 0; k < juce::jmin (values->size(), pallastra::numPartials); ++k)
        gains[static_cast<size_t> (k)] = outsideinput::finiteFloatOr (numberOf (values->getReference (k)), 0.0f);
}
}  // namespace

bool populatePresetFromVar (SynthPreset& preset, const juce::var& data)
{
    auto* object = data.getDynamicObject();
    if (object == nullptr)
        return false;

    const auto& members = object->getProperties();
    const auto text = [&] (const char* key) {
        const auto* value = members.getVarPointer (key);
        return value != nullptr ? joinSurrogatePairs (value->toString()) : juce::String();
    };

    preset.name = text ("name");
    preset.category = text ("category");
    readGrid (members.getVarPointer ("spectrum"), preset.spectrum);
    readGrid (members.getVarPointer ("noiseSpectrum"), preset.noiseSpectrum);
    readGains (members.getVarPointer ("manualPartialGains"), preset.manualPartialGains);

    preset.forEachParameter ([&] (Param p, auto& field) {
        const auto fallback = pallastra::presetDefault (p);
        if (const auto* value = members.getVarPointer (keyOf (p)))
            readField (*value, field, fallback);
        else
            field = static_cast<std::decay_t<decltype (field)>> (fallback);
    });

    if (! members.contains (keyOf (Param::performanceMode)))
    {
        bool legacyMode = false;
        if (const auto* value = members.getVarPointer (pallastra::presetformat::legacyPerformanceModeKey))
            readField (*value, legacyMode, 0.0f);
        preset.performanceMode = legacyMode ? 1 : 0;
    }
    return true;
}

namespace pallastra::presetformat
{
juce::var gridToVar (const Grid& grid)
{
    juce::Array<juce::var> frames;
    frames.ensureStorageAllocated (numFrames);
    for (int frame = 0; frame < numFrames; ++frame)
    {
        juce::Array<juce::var> cells;
        cells.ensureStorageAllocated (numPartials);
        for (int partial = 0; partial < numPartials; ++partial)
            cells.add (static_cast<double> (grid[static_cast<size_t> (cellIndex (frame, partial))]));
        frames.add (juce::var (cells));
    }
    return juce::var (frames);
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    if (target.isDirectory())
        return false;  // the framework's move would delete an empty folder in its way

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.writeText (text, false, false, "\r\n"))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithData (const juce::File& target, const void* data, size_t size)
{
    if (target.isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool readPresetFile (const juce::File& file, SynthPreset& preset) { return populatePresetFromVar (preset, jsonguard::parseFile (file)); }

bool readPresetData (const void* data, size_t size, SynthPreset& preset) { return populatePresetFromVar (preset, jsonguard::parseBytes (data, size)); }
}  // namespace pallastra::presetformat

bool HalvornAudioProcessor::savePresetToFile (const juce::File& file, const juce::String& name, const juce::String& category)
{
    using namespace pallastra::presetformat;

    auto* object = new juce::DynamicObject();
    const juce::var root (object);

    object->setProperty ("name", name);
    object->setProperty ("category", category);

    juce::Array<juce::var> gains;
    for (const auto& gain : manualPartialGains)
        gains.add (static_cast<double> (gain.load (std::memory_order_relaxed)));
    object->setProperty ("manualPartialGains", gains);
    object->setProperty ("useManualPartialGains", useManualPartialGains);

    pallastra::Grid spectrum, noiseSpectrum;
    {
        const std::lock_guard<std::mutex> lock (spectrogramBuffer.gridMutex);
        spectrum = spectrogramBuffer.spectrum;
        noiseSpectrum = spectrogramBuffer.noiseSpectrum;
    }
    object->setProperty ("spectrum", gridToVar (spectrum));
    object->setProperty ("noiseSpectrum", gridToVar (noiseSpectrum));

    for (const auto p : fileParameterOrder)
    {
        const auto value = plainValueToSave (p);
        object->setProperty (keyOf (p), isWrittenAsBoolean (p) ? juce::var (value > 0.5f) : juce::var (static_cast<double> (value)));
    }

    return replaceFileWithText (file, juce::JSON::toString (root, false, 15));
}
