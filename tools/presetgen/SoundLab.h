#pragma once

#include "Instruments.h"

#include <functional>
#include <vector>

// Sounds the generator synthesises itself, for the plug-in's own analysis to turn into grids
// (the "Resynthesized" and "Vocoder" presets). All at 48 kHz, at a pitch that falls exactly on
// a bin of the analysis transform, so every harmonic is measured at its peak.
namespace presetgen::lab
{
inline constexpr double rate = 48000.0;
inline constexpr double pitch = 22.0 * rate / 4096.0;  // 257.8 Hz, near middle C

using Curve = std::function<double (double seconds)>;

struct Sound
{
    std::vector<float> samples;
    double seconds() const { return static_cast<double> (samples.size()) / rate; }
};

// Harmonics h = 1..count at amplitude (h, t), with an optional vibrato in cents.
Sound additive (double seconds, int count, const std::function<double (int h, double t)>& amplitude, double vibratoCents = 0.0, double vibratoHz = 5.0);

// A plucked string (Karplus-Strong): an excitation of filtered noise in a delay line whose
// loop filter loses more of the highs the lower `brightness` is (0..1).
Sound pluckedString (double seconds, double brightness, double pluckPosition, unsigned seed);

// Two-operator FM: a carrier at the pitch, a modulator at ratio times it, index over time.
Sound fm (double seconds, double ratio, const Curve& index, const Curve& envelope);

// Modes of a struck bar or plate: frequencies as multiples of the pitch, each with a level and
// a decay time in seconds.
struct Partial
{
    double ratio, level, decay;
};
Sound modal (double seconds, const std::vector<Partial>& partials);

// A voice: a band-limited glottal pulse through three formant resonators that follow the
// vowel over time, with breath noise mixed in.
Sound voice (double seconds, const std::function<Vowel (double t)>& vowelAt, const Curve& loudness, double breath, unsigned seed, double vibratoCents = 0.0);

// Band-passed noise (centre Hz over time, resonance) at a level over time, added in.
void addNoise (Sound& sound, const Curve& level, const Curve& centreHz, double resonance, unsigned seed);

// A resonant low-pass whose cutoff follows a curve.
void lowPass (Sound& sound, const Curve& cutoffHz, double resonance);

// The amplitude shaped over time.
void shape (Sound& sound, const Curve& gain);

// Attack-decay-sustain-release in seconds, released at `noteOff`.
Curve adsr (double attack, double decay, double sustain, double release, double noteOff);
}  // namespace presetgen::lab
