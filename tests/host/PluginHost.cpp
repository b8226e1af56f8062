#include "PluginHost.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long long> allocations { 0 };
}

// Exported (the executable links with its symbols exported), so the loaded bundle's
// allocations land here too.
void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace pallastra::host
{
long long allocationCount() noexcept { return allocations.load (std::memory_order_relaxed); }

juce::File bundleUnderTest()
{
    if (const auto* fromEnvironment = std::getenv ("PALLASTRA_VST3_BUNDLE"); fromEnvironment != nullptr && *fromEnvironment != 0)
        return juce::File (fromEnvironment);
    // The build puts the binary at <bundle>/Contents/<architecture>/.
    return juce::File (PALLASTRA_BUNDLE_BINARY_DIR).getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::PluginDescription> describeBundle (const juce::File& bundle, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return {};
    }
    return std::make_unique<juce::PluginDescription> (*types.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    const auto description = describeBundle (bundle, error);
    if (description == nullptr)
        return {};

    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
}
}  // namespace pallastra::host
