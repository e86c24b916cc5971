#pragma once

#include <cmath>
#include <vector>

/** Pitch measured from rendered audio, independent of how it was made. */
namespace measure
{
    /** Frequency of a near-sine from its rising zero crossings, interpolated between samples;
        0 when there are fewer than two. */
    inline double zero_crossing_frequency (const float* samples, int num_samples, double sample_rate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = 1; i < num_samples; ++i)
        {
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            {
                const double at = (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);
                if (crossings == 0)
                    first = at;
                last = at;
                ++crossings;
            }
        }

        if (crossings < 2)
            return 0.0;

        return (crossings - 1) * sample_rate / (last - first);
    }

    /** The MIDI note number (possibly fractional) of a frequency. */
    inline double note_of (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); }
}
