#include "HostState.h"

#include <cstring>

// The reader's checks of a state blob. They touch no processor, so a host can check a blob
// with them before it hands one over.
namespace pallastra::hoststate
{
namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;  // "VC2!", the framework's binary-XML tag

bool startsWith (const char* text, size_t length, size_t pos, const char* prefix)
{
    const auto n = std::strlen (prefix);
    return pos + n <= length && std::memcmp (text + pos, prefix, n) == 0;
}

// Position just past the first occurrence of terminator at or after pos, or length.
size_t skipPast (const char* text, size_t length, size_t pos, const char* terminator)
{
    const auto n = std::strlen (terminator);
    for (; pos + n <= length; ++pos)
        if (std::memcmp (text + pos, terminator, n) == 0)
            return pos + n;
    return length;
}

// Where the prolog's processing instructions (and the whitespace around them) end.
size_t prologEnd (const char* text, size_t length)
{
    size_t pos = 0;
    for (;;)
    {
        while (pos < length && juce::CharacterFunctions::isWhitespace (text[pos]))
            ++pos;
        if (! startsWith (text, length, pos, "<?"))
            return pos;
        pos = skipPast (text, length, pos + 2, "?>");
    }
}

// True when "<?" appears at or after pos.
bool holdsInstructionFrom (const char* text, size_t length, size_t pos)
{
    for (; pos + 1 < length; ++pos)
        if (text[pos] == '<' && text[pos + 1] == '?')
            return true;
    return false;
}
}  // namespace

bool xmlIsSafeToParse (const char* text, size_t length, int maxDepth)
{
    // The parser loops for ever when text follows a processing instruction inside an element,
    // and attribute text it reads differently from the walk below can hide one there: only the
    // prolog may hold instructions.
    if (holdsInstructionFrom (text, length, prologEnd (text, length)))
        return false;

    int depth = 0;
    size_t pos = 0;

    while (pos < length)
    {
        if (text[pos] != '<')
        {
            ++pos;
            continue;
        }

        if (startsWith (text, length, pos, "<!--"))
            pos = skipPast (text, length, pos + 4, "-->");
        else if (startsWith (text, length, pos, "<![CDATA["))
            pos = skipPast (text, length, pos + 9, "]]>");
        else if (startsWith (text, length, pos, "<?"))
            pos = skipPast (text, length, pos + 2, "?>");
        else if (startsWith (text, length, pos, "<!"))
            pos = skipPast (text, length, pos + 2, ">");
        else if (startsWith (text, length, pos, "</"))
        {
            --depth;
            pos = skipPast (text, length, pos + 2, ">");
        }
        else
        {
            if (++depth > maxDepth)
                return false;

            // Walk to the end of the start tag; a '>' inside a quoted value does not end it.
            char quote = 0;
            char previous = 0;
            for (++pos; pos < length; ++pos)
            {
                const char c = text[pos];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
                previous = c;
            }
            if (previous == '/')
                --depth;  // self-closing
            ++pos;
        }
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return {};

    const auto storedLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (storedLength <= 0)
        return {};

    const auto textLength = static_cast<size_t> (juce::jmin (storedLength, sizeInBytes - 8));
    if (textLength > maxXmlTextBytes || ! xmlIsSafeToParse (bytes + 8, textLength, maxXmlNesting))
        return {};

    return juce::parseXML (outsideinput::textFromBytes (bytes + 8, textLength));
}

juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const char* tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

juce::String encodeGrid (const Grid& grid) { return juce::MemoryBlock (grid.data(), sizeof (grid)).toBase64Encoding(); }

std::optional<Grid> decodeGrid (const juce::String& text)
{
    if (! text.containsChar ('.') || text.upToFirstOccurrenceOf (".", false, false) != juce::String (gridBytes))
        return std::nullopt;

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text) || static_cast<int> (block.getSize()) != gridBytes)
        return std::nullopt;

    Grid grid;
    std::memcpy (grid.data(), block.getData(), static_cast<size_t> (gridBytes));
    outsideinput::zeroNonFiniteCells (grid);
    return grid;
}

void sanitiseParameterValues (juce::XmlElement& parametersElement)
{
    for (auto* param : parametersElement.getChildIterator())
    {
        const auto index = findParameterIndex (param->getStringAttribute ("id"));
        if (index < 0 || ! param->hasAttribute ("value"))
            continue;

        const auto value = outsideinput::numberFromText (param->getStringAttribute ("value"));
        if (! value || ! outsideinput::isFiniteFloat (*value))
            param->setAttribute ("value", static_cast<double> (parameterTable[static_cast<size_t> (index)].defaultValue));
    }
}
}  // namespace pallastra::hoststate
