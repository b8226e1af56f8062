#pragma once

// Level smoothing in closed form. Per sample a level does
//     level x= fall;  if (target > level) level = level x (1 - share) + target x share,
// so with a steady target it either rises geometrically (by rise = fall x (1 - share)) towards
// where it settles, or falls freely (by fall) and, once the next fall would take it below the
// target, rises from then on. These paths give the level after any number of samples without
// stepping through them.
#include <cmath>

namespace pallastra::voice
{
// One pace of smoothing over a run of samples, with the powers every level of the run shares.
struct LevelPace
{
    double fall = 1.0, share = 0.0, rise = 1.0, settleScale = 0.0;
    int steps = 0;
    double fallPower = 1.0, risePower = 1.0;  // fall^steps, rise^steps

    static LevelPace of (double fall, double share, int steps) noexcept;
};

// A gap this small beside where the level settles is closed.
inline constexpr double settledShare = 1.0e-7;

struct LevelPath
{
    // level after n steps = settle + gap x rise^n once rising (n >= switchStep), falling x fall^n
    // before; a path that rises from the start has switchStep 0.
    double settle = 0.0, gap = 0.0, falling = 0.0;
    int switchStep = 0;
    bool rises = false;

    double after (int steps, double risePower, double fallPower) const noexcept
    {
        return rises && steps >= switchStep ? settle + gap * risePower : falling * fallPower;
    }

    // The level at the end of the pace's run.
    double atEnd (const LevelPace& pace) const noexcept { return after (pace.steps, pace.risePower, pace.fallPower); }

    // No gap left to close: the level is at where it settles.
    bool isSettled() const noexcept { return rises && switchStep == 0 && gap == 0.0; }
};

// The path of a level that falls below its target within the pace's run (out of line: rare).
LevelPath switchingPath (double start, double target, const LevelPace& pace) noexcept;

inline LevelPath levelPath (double start, double target, const LevelPace& pace) noexcept
{
    LevelPath path;
    path.falling = start;
    if (target > pace.fall * start)
    {
        path.rises = true;
        path.settle = pace.settleScale * target;
        path.gap = start - path.settle;
        if (std::abs (path.gap) <= settledShare * std::abs (path.settle))
            path.gap = 0.0;
        return path;
    }
    // Falls while start x fall^n stays at or above the target.
    if (target <= 0.0 || start * pace.fallPower >= target)
        return path;
    return switchingPath (start, target, pace);
}

// The level after `steps` samples.
float levelAfter (float start, float target, float fall, float share, int steps) noexcept;
}  // namespace pallastra::voice
