#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local size_t allocations = 0;

void* allocate (size_t size)
{
    if (armed)
        ++allocations;
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t alignment)
{
    if (armed)
        ++allocations;
    const auto align = static_cast<size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;
    if (auto* memory = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return memory;
    throw std::bad_alloc();
}
}  // namespace

// ThreadSanitizer brings its own operator new; there the counter counts nothing.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define PALLASTRA_RUNTIME_OWNS_OPERATOR_NEW 1
 #endif
#endif

#ifndef PALLASTRA_RUNTIME_OWNS_OPERATOR_NEW
void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, size_t) noexcept { std::free (memory); }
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
