// Bass, Leads, Arpeggiator, Tape and SFX: sounds defined as much by their playing settings
// (mono and glide, the arpeggiator, the tape delay, the LFO) as by their grids.
#include "Instruments.h"

#include <cmath>

namespace presetgen
{
namespace
{
// Fills presets through four setup routines that sit between the painting of the grid and a row's
// own adjustments. The routines for bass, lead, arpeggio and tape paint nothing; they assign
// playing and effect fields outright, so a row calls its routine after painting and puts whatever
// must differ after that call. The tape routine sets no envelope, so its rows call amp themselves.
// The effects rows use none of the four and call the basic helpers directly. Rows stay unevaluated
// lambdas until called with a Draft.
constexpr auto G1 = Generation::ondesMode;
constexpr auto G2 = Generation::performanceMode;
constexpr auto G3 = Generation::monoLegato;
constexpr auto G4 = Generation::voiceCount;

void bass (SynthPreset& p, bool mono, float glide)
{
    amp (p, 0.003f, 0.4f, 0.8f, 0.12f);
    p.mono = mono;
    p.glissando = glide;
    p.stereoSpread = 0.0f;
    p.analogness = 0.1f;
    p.partialWeight = 0.3f;
    dry (p);
}

// Leaves mono and monoLegato alone, so a row that needs them sets them itself. Calling lfo again
// replaces the vibrato, as Whistler does to go from 5.5 and 0.04 to 6.0 and 0.06.
void lead (SynthPreset& p, float glide)
{
    amp (p, 0.01f, 0.3f, 0.9f, 0.25f);
    p.glissando = glide;
    p.stereoSpread = 0.2f;
    p.partialWeight = 0.4f;
    lfo (p, 0, 5.5f, 0.0f, 0.04f);  // vibrato
    reverb (p, 0.2f, 0.5f);
    delay (p, 0.2f, 375.0f, 0.35f);
}

// An arpeggio: pattern 0 up, 1 down, 2 up-down, 3 down-up, 4 random, 5 chord; rate in steps
// per second, or a tempo division (1..6) when sync is above 0.
void arpeggio (SynthPreset& p, int pattern, float rate, int octaves, float noteLength, float swing = 0.0f, int sync = 0)
{
    p.arpOn = true;
    p.arpPattern = pattern;
    p.arpSpeed = rate;
    p.arpOctaves = octaves;
    p.arpNoteLength = noteLength;
    p.arpSwing = swing;
    // Synced Sixteenths passes a rate of 4.0 and a sync of 2: the sync is above 0, so the tempo
    // sets the pace and the 4.0 does not.
    p.arpTempoSync = sync;
    // A row that wants a longer tail calls amp after arpeggio. Slow Harp does, swapping the decay
    // of 0.25 and release of 0.2 for 2.0 and 1.0.
    amp (p, 0.002f, 0.25f, 0.3f, 0.2f);
    p.stereoSpread = 0.7f;
    reverb (p, 0.25f, 0.6f);
    delay (p, 0.25f, 375.0f, 0.4f);
}

// Tape: a delay with wow and flutter, drift and a darker top.
void tape (SynthPreset& p, float delayMs, float feedback, float mix, float wear)
{
    // The argument orders differ: tape takes time, feedback and mix, while delay takes mix first.
    // Echo Keys, with 375, 0.55 and 0.4, becomes a mix of 0.4, a time of 375 ms and a feedback of
    // 0.55.
    delay (p, mix, delayMs, feedback);
    p.analogness = 0.3f + 0.6f * wear;
    lfo (p, 4, 0.7f, 0.05f * wear, 0.03f * wear);
    // Cutoff falls in a straight line with wear: 9600 at 0.3, 5600 at 0.8 and 4000 at 1. The
    // formula has no limit of its own and reaches zero at 1.5; the rows here keep wear between 0.3
    // and 1.
    filter (p, 0, 12000.0f - 8000.0f * wear, 0.7f);
    p.noise = 0.004f * wear;  // hiss
    reverb (p, 0.2f, 0.5f);
}

std::vector<RecipeEntry> basses()
{
    return {
        { "Bass", "Sub Sine", G1, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) { return k == 0 ? 1.0 : k == 1 ? 0.15 : 0.0; });
              bass (d.preset, true, 0.04f);
          } },
        { "Bass", "Saw Bass", G1, [] (Draft& d) {
              series (d.preset, saw);
              bass (d.preset, true, 0.0f);
              filter (d.preset, 0, 300.0f, 2.0f, 2500.0f, 0.002f, 0.3f, 0.15f, 0.1f);
          } },
        { "Bass", "Square Bass", G1, [] (Draft& d) {
              series (d.preset, square);
              bass (d.preset, true, 0.02f);
              filter (d.preset, 0, 700.0f, 1.2f, 1200.0f, 0.002f, 0.2f, 0.3f, 0.1f);
          } },
        { "Bass", "Pluck Bass", G1, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.2, 0.05); }, 1.5, 0.8);
              bass (d.preset, false, 0.0f);
              // Replaces the envelope bass has just set: sustain drops from 0.8 to 0, so a held
              // note fades out by itself.
              amp (d.preset, 0.002f, 0.8f, 0.0f, 0.15f);
          } },
        { "Bass", "Rubber Bass", G1, [] (Draft& d) {
              series (d.preset, saw);
              bass (d.preset, true, 0.08f);
              filter (d.preset, 0, 200.0f, 4.0f, 1800.0f, 0.005f, 0.35f, 0.1f, 0.2f);
          } },
        { "Bass", "Fingered Bass", G1, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.28, 0.1); }, 3.0, 0.9);
              attackNoise (d.preset, 0.01, -0.6, 0.25f);
              bass (d.preset, false, 0.0f);
              amp (d.preset, 0.003f, 1.5f, 0.3f, 0.15f);
          } },
        { "Bass", "Acid Line", G1, [] (Draft& d) {
              series (d.preset, saw);
              bass (d.preset, true, 0.06f);
              filter (d.preset, 0, 250.0f, 7.0f, 3500.0f, 0.001f, 0.2f, 0.0f, 0.1f);
              d.preset.monoLegato = true;
          } },
        { "Bass", "Growl Bass", G1, [] (Draft& d) {
              series (d.preset, saw);
              bass (d.preset, true, 0.02f);
              filter (d.preset, 0, 600.0f, 3.0f, 600.0f);
              // Shape 2 is the saw that Laser Zap also uses; here it moves the partial levels by
              // 0.6 and leaves the pitch at 0.
              lfo (d.preset, 2, 7.0f, 0.6f, 0.0f, 0.08f);
          } },
        { "Bass", "Organ Bass", G1, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) { return drawbars (harmonic (k), "808000000"); });
              normalise (d.preset.spectrum);
              bass (d.preset, false, 0.0f);
              amp (d.preset, 0.003f, 0.1f, 1.0f, 0.05f);
          } },
        { "Bass", "Deep Octave", G2, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) { return k == 0 ? 1.0 : 0.35 * saw (harmonic (k)); });
              bass (d.preset, true, 0.03f);
              d.preset.octaveShift = -1;
              filter (d.preset, 0, 1500.0f, 1.0f);
          } },
        { "Bass", "Low Reese", G2, [] (Draft& d) {
              series (d.preset, saw);
              bass (d.preset, true, 0.05f);
              d.preset.octaveShift = -1;
              d.preset.analogness = 0.9f;  // two saws drifting apart
              filter (d.preset, 0, 700.0f, 1.5f);
              lfo (d.preset, 1, 0.3f, 0.3f, 0.0f, 0.05f);
          } },
        { "Bass", "Drop Bass", G2, [] (Draft& d) {
              // A square has no even harmonics, so the saw at 0.3 supplies all of those and adds
              // only a little to the odd ones.
              struck (d.preset, [] (int h) { return square (h) + 0.3 * saw (h); }, 2.0, 0.7);
              bass (d.preset, false, 0.0f);
              d.preset.octaveShift = -1;
              amp (d.preset, 0.002f, 1.2f, 0.2f, 0.2f);
              filter (d.preset, 0, 400.0f, 2.5f, 2000.0f, 0.001f, 0.4f, 0.0f, 0.2f);
          } },
    };
}

std::vector<RecipeEntry> leads()
{
    return {
        { "Leads", "Legato Saw", G3, [] (Draft& d) {
              series (d.preset, saw);
              lead (d.preset, 0.08f);
              d.preset.mono = true;
              d.preset.monoLegato = true;
              filter (d.preset, 0, 3500.0f, 1.5f, 2000.0f, 0.01f, 0.4f, 0.4f, 0.3f);
          } },
        { "Leads", "Retrigger Square", G3, [] (Draft& d) {
              series (d.preset, square);
              lead (d.preset, 0.03f);
              d.preset.mono = true;
              d.preset.monoLegato = false;  // every note restarts the envelopes
              filter (d.preset, 0, 1500.0f, 2.0f, 3000.0f, 0.002f, 0.25f, 0.3f, 0.2f);
          } },
        { "Leads", "One-Shot Sweep", G3, [] (Draft& d) {
              // The sweep plays once from each note; at its end the notes fade.
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * (0.2 + 2.0 * bump (k, 2.0 + 24.0 * t, 6.0)); });
              // The band's centre runs from partial 2 at t = 0 to 26 at t = 1, over a floor of 0.2
              // that keeps the rest of the saw present. The factor of 2.0 lifts the band above the
              // plain saw, so the grid is scaled afterwards.
              normalise (d.preset.spectrum);
              lead (d.preset, 0.0f);
              d.preset.animMode = 1;
              // Looping would jump the band from 26 straight back to 2.
              d.preset.animLoop = false;
              d.preset.animSpeed = 0.0004f;
              d.preset.monoLegato = true;
          } },
        { "Leads", "Brass Lead", G1, [] (Draft& d) {
              // The 0.4 keeps every harmonic of the saw present; a bare product with the formant,
              // as in Warped Strings, would thin out those far from it.
              paintStatic (d.preset.spectrum, [] (int k) { return saw (harmonic (k)) * (0.4 + formant (harmonic (k), 5.0, 4.0)); });
              normalise (d.preset.spectrum);
              lead (d.preset, 0.0f);
              filter (d.preset, 0, 900.0f, 1.0f, 4000.0f, 0.06f, 0.3f, 0.6f, 0.2f);
          } },
        { "Leads", "Whistler", G1, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) { return k == 0 ? 1.0 : k == 1 ? 0.05 : 0.0; });
              paintStatic (d.preset.noiseSpectrum, [] (int k) { return 0.3 * noiseTilt (k, 0.8); });
              d.preset.noiseSpectrogram = 0.3f;
              lead (d.preset, 0.05f);
              lfo (d.preset, 0, 6.0f, 0.0f, 0.06f);
          } },
    };
}

std::vector<RecipeEntry> arpeggios()
{
    return {
        { "Arpeggiator", "Up Pluck", G4, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.15, 0.05); }, 1.0, 0.7);
              arpeggio (d.preset, 0, 8.0f, 2, 0.5f);
          } },
        { "Arpeggiator", "Falling Glass", G4, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 1.2 }, { 2, 0.5, 0.8 }, { 5, 0.3, 0.3 }, { 8, 0.2, 0.15 } });
              arpeggio (d.preset, 1, 6.0f, 3, 0.6f);
              reverb (d.preset, 0.4f, 0.8f);
          } },
        { "Arpeggiator", "Up Down Bells", G4, [] (Draft& d) {
              modes (d.preset, { { 1, 0.6, 1.5 }, { 3, 1.0, 1.2 }, { 5, 0.6, 0.8 }, { 8, 0.4, 0.4 } });
              d.preset.harmonicMode = 3;
              arpeggio (d.preset, 2, 7.0f, 2, 0.5f);
          } },
        { "Arpeggiator", "Down Up Saw", G4, [] (Draft& d) {
              series (d.preset, saw);
              arpeggio (d.preset, 3, 10.0f, 2, 0.4f);
              filter (d.preset, 0, 700.0f, 3.0f, 3000.0f, 0.001f, 0.12f, 0.0f, 0.1f);
          } },
        { "Arpeggiator", "Random Drops", G4, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 0.5 }, { 4, 0.4, 0.2 }, { 10, 0.2, 0.06 } });
              arpeggio (d.preset, 4, 9.0f, 3, 0.3f);
              // At 9 steps a second a step lasts about 111 ms, so 333 ms puts each echo three
              // steps behind, in time with the pattern.
              delay (d.preset, 0.35f, 333.0f, 0.5f);
              d.preset.voiceCount = 4;  // 16 voices for the overlapping tails
          } },
        { "Arpeggiator", "Chord Stabs", G4, [] (Draft& d) {
              series (d.preset, saw);
              arpeggio (d.preset, 5, 4.0f, 1, 0.25f, 0.3f);
              filter (d.preset, 0, 1200.0f, 1.5f, 2500.0f, 0.001f, 0.15f, 0.2f, 0.1f);
              // voiceCount is a setting, not a number of voices: 4 selects 16, as noted in Random
              // Drops.
              d.preset.voiceCount = 4;
          } },
        { "Arpeggiator", "Synced Sixteenths", G4, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.1, 0.02); }, 0.8, 0.6);
              arpeggio (d.preset, 0, 4.0f, 2, 0.5f, 0.0f, 2);
              delay (d.preset, 0.3f, 750.0f, 0.4f, true);
          } },
        { "Arpeggiator", "Swing Keys", G4, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 2.0 }, { 2, 0.3, 1.0 }, { 7, 0.25, 0.1 } });
              arpeggio (d.preset, 2, 6.0f, 1, 0.6f, 0.5f);
          } },
        { "Arpeggiator", "Octave Runner", G4, [] (Draft& d) {
              series (d.preset, square);
              arpeggio (d.preset, 0, 12.0f, 4, 0.35f);
              filter (d.preset, 0, 2500.0f, 1.0f);
          } },
        { "Arpeggiator", "Slow Harp", G4, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.3, 0.12); }, 3.0, 0.8);
              arpeggio (d.preset, 2, 3.0f, 2, 0.9f);
              amp (d.preset, 0.003f, 2.0f, 0.0f, 1.0f);
              reverb (d.preset, 0.45f, 0.85f);
              d.preset.voiceCount = 3;
          } },
        { "Arpeggiator", "Staccato Square", G4, [] (Draft& d) {
              series (d.preset, square);
              arpeggio (d.preset, 0, 8.0f, 1, 0.15f);
          } },
        { "Arpeggiator", "Pulse Sequence", G4, [] (Draft& d) {
              // An open step gives 0.3 + 0.7 = 1.0 and a closed one 0.3, so the third quarter of
              // each pass dips in level without falling silent.
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * (0.3 + 0.7 * gate (t, "xx.x")); });
              normalise (d.preset.spectrum);
              d.preset.animSpeed = 0.002f;
              arpeggio (d.preset, 0, 4.0f, 2, 0.8f, 0.0f, 3);
          } },
    };
}

// Each row sets its envelope before calling tape. Anything tape also writes, such as the filter,
// reverb or analogness, has to be changed after it.
std::vector<RecipeEntry> tapes()
{
    return {
        { "Tape", "Echo Keys", G4, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 2.5 }, { 2, 0.25, 1.2 }, { 7, 0.25, 0.1 } });
              amp (d.preset, 0.002f, 2.0f, 0.1f, 0.5f);
              tape (d.preset, 375.0f, 0.55f, 0.4f, 0.3f);
          } },
        { "Tape", "Dub Chords", G4, [] (Draft& d) {
              series (d.preset, saw);
              amp (d.preset, 0.003f, 0.25f, 0.0f, 0.2f);
              // tape has no argument for tempo sync, so the flag is set on the preset after the
              // call. With it on, 1000 means half a beat instead of a second.
              tape (d.preset, 1000.0f, 0.7f, 0.45f, 0.4f);
              d.preset.delayTempoSync = true;  // half a beat
              // Replaces the cutoff tape worked out, 12000 - 8000 * 0.4 = 8800, and so must stay
              // after that call.
              filter (d.preset, 0, 1200.0f, 1.5f);
          } },
        { "Tape", "Worn Cassette", G4, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) { return triangle (harmonic (k)) + 0.2 * saw (harmonic (k)); });
              normalise (d.preset.spectrum);
              amp (d.preset, 0.01f, 0.5f, 0.8f, 0.6f);
              tape (d.preset, 180.0f, 0.3f, 0.25f, 1.0f);
          } },
        { "Tape", "Lo-Fi Piano", G4, [] (Draft& d) {
              struck (d.preset, [] (int h) { return plucked (h, 0.12, 0.05); }, 4.0, 0.7);
              amp (d.preset, 0.002f, 2.0f, 0.0f, 0.5f);
              tape (d.preset, 250.0f, 0.3f, 0.2f, 0.8f);
          } },
        { "Tape", "Space Echo Pad", G4, [] (Draft& d) {
              // The phase of k * 0.1 staggers the swell from partial to partial, so the pad
              // ripples instead of pulsing as one. Whole cycles, two per pass, let the end of the
              // grid meet its start.
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * formant (harmonic (k), 4.0, 6.0) * (0.7 + 0.3 * loopWave (t, 2, k * 0.1)); });
              normalise (d.preset.spectrum);
              d.preset.animSpeed = 0.0002f;
              amp (d.preset, 1.0f, 0.5f, 1.0f, 2.5f);
              tape (d.preset, 700.0f, 0.7f, 0.4f, 0.4f);
              reverb (d.preset, 0.4f, 0.8f);
          } },
        { "Tape", "Slapback Lead", G4, [] (Draft& d) {
              series (d.preset, square);
              amp (d.preset, 0.005f, 0.3f, 0.8f, 0.2f);
              d.preset.mono = true;
              d.preset.glissando = 0.03f;
              tape (d.preset, 120.0f, 0.1f, 0.35f, 0.3f);
          } },
        { "Tape", "Warped Strings", G4, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) { return saw (harmonic (k)) * formant (harmonic (k), 5.0, 8.0); });
              normalise (d.preset.spectrum);
              amp (d.preset, 0.6f, 0.5f, 1.0f, 1.5f);
              tape (d.preset, 450.0f, 0.45f, 0.3f, 1.0f);
              // At full wear tape sets a pitch wobble of 0.03; this raises it and leaves the rate
              // and the level wobble as they are.
              d.preset.lfoPitchAmt = 0.05f;
          } },
        { "Tape", "Reel Choir", G4, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return vowel (harmonic (k), vowelCycle (t, { ah, oh })); });
              d.preset.animSpeed = 0.0002f;
              amp (d.preset, 0.7f, 0.5f, 1.0f, 1.8f);
              tape (d.preset, 600.0f, 0.5f, 0.35f, 0.6f);
          } },
        { "Tape", "Long Memory", G4, [] (Draft& d) {
              modes (d.preset, { { 1, 1.0, 1.5 }, { 3, 0.4, 0.6 }, { 6, 0.3, 0.3 } });
              amp (d.preset, 0.002f, 1.5f, 0.0f, 0.8f);
              // Each repeat returns at 0.8 of the one before, so it takes five more repeats, or
              // ten seconds, to fall to about a third.
              tape (d.preset, 2000.0f, 0.8f, 0.45f, 0.5f);
              d.preset.voiceCount = 4;
          } },
        { "Tape", "Old Reel", G1, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) { return saw (harmonic (k)) * 0.6 + sine (harmonic (k)); });
              normalise (d.preset.spectrum);
              amp (d.preset, 0.02f, 0.5f, 0.8f, 0.7f);
              tape (d.preset, 330.0f, 0.6f, 0.35f, 0.9f);
          } },
    };
}

std::vector<RecipeEntry> effects()
{
    return {
        { "SFX", "Riser", G1, [] (Draft& d) {
              // Played once per note over about ten seconds: a band rising, noise swelling with it.
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * 3.0 * bump (k, 31.0 * t, 6.0) * t; });
              // The factor t makes the band start from silence and grow as its centre climbs from
              // partial 0 to 31. Scaling covers the tonal grid only; the noise below keeps the
              // levels it is painted with.
              normalise (d.preset.spectrum);
              // The tilt crosses from -1 at the start through 0 halfway to 1 at the end, while t
              // raises the level alongside.
              paint (d.preset.noiseSpectrum, [] (double t, int k) { return t * noiseTilt (k, 2.0 * t - 1.0); });
              d.preset.noiseSpectrogram = 0.6f;
              d.preset.animMode = 2;
              d.preset.animSpeed = 0.00025f;
              amp (d.preset, 0.05f, 0.5f, 1.0f, 0.8f);
              reverb (d.preset, 0.4f, 0.8f);
          } },
        { "SFX", "Laser Zap", G1, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) { return square (harmonic (k)); });
              normalise (d.preset.spectrum);
              amp (d.preset, 0.001f, 0.4f, 0.0f, 0.1f);
              lfo (d.preset, 2, 14.0f, 0.0f, 1.0f);  // a fast saw sweeping the pitch
              delay (d.preset, 0.3f, 150.0f, 0.5f);
          } },
        { "SFX", "Wind", G1, [] (Draft& d) {
              // Only the noise grid is painted. The band's position moves in 3 cycles per pass and
              // its level in 5: whole numbers close the loop, and as they share no factor the
              // combined pattern repeats only once per pass.
              paint (d.preset.noiseSpectrum, [] (double t, int k) { return bump (k, 8.0 + 20.0 * loopWave (t, 3), 9.0) * (0.5 + 0.5 * loopWave (t, 5, 0.2)); });
              d.preset.noiseSpectrogram = 1.0f;
              d.preset.animSpeed = 0.0001f;
              amp (d.preset, 1.0f, 0.5f, 1.0f, 2.0f);
              filter (d.preset, 1, 1500.0f, 2.0f);
              lfo (d.preset, 4, 0.4f, 0.0f, 0.0f, 0.3f);
              reverb (d.preset, 0.5f, 0.9f);
          } },
        { "SFX", "Ondes Siren", G1, [] (Draft& d) {
              // Fixed-pitch performance mode: note 0 plays, the pitch wheel bends up to three octaves.
              paintStatic (d.preset.spectrum, [] (int k) { return k == 0 ? 1.0 : k == 1 ? 0.2 : k == 2 ? 0.1 : 0.0; });
              d.preset.performanceMode = 1;
              amp (d.preset, 0.05f, 0.2f, 1.0f, 0.5f);
              lfo (d.preset, 0, 5.0f, 0.0f, 0.08f);
              reverb (d.preset, 0.35f, 0.7f);
          } },
        { "SFX", "Alarm", G1, [] (Draft& d) {
              // Eight steps alternate between two registers: on an x the harmonics above 3 sound
              // and the low ones are silenced, on a dot the reverse. That gives four high and four
              // low tones in each pass.
              paint (d.preset.spectrum, [] (double t, int k) {
                  const auto high = gate (t, "x.x.x.x.");
                  return square (harmonic (k)) * (harmonic (k) <= 3 ? 1.0 - high : high);
              });
              normalise (d.preset.spectrum);
              d.preset.animSpeed = 0.0008f;
              amp (d.preset, 0.005f, 0.2f, 1.0f, 0.1f);
              dry (d.preset);
          } },
    };
}
}  // namespace

std::vector<RecipeEntry> performanceRecipes()
{
    // Rows keep the order of the groups named in the loop, so moving a group there moves its rows
    // in the result.
    std::vector<RecipeEntry> all;
    for (auto&& group : { basses(), leads(), arpeggios(), tapes(), effects() })
        all.insert (all.end(), group.begin(), group.end());
    return all;
}
}  // namespace presetgen
