/*
 * Tests the random pattern generator by controlling the draws it makes and comparing the grid with
 * formulas worked out here. One source answers from a fixed script, which pins the kind, range and
 * order of the draws and so a single image. Another forces chosen integer draws and leaves the
 * rest to a seeded generator, to reach each family for the range check. The family tests therefore
 * break when the generator adds, drops or reorders a draw, even if its patterns still look right.
 * The last tests run the generator through the processor and check undo, the noise grid, the
 * change message and a voice's copy.
 */
#include "presets/RandomPattern.h"

#include "helpers/ProcessorFixture.h"

#include <cmath>
#include <deque>
#include <map>
#include <variant>

namespace rp = pallastra::randompattern;
using pallastra::cellIndex;
using pallastra::Grid;

namespace
{
// Hands out a fixed script of draws and fails the test when the generator asks for a
// different kind of draw (or another range) than the script expects at that point.
class ScriptedDraws final : public rp::Draws
{
public:
    // n is the range the generator must ask for and value the answer it gets. The value is not
    // checked against n, so a script has to keep it within 0 to n - 1.
    struct R
    {
        int n, value;
    };
    struct U
    {
        float value;
    };
    // A struct and not a bare bool, so that each kind of draw is a distinct type that std::get_if
    // can tell apart.
    struct Coin
    {
        bool value;
    };
    using Draw = std::variant<R, U, Coin>;

    // These overloads write the script and return the object, so calls chain in the order of the
    // draws. The overrides below share their names but answer the generator.
    ScriptedDraws& r (int n, int value) { return add (R { n, value }); }
    ScriptedDraws& u (float value) { return add (U { value }); }
    ScriptedDraws& coin (bool value) { return add (Coin { value }); }

    int r (int n) override
    {
        const auto* d = next<R>();
        // The failure is already recorded in next(). Zero is valid for any range, so the generator
        // can run on to its end.
        if (d == nullptr)
            return 0;
        // next() has already moved on, so the draw in question is at position - 1.
        EXPECT_EQ (d->n, n) << "draw " << position - 1 << " asks for another range";
        return d->value;
    }
    float u() override
    {
        const auto* d = next<U>();
        return d != nullptr ? d->value : 0.0f;
    }
    bool coin() override
    {
        const auto* d = next<Coin>();
        return d != nullptr && d->value;
    }

    // Tests for equality because position also moves past the end when the generator draws too
    // much. Both unused and surplus draws thus give false.
    bool allUsed() const { return position == script.size(); }

private:
    ScriptedDraws& add (Draw d)
    {
        script.push_back (d);
        return *this;
    }

    // Takes the next entry if it is of the wanted kind and returns null otherwise. An entry of the
    // wrong kind is used up too, so one mismatch usually leads to further failures, and the first
    // one reported is the one to look at.
    template <typename Kind>
    const Kind* next()
    {
        if (position >= script.size())
        {
            ADD_FAILURE() << "the generator draws more than the script holds";
            ++position;
            return nullptr;
        }
        const auto* d = std::get_if<Kind> (&script[position++]);
        if (d == nullptr)
            ADD_FAILURE() << "draw " << position - 1 << " is of another kind than the script expects";
        return d;
    }

    std::vector<Draw> script;
    size_t position = 0;
};

// A seeded random source whose first integer draws of given ranges are forced, to reach
// every family and variant.
class ForcedDraws final : public rp::Draws
{
public:
    // The map goes from a range to the answers for it, used front to back. With { 5, { 4, 2 } }
    // the first r (5) gives 4, the second gives 2, and later ones are random. The source is held
    // by reference and must outlive this object.
    ForcedDraws (juce::Random& source, std::map<int, std::deque<int>> forcedResults) : random (source), forced (std::move (forcedResults)) {}

    int r (int n) override
    {
        auto it = forced.find (n);
        if (it != forced.end() && ! it->second.empty())
        {
            const auto value = it->second.front();
            it->second.pop_front();
            return value;
        }
        return random.nextInt (n);
    }
    float u() override { return random.nextFloat(); }
    bool coin() override { return random.nextBool(); }

private:
    juce::Random& random;
    std::map<int, std::deque<int>> forced;
};

float at (const Grid& g, int frame, int partial) { return g[static_cast<size_t> (cellIndex (frame, partial))]; }
// A cubic step from 0 to 1 with flat ends: 0.5 stays 0.5, and 0.875 becomes about 0.957. It is
// meant for inputs within 0 to 1, so callers clamp first where needed.
float smooth (float x) { return x * x * (3.0f - 2.0f * x); }
float clamp01 (float x) { return std::min (1.0f, std::max (0.0f, x)); }

// Weight 0.5 tilts every partial by exactly 0.5, so expected images are the formula halved.
constexpr float half = 0.5f;

//==============================================================================
TEST (RandomPatternTilt, WeightsZeroHalfAndOneScaleTheSameImage)
{
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        // Three generators with one seed, because each call uses up draws. The same seed gives the
        // same image, so the grids differ by the tilt alone.
        juce::Random a (seed), b (seed), c (seed);
        const auto atHalf = rp::generate (a, 0.5f);
        const auto atZero = rp::generate (b, 0.0f);
        const auto atOne = rp::generate (c, 1.0f);

        for (int i = 0; i < pallastra::numFrames; ++i)
        {
            for (int j = 0; j < pallastra::numPartials; ++j)
            {
                const auto image = 2.0f * at (atHalf, i, j);  // the untilted value
                const auto jf = static_cast<float> (j);
                ASSERT_NEAR (at (atZero, i, j), image * (1.0f - jf / 32.0f), 1e-6f) << "seed " << seed;
                ASSERT_NEAR (at (atOne, i, j), image * jf / 32.0f, 1e-6f) << "seed " << seed;
            }
            ASSERT_EQ (at (atOne, i, 0), 0.0f);  // weight 1 silences partial 0
        }
    }
    EXPECT_FLOAT_EQ (rp::tiltWeight (0, 0.0f), 1.0f);
    // The divisor is 32 and not 31, so at weight 0 the top partial keeps 1/32 and is not silenced.
    EXPECT_FLOAT_EQ (rp::tiltWeight (31, 0.0f), 1.0f / 32.0f);
    EXPECT_FLOAT_EQ (rp::tiltWeight (31, 1.0f), 31.0f / 32.0f);
    EXPECT_FLOAT_EQ (rp::tiltWeight (7, 0.5f), 0.5f);
}

// Every family and every variant keeps every cell within 0..1 (weight 0 leaves partial 0 untilted).
TEST (RandomPatternRange, EveryFamilyAndVariantStaysWithinZeroToOne)
{
    // The first draw over 5 picks the family. Family 1 then picks one of 28 variants, family 3 one
    // of 7 and family 4 one of 5, which makes 1 + 28 + 1 + 7 + 5 = 42 cases.
    std::vector<std::map<int, std::deque<int>>> cases;
    cases.push_back ({ { 5, { 0 } } });
    for (int v = 0; v < 28; ++v)
        cases.push_back ({ { 5, { 1 } }, { 28, { v } } });
    cases.push_back ({ { 5, { 2 } } });
    for (int s = 0; s < 7; ++s)
        cases.push_back ({ { 5, { 3 } }, { 7, { s } } });
    // Family and variant are both drawn over 5 here, so they share one queue: the family 4 first,
    // then b.
    for (int b = 0; b < 5; ++b)
        cases.push_back ({ { 5, { 4, b } } });

    for (size_t c = 0; c < cases.size(); ++c)
    {
        for (juce::int64 seed = 1; seed <= 25; ++seed)
        {
            // The factor is far larger than the number of cases, so no two pairs of case and seed
            // share a random seed.
            juce::Random random (seed * 7919 + static_cast<juce::int64> (c));
            ForcedDraws draws (random, cases[c]);
            const auto grid = rp::generate (draws, 0.0f);
            for (auto value : grid)
                ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << "case " << c << " seed " << seed << " value " << value;
        }
    }
}

TEST (RandomPatternDeterminism, TheSameSeedGivesTheSamePattern)
{
    juce::Random a (1234), b (1234), c (1235);
    const auto first = rp::generate (a, 0.15f);
    EXPECT_EQ (first, rp::generate (b, 0.15f));
    // A neighbouring seed has to differ, or a generator that ignores its source would pass too.
    EXPECT_NE (first, rp::generate (c, 0.15f));
}

//==============================================================================
// Fixed draws, checked cell by cell against each family's formula.

TEST (RandomPatternFamilies, InterferenceContours)
{
    ScriptedDraws d;
    d.r (5, 0).u (0.5f).coin (true).u (0.25f).coin (false).r (14, 3).r (4, 1).r (3, 2).u (0.5f).u (0.5f);
    const auto g = rp::generate (d, half);
    EXPECT_TRUE (d.allUsed());

    // f1 10, m1 0, f2 5, m2 5, product, levels 0, 0.25, 0.5, width 0.08.
    for (auto [i, j] : { std::pair { 0, 0 }, { 64, 16 }, { 100, 3 }, { 20, 31 }, { 127, 25 } })
    {
        const float x = static_cast<float> (i - 64), y = static_cast<float> (j - 16);
        // 4352 is 64 * 64 + 16 * 16, the squared distance from the centre to the corner (0, 0), so
        // q runs from 0 to 1.
        const float q = std::sqrt (x * x + y * y) / std::sqrt (4352.0f), a = std::atan2 (y, x);
        const float J = 0.5f * std::sin (q * 10.0f) * std::sin (q * 5.0f + a * 5.0f) + 0.5f;
        float expected = 0.0f;
        // Each level draws a line that is full where J meets it and gone at a distance of 0.08.
        // Where lines overlap the brightest counts, so values never add up beyond 1.
        for (float level : { 0.0f, 0.25f, 0.5f })
            expected = std::max (expected, 1.0f - smooth (clamp01 (std::abs (J - level) / 0.08f)));
        EXPECT_NEAR (at (g, i, j), half * expected, 1e-5f) << i << "," << j;
    }
}

TEST (RandomPatternFamilies, PolarFormulaBandAndEscapeVariant)
{
    // Variant 0 with psi 0 (so a = Y and b = X): P1 8, P0 5, P2 3.5, phi2 pi/2, level 0.5, width 0.1.
    ScriptedDraws d;
    d.r (5, 1).u (0.5f).u (0.5f).u (0.5f).u (0.0f).u (0.25f).u (0.0f).u (0.5f).u (0.0f).r (5, 2).r (28, 0).u (0.5f).u (0.5f);
    const auto g = rp::generate (d, half);
    EXPECT_TRUE (d.allUsed());

    const float pi = juce::MathConstants<float>::pi;
    for (auto [i, j] : { std::pair { 0, 0 }, { 70, 20 }, { 90, 5 }, { 30, 28 }, { 127, 31 } })
    {
        // Scales both axes around the centre cell (64, 16), so frames and partials each run from
        // -1 to just below 1.
        const float X = static_cast<float> (i - 64) / 64.0f, Y = static_cast<float> (j - 16) / 16.0f;
        const float rho = std::sqrt (X * X + Y * Y), theta = std::atan2 (Y, X);
        const float v = (std::cos (2.0f * pi * 3.5f * rho + pi / 2.0f) * std::sin (5.0f * theta + 8.0f * rho) + 1.0f) / 2.0f;
        EXPECT_NEAR (at (g, i, j), half * (1.0f - smooth (clamp01 (std::abs (v - 0.5f) / 0.1f))), 1e-4f) << i << "," << j;
    }

    // Variant 9 with P3 1.5: at (X, Y) = (-1, 0), z runs -1.5, 1.75, 2.5625 and escapes; v = 0.5125.
    ScriptedDraws e;
    e.r (5, 1).u (0.5f).u (0.5f).u (0.5f).u (0.0f).u (0.0f).u (0.0f).u (0.5f).u (0.0f).r (5, 0).r (28, 9).u (0.5f).u (0.5f);
    const auto h = rp::generate (e, half);
    EXPECT_TRUE (e.allUsed());
    // Each z is the square of the last minus 0.5: 2.25 - 0.5 = 1.75, then 3.0625 - 0.5 = 2.5625.
    // The distance from v to the level is 0.0125, and divided by the width 0.1 that gives 0.125.
    EXPECT_NEAR (at (h, 0, 16), half * (1.0f - smooth (0.125f)), 1e-5f);
    EXPECT_EQ (at (h, 64, 16), 0.0f);  // the centre never escapes: v = 0, far from the level
}

TEST (RandomPatternFamilies, SineTrajectoriesUseTheFloorBelowPartialZero)
{
    ScriptedDraws d;
    // The second draw stands for the number of trajectories: 0 gives four, the one on the next
    // line and the three of the loop.
    d.r (5, 2).r (5, 0);
    d.r (8, 0).u (0.9f).u (0.0f).u (0.75f);  // y = 11 sin (i/80 + 1.5 pi) + 2: dips to -9
    for (int t = 0; t < 3; ++t)
        d.r (8, 7).u (0.0f).u (0.0f).u (0.0f);  // y = 2 sin (i/80) + 9
    const auto g = rp::generate (d, half);
    EXPECT_TRUE (d.allUsed());

    const float pi = juce::MathConstants<float>::pi;
    // Frame 110: the first trajectory lies between -1 and 0, so partial 0 takes y + 1.
    const float y110 = std::sin (110.0f / 80.0f + 2.0f * pi * 0.75f) * 11.0f + 2.0f;
    ASSERT_GT (y110, -1.0f);
    ASSERT_LT (y110, 0.0f);
    // Here y is about -0.14. Its floor is -1, outside the grid, and partial 0 gets the remaining
    // 0.86. Truncating towards zero would give 0 instead of -1 and put the shares on the wrong
    // partials.
    EXPECT_NEAR (at (g, 110, 0), half * (y110 + 1.0f), 1e-5f);
    EXPECT_EQ (at (g, 60, 0), 0.0f);  // far below the grid, nothing is drawn

    const float y40 = std::sin (40.0f / 80.0f) * 2.0f + 9.0f;
    // y is about 9.96, so partial 9 gets 0.04 and partial 10 gets 0.96. Three equal trajectories
    // run here, yet the cell holds the share of one: they do not add up.
    EXPECT_NEAR (at (g, 40, 9), half * (10.0f - y40), 1e-5f);
    EXPECT_NEAR (at (g, 40, 10), half * (y40 - 9.0f), 1e-5f);
}

TEST (RandomPatternFamilies, BouncingBrushReversesOutsideTheGridWithoutClamping)
{
    ScriptedDraws d;
    d.r (5, 3).r (7, 0).r (32, 10).r (3, 0).r (5, 2).coin (true);  // partial 10, radius 2, 3 up per frame
    const auto g = rp::generate (d, half);
    EXPECT_TRUE (d.allUsed());

    EXPECT_FLOAT_EQ (at (g, 0, 10), half * 1.0f);
    // Rising by 3 from partial 10, the brush reaches 10 + 7 * 3 = 31 at frame 7.
    EXPECT_FLOAT_EQ (at (g, 7, 31), half * 1.0f);
    // Frame 8 stamps at partial 34, outside the grid; partial 31 only gets its neighbours' edges.
    EXPECT_FLOAT_EQ (at (g, 8, 31), half * 0.25f);
    // The brush turns at 34 and comes back to 31, then 28. Had it been clamped to 31 first, frame
    // 9 would already be at 28.
    EXPECT_FLOAT_EQ (at (g, 9, 31), half * 1.0f);
    EXPECT_FLOAT_EQ (at (g, 10, 28), half * 1.0f);
}

TEST (RandomPatternFamilies, MelodyStepsLeaveTheFramesAfterTheLastWholeNoteEmpty)
{
    ScriptedDraws d;
    // Ten notes of 12 frames fill frames 0 to 119. The 8 frames left over are too few for another
    // note.
    d.r (5, 3).r (7, 3).r (10, 4);  // ten notes of 12 frames
    for (int p : { 31, 0, 5, 10, 20, 30, 15, 1, 2, 3 })
        d.r (32, p);
    const auto g = rp::generate (d, half);
    EXPECT_TRUE (d.allUsed());

    // A note also lights the partial above it at half strength. Partial 31 has none above, so the
    // weaker value lands on the note itself.
    EXPECT_FLOAT_EQ (at (g, 0, 31), half * 0.5f);  // 1.0, then overwritten by 0.5
    EXPECT_FLOAT_EQ (at (g, 12, 0), half * 1.0f);
    EXPECT_FLOAT_EQ (at (g, 23, 1), half * 0.5f);
    EXPECT_FLOAT_EQ (at (g, 119, 3), half * 1.0f);
    EXPECT_FLOAT_EQ (at (g, 119, 4), half * 0.5f);
    for (int j = 0; j < pallastra::numPartials; ++j)
        EXPECT_EQ (at (g, 120, j), 0.0f);
}

TEST (RandomPatternFamilies, SlantedLines)
{
    ScriptedDraws d;
    d.r (5, 3).r (7, 4).u (0.8f).coin (true).r (8, 0);  // slope 0.5, four lines
    // h is the frame a line starts at and k its partial. From there it climbs half a partial per
    // frame, rounded down.
    for (auto [h, k] : { std::pair { 0, 0 }, { 10, 20 }, { 60, 31 }, { 63, 2 } })
        d.r (64, h).r (32, k);
    const auto g = rp::generate (d, half);
    EXPECT_TRUE (d.allUsed());

    EXPECT_FLOAT_EQ (at (g, 11, 5), half);   // first line: partial trunc (i/2)
    EXPECT_FLOAT_EQ (at (g, 30, 30), half);  // second line: 20 + trunc (20/2)
    EXPECT_FLOAT_EQ (at (g, 61, 31), half);  // third line stays on 31 for two frames
    EXPECT_EQ (at (g, 62, 31), half);        // ... and the first line reaches 31 at frame 62
    // The first line would be at partial 32 here and the second at 47, both above the grid. Lines
    // end at the edge and are not held to 31.
    EXPECT_EQ (at (g, 64, 31), 0.0f);
    EXPECT_FLOAT_EQ (at (g, 120, 30), half);       // fourth line: 2 + trunc (57/2)
}

TEST (RandomPatternFamilies, DecayingDashesAndTheEmptyCheck)
{
    // Dashes on partial 1 only: no sampled cell is lit, so five full-length lines follow.
    ScriptedDraws d;
    d.r (5, 3).r (7, 5).r (400, 0);
    // The dashes start at frames 0 to 98 and overlap. Of those covering a frame, the latest is the
    // strongest, so the values at 98 to 102 are those of the last of them.
    for (int dash = 0; dash < 99; ++dash)
        d.r (128, dash).r (32, 1).r (5, 0);  // length 5
    d.r (128, 126).r (32, 1).r (5, 4);       // length 9, cut at the last frame
    // A line's partial is its draw plus 5, which gives 5, 8, 8, 14 and 6. Partial 7 is never drawn
    // and must stay empty, and the repeated 8 is no brighter than the others.
    for (int line : { 0, 3, 3, 9, 1 })
        d.r (10, line);
    const auto g = rp::generate (d, half);
    EXPECT_TRUE (d.allUsed());

    EXPECT_FLOAT_EQ (at (g, 98, 1), half * 1.0f);
    EXPECT_FLOAT_EQ (at (g, 100, 1), half * (1.0f - 2.0f / 5.0f));
    EXPECT_FLOAT_EQ (at (g, 102, 1), half * (1.0f - 4.0f / 5.0f));
    EXPECT_EQ (at (g, 103, 1), 0.0f);
    EXPECT_FLOAT_EQ (at (g, 126, 1), half * 1.0f);
    EXPECT_FLOAT_EQ (at (g, 127, 1), half * (1.0f - 1.0f / 9.0f));

    for (int i = 0; i < pallastra::numFrames; ++i)
    {
        for (int p : { 5, 6, 8, 14 })
            ASSERT_FLOAT_EQ (at (g, i, p), half);
        ASSERT_EQ (at (g, i, 7), 0.0f);
    }
}

TEST (RandomPatternFamilies, TexturedBandDrawsOnePerCell)
{
    ScriptedDraws d;
    d.r (5, 3).r (7, 6).coin (true).u (0.5f).coin (true).u (0.75f);  // from 0, slope 2, half-width 6.4
    // Every cell takes a draw, even one outside the band, so the script needs numCells of them.
    // Just the cell at the band's centre gets a draw other than 0.
    for (int cell = 0; cell < pallastra::numCells; ++cell)
        d.u (cell == cellIndex (16, 8) ? 0.5f : 0.0f);
    const auto g = rp::generate (d, half);
    EXPECT_TRUE (d.allUsed());

    // Frame 16: centre 8; the cell's own draw 0.5 gives the strength 0.75.
    EXPECT_FLOAT_EQ (at (g, 16, 8), half * 0.75f);
    // Three partials from the centre with a draw of 0: the strength is 0.5, and the falloff (1 - 3
    // / 6.4) squared is about 0.28.
    EXPECT_FLOAT_EQ (at (g, 16, 11), half * 0.5f * std::pow (1.0f - 3.0f / 6.4f, 2.0f));
    // Partial 15 is 7 from the centre, beyond the half-width of 6.4.
    EXPECT_EQ (at (g, 16, 15), 0.0f);
}

TEST (RandomPatternFamilies, TilingStripesAndPetalsTakeTheirTwoSharedDraws)
{
    ScriptedDraws stripes;
    stripes.r (5, 4).r (5, 0).u (0.5f).u (0.2f).u (0.0f);  // softness 0.2, 10 stripes, no drift
    const auto g = rp::generate (stripes, half);
    EXPECT_TRUE (stripes.allUsed());
    EXPECT_FLOAT_EQ (at (g, 5, 0), half);
    EXPECT_FLOAT_EQ (at (g, 77, 16), half);
    EXPECT_EQ (at (g, 5, 8), 0.0f);
    // Partials 0 and 16 are fully lit and 8 is empty, while 3 lies on the soft edge in between, at
    // about 0.957 before the tilt.
    EXPECT_NEAR (at (g, 5, 3), half * smooth (0.875f), 1e-6f);

    ScriptedDraws petals;
    petals.r (5, 4).r (5, 4).u (0.3f).u (0.6f).r (20, 0);  // the two draws are taken, then unused
    const auto h = rp::generate (petals, half);
    EXPECT_TRUE (petals.allUsed());
    EXPECT_FLOAT_EQ (at (h, 64, 16), half);  // centre: v = 0
    // v is 0.48 + 2.47 = 2.95. Its fraction 0.95 gives (0.90 - 0.8) / 0.1, just above 1, so the
    // clamp matters and the cell is fully lit.
    const float v = 0.5f * std::sin (4.0f * std::atan2 (10.0f, 30.0f)) + std::sqrt (1000.0f) / 12.8f;
    EXPECT_NEAR (at (h, 94, 26), half * smooth (clamp01 ((2.0f * std::abs (v - std::trunc (v) - 0.5f) - 0.8f) / 0.1f)), 1e-5f);
}

//==============================================================================
class RandomPatternProcessorTest : public pallastra::test::ProcessorFixture
{
};

struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

TEST_F (RandomPatternProcessorTest, SnapshotFirstThenReplacesOnlyThePartialGrid)
{
    auto& buffer = processor->spectrogramBuffer;
    for (int c = 0; c < pallastra::numCells; ++c)
    {
        // The two grids repeat after 97 and 89 cells and have different scales, so a snapshot that
        // mixed them up would not match.
        buffer.spectrum[static_cast<size_t> (c)] = 0.001f * static_cast<float> (c % 97);
        buffer.noiseSpectrum[static_cast<size_t> (c)] = 0.002f * static_cast<float> (c % 89);
    }
    const auto spectrumBefore = buffer.spectrum;
    const auto noiseBefore = buffer.noiseSpectrum;

    CountingListener listener;
    processor->addChangeListener (&listener);
    processor->generateRandomPatternInternal();
    // Change messages are delivered asynchronously, so they have to be dispatched before the
    // listener is removed. The listener is a local and must be removed before it goes out of
    // scope.
    processor->dispatchPendingMessages();
    processor->removeChangeListener (&listener);

    // ASSERT and not EXPECT, since back() on an empty stack is undefined.
    ASSERT_EQ (buffer.undoStack.size(), 1u);
    EXPECT_EQ (buffer.undoStack.back().spectrum, spectrumBefore);
    EXPECT_EQ (buffer.undoStack.back().noiseSpectrum, noiseBefore);
    EXPECT_EQ (buffer.noiseSpectrum, noiseBefore);
    EXPECT_NE (buffer.spectrum, spectrumBefore);
    EXPECT_EQ (listener.count, 1);

    auto* voice = dynamic_cast<SimpleSynthVoice*> (processor->synth.getVoice (0));
    ASSERT_NE (voice, nullptr);
    // Voices play from their own copy of the grid, so the new pattern has to reach them as well as
    // the buffer.
    EXPECT_EQ (voice->currentSpectrumCopy(), buffer.spectrum);

    processor->popSpectrogramUndoState();
    EXPECT_EQ (buffer.spectrum, spectrumBefore);
}

TEST_F (RandomPatternProcessorTest, RepeatedPatternsKeepTheNewestTenSnapshots)
{
    // Each call pushes one snapshot, so twelve calls go past the limit and the stack must have
    // stopped growing.
    for (int n = 0; n < 12; ++n)
        processor->generateRandomPatternInternal();
    EXPECT_EQ (processor->spectrogramBuffer.undoStack.size(), SpectrogramBuffer::maxUndoStates);
}

TEST_F (RandomPatternProcessorTest, UsesThePartialWeightParameter)
{
    // Weight 1 multiplies partial 0 by 0, so the result is known whatever pattern comes up and no
    // seed is needed.
    processor->params.setAndNotify (pallastra::Param::partialWeight, 1.0f);
    processor->generateRandomPatternInternal();
    for (int i = 0; i < pallastra::numFrames; ++i)
        ASSERT_EQ (at (processor->spectrogramBuffer.spectrum, i, 0), 0.0f);
}
}  // namespace
