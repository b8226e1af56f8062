// The optimised render against the plain reference render, sample by sample, over ten seconds
// of audio with every feature on, across the cases that take different paths through the voice.

#include "VoiceReference.h"
#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace pallastra;
using namespace pallastra::test;

namespace
{
// Bounds the absolute difference of one output sample between two voices, the fast one and the
// reference, that get the same notes, settings, cells and block lengths. compare() feeds both
// through a scenario and keeps the largest difference, which the scenario test checks against this
// value. The shared test sums four voices into each buffer and so allows four times as much, 4e-4.
constexpr double tolerance = 1.0e-4;

// One row of the table below: compare() starts from everythingOn, lets configure change single
// settings, then calls perform before it renders a block.
struct Scenario
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    double sampleRate = 48000.0;
    int channels = 2;
    // Runs once, after everythingOn, so it needs to name only what differs. It may be empty;
    // compare() tests it before the call.
    std::function<void (VoiceSettings&)> configure;
    // Called at every block start with the block index and its time in seconds.
    std::function<void (int block, double seconds, SimpleSynthVoice&, VoiceSettings&, juce::SynthesiserSound*)> perform;
    double seconds = 10.0;
    float speedScale = 1.0f;
    bool steadyGrid = false;  // every frame alike, so the levels settle
    int repaintAtBlock = -1;  // where both grids get new cells (settled levels must follow)
};

// Every feature on: noise grid and white noise, base waveform, drift, spread, all LFO targets,
// filter envelope, resonance, manual gains and a tilted partial weight.
void everythingOn (VoiceSettings& s)
{
    // Glissando, mono, harmonic mode and the animation settings are not set here, so they keep
    // their defaults unless a scenario changes them.
    s.attack = 0.05f;
    s.decay = 0.3f;
    s.sustain = 0.7f;
    s.release = 0.4f;
    s.filterAttack = 0.2f;
    s.filterDecay = 0.5f;
    s.filterSustain = 0.4f;
    s.filterRelease = 0.6f;
    s.filterCutoff = 3000.0f;
    s.filterResonance = 1.5f;
    s.filterEnvAmount = 4000.0f;
    s.filterVelSensitivity = 0.5f;
    s.partialDecay = 0.2f;
    s.analogness = 0.6f;
    s.noise = 0.2f;
    s.noiseSpectrogram = 0.8f;
    s.baseWaveform = 1;
    s.partialWeight = 0.35f;
    s.stereoSpread = 0.8f;
    s.lfoPitchAmount = 0.1f;
    s.lfoFilterAmount = 0.05f;
    s.lfoPartialLevelsAmount = 0.6f;
}

// A painted grid with some structure over frames and partials, and values above 1.
void paint (SpectrogramBuffer& grid, unsigned seed)
{
    // Each grid is painted by its own call, so both get equal cells only because the generator
    // starts again from the same seed.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    for (int f = 0; f < numFrames; ++f)
        for (int k = 0; k < numPartials; ++k)
        {
            const auto cell = static_cast<size_t> (cellIndex (f, k));
            // About three cells in ten are zero. The others are scaled by 0.5 to 1.5 depending on
            // the frame: at frame 16, sin(1.6) is nearly 1 and a level can reach almost 1.5. The
            // second draw happens only for a cell that sounds, so changing the 0.7 shifts the
            // cells that follow as well.
            grid.spectrum[cell] = value (random) < 0.7f ? value (random) * (1.0f + 0.5f * std::sin (0.1f * f)) : 0.0f;
            grid.noiseSpectrum[cell] = value (random) < 0.4f ? 0.5f * value (random) : 0.0f;
        }
}

// 8192 is the centre of the 14-bit pitch wheel, so a note starts unbent even after an earlier
// wheel move.
void startNote (SimpleSynthVoice& voice, juce::SynthesiserSound* sound, int note, float velocity) { voice.startNote (note, velocity, sound, 8192); }

// A steal: the stop without tail-off, then the next note on the same voice.
void steal (SimpleSynthVoice& voice, juce::SynthesiserSound* sound, int note, float velocity)
{
    // Nothing is rendered between the two calls, so the new note begins in the same block in which
    // the old one is cut.
    voice.stopNote (0.0f, false);
    voice.startNote (note, velocity, sound, 8192);
}

// A 0.7 Hz sine from -1 to 1, read once per block and held over it. At 48 kHz it moves by at most
// about 0.023 over 256 samples.
float lfoAt (double seconds) { return static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 0.7 * seconds)); }

// A line that visits low and high notes and never lets the voice fall silent: steals, a
// release caught by the next note, pitch wheel moves, a partial weight and a cutoff change.
void line (int block, double seconds, SimpleSynthVoice& voice, VoiceSettings& settings, juce::SynthesiserSound* sound)
{
    settings.lfoValue = lfoAt (seconds);
    // Events are placed by block, not by time. Ten blocks hold 1713 samples, so at 48 kHz block
    // 1700 comes at 291210 samples, about 6.1 s, and the last note still has almost 4 s to sound.
    switch (block)
    {
        case 0: startNote (voice, sound, 40, 0.9f); break;    // stretched
        case 300: steal (voice, sound, 72, 0.6f); break;      // above middle C
        case 600: voice.stopNote (0.0f, true); break;         // release ...
        // Forty blocks after the release are 6852 samples, 0.14 s at 48 kHz, well inside the 0.4 s
        // release time. A longer gap could let the voice go idle, which this line must avoid.
        case 640: startNote (voice, sound, 30, 0.8f); break;  // ... caught in its tail
        case 900: voice.pitchWheelMoved (12000); break;
        case 1000: steal (voice, sound, 55, 1.0f); break;
        // Settings changed here stay changed, because compare() carries them over to the next
        // block.
        case 1200: settings.partialWeight = 0.8f; break;
        case 1300: steal (voice, sound, 84, 0.7f); break;
        case 1500: voice.pitchWheelMoved (3000); break;
        case 1600: settings.filterCutoff = 800.0f; break;
        case 1700: steal (voice, sound, 48, 0.5f); break;
        default: break;
    }
}

// Notes with rests between them, so that some start on a voice that was idle; then a quick
// fade and an all-notes-off end notes.
void phrases (int block, double seconds, SimpleSynthVoice& voice, VoiceSettings& settings, juce::SynthesiserSound* sound)
{
    settings.lfoValue = lfoAt (seconds);
    switch (block)
    {
        case 0: startNote (voice, sound, 45, 0.9f); break;
        case 300: voice.stopNote (0.0f, true); break;
        // Two hundred blocks after the release are about 0.71 s at 48 kHz, longer than the 0.4 s
        // release time.
        case 500: startNote (voice, sound, 76, 0.7f); break;   // after a rest
        case 800:
            voice.stopNote (0.0f, true);
            // Read from the voice passed in, so the fast and the reference voice each fade from
            // their own level at this moment.
            voice.killLevel = voice.currentAmplitude;  // the sustain pedal lets go of a released key
            voice.killing = true;
            break;
        case 900: startNote (voice, sound, 33, 0.8f); break;
        case 1200: voice.endNoteWithCrossfade(); break;         // an all-notes-off
        case 1400: startNote (voice, sound, 62, 1.0f); break;
        default: break;
    }
}

struct ComparisonRun
{
    double largestError = 0.0;
    double largestSignal = 0.0;
    // Stays -1 if the two outputs are equal throughout. Otherwise it is the first block that
    // reached the largest error, as a later equal error does not replace it.
    int whereBlock = -1;
    // Kept apart from the largest error, because a small early difference can grow: this one
    // points to where the outputs began to part.
    int firstBadBlock = -1;
};

// Drives both voices block by block in a fixed order: repaint, events, settings, animation
// position, render, compare. Both sides must get each step at the same point, or the difference
// would show the test's own mismatch instead of the render's.
ComparisonRun compare (const Scenario& scenario)
{
    VoiceRig<SimpleSynthVoice> fast (scenario.sampleRate);
    VoiceRig<ReferenceVoice> reference (scenario.sampleRate);
    auto paintBoth = [&] (unsigned seed) {
        for (auto* grid : { &fast.grid, &reference.grid })
        {
            paint (*grid, seed);
            // Copies frame 0 over the others, so moving through the grid no longer changes the
            // levels.
            if (scenario.steadyGrid)
                for (int f = 1; f < numFrames; ++f)
                    for (int k = 0; k < numPartials; ++k)
                    {
                        grid->spectrum[static_cast<size_t> (cellIndex (f, k))] = grid->spectrum[static_cast<size_t> (cellIndex (0, k))];
                        grid->noiseSpectrum[static_cast<size_t> (cellIndex (f, k))] = grid->noiseSpectrum[static_cast<size_t> (cellIndex (0, k))];
                    }
        }
        fast.refreshGrid();
        reference.refreshGrid();
    };
    paintBoth (7);

    VoiceSettings settings;
    everythingOn (settings);
    // Calling an empty std::function would throw, hence the check.
    if (scenario.configure)
        scenario.configure (settings);
    for (int k = 0; k < numPartials; ++k)
    {
        // Gains lie between 0 and 1 and differ from partial to partial: 0.5 for the first, about
        // 0.92 for the next and about 0.02 for index 5. A mixed-up partial order would therefore
        // show.
        const auto gain = 0.5f + 0.5f * std::sin (static_cast<float> (k));
        fast.manualGains[static_cast<size_t> (k)] = gain;
        reference.manualGains[static_cast<size_t> (k)] = gain;
    }

    ComparisonRun result;
    // Uneven lengths, down to a single sample, move the block borders against the notes and the
    // animation. The ten add up to 1713 samples.
    const int sizes[] = { 256, 256, 256, 100, 256, 13, 256, 64, 1, 255 };
    const auto total = static_cast<int> (scenario.seconds * scenario.sampleRate);
    int done = 0;
    for (int block = 0; done < total; ++block)
    {
        // The last block is cut to what remains: at 48 kHz, 480000 samples are 280 rounds of 1713
        // plus 360, so the run ends with blocks of 256 and 104.
        const auto length = std::min (sizes[block % 10], total - done);
        const auto seconds = done / scenario.sampleRate;

        // Must be read before perform, which may start a note; afterwards a fresh start and a
        // steal would look the same.
        const auto wasActive = fast.voice->isVoiceActive();
        // The default of -1 never matches, as blocks count from 0.
        if (block == scenario.repaintAtBlock)
            paintBoth (8);
        // perform runs twice and may write to the settings, so both runs start from the same copy.
        // The fast side's result is then carried on; this works as long as perform changes the
        // settings by block and time alone.
        fast.settings = settings;
        scenario.perform (block, seconds, *fast.voice, fast.settings, fast.sound.get());
        reference.settings = settings;
        scenario.perform (block, seconds, *reference.voice, reference.settings, reference.sound.get());
        settings = fast.settings;
        // Both sides apply after the events and before the render, so a setting changed by perform
        // counts from this block on.
        fast.apply();
        reference.apply();

        // The shared animation position, as the block callback moves it.
        if (settings.animMode == 1 && ! wasActive && fast.voice->isVoiceActive())
            fast.position = reference.position = 0.0f;
        // Frames per sample: 0.002 to 0.004 as the LFO goes from -1 to 1, before scaling. At 0.003
        // the 128 frames pass in about 42700 samples, 0.9 s at 48 kHz.
        fast.speed = reference.speed = (0.002f + 0.001f * (settings.lfoValue + 1.0f)) * scenario.speedScale;
        if (fast.voice->isVoiceActive())
        {
            // The position moves before the render, so this block already sees the new value. It
            // stands still while the voice is idle.
            const auto old = fast.position.load();
            auto next = old + static_cast<float> (length) * fast.speed;
            if (settings.animMode == 0 || settings.animLoop)
            {
                // Wraps into 0 up to 128: from 127.9, a block of 256 samples at 0.003 leads to
                // 128.668 and so to 0.668.
                while (next >= 128.0f)
                    next -= 128.0f;
            }
            else
            {
                next = std::min (next, 127.0f);
                // True just in the block that arrives at the last frame, since old is 127 from
                // then on. The exact comparison holds because std::min returns the 127 itself.
                if (old < 127.0f && next == 127.0f && settings.animMode == 1)
                    for (SimpleSynthVoice* v : { static_cast<SimpleSynthVoice*> (fast.voice.get()), static_cast<SimpleSynthVoice*> (reference.voice.get()) })
                    {
                        // Both envelopes of both voices are released here, outside perform,
                        // because the end of the grid ends the note in this mode.
                        v->ampEnvelope.noteOff();
                        v->filterEnvelope.noteOff();
                    }
            }
            fast.position = reference.position = next;
        }

        const auto ours = fast.render (length, scenario.channels);
        const auto theirs = reference.render (length, scenario.channels);
        for (int ch = 0; ch < scenario.channels; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const auto error = std::abs (static_cast<double> (ours.getSample (ch, i)) - theirs.getSample (ch, i));
                // Taken from the reference, so a fast voice that makes a false sound cannot hide a
                // silent reference.
                result.largestSignal = std::max (result.largestSignal, static_cast<double> (std::abs (theirs.getSample (ch, i))));
                if (error > tolerance && result.firstBadBlock < 0)
                    result.firstBadBlock = block;
                if (error > result.largestError)
                {
                    result.largestError = error;
                    result.whereBlock = block;
                }
            }
        done += length;
    }
    return result;
}

// GoogleTest finds this through the type's namespace and prints the name instead of the object's
// bytes.
void PrintTo (const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

class VoiceComparison : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (VoiceComparison, MatchesTheReferenceRenderWithinTolerance)
{
    const auto run = compare (GetParam());
    // Stored in the test report even when the test passes. std::to_string keeps six decimals, so
    // 0.0000123 is recorded as 0.000012.
    RecordProperty ("largest_error", std::to_string (run.largestError));
    EXPECT_LE (run.largestError, tolerance) << "largest at block " << run.whereBlock << ", first above tolerance at block " << run.firstBadBlock;
    // Two silent voices would agree perfectly, so the run must also have made a sound.
    EXPECT_GT (run.largestSignal, 0.01);  // it did sound
}

Scenario withMelody (const char* name, std::function<void (VoiceSettings&)> configure, double rate = 48000.0, int channels = 2)
{
    Scenario scenario;
    scenario.name = name;
    scenario.sampleRate = rate;
    scenario.channels = channels;
    scenario.configure = std::move (configure);
    scenario.perform = line;
    return scenario;
}

// Every frame alike: the levels settle and stay.
Scenario steady (Scenario scenario)
{
    scenario.steadyGrid = true;
    return scenario;
}

// Takes and returns a scenario by value, as steady and slower do, so the helpers can be nested.
// Block 800 falls while the note from block 640 is held, about 0.57 s into it at 48 kHz.
Scenario repaintedAt (int block, Scenario scenario)
{
    scenario.repaintAtBlock = block;
    return scenario;
}

// Only the last note reaches the last frame, so no note starts on a voice that fell idle.
Scenario slower (Scenario scenario)
{
    // The speed becomes 0.0008 to 0.0016 frames per sample, so at its mean the grid lasts about
    // 2.2 s at 48 kHz instead of 0.9 s.
    scenario.speedScale = 0.4f;
    return scenario;
}

// Rests let the voice go idle: its random draws may then differ, so noise and drift are off.
Scenario withRests (const char* name, std::function<void (VoiceSettings&)> configure)
{
    Scenario scenario;
    scenario.name = name;
    // Captures configure by value, because the lambda outlives this call. The three zeros come
    // first, so a case that sets one of them again would win, and its random draws could then
    // differ.
    scenario.configure = [configure] (VoiceSettings& s) {
        s.noise = 0.0f;
        s.noiseSpectrogram = 0.0f;
        s.analogness = 0.0f;
        configure (s);
    };
    scenario.perform = phrases;
    return scenario;
}

// An empty lambda means everythingOn as it stands. The steady cases run with the partial-level LFO
// at 0, 0.6 and 1, and the last four melody cases switch drift, spread and that LFO off in
// different combinations.
const Scenario scenarios[] = {
    withMelody ("HarmonicMode0", [] (VoiceSettings&) {}),
    withMelody ("HarmonicMode1", [] (VoiceSettings& s) { s.harmonicMode = 1; }),
    withMelody ("HarmonicMode2", [] (VoiceSettings& s) { s.harmonicMode = 2; }),
    withMelody ("HarmonicMode3Inharmonic", [] (VoiceSettings& s) { s.harmonicMode = 3; }),
    withMelody ("OctaveShiftedKeepsThePlayedStretch", [] (VoiceSettings& s) { s.octaveShift = 2; }),
    withMelody ("PolyGlideFromTheVoicesLastNote", [] (VoiceSettings& s) { s.glissando = 0.3f; }),
    withMelody ("FastGlide", [] (VoiceSettings& s) { s.glissando = 0.005f; }),
    withMelody ("LegatoMonoGlide", [] (VoiceSettings& s) { s.glissando = 0.2f; s.mono = true; s.monoLegato = true; }),
    withMelody ("NonLegatoMonoGlide", [] (VoiceSettings& s) { s.glissando = 0.2f; s.mono = true; s.monoLegato = false; }),
    withMelody ("FixedPitchMode", [] (VoiceSettings& s) { s.performanceMode = 1; }),
    withMelody ("ChannelOneModeWithWideBend", [] (VoiceSettings& s) { s.performanceMode = 2; }),
    withMelody ("AnimationRetriggerWithLoop", [] (VoiceSettings& s) { s.animMode = 1; }),
    withMelody ("AnimationRetriggerWithoutLoop", [] (VoiceSettings& s) { s.animMode = 1; s.animLoop = false; }),
    withMelody ("OwnPositionWithLoop", [] (VoiceSettings& s) { s.animMode = 2; }),
    slower (withMelody ("OwnPositionWithoutLoop", [] (VoiceSettings& s) { s.animMode = 2; s.animLoop = false; })),
    withMelody ("ContinuousWithoutLoop", [] (VoiceSettings& s) { s.animLoop = false; }),
    withMelody ("At44100", [] (VoiceSettings& s) { s.baseWaveform = 3; }, 44100.0),
    withMelody ("At96000", [] (VoiceSettings& s) { s.baseWaveform = 2; s.filterType = 1; }, 96000.0),
    withMelody ("MonoBus", [] (VoiceSettings& s) { s.filterType = 2; }, 48000.0, 1),
    steady (withMelody ("SettledLevels", [] (VoiceSettings&) {})),
    steady (withMelody ("SettledLevelsWithoutLfo", [] (VoiceSettings& s) { s.lfoPartialLevelsAmount = 0.0f; })),
    steady (withMelody ("SettledLevelsFullLfo", [] (VoiceSettings& s) { s.lfoPartialLevelsAmount = 1.0f; })),
    repaintedAt (800, steady (withMelody ("SettledLevelsThenNewCells", [] (VoiceSettings&) {}))),
    withMelody ("NoDriftNoSpread", [] (VoiceSettings& s) { s.analogness = 0.0f; s.stereoSpread = 0.0f; s.lfoPartialLevelsAmount = 0.0f; }),
    withMelody ("DriftOnly", [] (VoiceSettings& s) { s.stereoSpread = 0.0f; s.lfoPartialLevelsAmount = 0.0f; }),
    withMelody ("PartialLevelLfoOnly", [] (VoiceSettings& s) { s.analogness = 0.0f; s.stereoSpread = 0.0f; }),
    withMelody ("SpreadOnly", [] (VoiceSettings& s) { s.analogness = 0.0f; s.lfoPartialLevelsAmount = 0.0f; }),
    withRests ("RestsBetweenNotes", [] (VoiceSettings&) {}),
    withRests ("RestsWithGlide", [] (VoiceSettings& s) { s.glissando = 0.3f; }),
    withRests ("RestsInFixedPitchMode", [] (VoiceSettings& s) { s.performanceMode = 1; }),
    withRests ("RestsWithOwnPosition", [] (VoiceSettings& s) { s.animMode = 2; s.animLoop = false; }),
    withRests ("RestsWithLongFilterRelease", [] (VoiceSettings& s) { s.filterRelease = 5.0f; s.performanceMode = 2; }),
};

// Voices of one synthesiser share their drift and noise generators through the sound they
// play; each still sounds as its own plain render does, also after rests (noise grid on).
TEST (VoiceComparisonShared, VoicesSharingTheirGeneratorsMatchTheirReferences)
{
    constexpr double rate = 48000.0;
    constexpr int voices = 4;
    // The grid, position and speed are read through pointers by all eight voices. They are
    // declared before the voices and so destroyed after them.
    SpectrogramBuffer grid;
    paint (grid, 11);
    std::atomic<float> position { 0.0f };
    float speed = 0.003f;
    PartialGains gains {};
    fillGains (gains, 0.5f);
    VoiceSettings settings;
    everythingOn (settings);
    settings.noise = 0.0f;  // the second white noise is not drawn while a voice is idle

    // The fast voices play this one sound, while each reference voice gets its own and so shares
    // no generator with another.
    SimpleSynthSound::Ptr shared { new SimpleSynthSound() };
    std::vector<std::unique_ptr<SimpleSynthVoice>> fast;
    std::vector<std::unique_ptr<ReferenceVoice>> reference;
    std::vector<SimpleSynthSound::Ptr> ownSounds;
    for (int v = 0; v < voices; ++v)
    {
        fast.push_back (std::make_unique<SimpleSynthVoice> (&grid, &position, &speed));
        reference.push_back (std::make_unique<ReferenceVoice> (&grid, &position, &speed));
        ownSounds.push_back (new SimpleSynthSound());
    }
    // Calls the action for a fast voice and then for its reference, voice by voice, so the fast
    // voices are handled in the same order each time.
    auto everyVoice = [&] (auto&& action) {
        for (int v = 0; v < voices; ++v)
        {
            action (static_cast<SimpleSynthVoice&> (*fast[static_cast<size_t> (v)]), shared.get(), v);
            action (static_cast<SimpleSynthVoice&> (*reference[static_cast<size_t> (v)]), ownSounds[static_cast<size_t> (v)].get(), v);
        }
    };
    everyVoice ([&] (SimpleSynthVoice& voice, juce::SynthesiserSound*, int v) {
        voice.setCurrentPlaybackSampleRate (rate);
        // A pair gets the same seed and so can draw the same values, while different voices get
        // different ones.
        voice.random.setSeed (v + 7);
        pushSettings (voice, settings, rate, gains.data());
        voice.updateSpectrogramCopy();
    });

    double largest = 0.0;
    juce::AudioBuffer<float> ours (2, 256), theirs (2, 256);
    // 750 blocks of 256 samples are 4 s at this rate.
    for (int block = 0; block < 750; ++block)
    {
        everyVoice ([&] (SimpleSynthVoice& voice, juce::SynthesiserSound* sound, int v) {
            // The starts are staggered by voice: voice 3 starts in block 30, stops in block 210
            // and starts again in block 490. While some voices rest, others go on using the shared
            // generators.
            if (block == 10 * v)
                voice.startNote (40 + 9 * v, 0.8f, sound, 8192);
            if (block == 150 + 20 * v)
                voice.stopNote (0.0f, true);
            // At least 250 blocks after the stop, about 1.3 s against a release of 0.4 s, so the
            // second note follows a rest.
            if (block == 400 + 30 * v)
                voice.startNote (50 + 7 * v, 0.6f, sound, 8192);
            settings.lfoValue = lfoAt (block * 256 / rate);
            pushSettings (voice, settings, rate, gains.data());
        });
        // Moves on whether or not a voice sounds, by 0.768 frames per block, and wraps at 128.
        position = std::fmod (position.load() + 256.0f * speed, 128.0f);

        // The voices add to the buffer, so it has to be emptied before each block.
        ours.clear();
        theirs.clear();
        for (int v = 0; v < voices; ++v)
        {
            fast[static_cast<size_t> (v)]->renderNextBlock (ours, 0, 256);
            reference[static_cast<size_t> (v)]->renderNextBlock (theirs, 0, 256);
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                largest = std::max (largest, static_cast<double> (std::abs (ours.getSample (ch, i) - theirs.getSample (ch, i))));
    }
    // The sums are compared, not single voices, so the errors of the four may add up.
    EXPECT_LE (largest, tolerance * voices);
}

// Without the name function the tests would be numbered instead of named.
INSTANTIATE_TEST_SUITE_P (TenSeconds, VoiceComparison, ::testing::ValuesIn (scenarios),
                          [] (const ::testing::TestParamInfo<Scenario>& param) { return std::string (param.param.name); });
}  // namespace
