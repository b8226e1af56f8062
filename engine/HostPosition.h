#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// What the host says about its transport for one block. Tempo and position come from outside
// the plug-in, so every reader goes through sanitise() first: no step clock, LFO phase or delay
// time may be built from a tempo of 0, an infinity or a NaN.
namespace pallastra
{
inline constexpr double defaultTempo = 120.0;  // where a tempo is needed and the host gives none
inline constexpr double minimumTempo = 1.0;    // limits that keep every interval within an int
inline constexpr double maximumTempo = 999.0;

struct HostPosition
{
    std::optional<double> ppqPosition;  // quarter notes; negative during pre-roll and count-ins
    std::optional<double> bpm;
    bool isPlaying = false;
};

// The one sanitising rule of the plug-in: a tempo that is not a finite number above 0 is
// absent, a finite one is held to 1..999; a non-finite position is absent, a negative one stays.
HostPosition sanitise (const HostPosition& raw) noexcept;

// One call to the play head, sanitised. Without a play head or a position nothing is present
// and the transport counts as stopped. Audio thread only: hosts answer nowhere else.
HostPosition readHostPosition (juce::AudioPlayHead* playHead);

// The sanitised tempo, or 120 when the host gives none.
double tempoOrDefault (const HostPosition& position) noexcept;

// The sanitised position in quarter notes, or 0 when the host gives none.
double positionOrZero (const HostPosition& position) noexcept;

// x modulo m in [0, m) for m > 0, also for negative x (fmod would answer a negative value).
double positiveModulo (double x, double m) noexcept;
}  // namespace pallastra
