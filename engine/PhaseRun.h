#pragma once

namespace pallastra
{
// A phase accumulator in single precision: each step does phase += step, then takes `limit` off
// once the phase has reached it (atLimit) or passed it.
struct PhaseWrap
{
    float limit = 1.0f;
    bool atLimit = true;
};

struct PhaseRun
{
    float phase;
    int wraps;
};

// Where `count` steps leave the phase, and how many of them wrapped, bit for bit as stepping one
// by one. Inside one binade every step adds the same rounded amount, so whole stretches are taken
// at once: a few operations per binade crossed instead of one per step. With `phases`, the phase
// after each step is written there; with `wrapsAt`, the index of each step that wrapped.
PhaseRun runPhase (float phase, float step, int count, PhaseWrap wrap = {}, float* phases = nullptr, int* wrapsAt = nullptr) noexcept;
}  // namespace pallastra
