// Eight-float and four-double vector types for the voice kernels. Included only by the kernel
// builds (VoiceKernels*.cpp), after <immintrin.h> and inside an anonymous namespace, with
// PALLASTRA_VOICE_WIDE set to 1 for the AVX2 and FMA build and 0 for the baseline build, so
// that each build's helpers stay its own.

#if PALLASTRA_VOICE_WIDE

struct F8
{
    __m256 v;
};
struct D4
{
    __m256d v;
};
using M8 = F8;  // lane masks are all-ones or all-zeros floats

inline F8 load (const float* p) noexcept { return { _mm256_loadu_ps (p) }; }
inline void store (float* p, F8 a) noexcept { _mm256_storeu_ps (p, a.v); }
inline F8 splat (float a) noexcept { return { _mm256_set1_ps (a) }; }
inline F8 operator+ (F8 a, F8 b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
inline F8 operator- (F8 a, F8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
inline F8 operator* (F8 a, F8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
inline F8 operator/ (F8 a, F8 b) noexcept { return { _mm256_div_ps (a.v, b.v) }; }
// Rounds once, after the addition; the baseline build rounds the product as well, so last bits can
// differ. With a = b = 1 + 2^-12 and c = -(1 + 2^-11) this gives 2^-24, while the baseline gives
// 0.
inline F8 mulAdd (F8 a, F8 b, F8 c) noexcept { return { _mm256_fmadd_ps (a.v, b.v, c.v) }; }     // a b + c
inline F8 negMulAdd (F8 a, F8 b, F8 c) noexcept { return { _mm256_fnmadd_ps (a.v, b.v, c.v) }; }  // c - a b
// If either lane is NaN the instruction returns b, so the argument order matters: max (x, splat
// (0.0f)) turns a NaN x into 0, but max (splat (0.0f), x) passes it on. min behaves the same way.
inline F8 max (F8 a, F8 b) noexcept { return { _mm256_max_ps (a.v, b.v) }; }
inline F8 min (F8 a, F8 b) noexcept { return { _mm256_min_ps (a.v, b.v) }; }
inline M8 greater (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }
// The blend looks at just the sign bit of each mask lane, whereas the baseline build combines all
// 32 bits; a mask must therefore be all-ones or all-zeros to give the same result in both.
inline F8 select (M8 mask, F8 a, F8 b) noexcept { return { _mm256_blendv_ps (b.v, a.v, mask.v) }; }
inline F8 bitAnd (F8 a, F8 b) noexcept { return { _mm256_and_ps (a.v, b.v) }; }
inline F8 bitXor (F8 a, F8 b) noexcept { return { _mm256_xor_ps (a.v, b.v) }; }
inline F8 absolute (F8 a) noexcept { return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) }; }
// Yields +0 or -0 per lane. Passing that to bitXor with another vector flips that vector's sign
// where a was negative, without a branch.
inline F8 signOf (F8 a) noexcept { return { _mm256_and_ps (_mm256_set1_ps (-0.0f), a.v) }; }
// Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. The mode is fixed in the
// instruction, so the thread's rounding setting has no effect here.
inline F8 roundNearest (F8 a) noexcept { return { _mm256_round_ps (a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) } ; }
// Bit `bit` of a whole-valued float (|a| < 2^22) moved to the sign position, other bits zero.
template <int bit>
inline F8 bitAsSign (F8 whole) noexcept
{
    // The shift brings the wanted bit to position 31 and pushes higher ones out; the AND then
    // drops the lower ones. For 3 and bit 1, 3 << 30 is 0xC0000000, which leaves 0x80000000, the
    // pattern of -0.0f.
    const auto i = _mm256_slli_epi32 (_mm256_cvtps_epi32 (whole.v), 31 - bit);
    return { _mm256_and_ps (_mm256_castsi256_ps (i), _mm256_set1_ps (-0.0f)) };
}
// All-ones where bit `bit` of a whole-valued float is set.
template <int bit>
inline M8 bitMask (F8 whole) noexcept
{
    // The arithmetic right shift copies the top bit over the whole lane. For 5 and bit 2, 5 << 29
    // is 0xA0000000 and becomes all ones; for bit 1, 5 << 30 is 0x40000000 and becomes zero.
    const auto i = _mm256_srai_epi32 (_mm256_slli_epi32 (_mm256_cvtps_epi32 (whole.v), 31 - bit), 31);
    return { _mm256_castsi256_ps (i) };
}
// 2^n for whole-valued floats n in -126..127.
inline F8 powerOfTwo (F8 whole) noexcept
{
    // Builds the float directly: n + 127 is the biased exponent, bits 23 to 30, with a zero
    // mantissa. 3 gives 130 << 23, which is 8.0f. Just outside the range, -127 yields 0 and 128
    // yields infinity.
    const auto i = _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvtps_epi32 (whole.v), _mm256_set1_epi32 (127)), 23);
    return { _mm256_castsi256_ps (i) };
}
inline float sum (F8 a) noexcept
{
    // Folds eight lanes to four, two and one. Both builds add in the same order, ((0+4)+(2+6)) +
    // ((1+5)+(3+7)), which keeps their rounding alike.
    auto s = _mm_add_ps (_mm256_castps256_ps128 (a.v), _mm256_extractf128_ps (a.v, 1));
    s = _mm_add_ps (s, _mm_movehl_ps (s, s));
    s = _mm_add_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

// The sums of eight vectors: lane j of the result is the sum of the lanes of v[j].
inline F8 sumsOf (const F8* v) noexcept
{
    // Horizontal adds pair neighbours inside each 128-bit half, so after two rounds u0 holds the
    // lower-half sums of v[0] to v[3] in its low half and their upper-half sums in its high half;
    // u1 does so for v[4] to v[7].
    const auto t0 = _mm256_hadd_ps (v[0].v, v[1].v), t1 = _mm256_hadd_ps (v[2].v, v[3].v);
    const auto t2 = _mm256_hadd_ps (v[4].v, v[5].v), t3 = _mm256_hadd_ps (v[6].v, v[7].v);
    const auto u0 = _mm256_hadd_ps (t0, t1), u1 = _mm256_hadd_ps (t2, t3);
    // 0x20 joins the two low halves and 0x31 the two high halves, which puts the partial sums in
    // the order of v before the last add. The grouping of additions differs from the baseline's,
    // so last bits may too.
    return { _mm256_add_ps (_mm256_permute2f128_ps (u0, u1, 0x20), _mm256_permute2f128_ps (u0, u1, 0x31)) };
}

inline D4 loadD (const double* p) noexcept { return { _mm256_loadu_pd (p) }; }
inline void storeD (double* p, D4 a) noexcept { _mm256_storeu_pd (p, a.v); }
inline D4 splatD (double a) noexcept { return { _mm256_set1_pd (a) }; }
inline D4 operator+ (D4 a, D4 b) noexcept { return { _mm256_add_pd (a.v, b.v) }; }
inline D4 operator- (D4 a, D4 b) noexcept { return { _mm256_sub_pd (a.v, b.v) }; }
inline D4 operator* (D4 a, D4 b) noexcept { return { _mm256_mul_pd (a.v, b.v) }; }
inline D4 mulAdd (D4 a, D4 b, D4 c) noexcept { return { _mm256_fmadd_pd (a.v, b.v, c.v) }; }
inline D4 negMulAdd (D4 a, D4 b, D4 c) noexcept { return { _mm256_fnmadd_pd (a.v, b.v, c.v) }; }
inline D4 roundNearest (D4 a) noexcept { return { _mm256_round_pd (a.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC) }; }
inline D4 floorOf (D4 a) noexcept { return { _mm256_floor_pd (a.v) }; }
inline D4 lessThan (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_LT_OQ) }; }
inline D4 greaterOrEqual (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_GE_OQ) }; }
inline double firstLane (D4 a) noexcept { return _mm256_cvtsd_f64 (a.v); }
inline D4 bitAnd (D4 a, D4 b) noexcept { return { _mm256_and_pd (a.v, b.v) }; }
inline D4 bitXor (D4 a, D4 b) noexcept { return { _mm256_xor_pd (a.v, b.v) }; }
inline D4 select (D4 mask, D4 a, D4 b) noexcept { return { _mm256_blendv_pd (b.v, a.v, mask.v) }; }
inline D4 equal (D4 a, D4 b) noexcept { return { _mm256_cmp_pd (a.v, b.v, _CMP_EQ_OQ) }; }
// Four doubles from four floats.
inline D4 widen (const float* p) noexcept { return { _mm256_cvtps_pd (_mm_loadu_ps (p)) }; }
// Eight floats from two sets of four doubles, in registers: halves stored one by one and read
// back whole would wait for each store to leave the store queue.
inline F8 narrowBoth (D4 low, D4 high) noexcept
{
    return { _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low.v)), _mm256_cvtpd_ps (high.v), 1) };
}

#else

struct F8
{
    __m128 lo, hi;
};
struct D4
{
    __m128d lo, hi;
};
using M8 = F8;

inline F8 load (const float* p) noexcept { return { _mm_loadu_ps (p), _mm_loadu_ps (p + 4) }; }
inline void store (float* p, F8 a) noexcept
{
    _mm_storeu_ps (p, a.lo);
    _mm_storeu_ps (p + 4, a.hi);
}
inline F8 splat (float a) noexcept { return { _mm_set1_ps (a), _mm_set1_ps (a) }; }
inline F8 operator+ (F8 a, F8 b) noexcept { return { _mm_add_ps (a.lo, b.lo), _mm_add_ps (a.hi, b.hi) }; }
inline F8 operator- (F8 a, F8 b) noexcept { return { _mm_sub_ps (a.lo, b.lo), _mm_sub_ps (a.hi, b.hi) }; }
inline F8 operator* (F8 a, F8 b) noexcept { return { _mm_mul_ps (a.lo, b.lo), _mm_mul_ps (a.hi, b.hi) }; }
inline F8 operator/ (F8 a, F8 b) noexcept { return { _mm_div_ps (a.lo, b.lo), _mm_div_ps (a.hi, b.hi) }; }
inline F8 mulAdd (F8 a, F8 b, F8 c) noexcept { return a * b + c; }
inline F8 negMulAdd (F8 a, F8 b, F8 c) noexcept { return c - a * b; }
inline F8 max (F8 a, F8 b) noexcept { return { _mm_max_ps (a.lo, b.lo), _mm_max_ps (a.hi, b.hi) }; }
inline F8 min (F8 a, F8 b) noexcept { return { _mm_min_ps (a.lo, b.lo), _mm_min_ps (a.hi, b.hi) }; }
inline M8 greater (F8 a, F8 b) noexcept { return { _mm_cmpgt_ps (a.lo, b.lo), _mm_cmpgt_ps (a.hi, b.hi) }; }
// Bitwise choice, as SSE2 has no blend: a partly set mask lane would mix bits of a and b.
inline __m128 select4 (__m128 mask, __m128 a, __m128 b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
inline F8 select (M8 mask, F8 a, F8 b) noexcept { return { select4 (mask.lo, a.lo, b.lo), select4 (mask.hi, a.hi, b.hi) }; }
inline F8 bitAnd (F8 a, F8 b) noexcept { return { _mm_and_ps (a.lo, b.lo), _mm_and_ps (a.hi, b.hi) }; }
inline F8 bitXor (F8 a, F8 b) noexcept { return { _mm_xor_ps (a.lo, b.lo), _mm_xor_ps (a.hi, b.hi) }; }
inline F8 absolute (F8 a) noexcept
{
    const auto sign = _mm_set1_ps (-0.0f);
    return { _mm_andnot_ps (sign, a.lo), _mm_andnot_ps (sign, a.hi) };
}
inline F8 signOf (F8 a) noexcept
{
    const auto sign = _mm_set1_ps (-0.0f);
    return { _mm_and_ps (sign, a.lo), _mm_and_ps (sign, a.hi) };
}
// Round to nearest through the integer conversion (the default rounding mode); |a| < 2^31.
inline __m128 round4 (__m128 a) noexcept { return _mm_cvtepi32_ps (_mm_cvtps_epi32 (a)); }
// Lanes of 2^31 or more and NaN come out as -2^31, since the integer conversion returns that for
// what it cannot hold. Small negative values such as -0.3 give +0 where the wide build gives -0.
inline F8 roundNearest (F8 a) noexcept { return { round4 (a.lo), round4 (a.hi) }; }
template <int bit>
inline __m128 bit4 (__m128 whole) noexcept
{
    const auto i = _mm_slli_epi32 (_mm_cvtps_epi32 (whole), 31 - bit);
    return _mm_and_ps (_mm_castsi128_ps (i), _mm_set1_ps (-0.0f));
}
template <int bit>
inline F8 bitAsSign (F8 whole) noexcept { return { bit4<bit> (whole.lo), bit4<bit> (whole.hi) }; }
template <int bit>
inline __m128 mask4 (__m128 whole) noexcept
{
    return _mm_castsi128_ps (_mm_srai_epi32 (_mm_slli_epi32 (_mm_cvtps_epi32 (whole), 31 - bit), 31));
}
template <int bit>
inline M8 bitMask (F8 whole) noexcept { return { mask4<bit> (whole.lo), mask4<bit> (whole.hi) }; }
inline __m128 power4 (__m128 whole) noexcept
{
    return _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (_mm_cvtps_epi32 (whole), _mm_set1_epi32 (127)), 23));
}
inline F8 powerOfTwo (F8 whole) noexcept { return { power4 (whole.lo), power4 (whole.hi) }; }
inline float sum (F8 a) noexcept
{
    auto s = _mm_add_ps (a.lo, a.hi);
    s = _mm_add_ps (s, _mm_movehl_ps (s, s));
    s = _mm_add_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

// The sums of four vectors: lane j of the result is the sum of the lanes of v[j].
inline __m128 sums4 (__m128 a, __m128 b, __m128 c, __m128 d) noexcept
{
    // The macro overwrites its arguments, here the local copies: afterwards a holds lane 0 of all
    // four inputs, b lane 1 and so on, so adding the rows sums each input across.
    _MM_TRANSPOSE4_PS (a, b, c, d);
    return _mm_add_ps (_mm_add_ps (a, b), _mm_add_ps (c, d));
}
// The sums of eight vectors: lane j of the result is the sum of the lanes of v[j].
inline F8 sumsOf (const F8* v) noexcept
{
    const auto low = sums4 (_mm_add_ps (v[0].lo, v[0].hi), _mm_add_ps (v[1].lo, v[1].hi), _mm_add_ps (v[2].lo, v[2].hi), _mm_add_ps (v[3].lo, v[3].hi));
    const auto high = sums4 (_mm_add_ps (v[4].lo, v[4].hi), _mm_add_ps (v[5].lo, v[5].hi), _mm_add_ps (v[6].lo, v[6].hi), _mm_add_ps (v[7].lo, v[7].hi));
    return { low, high };
}

inline D4 loadD (const double* p) noexcept { return { _mm_loadu_pd (p), _mm_loadu_pd (p + 2) }; }
inline void storeD (double* p, D4 a) noexcept
{
    _mm_storeu_pd (p, a.lo);
    _mm_storeu_pd (p + 2, a.hi);
}
inline D4 splatD (double a) noexcept { return { _mm_set1_pd (a), _mm_set1_pd (a) }; }
inline D4 operator+ (D4 a, D4 b) noexcept { return { _mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi) }; }
inline D4 operator- (D4 a, D4 b) noexcept { return { _mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi) }; }
inline D4 operator* (D4 a, D4 b) noexcept { return { _mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi) }; }
inline D4 mulAdd (D4 a, D4 b, D4 c) noexcept { return a * b + c; }
inline D4 negMulAdd (D4 a, D4 b, D4 c) noexcept { return c - a * b; }
// The two doubles pass through 32-bit integers, so |a| must stay below about 2^31, a limit the
// wide build lacks; floor2 and floorOf inherit it.
inline __m128d round2 (__m128d a) noexcept { return _mm_cvtepi32_pd (_mm_cvtpd_epi32 (a)); }
inline D4 roundNearest (D4 a) noexcept { return { round2 (a.lo), round2 (a.hi) }; }
inline __m128d floor2 (__m128d a) noexcept
{
    // Rounding to nearest may land one too high, and then the mask keeps the 1.0 to subtract: 2.7
    // rounds to 3 and returns to 2, -1.2 rounds to -1 and goes to -2, while 2.3 is already 2.
    const auto rounded = round2 (a);
    return _mm_sub_pd (rounded, _mm_and_pd (_mm_cmpgt_pd (rounded, a), _mm_set1_pd (1.0)));
}
inline D4 floorOf (D4 a) noexcept { return { floor2 (a.lo), floor2 (a.hi) }; }
inline D4 lessThan (D4 a, D4 b) noexcept { return { _mm_cmplt_pd (a.lo, b.lo), _mm_cmplt_pd (a.hi, b.hi) }; }
inline D4 greaterOrEqual (D4 a, D4 b) noexcept { return { _mm_cmpge_pd (a.lo, b.lo), _mm_cmpge_pd (a.hi, b.hi) }; }
inline double firstLane (D4 a) noexcept { return _mm_cvtsd_f64 (a.lo); }
inline D4 bitAnd (D4 a, D4 b) noexcept { return { _mm_and_pd (a.lo, b.lo), _mm_and_pd (a.hi, b.hi) }; }
inline D4 bitXor (D4 a, D4 b) noexcept { return { _mm_xor_pd (a.lo, b.lo), _mm_xor_pd (a.hi, b.hi) }; }
inline __m128d select2 (__m128d mask, __m128d a, __m128d b) noexcept { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
inline D4 select (D4 mask, D4 a, D4 b) noexcept { return { select2 (mask.lo, a.lo, b.lo), select2 (mask.hi, a.hi, b.hi) }; }
inline D4 equal (D4 a, D4 b) noexcept { return { _mm_cmpeq_pd (a.lo, b.lo), _mm_cmpeq_pd (a.hi, b.hi) }; }
inline D4 widen (const float* p) noexcept
{
    const auto f = _mm_loadu_ps (p);
    // The conversion reads the two lower lanes, so movehl first brings lanes 2 and 3 down for hi.
    return { _mm_cvtps_pd (f), _mm_cvtps_pd (_mm_movehl_ps (f, f)) };
}
// Each conversion leaves its two floats in the lower lanes, and movelh puts the second pair above
// the first.
inline __m128 narrow4 (D4 a) noexcept { return _mm_movelh_ps (_mm_cvtpd_ps (a.lo), _mm_cvtpd_ps (a.hi)); }
inline F8 narrowBoth (D4 low, D4 high) noexcept { return { narrow4 (low), narrow4 (high) }; }

#endif
