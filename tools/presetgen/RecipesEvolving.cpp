// Pad, Movements, Drones and Art: grids that change along the loop. Every shape repeats
// seamlessly, so the loop has no seam: cycles across the loop are whole numbers.
#include "Instruments.h"

#include <array>
#include <cmath>

namespace presetgen
{
namespace
{
// Every entry in this file carries this tag, whichever of the four groups it belongs to.
constexpr auto G1 = Generation::ondesMode;

// A pad: slow attack and release, a long loop, reverb and a little drift.
void pad (SynthPreset& p, float attack, float release, float animSpeed = 0.0002f)
{
    amp (p, attack, 0.5f, 1.0f, release);
    // With 128 frames at 48 kHz the loop lasts 128 / (speed * 48000) seconds: the default 0.0002
    // gives about 13.3 s, and 0.0001 about 26.7 s.
    p.animSpeed = animSpeed;
    p.analogness = 0.3f;
    p.stereoSpread = 1.0f;
    p.partialDecay = 0.5f;
    reverb (p, 0.45f, 0.8f, 0.4f);
    delay (p, 0.15f, 450.0f, 0.35f);
}

// Movements play the loop quickly, so the grid is heard as rhythm and motion.
void movement (SynthPreset& p, float animSpeed)
{
    amp (p, 0.01f, 0.3f, 1.0f, 0.4f);
    p.animSpeed = animSpeed;
    p.animMode = 1;  // each new note starts the pattern from its beginning
    // This is far below the 0.5 of a pad. A long decay would smear one step of the pattern into
    // the next.
    p.partialDecay = 0.03f;
    p.stereoSpread = 0.6f;
    reverb (p, 0.25f, 0.6f);
    delay (p, 0.2f, 375.0f, 0.3f);
}

// Sets everything but the grids, the filter and the LFO, as pad and movement do, so recipes call
// it after painting and put their exceptions after it. The speeds used with it, 0.00005 to 0.0002,
// make loops of about 53 s down to 13 s, and the 2 s attack and 6 s release suit that pace.
void drone (SynthPreset& p, float animSpeed)
{
    amp (p, 2.0f, 1.0f, 1.0f, 6.0f);
    p.animSpeed = animSpeed;
    p.analogness = 0.4f;
    p.partialDecay = 0.8f;
    p.stereoSpread = 1.0f;
    reverb (p, 0.6f, 0.95f, 0.5f);
    delay (p, 0.25f, 900.0f, 0.6f);
}

// Art: the grid is a picture, played left to right.
void picture (SynthPreset& p)
{
    amp (p, 0.05f, 0.3f, 1.0f, 1.0f);
    // At this speed 128 frames take about 5.3 s to cross from left to right.
    p.animSpeed = 0.0005f;
    p.partialWeight = 0.4f;
    p.partialDecay = 0.05f;
    reverb (p, 0.35f, 0.7f);
    delay (p, 0.15f, 500.0f, 0.3f);
}

// 5 x 7 capitals for the signature picture.
const char* glyph (char c)
{
    // Neighbouring string literals join into one string of 35 characters, seven rows of five from
    // the top down, so the pixel at row r and column x is character r * 5 + x. A new letter needs
    // all seven rows, or lettering would read past its end.
    switch (c)
    {
        case 'P': return "11110" "10001" "10001" "11110" "10000" "10000" "10000";
        case 'A': return "01110" "10001" "10001" "11111" "10001" "10001" "10001";
        case 'L': return "10000" "10000" "10000" "10000" "10000" "10000" "11111";
        case 'S': return "01111" "10000" "10000" "01110" "00001" "00001" "11110";
        case 'T': return "11111" "00100" "00100" "00100" "00100" "00100" "00100";
        case 'R': return "11110" "10001" "10001" "11110" "10100" "10010" "10001";
        // A character without a drawing becomes a blank space of the usual width.
        default:  return "00000" "00000" "00000" "00000" "00000" "00000" "00000";
    }
}

// Is the cell of a word written across the grid (letters 6 frames wide with a gap, 7 rows of
// 4 partials each, top row highest)?
bool lettering (const std::string& word, int frame, int k)
{
    const int column = frame - 5;
    // Leaves a margin of five frames at the left and limits the letters to k from 2 to 29. The
    // test for a negative column has to come first: division rounds towards zero, so such a column
    // would count as letter 0 with an x that can be negative.
    if (column < 0 || k < 2 || k >= 30)
        return false;
    // Each letter takes 13 frames: five pixels of two frames, then a gap of three. Frame 20 is
    // column 15, which is letter 1 and, with 2 frames left over, x = 1. Nine letters end by frame
    // 118, so they fit in 128.
    const auto letter = static_cast<size_t> (column / 13);
    const int x = (column % 13) / 2;
    if (letter >= word.size() || x >= 5)
        return false;
    // Partials count upwards while glyph rows count downwards, hence the subtraction: k = 2 to 5
    // is row 6, the foot of the letter, and k = 26 to 29 is row 0.
    const int row = 6 - (k - 2) / 4;
    return glyph (word[letter])[row * 5 + x] == '1';
}

// The recipes paint first, then call pad, then make their own changes. pad writes the envelope,
// speed, drift, spread, reverb and delay, so an override placed before it would be lost. Where a
// formula has no fixed peak, normalise brings the loudest partial to 1 before the noise grid is
// dealt with.
std::vector<RecipeEntry> pads()
{
    return {
        { "Pad", "Warm Strings", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  const auto h = harmonic (k);
                  // The k * 0.13 offset starts each partial's swell at a different point, so they
                  // rise in turn. Only the offset varies with k. The cycle count stays at 2, which
                  // keeps the loop closed.
                  return saw (h) * formant (h, 4.0, 7.0) * (0.75 + 0.25 * loopWave (t, 2, k * 0.13));
              });
              normalise (d.preset.spectrum);
              pad (d.preset, 0.8f, 1.8f);
              lfo (d.preset, 0, 0.25f, 0.1f, 0.01f);
          } },
        { "Pad", "Glass Choir", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return vowel (harmonic (k), vowelCycle (t, { ah, oh, oo, eh })); });
              // Four swells match the four vowels above, so the breath repeats once for each
              // vowel.
              paint (d.preset.noiseSpectrum, [] (double t, int k) { return 0.3 * noiseTilt (k, 0.5) * (0.7 + 0.3 * loopWave (t, 4)); });
              d.preset.noiseSpectrogram = 0.3f;
              pad (d.preset, 1.2f, 2.5f, 0.00015f);
          } },
        { "Pad", "Slow Sweep", G1, [] (Draft& d) {
              // The bright band moves between k = 2 and k = 28. The factor of 4 offsets the weak
              // upper partials of the saw, and the sine term keeps a fundamental under the band
              // when it is high up.
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * 4.0 * bump (k, 2.0 + 26.0 * loopWave (t, 1), 7.0) + 0.25 * sine (harmonic (k)); });
              normalise (d.preset.spectrum);
              pad (d.preset, 1.0f, 2.0f);
              d.preset.partialWeight = 0.5f;
          } },
        { "Pad", "Hollow Air", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return square (harmonic (k)) * (0.8 + 0.2 * loopWave (t, 3, k * 0.07)); });
              normalise (d.preset.spectrum);
              // Two noise cycles run against three in the partials, so the combined pattern
              // repeats only once per loop.
              paint (d.preset.noiseSpectrum, [] (double t, int k) { return 0.5 * noiseTilt (k, 0.9) * loopWave (t, 2, 0.25); });
              d.preset.noiseSpectrogram = 0.5f;
              pad (d.preset, 1.5f, 2.5f);
          } },
        { "Pad", "Dark Matter", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  const auto h = harmonic (k);
                  // The partials run at 1, 2 or 3 cycles depending on k, for example 2 for k = 4.
                  // Different rates keep the mixture changing, and whole numbers let each of them
                  // close at the seam. Harmonics above the eighth are silent.
                  return h <= 8 ? (1.0 / h) * (0.5 + 0.5 * loopWave (t, 1 + k % 3, k * 0.37)) : 0.0;
              });
              normalise (d.preset.spectrum);
              pad (d.preset, 2.0f, 3.0f, 0.0001f);
              filter (d.preset, 0, 1200.0f, 1.5f);
              lfo (d.preset, 0, 0.1f, 0.0f, 0.0f, 0.05f);
          } },
        { "Pad", "Shimmer", G1, [] (Draft& d) {
              // The fixed seed makes the same preset on every run. The phases are drawn before
              // painting because the shape is evaluated for each cell, and a partial needs the
              // same phase in all its frames to move smoothly.
              Lcg random (7);
              std::array<double, 32> phases {};
              for (auto& phase : phases)
                  phase = random.next();
              paint (d.preset.spectrum, [&] (double t, int k) {
                  const auto h = harmonic (k);
                  if (h == 1 || h == 2)
                      return 0.6;
                  // From the eighth harmonic up, each partial flickers at 2 to 5 cycles from its
                  // own random phase. Those from 3 to 7 stay at a steady 0.2, which leaves the
                  // movement to the top.
                  return h >= 8 ? 0.5 * loopWave (t, 2 + k % 4, phases[static_cast<size_t> (k)]) : 0.2;
              });
              pad (d.preset, 1.0f, 3.0f);
              d.preset.partialWeight = 0.6f;
              reverb (d.preset, 0.55f, 0.9f, 0.3f);
          } },
        { "Pad", "Analog Brass Pad", G1, [] (Draft& d) {
              series (d.preset, saw);
              pad (d.preset, 0.4f, 1.2f);
              // The spectrum is static, so the movement comes from here. The envelope opens the
              // cutoff from 800 Hz to at most 3300 Hz, then the sustain of 0.5 settles it at 800 +
              // 1250 = 2050 Hz.
              filter (d.preset, 0, 800.0f, 1.2f, 2500.0f, 0.8f, 1.5f, 0.5f, 1.0f);
              d.preset.analogness = 0.5f;
          } },
        { "Pad", "Breathing", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * formant (harmonic (k), 3.0, 6.0) * (0.35 + 0.65 * loopWave (t, 3)); });
              normalise (d.preset.spectrum);
              // This uses the same three cycles as the partials but turned over, so the breath is
              // strongest when the tone is weakest. Both counts must stay equal for the two to
              // alternate.
              paint (d.preset.noiseSpectrum, [] (double t, int k) { return 0.4 * noiseTilt (k, 0.3) * (1.0 - loopWave (t, 3)); });
              d.preset.noiseSpectrogram = 0.4f;
              pad (d.preset, 1.0f, 2.0f);
          } },
        { "Pad", "Crystal Field", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  static constexpr int sparkle[] = { 0, 4, 7, 11, 15, 19, 22, 26 };
                  // Only the listed rows sound. The position in the list, not k, sets the level,
                  // the rate of 1 to 3 cycles and the phase, so adding a row in the middle changes
                  // the motion of those after it. The peak is 1 for the first row and 0.4 for the
                  // others, so no normalising is needed.
                  for (size_t i = 0; i < std::size (sparkle); ++i)
                      if (k == sparkle[i])
                          return (i == 0 ? 1.0 : 0.4) * (0.6 + 0.4 * loopWave (t, 1 + static_cast<double> (i % 3), i * 0.21));
                  return 0.0;
              });
              d.preset.harmonicMode = 3;
              pad (d.preset, 1.5f, 3.5f);
          } },
        { "Pad", "Cathedral", G1, [] (Draft& d) {
              paintStatic (d.preset.spectrum, [] (int k) {
                  const auto h = harmonic (k);
                  if (h == 1 || h == 2 || h == 4 || h == 8 || h == 16 || h == 32)
                      return 1.0 / std::sqrt (h);
                  // The first set is the octaves of the fundamental and this one the fifths above
                  // them, at 0.4 of the octave weighting. Harmonic 4 gets 0.5 and harmonic 3 about
                  // 0.23.
                  return (h == 3 || h == 6 || h == 12 || h == 24) ? 0.4 / std::sqrt (h) : 0.0;
              });
              normalise (d.preset.spectrum);
              pad (d.preset, 2.0f, 4.0f);
              reverb (d.preset, 0.7f, 1.0f, 0.6f);
          } },
        { "Pad", "Noise Veil", G1, [] (Draft& d) {
              paint (d.preset.noiseSpectrum, [] (double t, int k) { return bump (k, 31.0 * loopWave (t, 1), 10.0); });
              paintStatic (d.preset.spectrum, [] (int k) { return 0.3 * triangle (harmonic (k)); });
              d.preset.noiseSpectrogram = 1.0f;
              pad (d.preset, 1.5f, 3.0f);
          } },
        { "Pad", "Soft Vowels", G1, [] (Draft& d) {
              // Listing oh twice makes the path oo, oh, ah, oh and back to oo, so the mouth opens
              // and closes by the same route.
              paint (d.preset.spectrum, [] (double t, int k) { return triangle (harmonic (k)) * 0.5 + vowel (harmonic (k), vowelCycle (t, { oo, oh, ah, oh })); });
              normalise (d.preset.spectrum);
              pad (d.preset, 0.9f, 2.0f, 0.0003f);
          } },
    };
}

std::vector<RecipeEntry> movements()
{
    return {
        { "Movements", "Harmonic Stairs", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  // Since t stays below 1, the step runs from 0 to 15. The fundamental is tested
                  // first and stays at 0.6, so on step 0 it sounds alone, and the stairs are heard
                  // from the second harmonic on.
                  const int step = static_cast<int> (t * 16.0);
                  return k == 0 ? 0.6 : (k == step ? 1.0 : 0.0);
              });
              movement (d.preset, 0.0008f);
          } },
        { "Movements", "Spectral Rain", G1, [] (Draft& d) {
              Lcg random (11);
              std::array<std::array<double, 4>, 32> drops {};
              for (auto& partial : drops)
                  for (auto& drop : partial)
                      drop = random.next();
              paint (d.preset.spectrum, [&] (double t, int k) {
                  double level = k < 2 ? 0.3 : 0.0;
                  for (const auto start : drops[static_cast<size_t> (k)])
                  {
                      // A drop that starts later in the loop than t is taken as one from the
                      // previous pass. With start = 0.9 and t = 0.1 the age is 0.2, so tails carry
                      // over the seam instead of being cut.
                      const auto age = t - start + (t < start ? 1.0 : 0.0);
                      level += std::exp (-age * 40.0);
                  }
                  return level;
              });
              movement (d.preset, 0.0004f);
              // This undoes the restart on each note that movement has just set, so it must follow
              // that call.
              d.preset.animMode = 0;
              reverb (d.preset, 0.4f, 0.8f);
          } },
        { "Movements", "Pulse Train", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * (0.2 + 0.8 * gate (t, "x.x.xx.xx.x.xxx.")); });
              normalise (d.preset.spectrum);
              movement (d.preset, 0.0015f);
          } },
        { "Movements", "Comb Sweep", G1, [] (Draft& d) {
              // The peaks lie 1 / 0.11, about 9, harmonics apart. As t grows they slide down the
              // partials, and two full turns per loop bring them back in place.
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * (0.5 + 0.5 * std::cos (2.0 * pi * (harmonic (k) * 0.11 + 2.0 * t))); });
              normalise (d.preset.spectrum);
              movement (d.preset, 0.0004f);
              d.preset.partialWeight = 0.5f;
          } },
        { "Movements", "Odd Even Flip", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  const auto h = harmonic (k);
                  // Odd harmonics follow x and even ones 1 - x, so one set fades in as the other
                  // fades out, twice per loop. The fundamental is left out of the exchange to hold
                  // the pitch.
                  const auto x = loopWave (t, 2);
                  return (h == 1 ? 1.0 : (h % 2 == 1 ? x : 1.0 - x)) / h;
              });
              normalise (d.preset.spectrum);
              movement (d.preset, 0.0006f);
              d.preset.partialWeight = 0.5f;
          } },
        { "Movements", "Wah Cycle", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * (0.15 + 3.0 * bump (k, 2.0 + 18.0 * loopWave (t, 2), 5.0)); });
              normalise (d.preset.spectrum);
              movement (d.preset, 0.0008f);
          } },
        { "Movements", "Harmonic Arpeggio", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  static constexpr int steps[] = { 3, 4, 5, 7, 9, 7, 5, 4 };  // partials 4, 5, 6, 8, 10 ...
                  // t stays below 1, so the index stays within the eight entries. None of them is
                  // 0, so the melody never competes with the fundamental's fixed level.
                  const auto step = static_cast<size_t> (t * 8.0);
                  return k == 0 ? 0.7 : (k == steps[step] ? 1.0 : 0.0);
              });
              movement (d.preset, 0.0012f);
              delay (d.preset, 0.35f, 250.0f, 0.45f);
          } },
        { "Movements", "Tremolo Bars", G1, [] (Draft& d) {
              // Setting the lowest bit turns harmonic 2 into 3 and 4 into 5, so even partials
              // borrow the level of the next odd one instead of a square wave's silence. The
              // whole-number division k / 8 gives the four blocks of partials 4, 8, 12 and 16
              // pulses per loop.
              paint (d.preset.spectrum, [] (double t, int k) { return square (harmonic (k) | 1) * (0.3 + 0.7 * loopWave (t, 4 + 4 * (k / 8))); });
              normalise (d.preset.spectrum);
              movement (d.preset, 0.0003f);
          } },
        { "Movements", "Barber Pole", G1, [] (Draft& d) {
              // Bands climb the partials and wrap, so the rise never ends.
              paint (d.preset.spectrum, [] (double t, int k) {
                  // Adding 8 keeps the value positive, because fmod returns a negative result for
                  // a negative input, while leaving the fraction unchanged. Bands are 8 partials
                  // apart and each climbs 32 partials per loop, so four whole turns meet at the
                  // seam.
                  const auto x = std::fmod (k / 8.0 - 4.0 * t + 8.0, 1.0);
                  // The last factor scales the cosine alone, so the swing narrows around 0.5 going
                  // up: from 0 to 1 at k = 0, and from 0.25 to 0.75 at k = 31.
                  return 0.5 - 0.5 * std::cos (2.0 * pi * x) * (1.0 - 0.5 * k / 31.0);
              });
              movement (d.preset, 0.0002f);
              d.preset.animMode = 0;
          } },
        { "Movements", "Stutter", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  // The loop is cut into twelve bursts, each starting at full level and down to
                  // exp(-6), about 0.0025, by its end. At this recipe's speed a burst lasts about
                  // 0.11 s.
                  const auto within = std::fmod (t * 12.0, 1.0);
                  return saw (harmonic (k)) * std::exp (-within * 6.0);
              });
              normalise (d.preset.spectrum);
              movement (d.preset, 0.002f);
          } },
        { "Movements", "Morse Code", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  // The pattern has 32 steps. The run of dots at its end is the pause before it
                  // repeats.
                  const auto code = gate (t, "x.xxx...xxx.x.x...xxx.xxx.......");
                  return k == 0 ? 0.5 : (k >= 10 && k <= 14 ? code : 0.0);
              });
              movement (d.preset, 0.001f);
          } },
        { "Movements", "Heartbeat", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  // The second beat restarts when t + 0.85 reaches 1, so it comes 0.15 of the loop
                  // after the first, at 0.7 of its strength.
                  const auto beat = std::exp (-std::fmod (t, 1.0) * 30.0) + 0.7 * std::exp (-std::fmod (t + 0.85, 1.0) * 30.0);
                  // Doubling the level and then capping it flattens the top of the beat: the
                  // fundamental stays at 1 until the beat has fallen to a half. From k = 6 up only
                  // a faint click remains, about 0.06 for the seventh harmonic.
                  return std::min (1.0, (k < 6 ? 1.0 : 0.2) * beat / harmonic (k) * 2.0);
              });
              movement (d.preset, 0.0003f);
              filter (d.preset, 0, 900.0f, 1.0f);
          } },
    };
}

std::vector<RecipeEntry> drones()
{
    return {
        { "Drones", "Deep Space", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return harmonic (k) <= 6 ? (0.6 + 0.4 * loopWave (t, 1, k * 0.2)) / harmonic (k) : 0.0; });
              normalise (d.preset.spectrum);
              paint (d.preset.noiseSpectrum, [] (double t, int k) { return 0.4 * noiseTilt (k, -0.8) * loopWave (t, 2); });
              d.preset.noiseSpectrogram = 0.5f;
              drone (d.preset, 0.00005f);
              filter (d.preset, 0, 900.0f, 2.0f);
              lfo (d.preset, 0, 0.05f, 0.0f, 0.0f, 0.08f);
          } },
        { "Drones", "Tanpura", G1, [] (Draft& d) {
              // The bridge's buzz: a bright band that wanders up the partials and back.
              paint (d.preset.spectrum, [] (double t, int k) {
                  const auto h = harmonic (k);
                  return 0.8 / h + 0.6 * bump (k, 5.0 + 10.0 * loopWave (t, 2), 4.0);
              });
              normalise (d.preset.spectrum);
              drone (d.preset, 0.0001f);
              // Placed after drone to replace its 2 s attack with one of 0.3 s, closer to a
              // plucked string, while the release stays long.
              amp (d.preset, 0.3f, 1.0f, 1.0f, 5.0f);
          } },
        { "Drones", "Singing Bowl", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  // The two moving partials run at 3 and 5 cycles, which share no divisor, so
                  // their beating repeats only once per loop. The added 0.2 and 0.1 keep them from
                  // vanishing at the bottom of the swing.
                  return k == 0 ? 1.0 : k == 2 ? 0.6 * loopWave (t, 3) + 0.2 : k == 5 ? 0.4 * loopWave (t, 5, 0.3) + 0.1 : k == 9 ? 0.15 : 0.0;
              });
              d.preset.harmonicMode = 3;
              drone (d.preset, 0.0001f);
              lfo (d.preset, 0, 0.7f, 0.3f);
          } },
        { "Drones", "Engine Room", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return saw (harmonic (k)) * (0.7 + 0.3 * loopWave (t, 8, k * 0.1)); });
              normalise (d.preset.spectrum);
              d.preset.harmonicMode = 1;  // the even partials only: an octave-up hum without a fundamental
              paintStatic (d.preset.noiseSpectrum, [] (int k) { return 0.6 * noiseTilt (k, -1.0); });
              d.preset.noiseSpectrogram = 0.6f;
              drone (d.preset, 0.0002f);
              filter (d.preset, 0, 2000.0f, 1.0f);
          } },
        { "Drones", "Frozen Lake", G1, [] (Draft& d) {
              // Every fifth partial sounds, with even k at one cycle and odd k at two. The
              // fundamental gets an extra 0.4, so it stays the strongest.
              paint (d.preset.spectrum, [] (double t, int k) { return (k % 5 == 0 ? 0.5 : 0.0) * (0.5 + 0.5 * loopWave (t, 1 + k % 2, k * 0.05)) + (k == 0 ? 0.4 : 0.0); });
              d.preset.harmonicMode = 3;
              drone (d.preset, 0.00008f);
              reverb (d.preset, 0.75f, 1.0f, 0.2f);
          } },
        { "Drones", "Overtone Chant", G1, [] (Draft& d) {
              // A held fundamental and one overtone that steps through a melody, as an overtone singer does.
              paint (d.preset.spectrum, [] (double t, int k) {
                  static constexpr int melody[] = { 7, 8, 9, 11, 9, 8, 7, 5 };  // harmonics 8, 9, 10, 12 ...
                  const auto step = static_cast<size_t> (t * 8.0);
                  // The new overtone fades in over the first quarter of each step and then holds
                  // at 1, while the line for the previous one fades out by the same amount.
                  const auto glide = std::min (1.0, (t * 8.0 - static_cast<double> (step)) * 4.0);
                  // Adding 7 before the remainder steps back by one without taking the unsigned
                  // index below zero. At step 0 it gives entry 7, so the last note also crossfades
                  // into the first over the seam. Neighbouring entries must differ: a repeated
                  // note would match the current step first and dip to nothing.
                  const auto previous = melody[(step + 7) % 8];
                  return k == 0 ? 1.0 : k == 1 ? 0.3 : k == melody[step] ? 0.8 * glide : k == previous ? 0.8 * (1.0 - glide) : 0.0;
              });
              paint (d.preset.noiseSpectrum, [] (double, int k) { return 0.2 * noiseTilt (k, 0.0); });
              d.preset.noiseSpectrogram = 0.2f;
              drone (d.preset, 0.00006f);
          } },
    };
}

std::vector<RecipeEntry> art()
{
    return {
        { "Art", "Checkerboard", G1, [] (Draft& d) {
              // The eight columns are an even number, so the last and first have opposite colours
              // and the board continues across the seam. Each square is an eighth of the loop by 4
              // partials.
              paint (d.preset.spectrum, [] (double t, int k) { return ((static_cast<int> (t * 8.0) + k / 4) % 2 == 0) ? 0.8 : 0.0; });
              picture (d.preset);
          } },
        { "Art", "Diagonal Lines", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) { return std::fmod (t * 128.0 + k * 2.0, 16.0) < 3.0 ? 0.9 : 0.0; });
              picture (d.preset);
          } },
        { "Art", "Ripples", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  // The centre is at the middle of the loop and halfway between partials 15 and
                  // 16. The distance is the same at both ends of the loop, so the rings meet
                  // there.
                  const auto x = (t - 0.5) * 4.0, y = (k - 15.5) / 16.0;
                  return 0.5 + 0.5 * std::cos (12.0 * std::sqrt (x * x + y * y));
              });
              picture (d.preset);
          } },
        { "Art", "Mountains", G1, [] (Draft& d) {
              // Ridge heights from a random walk, closed into a loop.
              Lcg random (23);
              // One point more than the 128 columns, so that ridge[128] holds where the walk would
              // be at the start of the next pass.
              std::array<double, 129> ridge {};
              for (size_t i = 1; i < ridge.size(); ++i)
                  ridge[i] = ridge[i - 1] + (random.next() - 0.5) * 3.0;
              paint (d.preset.spectrum, [&] (double t, int k) {
                  const auto i = static_cast<size_t> (t * 128.0);
                  // Subtracting a growing share of the total drift pulls the end of the walk back
                  // to its start: the height is 12 at i = 0 and would be 12 again at i = 128.
                  const auto height = 12.0 + ridge[i] - ridge[128] * static_cast<double> (i) / 128.0;
                  // The level rises from 0.3 at the bottom towards 1 at the ridge. The floor of 1
                  // prevents division by a tiny height, and a height of zero or less leaves the
                  // column empty.
                  return k < height ? 0.3 + 0.7 * k / std::max (1.0, height) : 0.0;
              });
              picture (d.preset);
              filter (d.preset, 0, 6000.0f, 0.7f);
          } },
        { "Art", "Starfield", G1, [] (Draft& d) {
              Lcg random (5);
              // The stars are written cell by cell, so the rest of the grid has to be cleared
              // first. Two stars that land on one cell leave the later one, so there may be fewer
              // than 90.
              d.preset.spectrum.fill (0.0f);
              for (int star = 0; star < 90; ++star)
              {
                  const auto frame = static_cast<int> (random.next() * 128.0);
                  const auto k = static_cast<int> (random.next() * 32.0);
                  d.preset.spectrum[static_cast<size_t> (pallastra::cellIndex (frame, k))] = static_cast<float> (0.4 + 0.6 * random.next());
              }
              picture (d.preset);
              d.preset.partialDecay = 0.4f;  // each star glints and fades
              reverb (d.preset, 0.6f, 0.9f);
          } },
        { "Art", "Waves", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  // The line swings between partials 4.5 and 26.5. The second is its mirror image,
                  // 31 - line, so they cross at 15.5.
                  const auto line = 15.5 + 11.0 * std::sin (2.0 * pi * 2.0 * t);
                  return bump (k, line, 3.0) + 0.5 * bump (k, 31.0 - line, 2.0);
              });
              picture (d.preset);
          } },
        { "Art", "Sunrise", G1, [] (Draft& d) {
              paint (d.preset.spectrum, [] (double t, int k) {
                  const auto light = 0.5 - 0.5 * std::cos (2.0 * pi * t);  // night, day, night
                  return std::max (0.0, light - k / 40.0) * (k % 3 == 0 ? 1.0 : 0.6);
              });
              // This is one minus the light above, so the noise is strongest at night and gone at
              // full day.
              paint (d.preset.noiseSpectrum, [] (double t, int k) { return 0.3 * (0.5 + 0.5 * std::cos (2.0 * pi * t)) * noiseTilt (k, 0.7); });
              d.preset.noiseSpectrogram = 0.3f;
              picture (d.preset);
          } },
        { "Art", "Signature", G1, [] (Draft& d) {
              const std::string word = "PALLASTRA";
              for (int frame = 0; frame < pallastra::numFrames; ++frame)
                  for (int k = 0; k < pallastra::numPartials; ++k)
                      d.preset.spectrum[static_cast<size_t> (pallastra::cellIndex (frame, k))] = lettering (word, frame, k) ? 0.9f : (k == 0 ? 0.25f : 0.0f);
              picture (d.preset);
              // Set after picture, which would put it back to 0.0005. The slower pass takes about
              // 8.9 s, close to a second for each letter.
              d.preset.animSpeed = 0.0003f;
          } },
    };
}
}  // namespace

std::vector<RecipeEntry> evolvingRecipes()
{
    std::vector<RecipeEntry> all;
    // The entries are copied out in the order pads, movements, drones, art. A group left out of
    // this list is not returned.
    for (auto&& group : { pads(), movements(), drones(), art() })
        all.insert (all.end(), group.begin(), group.end());
    return all;
}
}  // namespace presetgen
