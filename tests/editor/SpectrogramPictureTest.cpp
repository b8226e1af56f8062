/*
 * Follows the spectrogram picture from its inputs to its pixels. A plan is made first from the
 * grids, gains, time and a random source; it holds line segments for the ridges and dots for the
 * noise, with start indexes per partial and per frame. Drawing then turns the plan into an image.
 * Several tests read the plan alone, where positions and colours can be compared as numbers, and
 * others compare whole images. Shiver and dots depend on the random source, so two results can
 * only be expected to match when their seeds do.
 */
#include "helpers/PictureReference.h"

#include "editor/CanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace picture = pallastra::picture;
using pallastra::cellIndex;
using pallastra::numFrames;
using pallastra::numPartials;

constexpr int width = 512;
constexpr int height = 361;

picture::Inputs emptyInputs()
{
    // A gain of 0.5 is neutral and draws no ridge by itself, so what a test adds is all there is
    // to draw. The fixed time pins the phase of the sway.
    picture::Inputs in;
    in.partialGains.emplace();
    in.partialGains->fill (0.5f);
    in.timeSeconds = 3.25;
    return in;
}

picture::Plan planFor (const picture::Inputs& in, int seed = 7, int w = width, int h = height)
{
    // A fresh random source for each call, so equal arguments give equal plans.
    juce::Random random (seed);
    picture::Plan plan;
    picture::makePlan (plan, in, w, h, random);
    return plan;
}

bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// The result is the number of rows that differ somewhere, so 0 means equal images. Both must have
// the same size, as only the first one is measured, and four bytes per pixel, as in ARGB.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        count += std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), static_cast<size_t> (a.getWidth()) * 4) != 0 ? 1 : 0;
    return count;
}

TEST (SpectrogramPicture, AnEmptyGridWithNeutralGainsDrawsNothing)
{
    const auto plan = planFor (emptyInputs());
    EXPECT_TRUE (plan.segments.empty());
    EXPECT_TRUE (plan.dots.empty());

    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::red);  // the pass clears what was there
    EXPECT_TRUE (picture::draw (image, plan));
    EXPECT_TRUE (isTransparent (image));
}

TEST (SpectrogramPicture, RidgesRiseFromTheirSwayingBaselines)
{
    auto in = emptyInputs();
    constexpr int g = 8;
    constexpr float level = 0.6f;
    // The level is the same in every frame, so any slope in the ridge comes from the smoothing.
    for (int f = 0; f < numFrames; ++f)
        in.spectrum[static_cast<size_t> (cellIndex (f, g))] = level;
    in.analogAmount = 0.0f;
    const auto plan = planFor (in);

    // One partial: 127 segments, one per pair of frames, and nothing else.
    ASSERT_EQ (plan.segments.size(), 127u);
    // The segments of partial g run from partialStart[g] up to, but not including, partialStart[g
    // + 1].
    EXPECT_EQ (plan.partialStart[g], 0u);
    EXPECT_EQ (plan.partialStart[g + 1], 127u);

    // The baseline sways with its phase and shivers by at most 0.25 pixel each at analogness 0.
    const auto row = pallastra::canvas::rowCentreY (g, height);
    // The sway can be computed from time and partial, but the shiver is random and known only by
    // its bound, which becomes the tolerance of the next check.
    const auto sway = static_cast<float> (std::sin (0.5 * in.timeSeconds + 0.7 * g)) * 0.25f;
    EXPECT_NEAR (plan.baselines[g], row + sway, 0.25f + 1e-4f);

    // A ridge vertex is its baseline raised by the smoothed level to the 0.2, then bent.
    std::array<float, numFrames> smoothed {};
    // Smoothing starts from 0, keeping 0.85 of the last value and adding about 0.15 of the level.
    // For 0.6 this gives 0.09, 0.1665, 0.2315 and so on, so the ridge climbs over the first
    // frames.
    float s = 0.0f;
    for (int f = 0; f < numFrames; ++f)
        smoothed[static_cast<size_t> (f)] = s = 0.85f * s + 0.14999998f * level;
    for (int j = 1; j < numFrames; ++j)
    {
        // The 127 steps span 506 pixels between margins of 3, so j = 127 lands on 509. The rise is
        // small: a settled level of 0.6 lifts the line by about 3.26 pixels at this height.
        const auto x = static_cast<float> (j) * 506.0f / 127.0f + 3.0f;
        const auto rise = std::pow (smoothed[static_cast<size_t> (j)], 0.2f) * 0.01f * static_cast<float> (height);
        const auto expected = pallastra::barrelDistort ({ x, plan.baselines[g] - rise }, width, height);
        // Segment j - 1 joins vertices j - 1 and j, so its end is the vertex computed here.
        const auto& end = plan.segments[static_cast<size_t> (j - 1)].line.getEnd();
        EXPECT_NEAR (end.x, expected.x, 1e-3f) << j;
        EXPECT_NEAR (end.y, expected.y, 1e-3f) << j;
    }

    // Drawn: lit pixels along the ridge, none far from it.
    juce::Image image (juce::Image::ARGB, width, height, true);
    ASSERT_TRUE (picture::draw (image, plan));
    // The end of segment 63 is frame 64, near the middle of the canvas. The probes 40 pixels above
    // and below lie well clear of the ridge.
    const auto middle = plan.segments[63].line.getEnd();
    EXPECT_GT (image.getPixelAt (juce::roundToInt (middle.x), juce::roundToInt (middle.y)).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (middle.x), juce::roundToInt (middle.y) + 40).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (middle.x), juce::roundToInt (middle.y) - 40).getAlpha(), 0);
}

TEST (SpectrogramPicture, SwayAndShiverGrowWithAnalogness)
{
    for (const auto analog : { 0.0f, 1.0f })
    {
        auto in = emptyInputs();
        in.analogAmount = analog;
        in.partialGains->fill (1.0f);  // every ridge drawn along its baseline
        // The greatest sway plus the greatest shiver: 0.25 + 0.25 = 0.5 pixel at analogness 0, and
        // 0.625 + 0.725 = 1.35 at 1.
        const auto bound = (0.375f * analog + 0.25f) + (0.475f * analog + 0.25f);
        float widest = 0.0f;
        // Sway and shiver must peak together to come near the bound, so 39 seeds and times are
        // tried. The lower check then asks for 80 percent of it, 1.08 pixels at analogness 1.
        for (int seed = 1; seed < 40; ++seed)
        {
            in.timeSeconds = seed * 0.37;
            const auto plan = planFor (in, seed);
            for (int g = 0; g < numPartials; ++g)
                widest = std::max (widest, std::abs (plan.baselines[static_cast<size_t> (g)] - pallastra::canvas::rowCentreY (g, height)));
        }
        EXPECT_LE (widest, bound + 1e-4f) << analog;
        EXPECT_GT (widest, 0.8f * bound) << analog;
    }
}

TEST (SpectrogramPicture, APartialGainDrawsItsWholeRidgeWithTheGainsBrightness)
{
    auto in = emptyInputs();
    (*in.partialGains)[20] = 0.8f;
    in.partialWeight = 0.0f;
    // The highlight around the play line would whiten the segments and spoil the exact colours
    // compared below.
    in.playFrame = 1000;  // far away
    const auto plan = planFor (in);
    ASSERT_EQ (plan.segments.size(), 127u);
    EXPECT_EQ (plan.partialStart[20], 0u);

    // Brightness 2 (0.8 - 0.5) x tilt (1 - 20/32) x 1.5, hue 0.55 + 0.3 x 20/31, saturation 0.7.
    const auto brightness = 2.0f * 0.3f * (1.0f - 20.0f / 32.0f) * 1.5f;
    // The brightness comes to 0.6 x 0.375 x 1.5 = 0.3375 and the hue to about 0.744.
    const juce::Colour glow (0.55f + 0.3f * 20.0f / 31.0f, 0.7f, brightness, 1.0f);
    EXPECT_EQ (plan.segments[10].glow, glow);
    EXPECT_EQ (plan.segments[10].core, glow.interpolatedWith (juce::Colours::white, 0.25f));

    // Just below 0.505 and with an empty grid, nothing.
    (*in.partialGains)[20] = 0.504f;
    EXPECT_TRUE (planFor (in).segments.empty());
}

TEST (SpectrogramPicture, SegmentsNearThePlayLineAreWhiter)
{
    auto in = emptyInputs();
    in.partialGains->fill (0.5f);
    for (int f = 0; f < numFrames; ++f)
        in.spectrum[static_cast<size_t> (cellIndex (f, 4))] = 0.5f;
    in.playFrame = 60;
    const auto plan = planFor (in);
    // Takes the frame at which a segment ends. This indexing works because partial 4 is the only
    // one with segments, so its range starts at 0.
    const auto coreAt = [&plan] (int j) { return plan.segments[static_cast<size_t> (j - 1)].core; };

    // The smallest of the three channels grows as a colour nears white, whatever its hue.
    const auto whiteness = [] (juce::Colour c) { return static_cast<int> (std::min ({ c.getRed(), c.getGreen(), c.getBlue() })); };
    EXPECT_GT (whiteness (coreAt (60)), whiteness (coreAt (61)));
    EXPECT_GT (whiteness (coreAt (61)), whiteness (coreAt (62)));
    EXPECT_GT (whiteness (coreAt (62)), whiteness (coreAt (63)));
    EXPECT_GT (whiteness (coreAt (63)), whiteness (coreAt (64)));
    EXPECT_EQ (coreAt (64), coreAt (70)) << "four frames away: no highlight";
    // Frames 57 and 63 both lie three frames from the play line, so the highlight reaches equally
    // far to both sides.
    EXPECT_EQ (coreAt (57), coreAt (63));
}

TEST (SpectrogramPicture, NoiseCellsScatterDotsByTheirLevel)
{
    struct Case
    {
        float level;
        size_t dots;
    };
    // Up to a level of 0.4 there is no dot, and from there the number grows in steps to 5. The
    // huge last level gives no more than 1.0 does, so one wild cell cannot flood the plan.
    for (const auto& c : { Case { 0.01f, 0 }, Case { 0.4f, 0 }, Case { 0.45f, 1 }, Case { 0.7f, 2 }, Case { 1.0f, 5 }, Case { 1e9f, 5 } })
    {
        auto in = emptyInputs();
        in.noiseSpectrum[static_cast<size_t> (cellIndex (90, 5))] = c.level;
        in.noiseDisplayScale = 0.5f;
        const auto plan = planFor (in);
        ASSERT_EQ (plan.dots.size(), c.dots) << c.level;
        // Only frame 90 holds a dot, so its range starts at 0 and the range of frame 91 starts
        // after all of them.
        EXPECT_EQ (plan.frameStart[90], 0u);
        EXPECT_EQ (plan.frameStart[91], c.dots);

        // The middle of the cell, half a step in on both axes: x is 90.5 x 506 / 128 + 3, about
        // 360.8, before it is bent.
        const auto centre = pallastra::barrelDistort ({ (90.5f) * 506.0f / 128.0f + 3.0f, (1.0f - 5.5f / 32.0f) * height }, width, height);
        for (const auto& dot : plan.dots)
        {
            EXPECT_LE (std::abs (dot.position.x - centre.x), 2.0f);
            EXPECT_LE (std::abs (dot.position.y - centre.y), 2.0f);
            // The display scale of 0.5 limits the opacity: a level of 0.7 gives at most 0.35.
            EXPECT_LE (dot.opacity, 0.5f * c.level);
            EXPECT_GE (dot.opacity, 0.0f);
        }
    }
}

TEST (SpectrogramPicture, OneSeedAndOneTimeGiveOnePicture)
{
    auto in = pallastra::test::fullPictureInputs (0.7f);
    juce::Image a (juce::Image::ARGB, 300, 200, true), b (juce::Image::ARGB, 300, 200, true);
    // One plan is reused for all three passes, so nothing left over from one pass may show in the
    // next.
    picture::Plan scratch;
    juce::Random first (99), second (99);
    ASSERT_TRUE (picture::renderPass (a, in, first, scratch));
    ASSERT_TRUE (picture::renderPass (b, in, second, scratch));
    EXPECT_EQ (differingPixels (a, b), 0);

    juce::Random other (100);
    ASSERT_TRUE (picture::renderPass (b, in, other, scratch));
    EXPECT_GT (differingPixels (a, b), 0) << "the shiver and the dots follow the random source";
}

TEST (SpectrogramPicture, TheFastDrawingGivesTheStraightforwardPixels)
{
    juce::Random cells (5);
    auto patchy = emptyInputs();
    // About three cells in ten get a level, so ridges and dots start and stop all over the grid.
    // The two gains set below lie on either side of neutral.
    for (auto* grid : { &patchy.spectrum, &patchy.noiseSpectrum })
        for (auto& cell : *grid)
            cell = cells.nextFloat() < 0.3f ? cells.nextFloat() : 0.0f;
    (*patchy.partialGains)[3] = 0.9f;
    (*patchy.partialGains)[30] = 0.1f;
    patchy.analogAmount = 1.0f;

    struct Case
    {
        const char* name;
        picture::Inputs in;
        int w, h;
    };
    const Case cases[] = {
        { "full grids at window scale 1", pallastra::test::fullPictureInputs(), 512, 361 },
        { "patchy grids at scale 1", patchy, 512, 361 },
        { "patchy grids at scale 2", patchy, 1024, 722 },
        { "full grids, tiny canvas (everything near the edges)", pallastra::test::fullPictureInputs(), 40, 23 },
    };
    for (const auto& c : cases)
    {
        // Both drawings work from this one plan, so the random part is already settled and a
        // difference can only come from the drawing.
        const auto plan = planFor (c.in, 11, c.w, c.h);
        juce::Image fast (juce::Image::ARGB, c.w, c.h, true), plain (juce::Image::ARGB, c.w, c.h, true);
        ASSERT_TRUE (picture::draw (fast, plan));
        pallastra::test::drawPlanStraightforwardly (plain, plan);
        EXPECT_EQ (differingPixels (fast, plain), 0) << c.name;
        // Two blank images would be equal as well, so the comparison counts only if something was
        // drawn.
        EXPECT_FALSE (isTransparent (fast)) << c.name;
    }
}

TEST (SpectrogramPicture, AStopRequestEndsThePassBetweenPartials)
{
    const auto plan = planFor (pallastra::test::fullPictureInputs());
    juce::Image image (juce::Image::ARGB, width, height, true);
    int asked = 0;
    EXPECT_FALSE (picture::draw (image, plan, [&asked] { return ++asked > 3; }));
    EXPECT_EQ (asked, 4) << "asked before each partial, stopped before the fourth";

    asked = 0;
    EXPECT_TRUE (picture::draw (image, plan, [&asked] { return ++asked > 1000; }));
    // That is 32 + 128 = 160 questions, well below the 1000 at which this callback would ask for a
    // stop.
    EXPECT_EQ (asked, numPartials + numFrames) << "asked between partials and between dot columns";
}

TEST (SpectrogramPicture, BarrelMappingPushesPointsOutward)
{
    // The centre stays put, a corner moves out by 3 percent and the middle of an edge by 1.5. This
    // fits a factor of 1 + 0.015 (x² + y²), with x and y measured from the centre in half widths
    // and half heights.
    const auto centre = pallastra::barrelDistort ({ 256.0f, 180.5f }, 512.0f, 361.0f);
    EXPECT_FLOAT_EQ (centre.x, 256.0f);
    EXPECT_FLOAT_EQ (centre.y, 180.5f);
    const auto corner = pallastra::barrelDistort ({ 0.0f, 0.0f }, 512.0f, 361.0f);
    EXPECT_FLOAT_EQ (corner.x, 256.0f - 256.0f * 1.03f);
    EXPECT_FLOAT_EQ (corner.y, 180.5f - 180.5f * 1.03f);
    const auto edge = pallastra::barrelDistort ({ 512.0f, 180.5f }, 512.0f, 361.0f);
    EXPECT_FLOAT_EQ (edge.x, 256.0f + 256.0f * 1.015f);
    EXPECT_FLOAT_EQ (edge.y, 180.5f);
    // A canvas without size must not put infinity or NaN into the coordinates through a division
    // by zero.
    const auto none = pallastra::barrelDistort ({ 3.0f, 4.0f }, 0.0f, 0.0f);
    EXPECT_TRUE (std::isfinite (none.x) && std::isfinite (none.y));
}
}  // namespace
