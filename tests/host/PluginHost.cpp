/*
 * Counts heap allocations by replacing the process's allocation functions, and locates, describes
 * and loads the bundle under test. With glibc and no sanitizer the C allocator does the counting;
 * otherwise operator new does. Both paths end in countAllocation, which feeds a process-wide total
 * and a per-thread one. Code that must not allocate is checked by reading a count before and after
 * it.
 */
#include "PluginHost.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Relaxed order is enough, as the number guards no other data.
std::atomic<long long> allocations { 0 };
// Starts at zero in each thread and needs no locking.
thread_local long long threadAllocations = 0;

// Must not allocate: it runs inside malloc and would call itself.
void countAllocation() noexcept
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    ++threadAllocations;
}
}  // namespace

// Exported (the executable links with its symbols exported), so the loaded bundle's
// allocations land here too: operator new, and the C allocator under it, which the framework's
// containers call directly. Each allocation is counted once, at the C allocator.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PALLASTRA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PALLASTRA_SANITIZED 1
#endif

#if defined(__GLIBC__) && ! defined(PALLASTRA_SANITIZED)
// glibc's own entry points do the real work under the replaced names. free stays as it is, since
// the memory still comes from glibc.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

// Counts one per call, even when the block shrinks or stays in place.
void* realloc (void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}
}
// operator new reaches the malloc above, so counting there too would count twice.
#define PALLASTRA_COUNT_NEW_ITSELF 0
#else
#define PALLASTRA_COUNT_NEW_ITSELF 1
#endif

// A zero size becomes 1, because malloc(0) may return null and new must not.
void* operator new (std::size_t size)
{
    if (PALLASTRA_COUNT_NEW_ITSELF)
        countAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (PALLASTRA_COUNT_NEW_ITSELF)
        countAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Matches the malloc in operator new.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace pallastra::host
{
long long allocationCount() noexcept { return allocations.load (std::memory_order_relaxed); }
long long allocationCountOnThisThread() noexcept { return threadAllocations; }

juce::File bundleUnderTest()
{
    // A variable that is set but empty counts as unset.
    if (const auto* fromEnvironment = std::getenv ("PALLASTRA_VST3_BUNDLE"); fromEnvironment != nullptr && *fromEnvironment != 0)
        return juce::File (fromEnvironment);
    // The build puts the binary at <bundle>/Contents/<architecture>/.
    return juce::File (PALLASTRA_BUNDLE_BINARY_DIR).getParentDirectory().getParentDirectory();
}

// Copies the first description found, because `types` deletes its own on return. On failure the
// result is null and `error` says why.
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

// Null means that `error` holds the reason, from the scan or from the creation.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    const auto description = describeBundle (bundle, error);
    if (description == nullptr)
        return {};

    juce::VST3PluginFormat format;
    return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
}
}  // namespace pallastra::host
