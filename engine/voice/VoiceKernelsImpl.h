// The voice kernels, written once over the vector types of VoiceSimd.h. Included by each kernel
// build inside an anonymous namespace, after VoiceSimd.h; see VoiceKernels.h for what each does.

//==============================================================================
// Elementary functions

struct SinCos8
{
    F8 sin, cos;
};

// Single-precision sine and cosine, accurate to about 1e-7 for |x| up to a few thousand.
inline SinCos8 sinCos (F8 x) noexcept
{
    const auto quadrant = roundNearest (x * splat (0.636619772f));
    auto r = negMulAdd (quadrant, splat (1.5703125f), x);
    r = negMulAdd (quadrant, splat (4.837512969970703125e-4f), r);
    r = negMulAdd (quadrant, splat (7.54978995489188216e-8f), r);
    const auto r2 = r * r;

    auto s = mulAdd (mulAdd (splat (-1.9515295891e-4f), r2, splat (8.3321608736e-3f)), r2, splat (-1.6666654611e-1f));
    s = mulAdd (s * r2, r, r);
    auto c = mulAdd (mulAdd (splat (2.443315711809948e-5f), r2, splat (-1.388731625493765e-3f)), r2, splat (4.166664568298827e-2f));
    c = mulAdd (c * r2, r2, negMulAdd (splat (0.5f), r2, splat (1.0f)));

    const auto odd = bitMask<0> (quadrant);
    const auto sinSign = bitAsSign<1> (quadrant);
    const auto cosSign = bitAsSign<1> (quadrant + splat (1.0f));
    return { bitXor (select (odd, c, s), sinSign), bitXor (select (odd, s, c), cosSign) };
}

// Single-precision tanh as an odd rational function of the input clamped to +-8 (where tanh is
// within 2.3e-7 of 1), x P(x^2) / Q(x^2) with P of degree 3 and Q of degree 4 (fitted to tanh on
// 0..8), within 5e-7 of tanh everywhere. For `count` vectors in place, each step taken for all
// of them before the next, so their chains run side by side.
template <size_t count>
inline void tanhOfEach (F8* x) noexcept
{
    F8 clamped[count], x2[count], x4[count], p[count], q[count], r[count];
    for (size_t k = 0; k < count; ++k)
    {
        clamped[k] = min (max (x[k], splat (-8.0f)), splat (8.0f));
        x2[k] = clamped[k] * clamped[k];
    }
    for (size_t k = 0; k < count; ++k)
        x4[k] = x2[k] * x2[k];
    // Both polynomials in Estrin's scheme.
    for (size_t k = 0; k < count; ++k)
    {
        const auto p01 = mulAdd (x2[k], splat (0.12913444035892304f), splat (0.9999993632101659f));
        const auto p23 = mulAdd (x2[k], splat (1.1307808756394185e-5f), splat (0.0029386118162977209f));
        p[k] = mulAdd (x4[k], p23, p01);
        const auto q01 = mulAdd (x2[k], splat (0.46246542923352148f), splat (1.0f));
        const auto q23 = mulAdd (x2[k], splat (0.0002369974494170995f), splat (0.023762954561946699f));
        q[k] = mulAdd (x4[k], mulAdd (x4[k], splat (2.423056221764589e-7f), q23), q01);
    }
    // 1 / q from the estimate refined once (relative error near 1e-7): cheaper than a division.
    for (size_t k = 0; k < count; ++k)
    {
#if PALLASTRA_VOICE_WIDE
        r[k] = F8 { _mm256_rcp_ps (q[k].v) };
#else
        r[k] = F8 { _mm_rcp_ps (q[k].lo), _mm_rcp_ps (q[k].hi) };
#endif
        r[k] = mulAdd (r[k], negMulAdd (q[k], r[k], splat (1.0f)), r[k]);
    }
    for (size_t k = 0; k < count; ++k)
        x[k] = clamped[k] * p[k] * r[k];
}

inline F8 tanhOf (F8 x) noexcept
{
    tanhOfEach<1> (&x);
    return x;
}

// Sine and cosine of |x| <= pi / 2 in double, well beyond single precision (no reduction).
struct SinCos4
{
    D4 sin, cos;
};

inline SinCos4 sinCosQuarterTurn (D4 x) noexcept
{
    const auto x2 = x * x;
    auto s = splatD (-1.0 / 1307674368000.0);
    s = mulAdd (s, x2, splatD (1.0 / 6227020800.0));
    s = mulAdd (s, x2, splatD (-1.0 / 39916800.0));
    s = mulAdd (s, x2, splatD (1.0 / 362880.0));
    s = mulAdd (s, x2, splatD (-1.0 / 5040.0));
    s = mulAdd (s, x2, splatD (1.0 / 120.0));
    s = mulAdd (s, x2, splatD (-1.0 / 6.0));
    s = mulAdd (s * x2, x, x);

    auto c = splatD (1.0 / 20922789888000.0);
    c = mulAdd (c, x2, splatD (-1.0 / 87178291200.0));
    c = mulAdd (c, x2, splatD (1.0 / 479001600.0));
    c = mulAdd (c, x2, splatD (-1.0 / 3628800.0));
    c = mulAdd (c, x2, splatD (1.0 / 40320.0));
    c = mulAdd (c, x2, splatD (-1.0 / 720.0));
    c = mulAdd (c, x2, splatD (1.0 / 24.0));
    c = mulAdd (c, x2, splatD (-0.5));
    c = mulAdd (c, x2, splatD (1.0));
    return { s, c };
}

// Double-precision sine, accurate to a few units in the last place for |x| < 1e3.
inline D4 sinDouble (D4 x) noexcept
{
    const auto quadrant = roundNearest (x * splatD (0.63661977236758134308));
    auto r = negMulAdd (quadrant, splatD (1.57079625129699707031), x);
    r = negMulAdd (quadrant, splatD (7.54978941586159635336e-8), r);
    r = negMulAdd (quadrant, splatD (5.39030285815811905290e-15), r);
    const auto [s, c] = sinCosQuarterTurn (r);

    // The quadrant modulo 4, found without integer lanes.
    const auto q = quadrant - splatD (4.0) * roundNearest ((quadrant - splatD (1.5)) * splatD (0.25));
    const auto useCos = bitXor (equal (q, splatD (1.0)), equal (q, splatD (3.0)));
    const auto negate = bitXor (equal (q, splatD (2.0)), equal (q, splatD (3.0)));
    const auto value = select (useCos, c, s);
    return bitXor (value, bitAnd (negate, splatD (-0.0)));
}

// 2^x for |x| < 0.05, to double precision.
inline D4 exp2Small (D4 x) noexcept
{
    const auto y = x * splatD (0.69314718055994530942);
    auto p = splatD (1.0 / 40320.0);
    p = mulAdd (p, y, splatD (1.0 / 5040.0));
    p = mulAdd (p, y, splatD (1.0 / 720.0));
    p = mulAdd (p, y, splatD (1.0 / 120.0));
    p = mulAdd (p, y, splatD (1.0 / 24.0));
    p = mulAdd (p, y, splatD (1.0 / 6.0));
    p = mulAdd (p, y, splatD (0.5));
    p = mulAdd (p, y, splatD (1.0));
    return mulAdd (p, y, splatD (1.0));
}

inline int roundUpToGroup (int count) noexcept { return (count + laneGroup - 1) / laneGroup * laneGroup; }

//==============================================================================
void driftFactorsKernel (const float* slowPhases, const float* randoms, double analogness, int count, double* drift)
{
    const auto slowDepth = splatD (analogness * 6.0);
    const auto randomDepth = splatD (analogness * 30.0);
    const auto perCent = splatD (1.0 / 1200.0);
    const auto padded = roundUpToGroup (count);

    // The slow phase moves little within a block: its sine follows from the sine and cosine
    // at the first sample, sin(s0 + d) = sin s0 cos d + cos s0 sin d, unless it wrapped.
    const double start = slowPhases[0];
    bool near = true;
    for (int i = 0; i < count; ++i)
    {
        const auto d = slowPhases[i] - start;
        near = near && d < 0.05 && d > -0.05;
    }

    if (! near)
    {
        for (int i = 0; i < padded; i += 4)
        {
            const auto cents = mulAdd (slowDepth, sinDouble (widen (slowPhases + i)), randomDepth * widen (randoms + i));
            storeD (drift + i, exp2Small (cents * perCent));
        }
        return;
    }

    const auto sin0 = splatD (firstLane (sinDouble (splatD (start))));
    const auto cos0 = splatD (firstLane (sinDouble (splatD (start + 1.57079632679489661923))));
    const auto origin = splatD (start);
    for (int i = 0; i < padded; i += 4)
    {
        const auto d = widen (slowPhases + i) - origin;
        const auto d2 = d * d;
        const auto cosD = mulAdd (mulAdd (d2, splatD (1.0 / 24.0), splatD (-0.5)), d2, splatD (1.0));
        const auto sinD = mulAdd (mulAdd (mulAdd (d2, splatD (1.0 / 120.0), splatD (-1.0 / 6.0)), d2, splatD (0.0)), d, d);
        const auto sine = mulAdd (sin0, cosD, cos0 * sinD);
        const auto cents = mulAdd (slowDepth, sine, randomDepth * widen (randoms + i));
        storeD (drift + i, exp2Small (cents * perCent));
    }
}

//==============================================================================
// One sample of level smoothing for one group of lanes.
inline F8 smoothStep (F8 level, F8 target, F8 decay, F8 keep, F8 share) noexcept
{
    const auto decayed = level * decay;
    const auto risen = mulAdd (decayed, keep, target * share);
    return select (greater (target, decayed), risen, decayed);
}

// Partial lanes, sample by sample, all groups together (their recurrences run side by side).
void smoothPartialLevels (const LevelRun& run)
{
    constexpr size_t mostGroups = 4;
    const auto decay = splat (run.decay);
    const auto groups = static_cast<size_t> (run.lanes / laneGroup < 4 ? run.lanes / laneGroup : 4);
    F8 level[mostGroups], target[mostGroups], lfo[mostGroups], lfoKeep[mostGroups], lfoStep[mostGroups];
    for (size_t g = 0; g < groups; ++g)
    {
        const auto lane = static_cast<int> (g) * laneGroup;
        level[g] = load (run.levels + lane);
        target[g] = run.targets != nullptr ? load (run.targets + lane) : splat (0.0f);
        lfo[g] = load (run.lfoLevels + lane);
        lfoKeep[g] = load (run.lfoKeeps + lane);
        lfoStep[g] = load (run.lfoSteps + lane);
    }

    for (int n = 0; n < run.samples; ++n)
    {
        const auto share = n < run.fastSamples ? run.fastShare : run.slowShare;
        const auto keep = splat (1.0f - share), gain = splat (share);
        for (size_t g = 0; g < groups; ++g)
        {
            const auto lane = static_cast<int> (g) * laneGroup;
            if (run.targetsPerSample != nullptr)
                target[g] = load (run.targetsPerSample + n * run.lanes + lane);
            level[g] = smoothStep (level[g], target[g], decay, keep, gain);
            lfo[g] = mulAdd (lfo[g], lfoKeep[g], lfoStep[g]);
            store (run.amplitudes + n * run.lanes + lane, level[g] * lfo[g]);
        }
    }

    for (size_t g = 0; g < groups; ++g)
    {
        const auto lane = static_cast<int> (g) * laneGroup;
        store (run.levels + lane, level[g]);
        store (run.lfoLevels + lane, lfo[g]);
    }
}

// Four-float helpers for a filter's two state values.
#if PALLASTRA_VOICE_WIDE
inline __m128 lowHalf (F8 a) noexcept { return _mm256_castps256_ps128 (a.v); }
inline __m128 mulAdd4 (__m128 a, __m128 b, __m128 c) noexcept { return _mm_fmadd_ps (a, b, c); }
inline F8 splatFirst (__m128 a) noexcept { return { _mm256_broadcastss_ps (a) }; }
inline F8 splatSecond (__m128 a) noexcept { return { _mm256_broadcastss_ps (_mm_movehdup_ps (a)) }; }
#else
inline __m128 lowHalf (F8 a) noexcept { return a.lo; }
inline __m128 mulAdd4 (__m128 a, __m128 b, __m128 c) noexcept { return _mm_add_ps (_mm_mul_ps (a, b), c); }
inline F8 splatFirst (__m128 a) noexcept
{
    const auto first = _mm_shuffle_ps (a, a, 0x00);
    return { first, first };
}
inline F8 splatSecond (__m128 a) noexcept
{
    const auto second = _mm_shuffle_ps (a, a, 0x55);
    return { second, second };
}
#endif

// A fixed-coefficient filter stepped eight samples at a time through its block form. The
// inputs are broadcast one by one; the same broadcasts, in four-float lanes, give the state
// after the eight samples, so nothing is summed across lanes. The inputs' terms run in two
// chains; only the state's own terms wait on the block before.
struct FilterBlocks
{
    F8 fromInput[laneGroup];
    F8 fromState1, fromState2;
    __m128 toState[laneGroup];  // (s1, s2, 0, 0) after eight samples from each input
    __m128 keep1, keep2;        // (s1, s2, 0, 0) after eight samples from each state value
    __m128 state;               // (s1, s2, 0, 0)

    FilterBlocks (const FilterBlockForm& form, const float* s) noexcept
    {
        for (size_t i = 0; i < static_cast<size_t> (laneGroup); ++i)
        {
            fromInput[i] = load (form.fromInput[i]);
            toState[i] = _mm_setr_ps (form.toState1[i], form.toState2[i], 0.0f, 0.0f);
        }
        fromState1 = load (form.fromState1);
        fromState2 = load (form.fromState2);
        keep1 = _mm_setr_ps (form.stateMap[0], form.stateMap[2], 0.0f, 0.0f);
        keep2 = _mm_setr_ps (form.stateMap[1], form.stateMap[3], 0.0f, 0.0f);
        state = _mm_setr_ps (s[0], s[1], 0.0f, 0.0f);
    }

    // The outputs for the eight inputs at `in`.
    F8 step (const float* in) noexcept
    {
        F8 x[laneGroup];
        for (size_t i = 0; i < static_cast<size_t> (laneGroup); ++i)
            x[i] = splat (in[i]);
        auto y0 = fromInput[0] * x[0], y1 = fromInput[1] * x[1];
        auto t0 = _mm_mul_ps (toState[0], lowHalf (x[0])), t1 = _mm_mul_ps (toState[1], lowHalf (x[1]));
        for (size_t i = 2; i < static_cast<size_t> (laneGroup); i += 2)
        {
            y0 = mulAdd (fromInput[i], x[i], y0);
            y1 = mulAdd (fromInput[i + 1], x[i + 1], y1);
            t0 = mulAdd4 (toState[i], lowHalf (x[i]), t0);
            t1 = mulAdd4 (toState[i + 1], lowHalf (x[i + 1]), t1);
        }
        const auto s1 = splatFirst (state), s2 = splatSecond (state);
        state = _mm_add_ps (mulAdd4 (keep1, lowHalf (s1), t0), mulAdd4 (keep2, lowHalf (s2), t1));
        return mulAdd (fromState1, s1, y0) + mulAdd (fromState2, s2, y1);
    }

    void storeState (float* s) const noexcept
    {
        s[0] = _mm_cvtss_f32 (state);
        s[1] = _mm_cvtss_f32 (_mm_shuffle_ps (state, state, 0x55));
    }
};

void filterBlocksKernel (const FilterBlockForm& form, float* state, const float* in, float* out, int count)
{
    FilterBlocks filter (form, state);
    for (int n = 0; n < count; n += laneGroup)
        store (out + n, filter.step (in + n));
    filter.storeState (state);
}

// Noise lanes: levels smoothed sample by sample, all groups together, into the two shares.
void smoothNoiseLevels (const LevelRun& run)
{
    constexpr int mostGroups = 4;
    const auto decay = splat (run.decay);
    const auto keep = splat (1.0f - run.slowShare);
    const auto share = splat (run.slowShare);
    const auto groups = run.lanes / laneGroup < mostGroups ? run.lanes / laneGroup : mostGroups;
    F8 level[mostGroups], target[mostGroups], low[mostGroups], high[mostGroups];
    for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
    {
        const auto lane = static_cast<int> (g) * laneGroup;
        level[g] = load (run.levels + lane);
        target[g] = load (run.targets + lane);
        low[g] = load (run.lowWeights + lane);
        high[g] = load (run.highWeights + lane);
    }

    for (int n = 0; n < run.samples; ++n)
    {
        auto lowSum = splat (0.0f), highSum = splat (0.0f);
        for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
        {
            if (run.targetsPerSample != nullptr)
                target[g] = load (run.targetsPerSample + n * run.lanes + static_cast<int> (g) * laneGroup);
            level[g] = smoothStep (level[g], target[g], decay, keep, share);
            lowSum = mulAdd (level[g], low[g], lowSum);
            highSum = mulAdd (level[g], high[g], highSum);
        }
        run.lowShares[n] = sum (lowSum);
        run.highShares[n] = sum (highSum);
    }

    for (size_t g = 0; g < static_cast<size_t> (groups); ++g)
        store (run.levels + static_cast<int> (g) * laneGroup, level[g]);
}

void smoothLevelsKernel (const LevelRun& run)
{
    if (run.lowShares != nullptr)
        smoothNoiseLevels (run);
    else
        smoothPartialLevels (run);
}

//==============================================================================

// sin(step) and 2 sin^2(step / 2) of eight lanes' steps, in double precision, rounded.
struct StepTerms
{
    F8 ofCos, ofSin;
};

inline StepTerms stepTerms (const double* steps) noexcept
{
    D4 ofCos[2], ofSin[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto half = sinCosQuarterTurn (loadD (steps + 4 * i) * splatD (0.5));
        const auto twiceSin = splatD (2.0) * half.sin;
        ofCos[i] = twiceSin * half.cos;
        ofSin[i] = twiceSin * half.sin;
    }
    return { narrowBoth (ofCos[0], ofCos[1]), narrowBoth (ofSin[0], ofSin[1]) };
}

// With h = step / 2: the coefficient 4 sin^2 h, and the rise
// sin p - sin(p - step) = 2 sin h cos(p - h) = sin(step) cos p + 2 sin^2 h sin p.
void startBankKernel (const BankStart& start, SineBank& bank)
{
    for (int g = 0; g < start.lanes; g += laneGroup)
    {
        const auto terms = stepTerms (start.steps + g);
        store (bank.coefficients + g, terms.ofSin + terms.ofSin);
        if (bank.stepSines != nullptr)
            store (bank.stepSines + g, terms.ofCos);
        const auto p = sinCos (narrowBoth (loadD (start.phases + g), loadD (start.phases + g + 4)));
        store (bank.x + g, p.sin);
        store (bank.y + g, mulAdd (terms.ofCos, p.cos, terms.ofSin * p.sin));
    }
}

// Adds each sample's lane sum, step (n) for n along the run, into the bank's output (or, for
// the first lanes of a replacing bank, writes it). The sums are reduced eight samples at a
// time in a block of their own, indexed by constants, so the eight stay in registers rather
// than in memory.
template <typename Step>
inline void addLaneSums (const SineBank& bank, int firstLane, Step& step) noexcept
{
    const auto replace = bank.replace && firstLane == 0;
    const auto whole = bank.samples - bank.samples % laneGroup;
    for (int n = 0; n < whole; n += laneGroup)
    {
        F8 pending[laneGroup];
        for (int j = 0; j < laneGroup; ++j)
            pending[j] = step (n + j);
        auto* out = bank.out + n;
        const auto sums = sumsOf (pending);
        store (out, replace ? sums : load (out) + sums);
    }
    for (int n = whole; n < bank.samples; ++n)
        bank.out[n] = (replace ? 0.0f : bank.out[n]) + sum (step (n));
}

// One lane group's amplitude at sample n, by the kind of the bank.
template <BankAmplitudes::Kind kind>
struct AmplitudeOf
{
    F8 rest, rising, falling, switchAt, lfoTarget, lfoGap;

    void start (const BankAmplitudes& a, int lane) noexcept
    {
        rest = load (a.rest + lane);
        lfoTarget = load (a.lfoTarget + lane);
        lfoGap = load (a.lfoGap + lane);
        if (kind == BankAmplitudes::settled)
        {
            // rest x (target + gap x decay) as one multiply-add per sample.
            lfoGap = rest * lfoGap;
            lfoTarget = rest * lfoTarget;
            return;
        }
        rising = load (a.rising + lane);
        falling = load (a.falling + lane);
        if (kind == BankAmplitudes::switching)
            switchAt = load (a.switchAt + lane);
    }

    F8 at (const BankAmplitudes& a, int n, F8 sample) const noexcept
    {
        const auto lfoDecay = splat (a.lfoDecay[n]);
        if (kind == BankAmplitudes::settled)
            return mulAdd (lfoGap, lfoDecay, lfoTarget);
        const auto falls = falling * splat (a.fall[n]);
        const auto rises = mulAdd (rising, splat (a.rise[n]), rest);
        const auto level = kind == BankAmplitudes::switching ? select (greater (switchAt, sample), falls, rises) : rises + falls;
        return level * mulAdd (lfoGap, lfoDecay, lfoTarget);
    }
};

// y[n+1] = y[n] - c x[n], x[n+1] = x[n] + y[n+1] keeps x[n] = sin(phase + n step) (exactly, in
// exact arithmetic, for c = 4 sin^2(step / 2)) at one multiply-add and one add per lane and
// sample. It is the second-order recurrence x[n+1] = (2 - c) x[n] - x[n-1] carried as x and
// its difference y, whose rounding errors stay those of a rotation by the step at every step
// (the recurrence's own grow like 1/sin(step)); the add leaves the multiply-add units free.
template <size_t groups, BankAmplitudes::Kind kind>
void renderBankGroups (const SineBank& bank, int firstLane)
{
    F8 x[groups], y[groups], c[groups];
    for (size_t g = 0; g < groups; ++g)
    {
        const auto lane = firstLane + static_cast<int> (g) * laneGroup;
        x[g] = load (bank.x + lane);
        y[g] = load (bank.y + lane);
        c[g] = load (bank.coefficients + lane);
    }

    const auto& a = bank.amplitude;
    AmplitudeOf<kind> amplitude[groups];
    if (kind != BankAmplitudes::array)
        for (size_t g = 0; g < groups; ++g)
            amplitude[g].start (a, firstLane + static_cast<int> (g) * laneGroup);
    const auto* amplitudes = a.amplitudes + firstLane;

    // One sample: the lanes' sum, then every lane a step on.
    auto step = [&] (int n) noexcept {
        F8 acc;
        if (kind == BankAmplitudes::array)
        {
            acc = x[0] * load (amplitudes);
            for (size_t g = 1; g < groups; ++g)
                acc = mulAdd (x[g], load (amplitudes + static_cast<int> (g) * laneGroup), acc);
            amplitudes += a.stride;
        }
        else
        {
            const auto sample = splat (static_cast<float> (n));
            acc = x[0] * amplitude[0].at (a, n, sample);
            for (size_t g = 1; g < groups; ++g)
                acc = mulAdd (x[g], amplitude[g].at (a, n, sample), acc);
        }

        for (size_t g = 0; g < groups; ++g)
        {
            y[g] = negMulAdd (c[g], x[g], y[g]);
            x[g] = x[g] + y[g];
        }
        return acc;
    };

    addLaneSums (bank, firstLane, step);

    for (size_t g = 0; g < groups; ++g)
    {
        const auto lane = firstLane + static_cast<int> (g) * laneGroup;
        store (bank.x + lane, x[g]);
        store (bank.y + lane, y[g]);
    }
}

template <BankAmplitudes::Kind kind>
void renderBankOfKind (const SineBank& bank)
{
#if PALLASTRA_VOICE_WIDE
    constexpr int mostGroups = 4;
#else
    constexpr int mostGroups = 2;  // sixteen registers hold no more
#endif
    int lane = 0;
    while (lane < bank.lanes)
    {
        const auto remaining = (bank.lanes - lane) / laneGroup;
        const auto groups = remaining < mostGroups ? remaining : mostGroups;
        switch (groups)
        {
            case 4: renderBankGroups<4, kind> (bank, lane); break;
            case 3: renderBankGroups<3, kind> (bank, lane); break;
            case 2: renderBankGroups<2, kind> (bank, lane); break;
            default: renderBankGroups<1, kind> (bank, lane); break;
        }
        lane += groups * laneGroup;
    }
}

// Settled lanes sound at rest x (target + gap x decay[n]). Scaling each lane's recurrence by
// a = rest x target makes its sum of x the first term; the second is the sum of x x gap / target,
// times decay[n] once per sample. That saves a multiply per lane and sample.
template <size_t groups>
void renderSettledGroups (const SineBank& bank, int firstLane)
{
    const auto& a = bank.amplitude;
    F8 x[groups], y[groups], c[groups], share[groups];
    for (size_t g = 0; g < groups; ++g)
    {
        const auto lane = firstLane + static_cast<int> (g) * laneGroup;
        const auto scale = a.scaled ? splat (1.0f) : load (a.rest + lane) * load (a.lfoTarget + lane);
        x[g] = load (bank.x + lane) * scale;
        y[g] = load (bank.y + lane) * scale;
        c[g] = load (bank.coefficients + lane);
        const auto target = load (a.lfoTarget + lane);
        share[g] = select (greater (absolute (target), splat (0.0f)), load (a.lfoGap + lane) / target, splat (0.0f));
    }

    auto step = [&] (int n) noexcept {
        auto steady = x[0];
        auto decaying = x[0] * share[0];
        for (size_t g = 1; g < groups; ++g)
        {
            steady = steady + x[g];
            decaying = mulAdd (x[g], share[g], decaying);
        }
        for (size_t g = 0; g < groups; ++g)
        {
            y[g] = negMulAdd (c[g], x[g], y[g]);
            x[g] = x[g] + y[g];
        }
        return mulAdd (decaying, splat (a.lfoDecay[n]), steady);
    };

    addLaneSums (bank, firstLane, step);

    // The state as it stands, scaled, for a run that goes on from here.
    for (size_t g = 0; g < groups; ++g)
    {
        const auto lane = firstLane + static_cast<int> (g) * laneGroup;
        store (bank.x + lane, x[g]);
        store (bank.y + lane, y[g]);
    }
}

void renderSettledBank (const SineBank& bank)
{
#if PALLASTRA_VOICE_WIDE
    constexpr int mostGroups = 4;
#else
    constexpr int mostGroups = 2;
#endif
    int lane = 0;
    while (lane < bank.lanes)
    {
        const auto remaining = (bank.lanes - lane) / laneGroup;
        const auto groups = remaining < mostGroups ? remaining : mostGroups;
        switch (groups)
        {
            case 4: renderSettledGroups<4> (bank, lane); break;
            case 3: renderSettledGroups<3> (bank, lane); break;
            case 2: renderSettledGroups<2> (bank, lane); break;
            default: renderSettledGroups<1> (bank, lane); break;
        }
        lane += groups * laneGroup;
    }
}

void renderBankKernel (const SineBank& bank)
{
    // Padding lanes are silent copies at phase 0 and stay zero whatever their scale.
    if (bank.amplitude.kind == BankAmplitudes::settled && bank.amplitude.foldable)
    {
        renderSettledBank (bank);
        return;
    }

    switch (bank.amplitude.kind)
    {
        case BankAmplitudes::settled: renderBankOfKind<BankAmplitudes::settled> (bank); break;
        case BankAmplitudes::moving: renderBankOfKind<BankAmplitudes::moving> (bank); break;
        case BankAmplitudes::switching: renderBankOfKind<BankAmplitudes::switching> (bank); break;
        case BankAmplitudes::array: renderBankOfKind<BankAmplitudes::array> (bank); break;
    }
}

void advancePhasesKernel (double* phases, const double* multipliers, double amount, int lanes)
{
    const auto twoPi = splatD (6.28318530717958647693), perTurn = splatD (1.0 / 6.28318530717958647693);
    const auto step = splatD (amount);
    for (int i = 0; i < lanes; i += 4)
    {
        auto phase = mulAdd (loadD (multipliers + i), step, loadD (phases + i));
        phase = negMulAdd (floorOf (phase * perTurn), twoPi, phase);
        // Rounding can leave a hair outside 0..2 pi.
        phase = select (lessThan (phase, splatD (0.0)), phase + twoPi, phase);
        phase = select (greaterOrEqual (phase, twoPi), phase - twoPi, phase);
        storeD (phases + i, phase);
    }
}

//==============================================================================
void sinesKernel (const float* in, int count, float* out)
{
    for (int i = 0; i < roundUpToGroup (count); i += laneGroup)
        store (out + i, sinCos (load (in + i)).sin);
}

void panGainsKernel (const float* pans, int count, float* left, float* right)
{
    for (int i = 0; i < roundUpToGroup (count); i += laneGroup)
    {
        const auto gains = sinCos (load (pans + i) * splat (1.57079632679489662f));
        store (left + i, gains.cos);
        store (right + i, gains.sin);
    }
}

void saturateKernel (const float* in, const float* gains, int count, float* out)
{
    for (int i = 0; i < roundUpToGroup (count); i += laneGroup)
        store (out + i, tanhOf (load (in + i)) * load (gains + i));
}

//==============================================================================
// The draws' top 24 bits less 2^23: (2u - 1) x 2^23 for u = (top 24 bits) / 2^24, exactly.
#if PALLASTRA_VOICE_WIDE
inline F8 centredDraws (const int* bits) noexcept
{
    const auto i = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (bits));
    return { _mm256_cvtepi32_ps (_mm256_sub_epi32 (_mm256_srli_epi32 (i, 8), _mm256_set1_epi32 (1 << 23))) };
}
#else
inline __m128 centredDraws4 (const int* bits) noexcept
{
    const auto i = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bits));
    return _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (i, 8), _mm_set1_epi32 (1 << 23)));
}
inline F8 centredDraws (const int* bits) noexcept { return { centredDraws4 (bits), centredDraws4 (bits + 4) }; }
#endif

inline F8 loadOr (const float* values, int n, F8 constant) noexcept { return values != nullptr ? load (values + n) : constant; }

// tanh(mix) x amplitude for `count` samples from `begin` into `saturated`, several groups at a
// time so that their saturations overlap.
template <bool shareArrays, bool draws>
void saturateMix (const VoiceOutput& o, int begin, int count, float* saturated) noexcept
{
#if PALLASTRA_VOICE_WIDE
    constexpr size_t together = 4;
#else
    constexpr size_t together = 2;  // sixteen registers hold no more
#endif
    const auto tenth = splat (0.1f), noiseGain = splat (o.noiseGain);
    const auto noiseLevel = splat (o.noiseLevel * (1.0f / 8388608.0f));
    const auto lowShare = splat (o.lowShare), highShare = splat (o.highShare);
    // In locals: the writes could otherwise alias them and have them read again.
    const auto *base = o.base + begin, *partials = o.partials + begin, *lowNoise = o.lowNoise + begin, *highNoise = o.highNoise + begin;
    const auto *lowShares = o.lowShares + (shareArrays ? begin : 0), *highShares = o.highShares + (shareArrays ? begin : 0);
    const auto* randomBits = o.randomBits + (draws ? begin : 0);
    const auto* amplitudes = o.amplitudes + begin;
    const auto amplitudeSamples = o.amplitudeSamples - begin;
    const auto steadyAmplitude = splat (o.amplitude);
    auto amplitudeAt = [&] (int n) { return n < amplitudeSamples ? load (amplitudes + n) : steadyAmplitude; };

    auto mixAt = [&] (int n) {
        const auto low = load (lowNoise + n) * (shareArrays ? load (lowShares + n) : lowShare);
        const auto noise = mulAdd (load (highNoise + n), shareArrays ? load (highShares + n) : highShare, low);
        auto mix = mulAdd (tenth, load (partials + n), tenth * load (base + n));
        mix = mulAdd (noiseGain, noise, mix);
        return draws ? mulAdd (noiseLevel, centredDraws (randomBits + n), mix) : mix;
    };

    int j = 0;
    constexpr int stride = static_cast<int> (together) * laneGroup;
    for (; j + stride <= count; j += stride)
    {
        F8 mix[together];
        for (size_t k = 0; k < together; ++k)
            mix[k] = mixAt (j + static_cast<int> (k) * laneGroup);
        tanhOfEach<together> (mix);
        for (size_t k = 0; k < together; ++k)
        {
            const auto n = j + static_cast<int> (k) * laneGroup;
            store (saturated + n, mix[k] * amplitudeAt (n));
        }
    }
    for (; j < count; j += laneGroup)
        store (saturated + j, tanhOf (mixAt (j)) * amplitudeAt (j));
}

// A piece at a time: first the saturated mix of the piece (no sample waits on another), then
// the filter and the write (where the filter's state carries from block to block).
void renderOutputKernel (const VoiceOutput& o)
{
    constexpr int piece = 64;
    alignas (32) float saturated[piece];
    const auto shareArrays = o.lowShares != nullptr && o.highShares != nullptr;
    const auto draws = o.randomBits != nullptr;
    const auto saturate = shareArrays ? (draws ? saturateMix<true, true> : saturateMix<true, false>)
                                      : (draws ? saturateMix<false, true> : saturateMix<false, false>);
    FilterBlocks filter (*o.filter, o.filterState);
    const auto leftGain = splat (o.leftGain), rightGain = splat (o.rightGain);
    const auto *leftGains = o.leftGains, *rightGains = o.rightGains;
    auto *left = o.left, *right = o.right;

    for (int begin = 0; begin < o.samples; begin += piece)
    {
        const auto count = o.samples - begin < piece ? o.samples - begin : piece;
        saturate (o, begin, count, saturated);
        for (int j = 0; j < count; j += laneGroup)
        {
            const auto n = begin + j;
            const auto y = filter.step (saturated + j);
            store (left + n, mulAdd (y, loadOr (leftGains, n, leftGain), load (left + n)));
            if (right != nullptr)
                store (right + n, mulAdd (y, loadOr (rightGains, n, rightGain), load (right + n)));
        }
    }
    filter.storeState (o.filterState);
}

//==============================================================================
// The rise over the old step is A cos p + B sin p, with A = sin(step) and B = 2 sin^2(step / 2)
// = coefficient / 2; over the new step it is A' cos p + B' sin p, that is
// (A' / A) rise + (B' - B A' / A) sin p.
void continueBankKernel (const BankStart& start, SineBank& bank)
{
    for (int g = 0; g < start.lanes; g += laneGroup)
    {
        const auto terms = stepTerms (start.steps + g);
        const auto oldSine = load (bank.stepSines + g), newSine = terms.ofCos;
        const auto ratio = select (greater (oldSine, splat (0.0f)), newSine / oldSine, splat (0.0f));
        const auto offset = negMulAdd (ratio, splat (0.5f) * load (bank.coefficients + g), terms.ofSin);
        store (bank.y + g, mulAdd (ratio, load (bank.y + g), offset * load (bank.x + g)));
        store (bank.coefficients + g, terms.ofSin + terms.ofSin);
        store (bank.stepSines + g, newSine);
    }
}
