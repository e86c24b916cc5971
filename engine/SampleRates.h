#pragma once

/*  The sample rates at which every stage of the sound chain is sound, and the check that a rate
    from outside must pass before any stage is prepared at it.

    Stage by stage:
    - The framework's reverb sizes its combs and all-passes from the rate's whole part, as
      rate * tuning / 44100 in int arithmetic. Below 196 Hz its shortest all-pass (225 samples
      at 44.1 kHz) gets no sample at all, and the reverb divides by zero.
    - The distortion's and the master's 5 Hz high-passes work in float, and the higher the
      rate, the nearer to z = 1 their poles and the coarser float places them there. With the
      poles kept inside (stage_block::with_poles_inside), their gain stays within 4 dB of a
      flat response up to 192 kHz; at 352.8 and 384 kHz they ring at 15 to 20 Hz, 7 to 9 dB
      above it, and further up more still.
    - The delay counts its 1.1 s of memory and its 0.6 s glide in samples held in ints, and
      keeps its damping low-pass between 1 Hz and 0.49 of the rate: sound from 2.05 Hz to
      hundreds of MHz. So is the reverb below 1.3 MHz.
    - The partials (those above half the rate fall silent), the sub tone, the ladder filter
      and the gains' glides are sound at any rate above 0.
    Outside the range, zero, negative and not finite rates included, nothing is prepared and the
    instrument stays silent.
*/
namespace sample_rates
{
    constexpr double lowest = 196.0;
    constexpr double highest = 192000.0;

    /** Whether the chain may be prepared at a rate; NaN may not. */
    constexpr bool usable (double rate) noexcept { return rate >= lowest && rate <= highest; }
}
