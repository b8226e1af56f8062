// Resynthesized and Vocoder: sounds the generator synthesises (plucked strings, winds, FM,
// struck bars, voices) turned into both grids by the plug-in's own audio analysis, exactly as
// if a user had dropped them on the canvas.
#include "SoundLab.h"

#include "presets/AudioAnalysis.h"

#include <algorithm>
#include <cmath>

namespace presetgen
{
namespace
{
// Every entry in this file carries this tag, so changing it here moves both groups of recipes
// together.
constexpr auto G4 = Generation::voiceCount;

// Fills the grids from the analysis of a sound and plays them back at the sound's own pace:
// each voice runs through the frames from its note-on. One-shot sounds hold their last frame
// and release there; sustained ones loop (their sound is the steady tone, the envelope gives
// the attack).
void fromAnalysis (Draft& d, const lab::Sound& sound, bool oneShot, double noiseGain = 1.0)
{
    // The analysis result is tested twice before the preset is touched. On either failure only
    // d.error is set, and the grids keep whatever they held. The calling recipe is not told, so it
    // still goes on to set its envelope and effects. d.error is therefore the only sign that the
    // sound never reached the grids.
    const auto result = pallastra::analysis::analyse (sound.samples.data(), static_cast<juce::int64> (sound.samples.size()), lab::rate);
    if (result.status != pallastra::analysis::Status::ok)
    {
        d.error = "the analysis failed";
        return;
    }
    // The sound is made at lab::pitch, so a fundamental more than 1 Hz away means the analysis
    // locked on to something else, such as an octave. The partial rows would then stand for the
    // wrong harmonics, and the recipe stops instead of storing them.
    if (std::abs (result.fundamentalHz - lab::pitch) > 1.0)
    {
        d.error = "the analysis found a fundamental of " + std::to_string (result.fundamentalHz) + " Hz";
        return;
    }

    auto& p = d.preset;
    p.spectrum = result.spectrum;
    // Breath and consonants can be lifted by noiseGain without raising the partials. The cap keeps
    // each cell at 1 or below: with a gain of 4, a level of 0.2 becomes 0.8, while 0.3 would be
    // 1.2 and is held at 1.
    for (size_t i = 0; i < p.noiseSpectrum.size(); ++i)
        p.noiseSpectrum[i] = std::min (1.0f, static_cast<float> (result.noiseSpectrum[i] * noiseGain));
    p.noiseSpectrogram = 0.6f;

    p.animMode = 2;
    p.animLoop = ! oneShot;
    // The speed is in frames per sample, so dividing the frame count by the sound's length in
    // samples plays the grid in the time the sound took. With 128 frames, 2.7 s at 48 kHz is
    // 129600 samples and gives about 0.00099. The clamp matters only for extreme lengths: at that
    // rate, sounds under about 0.13 s would play slower than they were made.
    p.animSpeed = static_cast<float> (std::clamp (pallastra::numFrames / (sound.seconds() * lab::rate), 0.00001, 0.02));
    p.partialWeight = 0.5f;  // the analysis already holds the sound's own balance of partials
    p.partialDecay = 0.05f;
    p.stereoSpread = 0.5f;
    // These are starting values. The amplitude envelope is not set here at all, so each recipe has
    // to call amp, oneShot or sustained itself, and anything that changes the reverb, delay or
    // noise level must come after fromAnalysis or it is overwritten.
    reverb (p, 0.2f, 0.5f);
    delay (p, 0.0f);
}

// The sustain of 1 makes the 2 s decay flat, so the envelope adds no fading of its own. The dying
// away of the sound is already in the frames, and a second decay here would shorten it. The 2 ms
// attack leaves the strike intact.
void oneShot (SynthPreset& p, float release) { amp (p, 0.002f, 2.0f, 1.0f, release); }
// The analysed sound is a steady tone with no beginning of its own, so the attack passed in is
// what shapes the onset.
void sustained (SynthPreset& p, float attack, float release) { amp (p, attack, 0.3f, 1.0f, release); }

// The value is captured by copy, so the returned curve stays valid after this call has ended.
lab::Curve constant (double value)
{
    return [value] (double) { return value; };
}

// The vowel held, or moving through a list at even steps over `seconds`.
std::function<Vowel (double)> vowels (std::vector<Vowel> list, double seconds)
{
    // Scaling by (n - 1) / n stops the walk at the last vowel, before the leg on which vowelCycle
    // would return to the first. Five vowels end at 0.999 * 4 / 5 = 0.799 of the cycle, just short
    // of the fifth vowel's place at 0.8. A single vowel gives a position of 0 throughout, so it is
    // held. The list must not be empty, since the size is both reduced by one and divided by.
    return [list, seconds] (double t) { return vowelCycle (std::min (t / seconds, 0.999) * static_cast<double> (list.size() - 1) / static_cast<double> (list.size()), list); };
}

// Each entry pairs a group and a name with a function that fills a Draft. The function builds a
// sound, hands it to fromAnalysis, then picks the envelope to match the flag it passed: oneShot
// after true, sustained after false. A mismatch would let a looping tone start with a struck
// attack, or a decaying one swell in.
std::vector<RecipeEntry> resynthesized()
{
    return {
        { "Resynthesized", "Nylon String", G4, [] (Draft& d) {
              fromAnalysis (d, lab::pluckedString (3.0, 0.35, 0.18, 1), true);
              oneShot (d.preset, 0.6f);
          } },
        { "Resynthesized", "Steel String", G4, [] (Draft& d) {
              fromAnalysis (d, lab::pluckedString (3.5, 0.8, 0.12, 2), true);
              oneShot (d.preset, 0.8f);
          } },
        { "Resynthesized", "Concert Harp", G4, [] (Draft& d) {
              fromAnalysis (d, lab::pluckedString (4.0, 0.5, 0.5, 3), true);
              oneShot (d.preset, 1.5f);
              reverb (d.preset, 0.35f, 0.7f);
          } },
        { "Resynthesized", "Bowed Cello", G4, [] (Draft& d) {
              // Each harmonic's level sways between 0.7 and 1.0 of its 1/h share. The 0.1 * h term
              // starts every harmonic at a different point of that sway, so the tone colour shifts
              // instead of the whole sound getting louder and softer.
              auto sound = lab::additive (2.7, 40, [] (int h, double t) { return (1.0 / h) * (0.85 + 0.15 * std::sin (2.0 * pi * (0.7 * t + 0.1 * h))); }, 12.0, 5.0);
              lab::addNoise (sound, constant (0.05), constant (1800.0), 1.0, 4);
              fromAnalysis (d, sound, false);
              sustained (d.preset, 0.25f, 0.5f);
              filter (d.preset, 0, 5000.0f, 0.9f);
          } },
        { "Resynthesized", "Breathy Flute", G4, [] (Draft& d) {
              auto sound = lab::additive (2.7, 8, [] (int h, double) { return h == 1 ? 1.0 : h == 2 ? 0.25 : h == 3 ? 0.12 : 0.03; }, 8.0, 4.5);
              lab::addNoise (sound, constant (0.2), constant (2500.0), 0.8, 5);
              // The gain of 3 applies to the analysed noise only, so the breath comes forward
              // while the harmonics keep their balance.
              fromAnalysis (d, sound, false, 3.0);
              sustained (d.preset, 0.08f, 0.3f);
          } },
        { "Resynthesized", "Clarinet", G4, [] (Draft& d) {
              // Even harmonics are kept at 8 per cent of their 1/h share instead of being removed.
              // The second comes out at 0.04 against 0.33 for the third, which gives the hollow
              // tone of a closed pipe.
              auto sound = lab::additive (2.7, 30, [] (int h, double) { return h % 2 == 1 ? 1.0 / h : 0.08 / h; }, 4.0, 5.0);
              lab::addNoise (sound, constant (0.02), constant (3000.0), 1.0, 6);
              fromAnalysis (d, sound, false);
              sustained (d.preset, 0.05f, 0.2f);
          } },
        { "Resynthesized", "Muted Trumpet", G4, [] (Draft& d) {
              // A bright band around the sixth harmonic, as a mute leaves it, breathing slowly.
              auto sound = lab::additive (2.7, 40, [] (int h, double t) { return 1.0 / h + 0.6 * formant (h, 6.0, 3.0) * (0.8 + 0.2 * std::sin (2.0 * pi * 0.5 * t)); }, 5.0, 5.5);
              fromAnalysis (d, sound, false);
              sustained (d.preset, 0.04f, 0.2f);
          } },
        { "Resynthesized", "Oboe", G4, [] (Draft& d) {
              auto sound = lab::voice (2.7, vowels ({ eh }, 2.7), constant (1.0), 0.01, 7, 6.0);
              fromAnalysis (d, sound, false);
              sustained (d.preset, 0.05f, 0.2f);
          } },
        { "Resynthesized", "FM Bell", G4, [] (Draft& d) {
              // The first curve falls from 4 to about 1.5 in 1.5 s. The second is still at
              // exp(-2), about 0.14, when the 4 s end, so a held note rests on that last frame
              // until its release.
              fromAnalysis (d, lab::fm (4.0, 3.5, [] (double t) { return 4.0 * std::exp (-t / 1.5); }, [] (double t) { return std::exp (-t / 2.0); }), true);
              oneShot (d.preset, 2.0f);
              reverb (d.preset, 0.4f, 0.8f);
          } },
        { "Resynthesized", "FM Tine", G4, [] (Draft& d) {
              // The first curve starts at 1.6 and is down to about 0.65 after 0.15 s, then settles
              // at 0.1. The added 0.1 keeps it from reaching zero once the strike is over.
              fromAnalysis (d, lab::fm (3.0, 14.0, [] (double t) { return 1.5 * std::exp (-t / 0.15) + 0.1; }, [] (double t) { return std::exp (-t / 1.6); }), true);
              oneShot (d.preset, 0.5f);
          } },
        { "Resynthesized", "Filter Sweep", G4, [] (Draft& d) {
              auto sound = lab::additive (2.7, 64, [] (int h, double) { return 1.0 / h; });
              // The exponent runs from 0 to 5 and back, so the cutoff climbs five octaves, from
              // 300 Hz to 9600 Hz at 1.35 s, and returns to 300 Hz at 2.7 s. The sweep's period
              // equals the length of the sound, so the looped grid ends where it began.
              lab::lowPass (sound, [] (double t) { return 300.0 * std::pow (2.0, 5.0 * (0.5 - 0.5 * std::cos (2.0 * pi * t / 2.7))); }, 4.0);
              fromAnalysis (d, sound, false);
              sustained (d.preset, 0.01f, 0.3f);
          } },
        { "Resynthesized", "Resonant Pluck", G4, [] (Draft& d) {
              auto sound = lab::additive (2.0, 64, [] (int h, double) { return 1.0 / h; });
              // The cutoff starts at 6200 Hz, passes about 2400 Hz after 0.15 s and settles near
              // 200 Hz.
              lab::lowPass (sound, [] (double t) { return 200.0 + 6000.0 * std::exp (-t / 0.15); }, 6.0);
              // A sustain of 0 takes the sound to silence before its end. The one-shot playback
              // holds the last frame, so a held key then stays silent.
              lab::shape (sound, lab::adsr (0.002, 0.6, 0.0, 0.1, 2.0));
              fromAnalysis (d, sound, true);
              oneShot (d.preset, 0.3f);
          } },
        { "Resynthesized", "Marimba Bar", G4, [] (Draft& d) {
              fromAnalysis (d, lab::modal (2.0, { { 1.0, 1.0, 0.5 }, { 3.93, 0.4, 0.12 }, { 9.9, 0.15, 0.04 } }), true);
              oneShot (d.preset, 0.4f);
          } },
        { "Resynthesized", "Steel Drum", G4, [] (Draft& d) {
              fromAnalysis (d, lab::modal (2.5, { { 1.0, 1.0, 0.9 }, { 2.0, 0.6, 0.6 }, { 3.0, 0.35, 0.3 }, { 4.02, 0.3, 0.2 }, { 5.1, 0.12, 0.1 } }), true);
              oneShot (d.preset, 0.6f);
          } },
        { "Resynthesized", "Thumb Piano", G4, [] (Draft& d) {
              fromAnalysis (d, lab::modal (2.0, { { 1.0, 1.0, 0.7 }, { 5.9, 0.35, 0.08 }, { 13.1, 0.1, 0.03 } }), true);
              oneShot (d.preset, 0.4f);
          } },
        { "Resynthesized", "Sung Ah", G4, [] (Draft& d) {
              fromAnalysis (d, lab::voice (2.7, vowels ({ ah }, 2.7), constant (1.0), 0.03, 8, 10.0), false);
              sustained (d.preset, 0.15f, 0.4f);
          } },
        { "Resynthesized", "Whistled Tune", G4, [] (Draft& d) {
              auto sound = lab::additive (2.7, 2, [] (int h, double) { return h == 1 ? 1.0 : 0.03; }, 15.0, 6.0);
              lab::addNoise (sound, constant (0.08), constant (4000.0), 2.0, 9);
              fromAnalysis (d, sound, false, 4.0);
              sustained (d.preset, 0.06f, 0.25f);
          } },
        { "Resynthesized", "Tuned Tom", G4, [] (Draft& d) {
              auto sound = lab::modal (1.5, { { 1.0, 1.0, 0.35 }, { 1.5, 0.4, 0.15 }, { 2.3, 0.2, 0.08 } });
              // The noise falls by a factor of e every 30 ms and is down to 0.025 by 90 ms, so it
              // colours the strike and leaves the ring clear.
              lab::addNoise (sound, [] (double t) { return 0.5 * std::exp (-t / 0.03); }, constant (1500.0), 0.7, 10);
              fromAnalysis (d, sound, true, 2.0);
              oneShot (d.preset, 0.3f);
          } },
        { "Resynthesized", "Breath Pad", G4, [] (Draft& d) {
              // One cycle takes the full 4 s, so the sway closes when the grid loops. The h * 0.05
              // offset puts harmonics twenty apart in step and spreads those between them around
              // the cycle.
              auto sound = lab::additive (4.0, 48, [] (int h, double t) { return (1.0 / h) * (0.6 + 0.4 * std::sin (2.0 * pi * (t / 4.0 + h * 0.05))); }, 6.0, 0.3);
              lab::addNoise (sound, constant (0.15), [] (double t) { return 1000.0 + 3000.0 * (0.5 - 0.5 * std::cos (2.0 * pi * t / 4.0)); }, 0.7, 11);
              fromAnalysis (d, sound, false, 2.0);
              sustained (d.preset, 0.8f, 1.5f);
              reverb (d.preset, 0.45f, 0.8f);
          } },
        { "Resynthesized", "Glass Harmonica", G4, [] (Draft& d) {
              auto sound = lab::additive (4.0, 6, [] (int h, double t) { return h == 1 ? 1.0 : h == 2 ? 0.3 * (0.5 + 0.5 * std::sin (2.0 * pi * 0.8 * t)) : h == 3 ? 0.1 : 0.02; }, 3.0, 0.6);
              fromAnalysis (d, sound, false);
              sustained (d.preset, 0.3f, 1.2f);
              reverb (d.preset, 0.4f, 0.8f);
          } },
    };
}

// A vocoder preset: a voice speaks its grid once from each note, then the note fades.
void speaks (Draft& d, const lab::Sound& sound, double noiseGain = 4.0)
{
    // Passing true makes the grid play once and hold its last frame. The two settings below
    // replace or complete what fromAnalysis wrote, so a recipe that wants other values has to set
    // them after calling speaks.
    fromAnalysis (d, sound, true, noiseGain);
    amp (d.preset, 0.01f, 0.3f, 1.0f, 0.3f);
    d.preset.noiseSpectrogram = 0.8f;
}

std::vector<RecipeEntry> vocoder()
{
    return {
        { "Vocoder", "Vowel Sweep", G4, [] (Draft& d) { speaks (d, lab::voice (3.0, vowels ({ ah, eh, ih, oh, oo }, 3.0), constant (1.0), 0.02, 21, 8.0)); } },
        { "Vocoder", "Whisper", G4, [] (Draft& d) {
              speaks (d, lab::voice (2.5, vowels ({ ah, oh }, 2.5), constant (1.0), 0.9, 22), 8.0);
              // This has to follow speaks, which leaves the noise at 0.8.
              d.preset.noiseSpectrogram = 1.0f;
          } },
        { "Vocoder", "Robot Talk", G4, [] (Draft& d) {
              // Vowels that jump rather than glide, each held a fifth of a second.
              speaks (d, lab::voice (2.4, [] (double t) {
                  const Vowel steps[] = { ah, oo, ee, oh, eh, ah, ih, oo, ah, ee, oh, ah };
                  // Twelve vowels of 0.2 s fill the 2.4 s: at t = 0.5 the index is 2, which is ee.
                  // The limit of 11 keeps a time at or past the end inside the array.
                  return steps[std::min<size_t> (11, static_cast<size_t> (t / 0.2))];
              }, constant (1.0), 0.0, 23));
          } },
        { "Vocoder", "Choir Ooh", G4, [] (Draft& d) {
              // This is the one recipe in the group that loops under a held key, so it calls
              // fromAnalysis directly with a looping flag and does not go through speaks.
              fromAnalysis (d, lab::voice (3.0, vowels ({ oo, oh }, 3.0), constant (1.0), 0.05, 24, 12.0), false);
              sustained (d.preset, 0.4f, 1.0f);
              reverb (d.preset, 0.45f, 0.85f);
              d.preset.analogness = 0.4f;
          } },
        { "Vocoder", "Talking Bass", G4, [] (Draft& d) {
              speaks (d, lab::voice (2.0, vowels ({ oo, ah, oo, ah }, 2.0), constant (1.0), 0.0, 25));
              filter (d.preset, 0, 3000.0f, 1.0f);
          } },
        { "Vocoder", "Sibilants", G4, [] (Draft& d) {
              auto sound = lab::voice (2.4, vowels ({ ee, ih }, 2.4), [] (double t) { return std::fmod (t, 0.6) < 0.35 ? 1.0 : 0.2; }, 0.02, 26);
              // The noise sounds in the last 0.25 s of each 0.6 s cycle, exactly where the voice
              // above drops to 0.2. Both curves share the 0.35 and 0.6 figures, so they must be
              // changed together. The 2.4 s hold four such cycles.
              lab::addNoise (sound, [] (double t) { return std::fmod (t, 0.6) >= 0.35 ? 0.6 : 0.0; }, constant (6500.0), 1.5, 27);
              speaks (d, sound, 8.0);
          } },
        { "Vocoder", "Ya Ya", G4, [] (Draft& d) {
              // The vowel and the loudness both repeat 2.5 times a second, which keeps them in
              // step and fits six syllables into 2.4 s.
              speaks (d, lab::voice (2.4, [] (double t) { return vowelCycle (std::fmod (t * 2.5, 1.0), { ee, ah }); }, [] (double t) { return 0.5 + 0.5 * std::cos (2.0 * pi * 2.5 * t); }, 0.02, 28));
          } },
        { "Vocoder", "Counting", G4, [] (Draft& d) {
              // "One, two, three": a glide from oo to ah, an oo after a t, an ee after an r.
              const auto word = [] (double t) {
                  // Half of a two-vowel cycle is the way from the first vowel to the second, so
                  // the factor 0.5 stops the glide at ah instead of bringing it back to oo.
                  if (t < 0.7)
                      return vowelCycle (std::min (t / 0.7, 0.999) * 0.5, { oo, ah });
                  if (t < 1.5)
                      return oo;
                  // This glide lasts 0.6 s from t = 1.5. From about 2.1 s to the end the limit of
                  // 0.999 holds the vowel at ee.
                  return vowelCycle (std::min ((t - 1.5) / 0.6, 0.999) * 0.5, { eh, ee });
              };
              const auto loudness = [] (double t) { return (t < 0.6 || (t > 0.85 && t < 1.35) || t > 1.6) ? 1.0 : 0.05; };
              auto sound = lab::voice (2.4, word, loudness, 0.01, 29);
              // The noise bursts, from 0.75 to 0.85 s and from 1.45 to 1.6 s, lie inside the gaps
              // where loudness drops to 0.05 and end as the voice returns. Moving one set of times
              // means moving the other.
              lab::addNoise (sound, [] (double t) { return (t > 0.75 && t < 0.85) || (t > 1.45 && t < 1.6) ? 0.7 : 0.0; }, constant (4500.0), 1.0, 30);
              speaks (d, sound, 6.0);
          } },
        { "Vocoder", "Hum to Ah", G4, [] (Draft& d) {
              // Repeating a vowel holds it. The four entries make three legs of 1 s: mm held, a
              // glide to ah, then ah held. The loudness doubles at 1 s, as the glide begins.
              speaks (d, lab::voice (3.0, vowels ({ mm, mm, ah, ah }, 3.0), [] (double t) { return t < 1.0 ? 0.5 : 1.0; }, 0.02, 31, 6.0));
          } },
    };
}
}  // namespace

std::vector<RecipeEntry> analysedRecipes()
{
    std::vector<RecipeEntry> all;
    // A new group has to be added to this list to be returned. The elements of a braced list are
    // const, so the entries are copied, in the order resynthesized then vocoder.
    for (auto&& group : { resynthesized(), vocoder() })
        all.insert (all.end(), group.begin(), group.end());
    return all;
}
}  // namespace presetgen
