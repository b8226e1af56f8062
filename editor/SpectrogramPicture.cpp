#include "SpectrogramPicture.h"

#include "CanvasGeometry.h"

#include <algorithm>
#include <cmath>

namespace pallastra::picture
{
namespace
{
    constexpr float smoothing = 0.85f;
    constexpr float justBelowOne = 1.0f - std::numeric_limits<float>::epsilon();

    float draw01 (juce::Random& random) { return std::min (random.nextFloat(), justBelowOne); }

    float at (const Grid& grid, int frame, int partial) { return grid[static_cast<size_t> (cellIndex (frame, partial))]; }

    // Each partial's level lags behind sudden changes along the time axis and rises from
    // silence at frame 0.
    Grid smoothAlongTime (const Grid& spectrum)
    {
        Grid smoothed {};
        const auto follow = 1.0f - smoothing;
        for (int p = 0; p < numPartials; ++p)
        {
            float s = 0.0f;
            for (int f = 0; f < numFrames; ++f)
            {
                s = smoothing * s + follow * at (spectrum, f, p);
                smoothed[static_cast<size_t> (cellIndex (f, p))] = s;
            }
        }
        return smoothed;
    }

    // The level rule the voices apply: a gain from 0.5 up raises the level to at least
    // 2 (gain - 0.5), a gain below 0.5 scales it by 2 gain.
    float withPartialGain (float level, float gain)
    {
        return gain >= 0.5f ? std::max (level, 2.0f * (gain - 0.5f)) : level * 2.0f * gain;
    }

    struct SegmentColours
    {
        juce::Colour glow, core;
    };

    SegmentColours coloursFor (int partial, float level, float partialWeight, int distanceToPlayLine)
    {
        const auto share = static_cast<float> (partial) / 32.0f;
        const auto tilt = partialWeight * (share - (1.0f - share)) + (1.0f - share);
        const auto brightness = std::clamp (level * tilt * 1.5f, 0.0f, 1.5f);
        const auto hue = 0.55f + 0.3f * static_cast<float> (partial) / 31.0f;

        auto glow = juce::Colour (hue, 0.7f, brightness, 1.0f);
        const auto soft = glow.interpolatedWith (juce::Colours::white, 0.25f);
        if (distanceToPlayLine > 3)
            return { glow, soft };

        // Near the play line: brighter and whiter, the most at its own frame.
        const auto k = 1.0f - 0.25f * static_cast<float> (distanceToPlayLine);
        const auto white = soft.interpolatedWith (juce::Colours::white, 0.8f);
        const auto lit = white.withAlpha (static_cast<juce::uint8> (std::min (255, 2 * white.getAlpha())));
        glow = glow.interpolatedWith (lit, 0.3f * k);
        return { glow, soft.interpolatedWith (lit, 0.5f * k) };
    }

    void planRidges (Plan& plan, const Inputs& in, float drawingWidth, float height, juce::Random& random)
    {
        const auto smoothed = smoothAlongTime (in.spectrum);
        const auto time = in.timeSeconds;
        const auto wobble = 0.375f * in.analogAmount + 0.25f;
        const auto jitter = 0.475f * in.analogAmount + 0.25f;
        const auto ridgeScale = 0.01f * height;
        const auto w = static_cast<float> (plan.width);
        const auto h = static_cast<float> (plan.height);

        // A cell below 0 (outside input can hold one) rises by nothing instead of by NaN.
        const auto rise = [&smoothed, ridgeScale] (int frame, int partial) {
            return std::pow (std::max (at (smoothed, frame, partial), 0.0f), 0.2f) * ridgeScale;
        };

        for (int g = 0; g < numPartials; ++g)
        {
            plan.partialStart[static_cast<size_t> (g)] = plan.segments.size();

            const auto sway = static_cast<float> (std::sin (0.5 * time + 0.7 * g)) * wobble;
            const auto baseline = canvas::rowCentreY (g, height) + sway + (2.0f * draw01 (random) - 1.0f) * jitter;
            plan.baselines[static_cast<size_t> (g)] = baseline;

            const auto gain = in.partialGains ? std::optional<float> ((*in.partialGains)[static_cast<size_t> (g)]) : std::nullopt;

            for (int j = 1; j < numFrames; ++j)
            {
                auto level = (at (in.spectrum, j - 1, g) + at (in.spectrum, j, g)) / 2.0f;
                if (! (level >= 0.005f || (gain && *gain >= 0.505f)))
                    continue;
                if (gain)
                    level = withPartialGain (level, *gain);

                const auto p1 = barrelDistort ({ canvas::ridgeX (j - 1, drawingWidth), baseline - rise (j - 1, g) }, w, h);
                const auto p2 = barrelDistort ({ canvas::ridgeX (j, drawingWidth), baseline - rise (j, g) }, w, h);
                const auto colours = coloursFor (g, level, in.partialWeight, std::abs (j - in.playFrame));
                plan.segments.push_back ({ { p1, p2 }, colours.glow, colours.core });
            }
        }
        plan.partialStart[numPartials] = plan.segments.size();
    }

    void planNoiseDots (Plan& plan, const Inputs& in, juce::Random& random)
    {
        for (int f = 0; f < numFrames; ++f)
        {
            plan.frameStart[static_cast<size_t> (f)] = plan.dots.size();

            for (int p = 0; p < numPartials; ++p)
            {
                const auto level = at (in.noiseSpectrum, f, p);
                if (! (level > 0.01f))
                    continue;

                const auto centre = canvas::cellCentre (f, p, plan.width, plan.height);
                // A full cell draws five dots; a cell above 1 (outside input) draws no more.
                const auto count = static_cast<int> (5.0f * std::min (level, 1.0f) * std::min (level, 1.0f));
                for (int d = 0; d < count; ++d)
                {
                    const auto r1 = draw01 (random);
                    const auto r2 = draw01 (random);
                    const auto r3 = draw01 (random);
                    plan.dots.push_back ({ { centre.x + (r1 - 0.5f) * 4.0f, centre.y + (r2 - 0.5f) * 4.0f },
                                           in.noiseDisplayScale * r3 * level });
                }
            }
        }
        plan.frameStart[numFrames] = plan.dots.size();
    }

    bool stopped (const StopRequest& stop) { return stop != nullptr && stop(); }

    // The strokes are the framework's own path filling, one stroke at a time: a line segment's
    // outline turned into an edge table and filled with the solid colour, as a graphics context
    // does. The context sizes that table by its whole clip, so every small stroke would walk
    // the image's full height three times; here the table covers only the segment's rows, and
    // the pixels come out the same.
    bool drawRidges (juce::Image& target, const Plan& plan, const StopRequest& stop)
    {
        const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
        const auto imageArea = target.getBounds();
        juce::Path outline;

        const auto fill = [&] (const juce::Line<float>& line, float width, juce::Colour colour) {
            // The rows the outline covers (it lies within half the width of the line, one row
            // more for smoothing), across the whole image: on a nearly horizontal edge the
            // framework's table can place a faint edge point anywhere along its row.
            const auto reach = juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (width / 2.0f + 1.0f);
            const auto rows = reach.getSmallestIntegerContainer();
            const auto area = imageArea.getIntersection ({ imageArea.getX(), rows.getY(), imageArea.getWidth(), rows.getHeight() });
            if (area.isEmpty())
                return;
            outline.clear();
            outline.addLineSegment (line, width);
            juce::EdgeTable table (area, outline, {});
            juce::RenderingHelpers::EdgeTableFillers::renderSolidFill (table, pixels, colour.getPixelARGB(), false,
                                                                        static_cast<juce::PixelARGB*> (nullptr));
        };

        for (int p = 0; p < numPartials; ++p)
        {
            if (stopped (stop))
                return false;
            for (auto i = plan.partialStart[static_cast<size_t> (p)]; i < plan.partialStart[static_cast<size_t> (p) + 1]; ++i)
            {
                const auto& segment = plan.segments[i];
                const auto& line = segment.line;
                if (! (std::isfinite (line.getStartX()) && std::isfinite (line.getStartY()) && std::isfinite (line.getEndX())
                       && std::isfinite (line.getEndY())))
                    continue;

                fill (line, glowWidth, segment.glow.withAlpha (glowAlpha));
                fill (line, innerGlowWidth, segment.glow.withAlpha (innerGlowAlpha));
                fill (line, coreWidth, segment.core);
            }
        }
        return true;
    }
}  // namespace

void makePlan (Plan& plan, const Inputs& in, int width, int height, juce::Random& random)
{
    plan.width = width;
    plan.height = height;
    plan.segments.clear();
    plan.dots.clear();

    const auto drawingWidth = canvas::drawingWidth (width);
    const auto drawingHeight = static_cast<float> (std::max (height, 0));
    planRidges (plan, in, drawingWidth, drawingHeight, random);
    planNoiseDots (plan, in, random);
}

bool draw (juce::Image& target, const Plan& plan, const StopRequest& stop)
{
    if (target.getFormat() != juce::Image::ARGB)
        return false;
    target.clear (target.getBounds());

    if (! drawRidges (target, plan, stop))
        return false;

    juce::Graphics g (target);
    g.setColour (juce::Colours::white);
    for (int f = 0; f < numFrames; ++f)
    {
        if (stopped (stop))
            return false;
        for (auto i = plan.frameStart[static_cast<size_t> (f)]; i < plan.frameStart[static_cast<size_t> (f) + 1]; ++i)
        {
            const auto& dot = plan.dots[i];
            g.setOpacity (dot.opacity);
            g.fillRect (juce::Rectangle<float> (dot.position.x, dot.position.y, 1.0f, 1.0f));
        }
    }
    return true;
}

bool renderPass (juce::Image& target, const Inputs& in, juce::Random& random, Plan& scratch, const StopRequest& stop)
{
    if (! target.isValid())
        return false;
    makePlan (scratch, in, target.getWidth(), target.getHeight(), random);
    return draw (target, scratch, stop);
}
}  // namespace pallastra::picture
