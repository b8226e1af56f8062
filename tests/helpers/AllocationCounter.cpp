#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PALLASTRA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PALLASTRA_SANITIZED 1
#endif

namespace
{
thread_local bool armed = false;
thread_local size_t allocations = 0;

void count() noexcept
{
    if (armed)
        ++allocations;
}
}  // namespace

// Every heap allocation is counted where it reaches the allocator, so the framework's
// containers (which call the C allocator directly) count as well as operator new.
#if defined(PALLASTRA_SANITIZED)
// The sanitizer owns the allocator and calls this on every allocation.
extern "C" void __sanitizer_malloc_hook (const volatile void*, size_t) { count(); }
#elif defined(__GLIBC__)
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);

void* malloc (size_t size)
{
    count();
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    count();
    return __libc_calloc (n, size);
}

void* realloc (void* memory, size_t size)
{
    count();
    return __libc_realloc (memory, size);
}
}

// The aligned forms go to aligned_alloc, which is not replaced above.
static void* allocateAligned (size_t size, std::align_val_t alignment)
{
    count();
    const auto align = static_cast<size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;
    if (auto* memory = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return memory;
    throw std::bad_alloc();
}

void* operator new (size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, size_t, std::align_val_t) noexcept { std::free (memory); }
#endif

namespace pallastra::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : startCount (allocations), wasArmed (armed) { armed = true; }
ScopedAllocationCounter::~ScopedAllocationCounter() { armed = wasArmed; }
size_t ScopedAllocationCounter::count() const noexcept { return allocations - startCount; }
}  // namespace pallastra::test
