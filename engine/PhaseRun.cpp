#include "PhaseRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pallastra
{
namespace
{
// 2^e as a double, for the exponents of normal floats.
double powerOfTwo (int e) noexcept
{
    const auto bits = static_cast<uint64_t> (e + 1023) << 52;
    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// The e with 2^(e - 1) <= x < 2^e, for a positive normal float.
int binadeTop (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return static_cast<int> ((bits >> 23) & 0xffu) - 126;
}
}  // namespace

PhaseRun runPhase (float phase, float step, int count, PhaseWrap wrap, float* phases, int* wrapsAt) noexcept
{
    PhaseRun run { phase, 0 };
    int done = 0;
    const auto single = [&] {
        run.phase += step;
        if (wrap.atLimit ? run.phase >= wrap.limit : run.phase > wrap.limit)
        {
            run.phase -= wrap.limit;
            if (wrapsAt != nullptr)
                wrapsAt[run.wraps] = done;
            ++run.wraps;
        }
        if (phases != nullptr)
            phases[done] = run.phase;
        ++done;
    };

    // Outside the usual ranges the steps are taken one by one.
    const auto inRange = wrap.atLimit ? phase < wrap.limit : phase <= wrap.limit;
    if (! (step > 0.0f && step < 0.5f * wrap.limit && phase >= 0.0f && inRange && wrap.limit <= 1.0e30f))
    {
        while (done < count)
            single();
        return run;
    }

    while (done < count)
    {
        // Just after a wrap the binades are narrower than a step.
        if (run.phase < step)
        {
            single();
            continue;
        }

        // The phase is a multiple of `ulp` in [top / 2, top); while p + step stays below top,
        // p + step rounds to p + `advance` whatever p is, unless step / ulp ends in exactly one
        // half (a tie, which rounds by the phase's last bit).
        const auto exponent = binadeTop (run.phase);
        const auto top = powerOfTwo (exponent);
        const auto ulp = powerOfTwo (exponent - 24);
        const auto units = static_cast<double> (step) / ulp;
        const auto whole = std::floor (units);
        if (units - whole == 0.5)
        {
            single();
            continue;
        }
        const auto advance = (units - whole < 0.5 ? whole : whole + 1.0) * ulp;
        if (advance == 0.0)
        {
            // Every further step rounds back to the same phase.
            if (phases != nullptr)
                std::fill (phases + done, phases + count, run.phase);
            return run;
        }

        // Steps 1..n stay inside when p + (n - 1) advance + step < top and p + n advance lies
        // below top and short of the wrap; the sums are exact in double, so the estimate is
        // checked without rounding.
        const double p = run.phase;
        const double limit = wrap.limit;
        const auto bound = std::min (top, limit);
        auto n = static_cast<int> (std::min (static_cast<double> (count - done), std::floor ((bound - step - p) / advance) + 1.0));
        while (n > 0 && (p + (n - 1) * advance + step >= top || p + n * advance >= bound))
            --n;
        if (n <= 0)
        {
            single();
            continue;
        }
        if (phases != nullptr)
            for (int j = 1; j <= n; ++j)
                phases[done + j - 1] = static_cast<float> (p + j * advance);
        run.phase = static_cast<float> (p + n * advance);
        done += n;
    }
    return run;
}
}  // namespace pallastra
