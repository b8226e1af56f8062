/*
 * Fetches images, typefaces and text built into the binary by resource name, all through lookUp().
 * A name that is not found gives an invalid image, a null typeface or an empty string, so callers
 * must check.
 */
#include "EmbeddedResources.h"

#include "BinaryData.h"

namespace pallastra::resources
{
namespace
{
    const char* lookUp (const char* resourceName, int& size)
    {
        size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);
        // An entry of zero length counts as not found.
        return size > 0 ? data : nullptr;
    }
}  // namespace

juce::Image image (const char* resourceName)
{
    int size = 0;
    // The cache lets repeated requests share one decoded image.
    if (const auto* data = lookUp (resourceName, size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

juce::Typeface::Ptr typeface (const char* resourceName)
{
    int size = 0;
    if (const auto* data = lookUp (resourceName, size))
        return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    return {};
}

juce::String text (const char* resourceName)
{
    int size = 0;
    if (const auto* data = lookUp (resourceName, size))
        return juce::String::fromUTF8 (data, size);
    return {};
}
}  // namespace pallastra::resources
