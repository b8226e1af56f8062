#pragma once

#include <cstddef>

namespace pallastra::test
{
// Counts the heap allocations (operator new, any form) that the current thread makes while an
// instance lives. The test executable replaces the global operator new to keep the count.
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
