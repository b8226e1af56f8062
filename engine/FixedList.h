#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace pallastra
{
// An ordered list with its storage inline: it never allocates, so the audio thread may grow
// and shrink it. Adding to a full list is refused; the caller decides what gives way.
template <typename T, int Capacity>
class FixedList
{
public:
    static constexpr int capacity = Capacity;

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    bool full() const noexcept { return count == Capacity; }

    T& operator[] (int index) noexcept { return items[static_cast<size_t> (index)]; }
    const T& operator[] (int index) const noexcept { return items[static_cast<size_t> (index)]; }

    T* begin() noexcept { return items.data(); }
    T* end() noexcept { return items.data() + count; }
    const T* begin() const noexcept { return items.data(); }
    const T* end() const noexcept { return items.data() + count; }

    bool push_back (const T& value) noexcept { return insert (count, value); }

    // Inserts before `index` (0 to size), keeping the order of the others.
    bool insert (int index, const T& value) noexcept
    {
        if (full() || index < 0 || index > count)
            return false;
        std::move_backward (begin() + index, end(), end() + 1);
        items[static_cast<size_t> (index)] = value;
        ++count;
        return true;
    }

    void erase (int index) noexcept
    {
        if (index < 0 || index >= count)
            return;
        std::move (begin() + index + 1, end(), begin() + index);
        --count;
    }

    void clear() noexcept { count = 0; }

private:
    std::array<T, static_cast<size_t> (Capacity)> items {};
    int count = 0;
};
}  // namespace pallastra
