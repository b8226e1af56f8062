/*
 * Turns a preset draft into the text and the name of its JSON file. Numbers pass through two
 * formatters, cellText for grid cells and partial gains and numberText for parameters, and
 * canonicalise uses the same two, so the values in memory can be made equal to those in the text.
 * The draft's generation decides which parameters fileText writes.
 */
#include "Writer.h"

#include "presets/PresetFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace presetgen
{
namespace
{
using pallastra::Param;

// "0.500" becomes "0.5", "2.000" becomes "2" and "-0.000" ends as "0". Text without a point is
// left alone, or "100" would shrink to "1", and so is text with an exponent, or "1.5e-10" would
// turn into "1.5e-1".
std::string trimZeros (std::string text)
{
    if (text.find ('.') != std::string::npos && text.find ('e') == std::string::npos)
    {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string cellText (float value)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.3f", static_cast<double> (value));
    return trimZeros (buffer);
}

std::string numberText (double value)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.6g", value);
    return trimZeros (buffer);
}

float readBack (const std::string& text) { return static_cast<float> (std::strtod (text.c_str(), nullptr)); }

// The comparisons rely on the generations being declared from oldest to newest. Parameters not
// named here are written in each generation.
bool writtenIn (Generation g, Param p)
{
    if (p == Param::performanceMode || p == Param::octaveShift)
        return g >= Generation::performanceMode;
    if (p == Param::monoLegato || p == Param::animLoop)
        return g >= Generation::monoLegato;
    if (p == Param::voiceCount)
        return g >= Generation::voiceCount;
    return true;
}

std::string quoted (const juce::String& text) { return "\"" + juce::JSON::escapeString (text).toStdString() + "\""; }

// The closing "]]," ends in a comma, so another member has to follow the grid.
void writeGrid (std::ostringstream& out, const char* key, const pallastra::Grid& grid)
{
    out << "\"" << key << "\":[\n";
    for (int frame = 0; frame < pallastra::numFrames; ++frame)
    {
        out << "[";
        for (int k = 0; k < pallastra::numPartials; ++k)
            out << (k > 0 ? "," : "") << cellText (grid[static_cast<size_t> (pallastra::cellIndex (frame, k))]);
        out << (frame + 1 < pallastra::numFrames ? "],\n" : "]],\n");
    }
}
}  // namespace

void canonicalise (Draft& draft)
{
    auto& p = draft.preset;
    for (auto* grid : { &p.spectrum, &p.noiseSpectrum })
        for (auto& cell : *grid)
            cell = readBack (cellText (cell));
    for (auto& gain : p.manualPartialGains)
        gain = readBack (cellText (gain));
    // Integers and booleans are left out, as they need no rounding; a float of 0.1234567 becomes
    // 0.123457.
    p.forEachParameter ([] (Param, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype (field)>, float>)
            field = readBack (numberText (static_cast<double> (field)));
    });
}

std::string fileText (const Draft& draft)
{
    const auto& p = draft.preset;
    std::ostringstream out;
    out << "{\"name\":" << quoted (p.name) << ",\"category\":" << quoted (p.category) << ",\n";

    out << "\"manualPartialGains\":[";
    for (int k = 0; k < pallastra::numPartials; ++k)
        out << (k > 0 ? "," : "") << cellText (p.manualPartialGains[static_cast<size_t> (k)]);
    out << "],\n\"useManualPartialGains\":true,\n";

    writeGrid (out, "spectrum", p.spectrum);
    writeGrid (out, "noiseSpectrum", p.noiseSpectrum);

    // The parameters as the record holds them, keyed by parameter; the brush settings keep
    // their defaults.
    std::array<std::string, pallastra::numParameters> values;
    p.forEachParameter ([&] (Param param, const auto& field) {
        using Field = std::decay_t<decltype (field)>;
        auto& text = values[static_cast<size_t> (param)];
        if constexpr (std::is_same_v<Field, bool>)
            text = pallastra::presetformat::isWrittenAsBoolean (param) ? (field ? "true" : "false") : (field ? "1" : "0");
        else
            text = numberText (static_cast<double> (field));
    });
    // Set after the visit above, so the defaults replace whatever it may have stored in these two
    // places.
    values[static_cast<size_t> (Param::brushSize)] = numberText (pallastra::spec (Param::brushSize).defaultValue);
    values[static_cast<size_t> (Param::brushIntensity)] = numberText (pallastra::spec (Param::brushIntensity).defaultValue);

    bool first = true;
    for (const auto param : pallastra::presetformat::fileParameterOrder)
    {
        // The legacy key goes out in each generation, and older ones stop there. It is true for
        // mode 1 alone, so other modes show only in the newer key. Its comma is written without
        // asking `first`, so at least one parameter has to come earlier in the file order.
        if (param == Param::performanceMode)
        {
            out << ",\"" << pallastra::presetformat::legacyPerformanceModeKey << "\":" << (p.performanceMode == 1 ? "true" : "false");
            if (draft.generation < Generation::performanceMode)
                continue;
        }
        if (! writtenIn (draft.generation, param))
            continue;
        out << (first ? "" : ",") << "\"" << pallastra::spec (param).presetKey << "\":" << values[static_cast<size_t> (param)];
        first = false;
    }
    out << "}\n";
    return out.str();
}

// Category "Keys", name "Soft Bell" and index 3 give "keys_03_soft_bell.json". Names that differ
// in punctuation alone get the same slug, so within a category it is the index that keeps them
// apart.
std::string fileName (const Draft& draft, int indexInCategory)
{
    const auto slug = [] (const juce::String& text) {
        std::string result;
        // This walks bytes, not characters, so a letter of two UTF-8 bytes can become two
        // underscores. The cast is needed because isalnum is undefined for negative values.
        for (const auto c : text.toLowerCase().toStdString())
            result += (std::isalnum (static_cast<unsigned char> (c)) != 0) ? c : '_';
        return result;
    };
    char index[8];
    std::snprintf (index, sizeof (index), "%02d", indexInCategory);
    return slug (draft.preset.category) + "_" + index + "_" + slug (draft.preset.name) + ".json";
}
}  // namespace presetgen
