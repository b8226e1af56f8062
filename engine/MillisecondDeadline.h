#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Deadlines on the framework's 32-bit millisecond counter, which wraps about every 49.7 days.
// 0 is kept for "no deadline", so a deadline that falls on 0 moves to 1.
namespace pallastra
{
inline juce::uint32 deadlineAfter (juce::uint32 now, juce::uint32 delayMs) noexcept
{
    const auto deadline = now + delayMs;  // unsigned: wraps
    return deadline == 0 ? 1u : deadline;
}

// True from the deadline on, for up to half the counter's range after it, across the wrap.
inline bool deadlineReached (juce::uint32 now, juce::uint32 deadline) noexcept
{
    return static_cast<int32_t> (now - deadline) >= 0;
}
}  // namespace pallastra
