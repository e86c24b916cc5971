#include "engine/PartialBank.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #define ORVESSANDRE_BANK_SSE2 1
 #include <emmintrin.h>
#else
 #define ORVESSANDRE_BANK_SSE2 0
#endif

// AVX2 is never assumed: its code is compiled for it function by function and only run
// where the CPU reports it.
#if ORVESSANDRE_BANK_SSE2 && (defined (__GNUC__) || defined (__clang__))
 #define ORVESSANDRE_BANK_AVX2 1
 #include <immintrin.h>
 #define ORVESSANDRE_AVX2_FUNCTION __attribute__ ((target ("avx2")))
#else
 #define ORVESSANDRE_BANK_AVX2 0
#endif

namespace
{
    using Table = TableOscillator::Table;

    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float two_pi = juce::MathConstants<float>::twoPi;

    /** Oscillators advanced side by side in one pass; a bank of more goes in several. */
    constexpr int lanes_per_pass = 32;

    /** Below this many samples a progression is not worth setting up. */
    constexpr int shortest_run = 8;

    /** The smallest power of two not above x, for a positive normal x. */
    float binade_floor (float x) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &x, sizeof bits);
        bits &= 0x7f800000u;
        float floor = 0.0f;
        std::memcpy (&floor, &bits, sizeof floor);
        return floor;
    }

    /** Finds how many samples, from phase on, the phase moves by one fixed step that it
        reaches exactly by phase + j * step: as long as phase + increment stays below the
        next power of two, it rounds to the same grid, so every step rounds alike (unless
        the increment lies exactly halfway between two grid steps, where rounding goes by the
        phase's last bit). The run also ends before the phase would wrap at 2 pi. Returns 0
        where this does not hold at the first step.
    */
    int exact_run (float phase, float increment, int limit, float& step) noexcept
    {
        step = 0.0f;

        if (increment == 0.0f)
            return phase >= 0.0f && phase < two_pi ? limit : 0;

        if (! (phase >= std::numeric_limits<float>::min()) || ! (increment > 0.0f))
            return 0;

        const float floor = binade_floor (phase);
        const float top = 2.0f * floor;
        const float next = phase + increment;

        if (! (next < top) || ! (next < two_pi))
            return 0;

        // Exact: next lies between phase and twice phase.
        step = next - phase;

        const double grid = (double) floor * std::ldexp (1.0, -(std::numeric_limits<float>::digits - 1));
        if (std::abs ((double) step - (double) increment) == 0.5 * grid)
            return 0;

        // Step j is exact while phase + j * step + increment < top and phase + (j + 1) * step
        // < 2 pi; one step of margin covers the rounding of this estimate.
        const double room = std::min ((double) top - (double) increment, (double) two_pi - (double) step) - (double) phase;

        if (step == 0.0f)
            return room > 0.0 ? limit : 0;

        return (int) juce::jlimit (0.0, (double) limit, std::floor (room / (double) step) - 1.0);
    }

    /** One sample of a steady oscillator, as TableOscillator::next_sample computes it. */
    float steady_sample (const Table& table, float& phase, float increment) noexcept
    {
        return TableOscillator::lookup (table, TableOscillator::advance (phase, increment) - pi);
    }

    /** The sample of a run at phase start + j * step. */
    float run_sample (const Table& table, float start, float step, int j) noexcept
    {
        return TableOscillator::lookup (table, start + (float) j * step - pi);
    }

    /** Where the products of one group of lanes go: the voice's running sum, and each
        lane's largest magnitude. */
    struct GroupTarget
    {
        const float* const* modulations;
        int width;
        float* sum;
        float* peaks;
    };

    void widen (float& peak, float magnitude) noexcept
    {
        peak = std::max (peak, magnitude);
    }

    /** One partial's product into the sum, for the samples no vector covers. */
    void add_product (const GroupTarget& target, int lane, int i, float wave) noexcept
    {
        const float product = wave * target.modulations[lane][i];
        target.sum[i] += product;
        widen (target.peaks[lane], std::abs (product));
    }

#if ORVESSANDRE_BANK_SSE2
    /** A run goes in chunks of this many samples. A slow wave reads between the same two
        table points for many samples running; as the phase only rises within a run, a chunk
        whose last sample reads between the same points as the sample before the chunk reads
        there throughout, and its samples need no look-up of their own. */
    constexpr int run_chunk = 32;

    /** The table position of a run's sample j, in the same steps as the vector lanes. */
    float run_position (const Table& table, float start, float step, int j) noexcept
    {
        return (start + (float) j * step - pi) * table.scaler + table.offset;
    }

    int run_index (const Table& table, float start, float step, int j) noexcept
    {
        return (int) run_position (table, start, step, j);
    }

    /** Makes the compiler read what was stored to object back from memory, rather than
        forwarding it through registers by means of its own choosing. */
    template <typename Object>
    void keep_in_memory (Object& object) noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        __asm__ volatile ("" : "+m" (object));
       #else
        juce::ignoreUnused (object);
       #endif
    }

    struct Lookup
    {
        explicit Lookup (const Table& wave_table)
            : table (wave_table),
              scaler (_mm_set1_ps (wave_table.scaler)),
              offset (_mm_set1_ps (wave_table.offset))
        {
        }

        /** The table point index and the fraction past it, for four arguments. Arguments
            known to lie in -pi..pi need no clamping, which would leave them as they are. */
        template <bool clamp>
        void locate (__m128 x, __m128i& index, __m128& fraction) const noexcept
        {
            if (clamp)
                x = _mm_min_ps (_mm_max_ps (x, lowest), highest);
            const __m128 position = _mm_add_ps (_mm_mul_ps (x, scaler), offset);
            index = _mm_cvttps_epi32 (position);
            fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (index));
        }

        /** The points at four indices: one 8-byte load each, then split into values and rises. */
        void gather (__m128i index, __m128& value, __m128& rise) const noexcept
        {
            // The indices go through memory: loads have ports to spare, where taking them out
            // of the register costs shuffles and moves on the ports the arithmetic needs.
            alignas (16) std::int32_t at[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
            keep_in_memory (at);

            const auto* points = table.points.data();
            __m128 low = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (points + at[0]));
            low = _mm_loadh_pi (low, reinterpret_cast<const __m64*> (points + at[1]));
            __m128 high = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (points + at[2]));
            high = _mm_loadh_pi (high, reinterpret_cast<const __m64*> (points + at[3]));

            value = _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
            rise = _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
        }

        template <bool clamp>
        __m128 at (__m128 x) const noexcept
        {
            __m128i index;
            __m128 fraction, value, rise;
            locate<clamp> (x, index, fraction);
            gather (index, value, rise);
            return _mm_add_ps (value, _mm_mul_ps (fraction, rise));
        }

        const Table& table;
        const __m128 scaler, offset;
        const __m128 lowest = _mm_set1_ps (-pi);
        const __m128 highest = _mm_set1_ps (pi);
    };

    /** Four oscillators' next samples; advances their phases. */
    template <bool clamp>
    __m128 lane_step (const Lookup& lookup, __m128& phase, __m128 increment) noexcept
    {
        // An increment below 2 pi wraps at most once; subtracting 0 leaves the other lanes
        // exactly as they are.
        const __m128 two_pi_vector = _mm_set1_ps (two_pi);
        const __m128 last = phase;
        const __m128 next = _mm_add_ps (last, increment);
        phase = _mm_sub_ps (next, _mm_and_ps (_mm_cmpge_ps (next, two_pi_vector), two_pi_vector));

        return lookup.at<clamp> (_mm_sub_ps (last, _mm_set1_ps (pi)));
    }

    /** Clears the sign bit: an exact magnitude. */
    __m128 magnitude (__m128 x) noexcept
    {
        return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    }

    float horizontal_max (__m128 x) noexcept
    {
        x = _mm_max_ps (x, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 0, 3, 2)));
        return _mm_cvtss_f32 (_mm_max_ps (x, _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 3, 0, 1))));
    }

    /** Vectors of lanes run together: each lane's phase is a chain of dependent steps, and
        independent chains side by side keep the arithmetic units busy while one waits. */
    constexpr int sets = 2;

    /** Lanes the baseline takes at once. */
    constexpr int baseline_width = 4 * sets;

    /** Eight lanes: the samples of eight partials side by side, turned four samples at a time
        into each partial's run of samples, multiplied by its modulation and added to the sum
        in partial order. */
    template <bool clamp, bool whole>
    void add_group_baseline (const Table& table, float* phases, const float* increments, const GroupTarget& target,
                             int num_samples) noexcept
    {
        // A whole group's width is known to the compiler. The rows are read through local
        // copies of their pointers, which no store to the sum can change.
        const int width = whole ? baseline_width : target.width;
        const float* rows[baseline_width] {};
        std::copy (target.modulations, target.modulations + width, rows);
        float* const sum_row = target.sum;
        const Lookup lookup (table);
        __m128 phase[sets], increment[sets];
        for (int g = 0; g < sets; ++g)
        {
            phase[g] = _mm_load_ps (phases + 4 * g);
            increment[g] = _mm_load_ps (increments + 4 * g);
        }

        __m128 peak[baseline_width];
        for (auto& lane_peak : peak)
            lane_peak = _mm_setzero_ps();

        int i = 0;
        for (; i + 4 <= num_samples; i += 4)
        {
            __m128 waves[sets][4];
            for (int step = 0; step < 4; ++step)
                for (int g = 0; g < sets; ++g)
                    waves[g][step] = lane_step<clamp> (lookup, phase[g], increment[g]);

            for (auto& set : waves)
                _MM_TRANSPOSE4_PS (set[0], set[1], set[2], set[3]);

            __m128 sum = _mm_loadu_ps (sum_row + i);
            for (int k = 0; k < width; ++k)
            {
                const __m128 product = _mm_mul_ps (waves[k / 4][k % 4], _mm_loadu_ps (rows[k] + i));
                sum = _mm_add_ps (sum, product);
                peak[k] = _mm_max_ps (peak[k], magnitude (product));
            }
            _mm_storeu_ps (sum_row + i, sum);
        }

        for (int k = 0; k < target.width; ++k)
            widen (target.peaks[k], horizontal_max (peak[k]));

        for (; i < num_samples; ++i)
        {
            alignas (16) float wave[baseline_width];
            for (int g = 0; g < sets; ++g)
                _mm_store_ps (wave + 4 * g, lane_step<clamp> (lookup, phase[g], increment[g]));

            for (int k = 0; k < target.width; ++k)
                add_product (target, k, i, wave[k]);
        }

        for (int g = 0; g < sets; ++g)
            _mm_store_ps (phases + 4 * g, phase[g]);
    }

    void render_run_baseline (const Table& table, float start, float step, float level, float* row, int length) noexcept
    {
        const Lookup lookup (table);
        const __m128 level_vector = _mm_set1_ps (level);
        const __m128 pi_vector = _mm_set1_ps (pi);
        const __m128 scaler = _mm_set1_ps (table.scaler);
        const __m128 offset = _mm_set1_ps (table.offset);

        // Every phase of a run, start + j * step, is a float, and so is every j * step: a
        // chunk's phases are its first phase plus the steps into the chunk, exactly, and no
        // vector waits for the one before it.
        __m128 steps_into_chunk[run_chunk / 4];
        for (int v = 0; v < run_chunk / 4; ++v)
            steps_into_chunk[v] = _mm_mul_ps (_mm_set_ps ((float) (4 * v + 3), (float) (4 * v + 2), (float) (4 * v + 1), (float) (4 * v)),
                                              _mm_set1_ps (step));

        // The index of the sample before each chunk (the first sample's, for the first).
        int held_index = run_index (table, start, step, 0);

        int i = 0;
        for (; i + run_chunk <= length; i += run_chunk)
        {
            const int first_index = held_index;
            held_index = run_index (table, start, step, i + run_chunk - 1);
            const __m128 chunk_start = _mm_set1_ps (start + (float) i * step);

            if (first_index == held_index)
            {
                const auto& point = table.points[(size_t) first_index];
                const __m128 value = _mm_set1_ps (point.value);
                const __m128 rise = _mm_set1_ps (point.rise);
                const __m128 base = _mm_set1_ps ((float) first_index);

                for (int v = 0; v < run_chunk; v += 4)
                {
                    const __m128 phase = _mm_add_ps (chunk_start, steps_into_chunk[v / 4]);
                    const __m128 position = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (phase, pi_vector), scaler), offset);
                    const __m128 wave = _mm_add_ps (value, _mm_mul_ps (_mm_sub_ps (position, base), rise));
                    _mm_storeu_ps (row + i + v, _mm_mul_ps (wave, level_vector));
                }
            }
            else
            {
                for (int v = 0; v < run_chunk; v += 4)
                {
                    const __m128 phase = _mm_add_ps (chunk_start, steps_into_chunk[v / 4]);

                    __m128i index;
                    __m128 fraction, value, rise;
                    lookup.locate<false> (_mm_sub_ps (phase, pi_vector), index, fraction);
                    lookup.gather (index, value, rise);

                    const __m128 wave = _mm_add_ps (value, _mm_mul_ps (fraction, rise));
                    _mm_storeu_ps (row + i + v, _mm_mul_ps (wave, level_vector));
                }
            }
        }

        for (; i < length; ++i)
            row[i] = run_sample (table, start, step, i) * level;
    }
#else
    constexpr int baseline_width = 8;

    template <bool clamp, bool>
    void add_group_baseline (const Table& table, float* phases, const float* increments, const GroupTarget& target,
                             int num_samples) noexcept
    {
        for (int i = 0; i < num_samples; ++i)
            for (int k = 0; k < target.width; ++k)
                add_product (target, k, i, steady_sample (table, phases[k], increments[k]));
    }

    void render_run_baseline (const Table& table, float start, float step, float level, float* row, int length) noexcept
    {
        for (int i = 0; i < length; ++i)
            row[i] = run_sample (table, start, step, i) * level;
    }
#endif

    using GroupFunction = void (*) (const Table&, float*, const float*, const GroupTarget&, int);

    /** The baseline's variant for a group: one that leaves arguments unclamped where the
        phases stay in 0..2 pi, and one whose width is fixed for a whole group. */
    GroupFunction baseline_group (bool in_range, bool whole) noexcept
    {
        if (in_range)
            return whole ? add_group_baseline<false, true> : add_group_baseline<false, false>;
        return whole ? add_group_baseline<true, true> : add_group_baseline<true, false>;
    }

#if ORVESSANDRE_BANK_AVX2
    /** The same steps as the baseline's, eight at a time. */
    struct WideLookup
    {
        ORVESSANDRE_AVX2_FUNCTION explicit WideLookup (const Table& wave_table)
            : table (wave_table),
              scaler (_mm256_set1_ps (wave_table.scaler)),
              offset (_mm256_set1_ps (wave_table.offset)),
              lowest (_mm256_set1_ps (-pi)),
              highest (_mm256_set1_ps (pi))
        {
        }

        template <bool clamp>
        ORVESSANDRE_AVX2_FUNCTION void locate (__m256 x, __m256i& index, __m256& fraction) const noexcept
        {
            if (clamp)
                x = _mm256_min_ps (_mm256_max_ps (x, lowest), highest);
            const __m256 position = _mm256_add_ps (_mm256_mul_ps (x, scaler), offset);
            index = _mm256_cvttps_epi32 (position);
            fraction = _mm256_sub_ps (position, _mm256_cvtepi32_ps (index));
        }

        ORVESSANDRE_AVX2_FUNCTION void gather (__m256i index, __m256& value, __m256& rise) const noexcept
        {
            const auto* points = table.points.data();
            value = _mm256_i32gather_ps (&points->value, index, sizeof (TableOscillator::Point));
            rise = _mm256_i32gather_ps (&points->rise, index, sizeof (TableOscillator::Point));
        }

        template <bool clamp>
        ORVESSANDRE_AVX2_FUNCTION __m256 at (__m256 x) const noexcept
        {
            __m256i index;
            __m256 fraction, value, rise;
            locate<clamp> (x, index, fraction);
            gather (index, value, rise);
            return _mm256_add_ps (value, _mm256_mul_ps (fraction, rise));
        }

        const Table& table;
        const __m256 scaler, offset, lowest, highest;
    };

    template <bool clamp>
    ORVESSANDRE_AVX2_FUNCTION __m256 wide_lane_step (const WideLookup& lookup, __m256& phase, __m256 increment) noexcept
    {
        const __m256 two_pi_vector = _mm256_set1_ps (two_pi);
        const __m256 last = phase;
        const __m256 next = _mm256_add_ps (last, increment);
        phase = _mm256_sub_ps (next, _mm256_and_ps (_mm256_cmp_ps (next, two_pi_vector, _CMP_GE_OQ), two_pi_vector));

        return lookup.at<clamp> (_mm256_sub_ps (last, _mm256_set1_ps (pi)));
    }

    /** Lanes the AVX2 path takes at once. */
    constexpr int wide_width = 8 * sets;

    template <bool clamp>
    ORVESSANDRE_AVX2_FUNCTION void add_group_avx2 (const Table& table, float* phases, const float* increments,
                                                   const GroupTarget& target, int num_samples) noexcept
    {
        const WideLookup lookup (table);
        __m256 phase[sets], increment[sets];
        for (int g = 0; g < sets; ++g)
        {
            phase[g] = _mm256_load_ps (phases + 8 * g);
            increment[g] = _mm256_load_ps (increments + 8 * g);
        }

        // Each 128-bit half turns four samples of four lanes as the baseline does: after the
        // turn, element q of a set holds its lane q in the low half and lane q + 4 in the
        // high half.
        const __m256 magnitude_mask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
        __m256 peak[sets][4];
        for (auto& set : peak)
            for (auto& lanes : set)
                lanes = _mm256_setzero_ps();

        int i = 0;
        for (; i + 4 <= num_samples; i += 4)
        {
            __m256 waves[sets][4];
            for (int step = 0; step < 4; ++step)
                for (int g = 0; g < sets; ++g)
                    waves[g][step] = wide_lane_step<clamp> (lookup, phase[g], increment[g]);

            __m128 products[wide_width];
            for (int g = 0; g < sets; ++g)
            {
                const __m256 low_01 = _mm256_unpacklo_ps (waves[g][0], waves[g][1]);
                const __m256 high_01 = _mm256_unpackhi_ps (waves[g][0], waves[g][1]);
                const __m256 low_23 = _mm256_unpacklo_ps (waves[g][2], waves[g][3]);
                const __m256 high_23 = _mm256_unpackhi_ps (waves[g][2], waves[g][3]);

                const __m256 by_lane[4] = {
                    _mm256_shuffle_ps (low_01, low_23, _MM_SHUFFLE (1, 0, 1, 0)),
                    _mm256_shuffle_ps (low_01, low_23, _MM_SHUFFLE (3, 2, 3, 2)),
                    _mm256_shuffle_ps (high_01, high_23, _MM_SHUFFLE (1, 0, 1, 0)),
                    _mm256_shuffle_ps (high_01, high_23, _MM_SHUFFLE (3, 2, 3, 2)),
                };

                for (int q = 0; q < 4; ++q)
                {
                    const int low_lane = 8 * g + q, high_lane = low_lane + 4;
                    const __m128 low_modulation = low_lane < target.width ? _mm_loadu_ps (target.modulations[low_lane] + i) : _mm_setzero_ps();
                    const __m128 high_modulation = high_lane < target.width ? _mm_loadu_ps (target.modulations[high_lane] + i) : _mm_setzero_ps();
                    const __m256 product = _mm256_mul_ps (by_lane[q], _mm256_set_m128 (high_modulation, low_modulation));
                    peak[g][q] = _mm256_max_ps (peak[g][q], _mm256_and_ps (product, magnitude_mask));
                    products[low_lane] = _mm256_castps256_ps128 (product);
                    products[high_lane] = _mm256_extractf128_ps (product, 1);
                }
            }

            __m128 sum = _mm_loadu_ps (target.sum + i);
            for (int k = 0; k < target.width; ++k)
                sum = _mm_add_ps (sum, products[k]);
            _mm_storeu_ps (target.sum + i, sum);
        }

        for (int g = 0; g < sets; ++g)
            for (int q = 0; q < 4; ++q)
            {
                const int low_lane = 8 * g + q, high_lane = low_lane + 4;
                if (low_lane < target.width)
                    widen (target.peaks[low_lane], horizontal_max (_mm256_castps256_ps128 (peak[g][q])));
                if (high_lane < target.width)
                    widen (target.peaks[high_lane], horizontal_max (_mm256_extractf128_ps (peak[g][q], 1)));
            }

        for (; i < num_samples; ++i)
        {
            alignas (32) float wave[wide_width];
            for (int g = 0; g < sets; ++g)
                _mm256_store_ps (wave + 8 * g, wide_lane_step<clamp> (lookup, phase[g], increment[g]));

            for (int k = 0; k < target.width; ++k)
                add_product (target, k, i, wave[k]);
        }

        for (int g = 0; g < sets; ++g)
            _mm256_store_ps (phases + 8 * g, phase[g]);
    }

    ORVESSANDRE_AVX2_FUNCTION void render_run_avx2 (const Table& table, float start, float step, float level,
                                                    float* row, int length) noexcept
    {
        const WideLookup lookup (table);
        const __m256 level_vector = _mm256_set1_ps (level);
        const __m256 pi_vector = _mm256_set1_ps (pi);
        const __m256 scaler = _mm256_set1_ps (table.scaler);
        const __m256 offset = _mm256_set1_ps (table.offset);

        // As in the baseline: a chunk's first phase plus the exact steps into the chunk.
        __m256 steps_into_chunk[run_chunk / 8];
        for (int v = 0; v < run_chunk / 8; ++v)
            steps_into_chunk[v] = _mm256_mul_ps (_mm256_add_ps (_mm256_set1_ps ((float) (8 * v)), _mm256_set_ps (7.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 0.0f)),
                                                 _mm256_set1_ps (step));

        // The index of the sample before each chunk (the first sample's, for the first).
        int held_index = run_index (table, start, step, 0);

        int i = 0;
        for (; i + run_chunk <= length; i += run_chunk)
        {
            const int first_index = held_index;
            held_index = run_index (table, start, step, i + run_chunk - 1);
            const __m256 chunk_start = _mm256_set1_ps (start + (float) i * step);

            if (first_index == held_index)
            {
                const auto& point = table.points[(size_t) first_index];
                const __m256 value = _mm256_set1_ps (point.value);
                const __m256 rise = _mm256_set1_ps (point.rise);
                const __m256 base = _mm256_set1_ps ((float) first_index);

                for (int v = 0; v < run_chunk; v += 8)
                {
                    const __m256 phase = _mm256_add_ps (chunk_start, steps_into_chunk[v / 8]);
                    const __m256 position = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (phase, pi_vector), scaler), offset);
                    const __m256 wave = _mm256_add_ps (value, _mm256_mul_ps (_mm256_sub_ps (position, base), rise));
                    _mm256_storeu_ps (row + i + v, _mm256_mul_ps (wave, level_vector));
                }
            }
            else
            {
                for (int v = 0; v < run_chunk; v += 8)
                {
                    const __m256 phase = _mm256_add_ps (chunk_start, steps_into_chunk[v / 8]);

                    __m256i index;
                    __m256 fraction, value, rise;
                    lookup.locate<false> (_mm256_sub_ps (phase, pi_vector), index, fraction);
                    lookup.gather (index, value, rise);

                    const __m256 wave = _mm256_add_ps (value, _mm256_mul_ps (fraction, rise));
                    _mm256_storeu_ps (row + i + v, _mm256_mul_ps (wave, level_vector));
                }
            }
        }

        for (; i < length; ++i)
            row[i] = run_sample (table, start, step, i) * level;
    }

    /** Runs while static objects are constructed, which is before the compiler's own CPU
        check has necessarily run, so that check is started first. */
    bool detect_avx2() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2");
    }

    const bool avx2_available = detect_avx2();
#else
    const bool avx2_available = false;
#endif

    std::atomic<bool> avx2_enabled { avx2_available };

   #if ORVESSANDRE_BANK_AVX2
    bool wide() noexcept { return avx2_enabled.load (std::memory_order_relaxed); }
   #endif

    std::atomic<bool> last_pass_wide { false };

    /** Records the path a pass takes. Written only when it changes, so that voices rendering
        on several threads do not fight over the line it lives on. */
    void note_path (bool is_wide) noexcept
    {
        if (last_pass_wide.load (std::memory_order_relaxed) != is_wide)
            last_pass_wide.store (is_wide, std::memory_order_relaxed);
    }

    void render_run (const Table& table, float start, float step, float level, float* row, int length) noexcept
    {
       #if ORVESSANDRE_BANK_AVX2
        if (wide())
        {
            note_path (true);
            return render_run_avx2 (table, start, step, level, row, length);
        }
       #endif
        note_path (false);
        render_run_baseline (table, start, step, level, row, length);
    }

    /** Steady tones waiting to be advanced together, in partial order. */
    struct Lanes
    {
        alignas (32) float phases[lanes_per_pass] {};
        alignas (32) float increments[lanes_per_pass] {};
        const float* modulations[lanes_per_pass] {};
        float* peaks[lanes_per_pass] {};
        TableOscillator* oscillators[lanes_per_pass] {};
        const Table* table = nullptr;
        int count = 0;

        bool takes (const TableOscillator& oscillator) const noexcept
        {
            return count < lanes_per_pass && (count == 0 || table == oscillator.table);
        }

        void add (TableOscillator& oscillator, float increment, const float* modulation, float& peak) noexcept
        {
            table = oscillator.table;
            phases[count] = oscillator.phase;
            increments[count] = increment;
            modulations[count] = modulation;
            peaks[count] = &peak;
            oscillators[count] = &oscillator;
            ++count;
        }

        /** Runs the lanes group by group: the sum takes each sample's partials in order. */
        void flush (float* sum, int num_samples) noexcept
        {
            if (count == 0)
                return;

            // Lanes beyond the last partial run at phase 0 and step 0, and are never added.
            for (int k = count; k < lanes_per_pass; ++k)
                phases[k] = increments[k] = 0.0f;

            // The path is chosen once, so that every group of this pass has the same width.
           #if ORVESSANDRE_BANK_AVX2
            const bool use_wide = wide();
            const int width = use_wide ? wide_width : baseline_width;
           #else
            const bool use_wide = false;
            const int width = baseline_width;
           #endif
            note_path (use_wide);

            for (int first = 0; first < count; first += width)
            {
                float group_peaks[lanes_per_pass] {};
                const GroupTarget target { modulations + first, std::min (width, count - first), sum, group_peaks };

                // Phases in 0..2 pi that only move forwards stay there, and read the table
                // at arguments inside -pi..pi.
                const bool in_range = std::all_of (phases + first, phases + first + target.width,
                                                   [] (float phase) { return phase >= 0.0f && phase < two_pi; })
                                   && std::all_of (increments + first, increments + first + target.width,
                                                   [] (float increment) { return increment >= 0.0f; });

               #if ORVESSANDRE_BANK_AVX2
                if (use_wide)
                    (in_range ? add_group_avx2<false> : add_group_avx2<true>) (*table, phases + first, increments + first, target, num_samples);
                else
               #endif
                    baseline_group (in_range, target.width == baseline_width) (*table, phases + first, increments + first, target, num_samples);

                for (int k = 0; k < target.width; ++k)
                    widen (*peaks[first + k], group_peaks[k]);
            }

            for (int k = 0; k < count; ++k)
                oscillators[k]->phase = phases[k];

            count = 0;
        }
    };
}

namespace partial_bank
{
    void render_scaled (TableOscillator& oscillator, float level, float* row, int num_samples) noexcept
    {
        if (oscillator.is_gliding())
        {
            for (int i = 0; i < num_samples; ++i)
                row[i] = oscillator.next_sample() * level;
            return;
        }

        const auto& table = *oscillator.table;
        const float increment = oscillator.steady_increment();
        float phase = oscillator.phase;

        for (int i = 0; i < num_samples;)
        {
            float step = 0.0f;
            const int run = exact_run (phase, increment, num_samples - i, step);

            if (run >= shortest_run)
            {
                render_run (table, phase, step, level, row + i, run);
                phase += (float) run * step;
                i += run;
            }
            else
            {
                row[i++] = steady_sample (table, phase, increment) * level;
            }
        }

        oscillator.phase = phase;
    }

    void add_partials (const Partial* partials, int count, float* sum, int num_samples) noexcept
    {
        Lanes lanes;

        for (int k = 0; k < count; ++k)
        {
            const auto& partial = partials[k];

            if (partial.tone == nullptr)
            {
                // A row of zeros: it changes nothing but a sum of -0 into +0.
                lanes.flush (sum, num_samples);
                for (int i = 0; i < num_samples; ++i)
                    sum[i] += 0.0f;
                continue;
            }

            auto& tone = *partial.tone;
            const float increment = tone.steady_increment();

            // A lane wraps its phase at most once per sample, which holds for any steady
            // increment below 2 pi; a glide or anything else goes sample by sample, in its
            // place in the order.
            if (tone.is_gliding() || ! (increment < two_pi))
            {
                lanes.flush (sum, num_samples);
                for (int i = 0; i < num_samples; ++i)
                {
                    const float product = tone.next_sample() * partial.modulation[i];
                    sum[i] += product;
                    widen (*partial.peak, std::abs (product));
                }
                continue;
            }

            if (! lanes.takes (tone))
                lanes.flush (sum, num_samples);

            lanes.add (tone, increment, partial.modulation, *partial.peak);
        }

        lanes.flush (sum, num_samples);
    }
}

namespace partial_bank
{
    bool avx2_available() noexcept { return ::avx2_available; }

    void use_avx2 (bool enabled) noexcept
    {
        avx2_enabled.store (enabled && ::avx2_available, std::memory_order_relaxed);
    }

    bool last_pass_used_avx2() noexcept { return last_pass_wide.load (std::memory_order_relaxed); }
}
