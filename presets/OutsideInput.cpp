#include "OutsideInput.h"

#include <string>

namespace pallastra::outsideinput
{
namespace
{
bool isContinuation (unsigned char c) noexcept { return (c & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 sequence at text[0], or 0 when it is malformed
// (overlong forms, surrogates and code points above U+10FFFF included).
size_t wellFormedLength (const unsigned char* text, size_t available) noexcept
{
    const auto c = text[0];
    if (c < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf)
        length = 2;
    else if (c >= 0xe0 && c <= 0xef)
    {
        // The second byte's range does the filtering: E0 80 80 would be an overlong form, so E0
        // needs at least A0, and ED A0 80 would be the surrogate U+D800, so ED stops at 9F.
        length = 3;
        low = c == 0xe0 ? 0xa0 : 0x80;
        high = c == 0xed ? 0x9f : 0xbf;
    }
    else if (c >= 0xf0 && c <= 0xf4)
    {
        length = 4;
        low = c == 0xf0 ? 0x90 : 0x80;
        high = c == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    // The length test must come first, as it keeps text[1] from being read past the end.
    if (available < length || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (! isContinuation (text[i]))
            return 0;
    return length;
}
}  // namespace

juce::String textFromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return juce::String::createStringFromData (data, static_cast<int> (juce::jmin (size, static_cast<size_t> (INT32_MAX))));

    const auto start = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? size_t { 3 } : size_t { 0 };

    // The end of the run of well-formed sequences from pos, stopping at a zero byte.
    const auto wellFormedRunEnd = [bytes, size] (size_t pos) noexcept {
        while (pos < size && bytes[pos] != 0)
        {
            const auto length = wellFormedLength (bytes + pos, size - pos);
            if (length == 0)
                break;
            pos += length;
        }
        return pos;
    };

    // Text as it should be, the common case, is taken as it stands; runs are copied whole.
    auto end = wellFormedRunEnd (start);
    if (end == size || bytes[end] == 0)
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + start), static_cast<int> (end - start));

    std::string text;
    text.reserve (size - start);
    for (auto pos = start; pos < size && bytes[pos] != 0; end = wellFormedRunEnd (pos))
    {
        text.append (reinterpret_cast<const char*> (bytes + pos), end - pos);
        pos = end;
        if (pos < size && bytes[pos] != 0)
        {
            text += "\xef\xbf\xbd";  // U+FFFD
            ++pos;
        }
    }
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}
}  // namespace pallastra::outsideinput
