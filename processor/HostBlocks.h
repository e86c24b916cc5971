#pragma once

#include <cstdint>

/** The largest block a host announces is a number from outside like any other: 0, negative, or
    far more than any host fills. The formats' wrappers size the buffers they copy a host's
    blocks through from it (cmake/PatchedJuce.cmake), so they bound it first. */
namespace host_blocks
{
    /** The most samples a wrapper's buffers hold before a longer block comes: well above what
        hosts announce for playing (8192 at most) and the blocks of offline renderers. */
    constexpr int most_prepared_samples = 1 << 16;

    /** What a wrapper sizes its buffers for, from the largest block a host announces. An
        announcement of 0 or below says nothing of the blocks to come, and one above
        most_prepared_samples would size buffers no host fills. A block longer than the buffers
        makes the wrapper grow them when it comes. */
    constexpr int samples_to_prepare (std::int64_t announced) noexcept
    {
        return announced > 0 && announced <= most_prepared_samples ? (int) announced : most_prepared_samples;
    }
}
