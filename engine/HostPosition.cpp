/*
 * Reads the host's transport and reduces it to values that timing code can divide by. The helpers
 * sanitise again, so they also accept a hand-built position; a second pass changes nothing.
 */
#include "HostPosition.h"

#include <cmath>

namespace pallastra
{
HostPosition sanitise (const HostPosition& raw) noexcept
{
    HostPosition clean;
    clean.isPlaying = raw.isPlaying;

    // A tempo of 0.5 is raised to 1, while 0 or NaN stays absent so that callers fall back to the
    // default.
    if (raw.bpm.has_value() && std::isfinite (*raw.bpm) && *raw.bpm > 0.0)
        clean.bpm = juce::jlimit (minimumTempo, maximumTempo, *raw.bpm);

    if (raw.ppqPosition.has_value() && std::isfinite (*raw.ppqPosition))
        clean.ppqPosition = raw.ppqPosition;

    return clean;
}

HostPosition readHostPosition (juce::AudioPlayHead* playHead)
{
    if (playHead == nullptr)
        return {};

    const auto info = playHead->getPosition();
    if (! info.hasValue())
        return {};

    HostPosition raw;
    if (const auto ppq = info->getPpqPosition())
        raw.ppqPosition = *ppq;
    if (const auto bpm = info->getBpm())
        raw.bpm = *bpm;
    raw.isPlaying = info->getIsPlaying();
    return sanitise (raw);
}

double tempoOrDefault (const HostPosition& position) noexcept { return sanitise (position).bpm.value_or (defaultTempo); }

double positionOrZero (const HostPosition& position) noexcept { return sanitise (position).ppqPosition.value_or (0.0); }

double positiveModulo (double x, double m) noexcept
{
    // fmod keeps the sign of x: for -0.25 and 1 it gives -0.25, which becomes 0.75.
    auto r = std::fmod (x, m);
    if (r < 0.0)
        r += m;
    // A tiny negative remainder plus m can round to m itself.
    return r >= m ? 0.0 : r;
}
}  // namespace pallastra
