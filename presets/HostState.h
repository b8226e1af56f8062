#pragma once

#include "engine/SpectrogramBuffer.h"
#include "presets/OutsideInput.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// Reading the host's state blob. The blob is outside input (a damaged project file, another
// product's state), so the reader refuses anything that could make the framework's parsers
// recurse without bound or allocate from an unchecked count.
namespace pallastra::hoststate
{
inline constexpr size_t maxXmlTextBytes = outsideinput::maxTextBytes;
inline constexpr int maxXmlNesting = outsideinput::maxNesting;
// Bytes of one grid's raw memory.
inline constexpr int gridBytes = numCells * static_cast<int> (sizeof (float));

// True when the framework's XML parser can read the text safely: no element nests deeper than
// maxDepth (the parser recurses), and no processing instruction stands after the prolog (the
// parser loops for ever when text follows one inside an element).
bool xmlIsSafeToParse (const char* text, size_t length, int maxDepth);

// The XML inside a binary-XML blob, or nothing when the blob is not a readable state.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

// The first child of parent whose tag is tag, letter case aside.
juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const char* tag);

// One grid attribute in the memory-block text encoding, as the state is written.
juce::String encodeGrid (const Grid& grid);

// Decodes one grid attribute written by the memory-block text encoding. Only text that
// announces exactly one grid's bytes is decoded; cells that are not finite become 0.
std::optional<Grid> decodeGrid (const juce::String& text);

// Replaces every PARAM value that does not read as a finite number with that parameter's
// default, so a damaged value never reaches the tree.
void sanitiseParameterValues (juce::XmlElement& parametersElement);
}  // namespace pallastra::hoststate
