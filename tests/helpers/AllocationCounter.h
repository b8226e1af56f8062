#pragma once

#include <cstddef>

namespace pallastra::test
{
// Counts the heap allocations (operator new of any form, and the C allocator) that the current
// thread makes while an instance lives. The test executable replaces the C allocator's entry
// points to keep the count; in sanitizer builds it takes the sanitizer's allocation hook.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    size_t count() const noexcept;

private:
    size_t startCount;
    bool wasArmed;
};
}  // namespace pallastra::test
