#pragma once

#include "engine/SpectrogramBuffer.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// One picture of both grids, as the renderer thread draws it: the partials as glowing ridge
// lines, the noise grid as scattered dots, bent through the curved-screen mapping. Planning
// (all the maths and random draws) and drawing are separate steps, so tests can read what a
// pass will draw and the drawing can be timed on its own.
namespace pallastra::picture
{
// Everything a pass draws from, copied or read once when the pass starts.
struct Inputs
{
    Grid spectrum {};
    Grid noiseSpectrum {};
    std::optional<std::array<float, numPartials>> partialGains;  // none: the gain rule is off
    float analogAmount = 0.0f;
    float noiseDisplayScale = 1.0f;
    float partialWeight = 0.15f;  // raw PARTIAL_WEIGHT
    int playFrame = 0;
    double timeSeconds = 0.0;
};

// A ridge segment: stroked three times, glow at alpha 0x33 and width 8, glow at 0x4c and
// width 4, then the core colour at width 1.5.
struct RidgeSegment
{
    juce::Line<float> line;
    juce::Colour glow, core;
};

struct NoiseDot
{
    juce::Point<float> position;  // top-left of its 1 x 1 square
    float opacity;
};

struct Plan
{
    int width = 0, height = 0;
    std::vector<RidgeSegment> segments;
    std::array<size_t, numPartials + 1> partialStart {};  // partial g's segments: [start[g], start[g + 1])
    std::vector<NoiseDot> dots;
    std::array<size_t, numFrames + 1> frameStart {};  // frame f's dots

    // The baseline of each partial this pass (for tests).
    std::array<float, numPartials> baselines {};
};

inline constexpr float glowWidth = 8.0f;
inline constexpr float innerGlowWidth = 4.0f;
inline constexpr float coreWidth = 1.5f;
inline constexpr juce::uint8 glowAlpha = 0x33;
inline constexpr juce::uint8 innerGlowAlpha = 0x4c;

// Fills the plan for an image of width x height: one random draw per partial, in partial
// order, then three per noise dot, frame by frame. Reuses the plan's storage.
void makePlan (Plan&, const Inputs&, int width, int height, juce::Random&);

// Asked between partials and between dot columns; true stops the drawing.
using StopRequest = std::function<bool()>;

// Clears the image, then draws the plan into it; false when stopped before the end (the
// image is then incomplete and must not be shown).
bool draw (juce::Image& target, const Plan&, const StopRequest& stop = {});

// Both steps into the image, sized by the image itself.
bool renderPass (juce::Image& target, const Inputs&, juce::Random&, Plan& scratch, const StopRequest& stop = {});
}  // namespace pallastra::picture
