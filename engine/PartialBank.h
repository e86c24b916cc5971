#pragma once

#include "engine/TableOscillator.h"

/*  Runs many table oscillators at once, giving exactly the samples each would give alone.

    A phase is serial in time (each step rounds), so the tones of a bank run side by side in
    vector lanes, one oscillator per lane. A slow modulator is cheaper still: while its phase
    stays inside one binary exponent range, every step rounds by the same amount, so its
    phases form an exact arithmetic progression that can be computed for many samples at once.
    Glides and wraps, and the few steps where that does not hold, go sample by sample.

    This file is built without contraction of multiplies and adds into fused ones: a fused
    multiply-add rounds once where the oscillator's arithmetic rounds twice.
*/
namespace partial_bank
{
    /** row[i] = the oscillator's next sample * level, for i in [0, num_samples). */
    void render_scaled (TableOscillator& oscillator, float level, float* row, int num_samples) noexcept;

    /** One partial of a sum: its tone, its modulation already scaled by its level, and the
        largest magnitude of its samples so far. A partial without a tone stands for a row of
        zeros. */
    struct Partial
    {
        TableOscillator* tone;
        const float* modulation;
        float* peak;
    };

    /** For each partial in order, sum[i] += tone's next sample * modulation[i] (or += 0 for
        a partial without a tone), for i in [0, num_samples), advancing each tone; each
        partial's peak is raised to the largest magnitude among its samples. Adding each sample's partials in
        their order keeps the rounding of a plain loop over them. The rows must not overlap
        the sum. */
    void add_partials (const Partial* partials, int count, float* sum, int num_samples) noexcept;

    /** Whether this CPU runs the bank eight lanes wide (AVX2); the baseline runs four (SSE2),
        or one where there is no SSE2. Both give the same samples. */
    bool avx2_available() noexcept;

    /** Chooses the AVX2 path where available (the default) or the baseline, process-wide;
        for comparing the two. */
    void use_avx2 (bool enabled) noexcept;

    /** Whether the latest pass of the bank, on whichever thread, ran on the AVX2 path. The
        two paths give the same samples, so this is how to tell which one the rendering takes;
        false before anything has been rendered. */
    bool last_pass_used_avx2() noexcept;
}
