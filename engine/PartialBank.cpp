#include "engine/PartialBank.h"

#include <algorithm>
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
            return phase < two_pi ? limit : 0;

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

#if ORVESSANDRE_BANK_SSE2
    struct Lookup
    {
        explicit Lookup (const Table& wave_table)
            : table (wave_table),
              scaler (_mm_set1_ps (wave_table.scaler)),
              offset (_mm_set1_ps (wave_table.offset))
        {
        }

        /** The table point index and the fraction past it, for four arguments. */
        void locate (__m128 x, __m128i& index, __m128& fraction) const noexcept
        {
            x = _mm_min_ps (_mm_max_ps (x, lowest), highest);
            const __m128 position = _mm_add_ps (_mm_mul_ps (x, scaler), offset);
            index = _mm_cvttps_epi32 (position);
            fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (index));
        }

        /** The points at four indices: one 8-byte load each, then split into values and rises. */
        void gather (__m128i index, __m128& value, __m128& rise) const noexcept
        {
            alignas (16) std::int32_t at[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);

            const auto* points = table.points.data();
            __m128 low = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (points + at[0]));
            low = _mm_loadh_pi (low, reinterpret_cast<const __m64*> (points + at[1]));
            __m128 high = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (points + at[2]));
            high = _mm_loadh_pi (high, reinterpret_cast<const __m64*> (points + at[3]));

            value = _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
            rise = _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
        }

        __m128 operator() (__m128 x) const noexcept
        {
            __m128i index;
            __m128 fraction, value, rise;
            locate (x, index, fraction);
            gather (index, value, rise);
            return _mm_add_ps (value, _mm_mul_ps (fraction, rise));
        }

        const Table& table;
        const __m128 scaler, offset;
        const __m128 lowest = _mm_set1_ps (-pi);
        const __m128 highest = _mm_set1_ps (pi);
    };

    /** Four oscillators' next samples; advances their phases. */
    __m128 lane_step (const Lookup& lookup, __m128& phase, __m128 increment) noexcept
    {
        const __m128 last = phase;
        const __m128 next = _mm_add_ps (last, increment);

        // An increment below 2 pi wraps at most once; subtracting 0 leaves the other lanes
        // exactly as they are.
        const __m128 two_pi_vector = _mm_set1_ps (two_pi);
        phase = _mm_sub_ps (next, _mm_and_ps (_mm_cmpge_ps (next, two_pi_vector), two_pi_vector));

        return lookup (_mm_sub_ps (last, _mm_set1_ps (pi)));
    }

    void multiply_lanes (const Table& table, float* phases, const float* increments, float* const* rows,
                         int num_lanes, int num_samples) noexcept
    {
        const Lookup lookup (table);

        for (int first = 0; first < num_lanes; first += 4)
        {
            const int width = std::min (4, num_lanes - first);
            __m128 phase = _mm_load_ps (phases + first);
            const __m128 increment = _mm_load_ps (increments + first);

            // Four samples of four lanes, turned into four samples of each lane's row.
            int i = 0;
            for (; i + 4 <= num_samples; i += 4)
            {
                __m128 waves[4];
                for (auto& wave : waves)
                    wave = lane_step (lookup, phase, increment);

                _MM_TRANSPOSE4_PS (waves[0], waves[1], waves[2], waves[3]);

                for (int k = 0; k < width; ++k)
                {
                    float* row = rows[first + k] + i;
                    _mm_storeu_ps (row, _mm_mul_ps (_mm_loadu_ps (row), waves[k]));
                }
            }

            for (; i < num_samples; ++i)
            {
                alignas (16) float wave[4];
                _mm_store_ps (wave, lane_step (lookup, phase, increment));

                for (int k = 0; k < width; ++k)
                    rows[first + k][i] *= wave[k];
            }

            _mm_store_ps (phases + first, phase);
        }
    }

    void render_run (const Table& table, float start, float step, float level, float* row, int length) noexcept
    {
        const Lookup lookup (table);
        const __m128 start_vector = _mm_set1_ps (start);
        const __m128 step_vector = _mm_set1_ps (step);
        const __m128 level_vector = _mm_set1_ps (level);
        const __m128 pi_vector = _mm_set1_ps (pi);
        const __m128 four = _mm_set1_ps (4.0f);
        __m128 j = _mm_set_ps (3.0f, 2.0f, 1.0f, 0.0f);

        // A slow wave reads the same table point for many samples running, so one point is
        // kept at hand and only a group of samples that straddles points gathers.
        int held_index = -1;
        __m128 held_value = _mm_setzero_ps();
        __m128 held_rise = _mm_setzero_ps();

        int i = 0;
        for (; i + 4 <= length; i += 4)
        {
            const __m128 phase = _mm_add_ps (start_vector, _mm_mul_ps (j, step_vector));
            j = _mm_add_ps (j, four);

            __m128i index;
            __m128 fraction, value, rise;
            lookup.locate (_mm_sub_ps (phase, pi_vector), index, fraction);

            const int first_index = _mm_cvtsi128_si32 (index);
            const __m128i same = _mm_cmpeq_epi32 (index, _mm_set1_epi32 (first_index));

            if (_mm_movemask_ps (_mm_castsi128_ps (same)) == 0xf)
            {
                if (first_index != held_index)
                {
                    const auto& point = table.points[(size_t) first_index];
                    held_index = first_index;
                    held_value = _mm_set1_ps (point.value);
                    held_rise = _mm_set1_ps (point.rise);
                }

                value = held_value;
                rise = held_rise;
            }
            else
            {
                lookup.gather (index, value, rise);
            }

            const __m128 wave = _mm_add_ps (value, _mm_mul_ps (fraction, rise));
            _mm_storeu_ps (row + i, _mm_mul_ps (wave, level_vector));
        }

        for (; i < length; ++i)
            row[i] = run_sample (table, start, step, i) * level;
    }
#else
    void multiply_lanes (const Table& table, float* phases, const float* increments, float* const* rows,
                         int num_lanes, int num_samples) noexcept
    {
        for (int k = 0; k < num_lanes; ++k)
            for (int i = 0; i < num_samples; ++i)
                rows[k][i] *= steady_sample (table, phases[k], increments[k]);
    }

    void render_run (const Table& table, float start, float step, float level, float* row, int length) noexcept
    {
        for (int i = 0; i < length; ++i)
            row[i] = run_sample (table, start, step, i) * level;
    }
#endif

    /** Steady oscillators waiting to be advanced together. */
    struct Lanes
    {
        alignas (16) float phases[lanes_per_pass] {};
        alignas (16) float increments[lanes_per_pass] {};
        float* rows[lanes_per_pass] {};
        TableOscillator* oscillators[lanes_per_pass] {};
        const Table* table = nullptr;
        int count = 0;

        void flush (int num_samples) noexcept
        {
            if (count == 0)
                return;

            // Unused lanes of the last group stay at phase 0 and step 0, and are not stored.
            for (int k = count; k < lanes_per_pass; ++k)
                phases[k] = increments[k] = 0.0f;

            multiply_lanes (*table, phases, increments, rows, count, num_samples);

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

    void multiply_by_waves (TableOscillator* const* oscillators, float* const* rows, int count,
                            int num_samples) noexcept
    {
        Lanes lanes;

        for (int k = 0; k < count; ++k)
        {
            auto& oscillator = *oscillators[k];
            const float increment = oscillator.steady_increment();

            if (lanes.count == lanes_per_pass || (lanes.count > 0 && lanes.table != oscillator.table))
                lanes.flush (num_samples);

            // A lane wraps its phase at most once per sample, which holds for any steady
            // increment below 2 pi; a glide or anything else goes sample by sample.
            if (oscillator.is_gliding() || ! (increment < two_pi))
            {
                for (int i = 0; i < num_samples; ++i)
                    rows[k][i] *= oscillator.next_sample();
                continue;
            }

            lanes.table = oscillator.table;
            lanes.phases[lanes.count] = oscillator.phase;
            lanes.increments[lanes.count] = increment;
            lanes.rows[lanes.count] = rows[k];
            lanes.oscillators[lanes.count] = &oscillator;
            ++lanes.count;
        }

        lanes.flush (num_samples);
    }
}
