#pragma once

#include "SpectrogramBuffer.h"

#include <array>
#include <atomic>

namespace pallastra
{
// The 32 manual partial gains (0.5 neutral). The editor writes them one at a time while the
// audio thread and the canvas renderer read them without a lock; atomic elements keep every
// read whole and free of a data race. A reader may still see a mix of old and new gains.
using PartialGains = std::array<std::atomic<float>, numPartials>;

inline void fillGains (PartialGains& gains, float value) noexcept
{
    for (auto& gain : gains)
        gain.store (value, std::memory_order_relaxed);
}

inline void copyGains (PartialGains& to, const std::array<float, numPartials>& from) noexcept
{
    for (size_t k = 0; k < from.size(); ++k)
        to[k].store (from[k], std::memory_order_relaxed);
}

inline std::array<float, numPartials> loadGains (const PartialGains& gains) noexcept
{
    std::array<float, numPartials> values {};
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = gains[k].load (std::memory_order_relaxed);
    return values;
}
}  // namespace pallastra
