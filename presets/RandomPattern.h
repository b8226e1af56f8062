#pragma once

#include "engine/SpectrogramBuffer.h"

#include <juce_core/juce_core.h>

// The random pattern generator: one of five families of images (interference contours,
// polar formulas, sine trajectories, brush and line gestures, geometric tilings) rendered
// into a 128 x 32 partial grid of values 0..1, made non-empty, then tilted by the partial
// weight the voices use. A pure function of the random source and the weight.
namespace pallastra::randompattern
{
// The three kinds of draw the generator takes, in the order it takes them.
class Draws
{
public:
    virtual ~Draws() = default;
    virtual int r (int n) = 0;  // integer in 0..n-1
    virtual float u() = 0;      // float in [0, 1)
    virtual bool coin() = 0;    // fair choice
};

// Draws from a juce::Random: r is nextInt (n), u is nextFloat, coin is nextBool.
class RandomDraws final : public Draws
{
public:
    explicit RandomDraws (juce::Random& source) noexcept : random (source) {}
    int r (int n) override { return random.nextInt (n); }
    float u() override { return random.nextFloat(); }
    bool coin() override { return random.nextBool(); }

private:
    juce::Random& random;
};

inline constexpr int numFamilies = 5;

// The per-partial level weight of the voices: (1 - k/32) + partialWeight x (k - 16)/16.
float tiltWeight (int partial, float partialWeight) noexcept;

// A new pattern: family choice, the family's image, the empty check, the tilt.
Grid generate (Draws& draws, float partialWeight);
Grid generate (juce::Random& random, float partialWeight);
}  // namespace pallastra::randompattern
