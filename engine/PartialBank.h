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

    /** rows[k][i] *= oscillators[k]'s next sample, for k in [0, count) and i in
        [0, num_samples). The oscillators and rows must be distinct. */
    void multiply_by_waves (TableOscillator* const* oscillators, float* const* rows, int count,
                            int num_samples) noexcept;
}
