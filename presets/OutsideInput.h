#pragma once

#include "engine/Parameters.h"
#include "engine/SpectrogramBuffer.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

// Limits and repairs shared by every reader of outside input (host state blobs, preset files
// and resources). The framework's XML and JSON parsers recurse without a depth limit, so text
// is bounded in size and nesting before either sees it, and damaged numbers never reach the
// engine.
namespace pallastra::outsideinput
{
// A saved state or preset is a few hundred kilobytes; anything far larger is not ours.
inline constexpr size_t maxTextBytes = 4 * 1024 * 1024;
// Our documents nest three levels; the bound only guards the recursive parsers.
inline constexpr int maxNesting = 64;

inline bool isFiniteFloat (double value) noexcept
{
    return std::isfinite (value) && std::abs (value) <= static_cast<double> (std::numeric_limits<float>::max());
}

// A double narrowed to float, or fallback when it is not a finite float.
inline float finiteFloatOr (double value, float fallback) noexcept
{
    return isFiniteFloat (value) ? static_cast<float> (value) : fallback;
}

// The framework's number reader accumulates exponent digits in an int, so text with an
// exponent of more than this many digits must not reach it.
inline constexpr int maxExponentDigits = 9;

// True when every exponent in the text ("e" or "E", an optional sign, digits) has at most
// maxExponentDigits digits.
inline bool exponentsAreShort (const char* text, size_t length) noexcept
{
    for (size_t i = 0; i < length && text[i] != 0; ++i)
    {
        if (text[i] != 'e' && text[i] != 'E')
            continue;
        auto j = i + 1;
        if (j < length && (text[j] == '+' || text[j] == '-'))
            ++j;
        int digits = 0;
        for (; j < length && text[j] >= '0' && text[j] <= '9'; ++j)
            if (++digits > maxExponentDigits)
                return false;
    }
    return true;
}

// The number a text holds, read as the framework reads it, or nothing when the reader could
// overflow on it.
inline std::optional<double> numberFromText (const juce::String& text) noexcept
{
    if (! exponentsAreShort (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return std::nullopt;
    return text.getDoubleValue();
}

// Text from outside bytes: UTF-16 when a byte-order mark says so, otherwise UTF-8 (a UTF-8
// byte-order mark skipped), ending at a zero byte. The framework steps over a UTF-8 lead
// byte's continuation bytes without looking for the end of the text, so a malformed sequence
// at the end makes its parsers read past the buffer: every malformed sequence becomes U+FFFD.
juce::String textFromBytes (const void* data, size_t size);

inline void zeroNonFiniteCells (Grid& grid) noexcept
{
    for (auto& cell : grid)
        if (! std::isfinite (cell))
            cell = 0.0f;
}
}  // namespace pallastra::outsideinput
