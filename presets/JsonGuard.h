#pragma once

#include "presets/OutsideInput.h"

#include <juce_core/juce_core.h>

#include <cstddef>

// Reading JSON that comes from outside (preset files, preset resources). The framework's JSON
// parser recurses once per bracket, and its number reader accumulates digits in fixed-width
// integers, so a file of nested brackets or of very long numbers crashes it. Every reader of
// preset text goes through here: text that is too large or unsafe counts as text that does
// not parse.
namespace pallastra::jsonguard
{
// Whole-number digits the framework's parser accumulates in a 64-bit integer without overflow.
inline constexpr int maxWholeDigits = 18;
inline constexpr int maxExponentDigits = outsideinput::maxExponentDigits;
// Object members in the whole text. The parser interns every key in the framework's global
// string pool, at a cost that grows with the square of the number of distinct keys (40000
// keys take seconds, 160000 most of a minute); a preset file has 62.
inline constexpr int maxObjectMembers = 4096;

// True when the framework's parser can read the text (length bytes of UTF-8, or up to the
// first zero byte) safely and quickly: brackets outside strings nest at most
// outsideinput::maxNesting deep, there are at most maxObjectMembers members, every number's
// whole part has at most maxWholeDigits digits and its exponent at most maxExponentDigits,
// and every minus sign starts a number. It does not check that the text is valid JSON: the
// parser itself refuses what is not.
bool isSafeToParse (const char* text, size_t length) noexcept;

// The parsed value of preset text, or void when the text is too large, unsafe or not JSON.
juce::var parse (const juce::String& text);

// The same for the bytes of a file or resource, decoded as the framework decodes a file
// (UTF-8, or UTF-16 when a byte-order mark says so; a zero byte ends the text).
juce::var parseBytes (const void* data, size_t size);

// The same for a file. Reads at most one byte more than the size limit, so a huge file (or
// one that never ends) is refused without being read whole.
juce::var parseFile (const juce::File& file);
}  // namespace pallastra::jsonguard
