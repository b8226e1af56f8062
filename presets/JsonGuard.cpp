#include "JsonGuard.h"

#include <cstring>

namespace pallastra::jsonguard
{
namespace
{
constexpr bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// The ASCII characters the framework's parser skips as white space.
constexpr bool isSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

struct Scanner
{
    const char* text;
    size_t length;
    size_t pos = 0;

    char at (size_t i) const noexcept { return i < length ? text[i] : 0; }
    bool atEnd() const noexcept { return at (pos) == 0; }

    // Past a string that opens at pos; a backslash escapes the character after it.
    void skipString() noexcept
    {
        const char quote = text[pos++];
        while (! atEnd() && text[pos] != quote)
            pos += (text[pos] == '\\' && at (pos + 1) != 0) ? 2u : 1u;
        if (! atEnd())
            ++pos;
    }

    size_t skipDigits() noexcept
    {
        const auto start = pos;
        while (isDigit (at (pos)))
            ++pos;
        return pos - start;
    }

    // Past a number that starts at pos (a minus sign or a digit); false when the framework's
    // number reader could overflow on it, or when a minus sign starts no number (the parser
    // then reads past the end of the text).
    bool skipNumber() noexcept
    {
        if (at (pos) == '-')
        {
            ++pos;
            while (isSpace (at (pos)))
                ++pos;
            if (! isDigit (at (pos)))
                return false;
        }

        if (skipDigits() > static_cast<size_t> (maxWholeDigits))
            return false;

        if (at (pos) == '.')
        {
            ++pos;
            skipDigits();
        }

        if (at (pos) == 'e' || at (pos) == 'E')
        {
            ++pos;
            if (at (pos) == '+' || at (pos) == '-')
                ++pos;
            if (skipDigits() > static_cast<size_t> (maxExponentDigits))
                return false;
        }
        return true;
    }
};
}  // namespace

bool isSafeToParse (const char* text, size_t length) noexcept
{
    if (text == nullptr)
        return false;

    Scanner scanner { text, length };
    int depth = 0;
    int members = 0;

    while (! scanner.atEnd())
    {
        const char c = text[scanner.pos];

        if (c == '"' || c == '\'')
        {
            scanner.skipString();
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > outsideinput::maxNesting)
                return false;
            ++scanner.pos;
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
            ++scanner.pos;
        }
        else if (c == ':')
        {
            // Outside strings a colon only ever follows an object member's key.
            if (++members > maxObjectMembers)
                return false;
            ++scanner.pos;
        }
        else if (c == '-' || isDigit (c))
        {
            if (! scanner.skipNumber())
                return false;
        }
        else
        {
            ++scanner.pos;
        }
    }
    return true;
}

juce::var parse (const juce::String& text)
{
    // The string holds UTF-8 without zero bytes, so its length in bytes is that of its raw
    // text (the framework's own count decodes every character).
    const auto* raw = text.toRawUTF8();
    const auto bytes = std::strlen (raw);
    if (bytes > outsideinput::maxTextBytes || ! isSafeToParse (raw, bytes))
        return {};
    return juce::JSON::parse (text);
}

juce::var parseBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > outsideinput::maxTextBytes)
        return {};
    return parse (outsideinput::textFromBytes (data, size));
}

juce::var parseFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryBlock bytes;
    const auto limit = static_cast<juce::pointer_sized_int> (outsideinput::maxTextBytes) + 1;
    if (in.readIntoMemoryBlock (bytes, limit) == 0 || bytes.getSize() > outsideinput::maxTextBytes)
        return {};
    return parseBytes (bytes.getData(), bytes.getSize());
}
}  // namespace pallastra::jsonguard
