/*
 * Fills a preset's grids with decaying partials and noise, and computes vowel levels. struck and
 * modes set the animation mode and speed, paint the harmonic grid and scale its loudest cell to 1.
 * attackNoise takes whatever speed the preset already holds, so it must come after the call that
 * sets it. The vowel functions write to no preset; their results are for use inside a cell
 * function.
 */
#include "Instruments.h"

#include <algorithm>
#include <cmath>

namespace presetgen
{
void struck (SynthPreset& p, const std::function<double (int h)>& strike, double decaySeconds, double spread)
{
    p.animMode = 2;
    p.animSpeed = 0.0001f;
    const auto speed = p.animSpeed;
    paint (p.spectrum, [&] (double t, int k) {
        const auto h = harmonic (k);
        // With spread 0.5, harmonic 4 lives half as long as the fundamental; spread 0 gives all
        // harmonics the same life.
        const auto life = decaySeconds / std::pow (h, spread);
        return strike (h) * std::exp (-seconds (t, speed) / life);
    });
    normalise (p.spectrum);
}

void attackNoise (SynthPreset& p, double lengthSeconds, double tilt, float level)
{
    const auto speed = p.animSpeed;
    paint (p.noiseSpectrum, [&] (double t, int k) { return noiseTilt (k, tilt) * std::exp (-seconds (t, speed) / lengthSeconds); });
    p.noiseSpectrogram = level;
}

void modes (SynthPreset& p, std::initializer_list<Mode> list)
{
    p.animMode = 2;
    p.animSpeed = 0.0001f;
    const auto speed = p.animSpeed;
    const std::vector<Mode> all (list);
    paint (p.spectrum, [&] (double t, int k) {
        double level = 0.0;
        // Entries that share a harmonic add up, and a harmonic that no partial carries (17, say)
        // stays silent.
        for (const auto& m : all)
            if (harmonic (k) == m.h)
                level += m.level * std::exp (-seconds (t, speed) / m.decaySeconds);
        return level;
    });
    normalise (p.spectrum);
}

double vowel (int h, const Vowel& v, double width)
{
    // The strongest formant wins instead of the sum, so overlapping peaks never exceed 1.
    return std::max ({ formant (h, v.f1, width), 0.7 * formant (h, v.f2, width * 1.6), 0.4 * formant (h, v.f3, width * 2.5) });
}

namespace
{
Vowel blend (const Vowel& a, const Vowel& b, double x)
{
    return { a.f1 + (b.f1 - a.f1) * x, a.f2 + (b.f2 - a.f2) * x, a.f3 + (b.f3 - a.f3) * x };
}

}  // namespace

Vowel vowelCycle (double t, const std::vector<Vowel>& vowels)
{
    // Three vowels at t = 0.5 give x = 1.5: halfway from the second to the third. The last blends
    // back into the first, which closes the loop. The list must not be empty.
    const auto x = t * static_cast<double> (vowels.size());
    const auto i = static_cast<size_t> (x) % vowels.size();
    const auto f = x - std::floor (x);
    return blend (vowels[i], vowels[(i + 1) % vowels.size()], 0.5 - 0.5 * std::cos (pi * f));
}

}  // namespace presetgen
