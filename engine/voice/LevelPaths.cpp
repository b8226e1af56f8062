/*
 * Builds the closed-form level paths: the constants of a pace, and the path that first falls and
 * then rises. levelAfter joins both for a single level.
 */
#include "LevelPaths.h"

#include <cmath>

namespace pallastra::voice
{
namespace
{
void setRising (LevelPath& path, double from, double target, const LevelPace& pace) noexcept
{
    path.rises = true;
    path.settle = pace.settleScale * target;
    path.gap = from - path.settle;
    if (std::abs (path.gap) <= settledShare * std::abs (path.settle))
        path.gap = 0.0;
}
}  // namespace

LevelPace LevelPace::of (double fall, double share, int steps) noexcept
{
    LevelPace pace;
    pace.fall = fall;
    pace.share = share;
    pace.rise = fall * (1.0 - share);
    // The level at which a rising step changes nothing: L = L x rise + target x share. With fall
    // 0.8 and share 0.5 it is 0.833 of the target. rise must stay below 1.
    pace.settleScale = share / (1.0 - pace.rise);
    pace.steps = steps;
    pace.fallPower = std::pow (fall, steps);
    pace.risePower = std::pow (pace.rise, steps);
    return pace;
}

// Needs 0 < target <= fall x start and fall below 1, as levelPath ensures.
LevelPath switchingPath (double start, double target, const LevelPace& pace) noexcept
{
    LevelPath path;
    path.falling = start;
    const auto fall = pace.fall;
    auto lastFall = static_cast<int> (std::floor (std::log (target / start) / std::log (fall)));
    // The logarithms can round to a neighbouring step, so both loops settle the count by the real
    // comparison. From 1 to 0.5 at fall 0.8, 0.512 is the last fall and switchStep is 4.
    while (lastFall > 0 && start * std::pow (fall, lastFall) < target)
        --lastFall;
    while (start * std::pow (fall, lastFall + 1) >= target)
        ++lastFall;

    // The step after the last fall rises from there; from it on, the rising form holds.
    const auto switched = start * std::pow (fall, lastFall) * pace.rise + target * pace.share;
    path.switchStep = lastFall + 1;
    setRising (path, switched, target, pace);
    // Scaled back to step 0, since after() multiplies by rise^n counted from the start of the run.
    path.gap = (switched - path.settle) / std::pow (pace.rise, path.switchStep);
    return path;
}

float levelAfter (float start, float target, float fall, float share, int steps) noexcept
{
    if (steps <= 0)
        return start;
    const auto pace = LevelPace::of (fall, share, steps);
    return static_cast<float> (levelPath (start, target, pace).atEnd (pace));
}
}  // namespace pallastra::voice
