/*
 * Synthesises sounds offline, sample by sample, at the header's fixed rate and pitch. The
 * generators (additive, pluckedString, fm, modal, voice) each return a new Sound, which addNoise,
 * lowPass and shape then change in place, so the order of those calls is audible. Curves, such as
 * the one adsr returns, are functions of the seconds since the first sample. Filter cutoffs follow
 * their curves in steps of 64 samples (1.33 ms), while levels and gains are read at each sample.
 */
#include "SoundLab.h"

#include "engine/TptFilter.h"

#include <algorithm>
#include <cmath>

namespace presetgen::lab
{
namespace
{
size_t lengthOf (double seconds) { return static_cast<size_t> (seconds * rate); }
double timeOf (size_t i) { return static_cast<double> (i) / rate; }

// The clamp keeps the first cutoff between 20 Hz and 21600 Hz (48000 * 0.45), below the Nyquist
// limit of 24000.
pallastra::TptFilter makeFilter (pallastra::TptFilter::Type type, double cutoff, double resonance)
{
    pallastra::TptFilter f;
    f.prepare (rate);
    f.setType (type);
    f.setResonance (static_cast<float> (resonance));
    f.setCutoffFrequency (static_cast<float> (std::clamp (cutoff, 20.0, rate * 0.45)));
    return f;
}

double whiteNoise (Lcg& random) { return 2.0 * random.next() - 1.0; }
}  // namespace

Sound additive (double seconds, int count, const std::function<double (int h, double t)>& amplitude, double vibratoCents, double vibratoHz)
{
    Sound sound;
    sound.samples.resize (lengthOf (seconds));
    // The phase is summed from the momentary frequency, since sin (2 pi f t) with a changing f
    // would swing the phase further and further as t grows.
    double phase = 0.0;
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        const auto t = timeOf (i);
        const auto f = pitch * std::pow (2.0, vibratoCents * std::sin (2.0 * pi * vibratoHz * t) / 1200.0);
        phase += 2.0 * pi * f / rate;
        double sum = 0.0;
        // Harmonics at or above 24000 Hz would alias, so the sum stops there: without vibrato that
        // is after harmonic 93 (24000 / 257.8 = 93.09).
        for (int h = 1; h <= count && h * f < rate / 2; ++h)
            sum += amplitude (h, t) * std::sin (h * phase);
        sound.samples[i] = static_cast<float> (sum);
    }
    return sound;
}

Sound pluckedString (double seconds, double brightness, double pluckPosition, unsigned seed)
{
    // One period of the string in a delay line, shaped as a string pulled aside at the pluck
    // position (a triangle) with a little noise for the finger; each pass averages
    // neighbouring samples (the darker, the more).
    const auto length = static_cast<size_t> (std::round (rate / pitch));
    Lcg random (seed);
    std::vector<double> line (length);
    double mean = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const auto x = static_cast<double> (i) / static_cast<double> (length);
        // With a pluck position of 0.25 the triangle is at 0.5 both at x = 0.125 (0.125 / 0.25)
        // and at x = 0.625 (0.375 / 0.75). Positions 0 and 1 cause no division by zero, as x stays
        // below 1 and the other branch is taken.
        line[i] = (x < pluckPosition ? x / pluckPosition : (1.0 - x) / (1.0 - pluckPosition)) + 0.1 * whiteNoise (random);
        mean += line[i] / static_cast<double> (length);
    }
    // The loop below damps a constant offset by just 0.999 a pass, so the mean has to go before it
    // starts.
    for (auto& x : line)
        x -= mean;

    Sound sound;
    sound.samples.resize (lengthOf (seconds));
    const auto averaging = 1.0 - brightness;
    size_t pos = 0;
    for (auto& out : sound.samples)
    {
        const auto current = line[pos];
        // In the last cell this wraps to cell 0, which already holds its value for the coming
        // pass.
        const auto next = line[(pos + 1) % length];
        // The factor 0.999 limits the longest decay: about 258 passes a second leave 0.999^258 =
        // 0.77 of the level after one second.
        line[pos] = 0.999 * (current + averaging * 0.5 * (next - current));
        pos = (pos + 1) % length;
        out = static_cast<float> (current);
    }
    return sound;
}

Sound fm (double seconds, double ratio, const Curve& index, const Curve& envelope)
{
    Sound sound;
    sound.samples.resize (lengthOf (seconds));
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        const auto t = timeOf (i);
        const auto modulator = std::sin (2.0 * pi * pitch * ratio * t);
        sound.samples[i] = static_cast<float> (envelope (t) * std::sin (2.0 * pi * pitch * t + index (t) * modulator));
    }
    return sound;
}

Sound modal (double seconds, const std::vector<Partial>& partials)
{
    Sound sound;
    sound.samples.resize (lengthOf (seconds));
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        const auto t = timeOf (i);
        double sum = 0.0;
        // The decay is the time to fall to 1/e: level 1 and decay 0.5 leave e^-2 = 0.135 after a
        // second. It is a divisor, so it must not be zero. Partials that would alias are skipped.
        for (const auto& p : partials)
            if (p.ratio * pitch < rate / 2)
                sum += p.level * std::exp (-t / p.decay) * std::sin (2.0 * pi * p.ratio * pitch * t);
        sound.samples[i] = static_cast<float> (sum);
    }
    return sound;
}

Sound voice (double seconds, const std::function<Vowel (double t)>& vowelAt, const Curve& loudness, double breath, unsigned seed, double vibratoCents)
{
    // The glottal source: harmonics falling at 12 dB per octave.
    auto sound = additive (seconds, 64, [] (int h, double) { return 1.0 / (h * h); }, vibratoCents, 5.2);
    // The breath goes in before the formants, so the vowel colours it along with the harmonics.
    Lcg random (seed);
    for (auto& s : sound.samples)
        s = static_cast<float> (s + breath * whiteNoise (random));

    // Formants in Hz from the vowel's multiples of middle C.
    constexpr double middleC = 261.626;
    // The resonances 8, 10 and 12 return as divisors in the mix below, so the two must change
    // together. These starting cutoffs are replaced at sample 0.
    auto f1 = makeFilter (pallastra::TptFilter::Type::bandpass, 500.0, 8.0);
    auto f2 = makeFilter (pallastra::TptFilter::Type::bandpass, 1500.0, 10.0);
    auto f3 = makeFilter (pallastra::TptFilter::Type::bandpass, 2500.0, 12.0);
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        const auto t = timeOf (i);
        if (i % 64 == 0)
        {
            const auto v = vowelAt (t);
            f1.setCutoffFrequency (static_cast<float> (v.f1 * middleC));
            f2.setCutoffFrequency (static_cast<float> (v.f2 * middleC));
            f3.setCutoffFrequency (static_cast<float> (v.f3 * middleC));
        }
        const auto x = sound.samples[i];
        // Each band-pass peaks at its resonance; some of the source passes unfiltered, as the
        // fundamental does through a real throat.
        const auto y = f1.processSample (x) / 8.0f + 0.7f * f2.processSample (x) / 10.0f + 0.4f * f3.processSample (x) / 12.0f + 0.5f * x;
        sound.samples[i] = static_cast<float> (y * loudness (t));
    }
    return sound;
}

void addNoise (Sound& sound, const Curve& level, const Curve& centreHz, double resonance, unsigned seed)
{
    Lcg random (seed);
    auto band = makeFilter (pallastra::TptFilter::Type::bandpass, centreHz (0.0), resonance);
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        const auto t = timeOf (i);
        if (i % 64 == 0)
            band.setCutoffFrequency (static_cast<float> (std::clamp (centreHz (t), 20.0, rate * 0.45)));
        sound.samples[i] += static_cast<float> (level (t)) * band.processSample (static_cast<float> (whiteNoise (random)));
    }
}

void lowPass (Sound& sound, const Curve& cutoffHz, double resonance)
{
    auto filter = makeFilter (pallastra::TptFilter::Type::lowpass, cutoffHz (0.0), resonance);
    for (size_t i = 0; i < sound.samples.size(); ++i)
    {
        if (i % 64 == 0)
            filter.setCutoffFrequency (static_cast<float> (std::clamp (cutoffHz (timeOf (i)), 20.0, rate * 0.45)));
        sound.samples[i] = filter.processSample (sound.samples[i]);
    }
}

void shape (Sound& sound, const Curve& gain)
{
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<float> (sound.samples[i] * gain (timeOf (i)));
}

Curve adsr (double attack, double decay, double sustain, double release, double noteOff)
{
    return [=] (double t) {
        const auto held = [&] (double u) {
            if (u < attack)
                return u / attack;
            return sustain + (1.0 - sustain) * std::exp (-(u - attack) / decay);
        };
        // The release starts from the level reached at note-off, even in mid-attack, so there is
        // no jump.
        return t < noteOff ? held (t) : held (noteOff) * std::exp (-(t - noteOff) / release);
    };
}
}  // namespace presetgen::lab
