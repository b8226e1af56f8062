// Basic Waveforms, Organ, Keys and Bells: harmonic series, drawbar registrations and struck
// or plucked spectra whose upper partials die away faster than the lower ones.
#include "Instruments.h"

#include <cmath>

namespace presetgen
{
namespace
{
// Builds tables of named presets, each row holding a category, a name, a generation tag and a
// lambda that fills a Draft when it is called, so listing the recipes paints nothing. Within a
// row, control runs from painting the partials to shared setup of envelope and effects, and then
// to the row's own changes if it has any. That order matters because the setup routines assign
// fields outright and the last write wins. The group functions are joined into one list at the
// bottom.
constexpr auto G1 = Generation::ondesMode;

// The shape is a plain function pointer, so only free functions and lambdas without captures fit.
// Pulse 20% therefore fixes its width of 0.2 inside the lambda body.
void basicWaveform (SynthPreset& p, double (*shape) (int), float partialWeight)
{
    series (p, shape);
    p.partialWeight = partialWeight;  // 0.5 weighs every partial alike, keeping the series exact
    amp (p, 0.005f, 0.1f, 1.0f, 0.15f);
    dry (p);
}

// --- Organ -------------------------------------------------------------------------------

enum class Percussion { none, second, third };
enum class Rotor { off, slow, fast };

// A tonewheel organ: a drawbar registration, optional percussion (4' or 2 2/3', dying in
// about half a second from each note) and a rotating speaker as partial-level and pitch
// wobble. Each voice runs its own position, so the percussion starts with every note.
void tonewheel (SynthPreset& p, const std::string& registration, Percussion percussion, Rotor rotor, float drive = 0.0f)
{
    p.animMode = 2;
    // Set before the speed is copied below, because the timing of percussion and key click is
    // worked out from that copy. Changing animSpeed later would stretch or shrink both.
    p.animSpeed = 0.0001f;
    // Harmonics count from the 16' pitch: 16 / 4 gives harmonic 4 for the 4' stop, and 16 / 2 2/3
    // gives 6 for the other. Percussion::none also lands on 6, without effect, because the
    // painting below tests for none first.
    const int percussionHarmonic = percussion == Percussion::second ? 4 : 6;
    const auto speed = p.animSpeed;
    // Percussion is added to the drawbar level at one harmonic and falls by a factor of e every
    // 0.35 s: 0.9 at the start, about 0.33 after 0.35 s and 0.12 after 0.7 s. The drawbar part
    // does not depend on t.
    paint (p.spectrum, [&] (double t, int k) {
        const auto h = harmonic (k);
        auto level = drawbars (h, registration);
        if (percussion != Percussion::none && h == percussionHarmonic)
            level += 0.9 * std::exp (-seconds (t, speed) / 0.35);
        return 0.85 * level;
    });
    amp (p, 0.003f, 0.1f, 1.0f, 0.06f);
    p.analogness = 0.05f;
    p.stereoSpread = 0.3f;
    p.partialWeight = 0.35f;
    p.noise = drive * 0.02f;
    // A short key click: noise in the first frames only.
    paint (p.noiseSpectrum, [&] (double t, int k) { return seconds (t, speed) < 0.03 ? 0.6 * noiseTilt (k, 0.6) : 0.0; });
    p.noiseSpectrogram = 0.3f;
    if (rotor != Rotor::off)
        lfo (p, 0, rotor == Rotor::fast ? 6.7f : 0.8f, rotor == Rotor::fast ? 0.35f : 0.25f, 0.015f);
    reverb (p, 0.15f, 0.4f, 0.3f);
    delay (p, 0.0f);
}

// A pipe organ rank set: principal, flute or reed choruses with a slow wind (speech) attack.
void pipes (SynthPreset& p, const std::function<double (int h)>& rank, float attack, float reverbMix)
{
    // The rank is asked by harmonic number, not partial index, so recipes can write stops as h ==
    // 1 or h == 2. Nothing here varies with time; the slow speech comes from the amplitude attack.
    paintStatic (p.spectrum, [&] (int k) { return rank (harmonic (k)); });
    normalise (p.spectrum);
    amp (p, attack, 0.2f, 1.0f, 0.35f);
    paintStatic (p.noiseSpectrum, [] (int k) { return 0.15 * noiseTilt (k, 0.2); });  // wind
    p.noiseSpectrogram = 0.25f;
    p.analogness = 0.08f;
    p.partialWeight = 0.3f;
    reverb (p, reverbMix, 0.85f, 0.6f);
    delay (p, 0.0f);
}

// --- Keys --------------------------------------------------------------------------------

void keys (SynthPreset& p, float decay, float sustain, float release)
{
    // Sustain decides what a held key does: 0 lets it die away, as in Harpsichord, while Tine
    // Piano's 0.12 leaves a quiet tail until release.
    amp (p, 0.002f, decay, sustain, release);
    p.partialDecay = 0.05f;  // the painted decay, not level smoothing, shapes each partial
    p.stereoSpread = 0.5f;
    // A default room; rows that want another call reverb again after keys, as Clavinet does with
    // 0.08 in place of 0.18.
    reverb (p, 0.18f, 0.5f, 0.35f);
    delay (p, 0.0f);
}

std::vector<RecipeEntry> basicWaveforms()
{
    return {
        { "Basic Waveforms", "Sine", G1, [] (Draft& d) { basicWaveform (d.preset, sine, 0.15f); } },
        { "Basic Waveforms", "Sawtooth", G1, [] (Draft& d) { basicWaveform (d.preset, saw, 0.5f); } },
        { "Basic Waveforms", "Square", G1, [] (Draft& d) { basicWaveform (d.preset, square, 0.5f); } },
        { "Basic Waveforms", "Triangle", G1, [] (Draft& d) { basicWaveform (d.preset, triangle, 0.5f); } },
        { "Basic Waveforms", "Pulse 20%", G1, [] (Draft& d) { basicWaveform (d.preset, [] (int h) { return pulse (h, 0.2); }, 0.5f); } },
    };
}

// Each registration has nine digits, one per drawbar, from 0 for closed to 8 for full. Fields that
// pipes assigns, such as analogness, have to be changed after the call.
std::vector<RecipeEntry> organs()
{
    return {
        { "Organ", "Full Drawbars", G1, [] (Draft& d) { tonewheel (d.preset, "888888888", Percussion::none, Rotor::fast, 0.5f); } },
        { "Organ", "Jazz Trio", G1, [] (Draft& d) { tonewheel (d.preset, "888000000", Percussion::third, Rotor::slow); } },
        { "Organ", "Gospel Build", G1, [] (Draft& d) { tonewheel (d.preset, "888800000", Percussion::second, Rotor::fast, 0.3f); } },
        { "Organ", "Blues Bars", G1, [] (Draft& d) { tonewheel (d.preset, "838000000", Percussion::third, Rotor::slow); } },
        { "Organ", "Whistle Stop", G1, [] (Draft& d) { tonewheel (d.preset, "800000008", Percussion::none, Rotor::fast); } },
        { "Organ", "Soft Flutes", G1, [] (Draft& d) { tonewheel (d.preset, "005320000", Percussion::none, Rotor::slow); } },
        { "Organ", "Ballad Bars", G1, [] (Draft& d) { tonewheel (d.preset, "808000000", Percussion::none, Rotor::slow); } },
        { "Organ", "Upper Mixture", G1, [] (Draft& d) { tonewheel (d.preset, "008888000", Percussion::none, Rotor::fast); } },
        { "Organ", "Screamer", G1, [] (Draft& d) { tonewheel (d.preset, "888888000", Percussion::third, Rotor::fast, 1.0f); } },
        { "Organ", "Still Rotor", G1, [] (Draft& d) { tonewheel (d.preset, "868800004", Percussion::second, Rotor::off); } },
        { "Organ", "Principal Chorus", G1, [] (Draft& d) {
              // The tests run from left to right and 0.4 / h catches the rest: harmonics 1, 2 and
              // 4 get 1.0, 0.7 and 0.5, harmonics 3, 6 and 8 get 0.3, while 5 gets 0.08 and 7
              // about 0.06.
              pipes (d.preset, [] (int h) { return h == 1 ? 1.0 : h == 2 ? 0.7 : h == 4 ? 0.5 : h == 3 || h == 6 ? 0.3 : h == 8 ? 0.3 : 0.4 / h; }, 0.06f, 0.4f);
          } },
        { "Organ", "Stopped Flute", G1, [] (Draft& d) { pipes (d.preset, [] (int h) { return h == 1 ? 1.0 : h == 3 ? 0.2 : h == 5 ? 0.05 : 0.0; }, 0.08f, 0.35f); } },
        { "Organ", "Trumpet Rank", G1, [] (Draft& d) {
              pipes (d.preset, [] (int h) { return formant (h, 6.0, 5.0) * 0.8 + saw (h) * 0.4; }, 0.04f, 0.35f);
              filter (d.preset, 0, 6000.0f, 0.7f);
          } },
        { "Organ", "Voix Celeste", G1, [] (Draft& d) {
              pipes (d.preset, [] (int h) { return saw (h) * formant (h, 3.0, 8.0); }, 0.12f, 0.5f);
              d.preset.analogness = 0.35f;  // two detuned ranks beating
              lfo (d.preset, 0, 0.3f, 0.1f, 0.01f);
          } },
        { "Organ", "Full Plenum", G1, [] (Draft& d) {
              // Levels fall as one over the square root up to harmonic 8, at about 0.354, and the
              // 0.35 of harmonics 12, 16, 24 and 32 carries on at nearly that height. The
              // harmonics between those are silent.
              pipes (d.preset, [] (int h) { return h <= 8 ? 1.0 / std::sqrt (h) : (h == 12 || h == 16 || h == 24 || h == 32) ? 0.35 : 0.0; }, 0.05f, 0.55f);
          } },
        { "Organ", "Chapel Gedackt", G1, [] (Draft& d) {
              pipes (d.preset, [] (int h) { return h == 1 ? 1.0 : h == 2 ? 0.3 : h == 3 ? 0.15 : 0.0; }, 0.1f, 0.6f);
              d.preset.reverbSize = 0.95f;
          } },
    };
}

// The rows follow one order: paint with modes or struck, add attack noise where there is any, call
// keys, then adjust. Soft Stage, for example, must set its stereoSpread of 1.0 after keys has
// written 0.5.
std::vector<RecipeEntry> keyboards()
{
    return {
        { "Keys", "Tine Piano", G1, [] (Draft& d) {
              // Each triple is a harmonic, its level and its decay. Harmonic 7 starts at 0.3, but
              // its decay of 0.12 is a twenty-fifth of the fundamental's 3.0, so it colours the
              // strike and is soon gone.
              modes (d.preset, { { 1, 1.0, 3.0 }, { 2, 0.25, 1.5 }, { 3, 0.08, 1.0 }, { 7, 0.3, 0.12 }, { 14, 0.12, 0.05 } });
              keys (d.preset, 2.0f, 0.12f, 0.45f);
              lfo (d.preset, 0, 4.5f, 0.12f);
          } },
        { "Keys", "Reed Piano", G1, [] (Draft& d) {
              // Even harmonics get 0.35 of what the 1 / h slope would give them: harmonic 2 is at
              // 0.175 while harmonic 3 is at 0.333.
              struck (d.preset, [] (int h) { return h % 2 == 1 ? 1.0 / h : 0.35 / h; }, 2.0, 0.6);
              attackNoise (d.preset, 0.02, 0.2, 0.2f);
              keys (d.preset, 1.8f, 0.2f, 0.3f);
              lfo (d.preset, 1, 5.5f, 0.25f);
          } },
        { "Keys", "Clavinet", G1, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.12, 0.0); }, 1.4, 0.35);
              keys (d.preset, 0.9f, 0.35f, 0.08f);
              filter (d.preset, 1, 900.0f, 0.9f, 2500.0f, 0.001f, 0.25f, 0.2f, 0.1f);
              reverb (d.preset, 0.08f);
          } },
        { "Keys", "Harpsichord", G1, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.07, 0.0); }, 2.5, 0.3);
              attackNoise (d.preset, 0.015, 0.8, 0.35f);
              keys (d.preset, 1.6f, 0.0f, 0.35f);
              d.preset.partialWeight = 0.45f;
          } },
        { "Keys", "Grand Strike", G1, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.12, 0.03); }, 6.0, 0.7);
              attackNoise (d.preset, 0.01, -0.2, 0.3f);
              keys (d.preset, 2.0f, 0.0f, 0.6f);
              reverb (d.preset, 0.25f, 0.6f, 0.4f);
          } },
        { "Keys", "Felt Upright", G1, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.25, 0.18); }, 4.0, 0.8);
              attackNoise (d.preset, 0.02, -0.7, 0.25f);
              keys (d.preset, 2.0f, 0.0f, 0.4f);
          } },
        { "Keys", "Vibraphone", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 4.0 }, { 4, 0.45, 1.2 }, { 10, 0.15, 0.3 } });
              keys (d.preset, 2.0f, 0.0f, 1.2f);
              lfo (d.preset, 0, 5.0f, 0.45f);
              reverb (d.preset, 0.3f, 0.6f);
          } },
        { "Keys", "Marimba", G1, [] (Draft& d) {
              // The harmonics are those of Vibraphone, with decays six to eight times shorter: 0.6
              // for 4.0, 0.15 for 1.2 and 0.05 for 0.3.
              modes (d.preset, { { 1, 1.0, 0.6 }, { 4, 0.35, 0.15 }, { 10, 0.1, 0.05 } });
              attackNoise (d.preset, 0.008, -0.4, 0.3f);
              keys (d.preset, 0.9f, 0.0f, 0.5f);
          } },
        { "Keys", "Celesta", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 1.5 }, { 4, 0.4, 0.4 }, { 10, 0.25, 0.15 }, { 3, 0.1, 0.8 } });
              keys (d.preset, 1.8f, 0.0f, 1.0f);
              reverb (d.preset, 0.35f, 0.7f);
          } },
        { "Keys", "Music Box", G1, [] (Draft& d) {
              // Nothing is placed on harmonic 1, so the lowest partial sounds an octave above the
              // played note; the others are 3, 6 and 10 times that partial.
              modes (d.preset, { { 2, 1.0, 1.2 }, { 6, 0.4, 0.3 }, { 12, 0.3, 0.12 }, { 20, 0.15, 0.05 } });
              keys (d.preset, 1.5f, 0.0f, 0.8f);
              reverb (d.preset, 0.3f, 0.5f);
          } },
        { "Keys", "Toy Piano", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 0.8 }, { 3, 0.6, 0.4 }, { 5, 0.5, 0.2 }, { 9, 0.35, 0.1 } });
              d.preset.harmonicMode = 3;  // slightly out-of-tune bars
              attackNoise (d.preset, 0.006, 0.7, 0.35f);
              keys (d.preset, 1.0f, 0.0f, 0.3f);
          } },
        { "Keys", "Glass Keys", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 2.5 }, { 2, 0.5, 1.5 }, { 5, 0.3, 0.6 }, { 8, 0.2, 0.3 } });
              attackNoise (d.preset, 0.02, 0.9, 0.2f);
              keys (d.preset, 2.0f, 0.1f, 0.8f);
              reverb (d.preset, 0.35f, 0.7f, 0.5f);
          } },
        { "Keys", "Digital EP", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 2.5 }, { 2, 0.3, 1.0 }, { 5, 0.45, 0.25 }, { 14, 0.25, 0.06 }, { 15, 0.2, 0.06 } });
              keys (d.preset, 2.0f, 0.15f, 0.4f);
              d.preset.analogness = 0.2f;
          } },
        { "Keys", "Soft Stage", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 3.0 }, { 2, 0.15, 1.5 }, { 7, 0.12, 0.1 } });
              keys (d.preset, 2.0f, 0.2f, 0.6f);
              d.preset.analogness = 0.3f;
              d.preset.stereoSpread = 1.0f;
              lfo (d.preset, 0, 3.0f, 0.2f);
          } },
        { "Keys", "Bright Stage", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 2.5 }, { 2, 0.4, 1.5 }, { 3, 0.3, 0.8 }, { 4, 0.2, 0.5 }, { 7, 0.45, 0.1 }, { 14, 0.2, 0.04 } });
              keys (d.preset, 2.0f, 0.15f, 0.4f);
              lfo (d.preset, 1, 6.0f, 0.35f);
          } },
        { "Keys", "Kalimba", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 1.2 }, { 6, 0.35, 0.2 }, { 3, 0.1, 0.5 } });
              attackNoise (d.preset, 0.005, 0.3, 0.3f);
              keys (d.preset, 1.4f, 0.0f, 0.5f);
          } },
        { "Keys", "Pizzicato Keys", G1, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.2, 0.05); }, 0.6, 0.5);
              keys (d.preset, 0.35f, 0.0f, 0.2f);
              reverb (d.preset, 0.3f, 0.5f);
          } },
    };
}

// All four rows set harmonicMode to 3, the out-of-tune setting Toy Piano uses, so the whole
// numbers in the mode lists are not exact multiples of the note. Releases of 2.0 to 5.0 let the
// bells ring on after the key is up.
std::vector<RecipeEntry> bells()
{
    return {
        { "Bells", "Tubular Bell", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 0.4, 3.0 }, { 3, 1.0, 4.0 }, { 4, 0.8, 3.5 }, { 5, 0.6, 2.5 }, { 6, 0.5, 2.0 }, { 8, 0.3, 1.2 }, { 11, 0.2, 0.6 } });
              d.preset.harmonicMode = 3;
              keys (d.preset, 2.0f, 0.0f, 3.0f);
              reverb (d.preset, 0.35f, 0.8f, 0.5f);
          } },
        { "Bells", "Glass Bell", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 0.6, 2.0 }, { 5, 1.0, 1.5 }, { 10, 0.7, 0.8 }, { 16, 0.5, 0.4 }, { 24, 0.3, 0.2 } });
              d.preset.harmonicMode = 3;
              keys (d.preset, 2.0f, 0.0f, 2.0f);
              reverb (d.preset, 0.4f, 0.7f, 0.4f);
          } },
        { "Bells", "Church Bell", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 0.7, 8.0 }, { 2, 1.0, 6.0 }, { 3, 0.5, 4.0 }, { 4, 0.6, 3.0 }, { 5, 0.7, 2.5 }, { 8, 0.4, 1.5 }, { 12, 0.2, 0.7 } });
              d.preset.harmonicMode = 3;
              keys (d.preset, 2.0f, 0.0f, 5.0f);
              reverb (d.preset, 0.5f, 0.95f, 0.7f);
          } },
        { "Bells", "Gamelan", G1, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 3.0 }, { 3, 0.5, 1.5 }, { 6, 0.6, 1.0 }, { 9, 0.4, 0.6 }, { 12, 0.3, 0.3 } });
              d.preset.harmonicMode = 3;
              keys (d.preset, 2.0f, 0.0f, 2.0f);
              lfo (d.preset, 0, 3.5f, 0.3f);  // the beating of a paired instrument
              reverb (d.preset, 0.3f, 0.6f);
          } },
    };
}
}  // namespace

std::vector<RecipeEntry> basicAndKeyboardRecipes()
{
    // A braced list holds its elements as const, so the loop copies the rows rather than moving
    // them. The result keeps the order of the groups and of the rows within each.
    std::vector<RecipeEntry> all;
    for (auto&& group : { basicWaveforms(), organs(), keyboards(), bells() })
        all.insert (all.end(), group.begin(), group.end());
    return all;
}
}  // namespace presetgen
