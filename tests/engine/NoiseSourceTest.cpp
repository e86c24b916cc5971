#include "engine/NoiseSource.h"

#include <gtest/gtest.h>

TEST (NoiseSource, FirstSamplesFollowTheGenerator)
{
    NoiseSource noise;
    juce::AudioBuffer<float> buffer (2, 4);
    noise.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));

    const float expected[] = { -0.12653595f, 0.94013071f, 0.82192808f, 0.02439080f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (buffer.getSample (0, i), expected[i], 1.0e-7f) << "sample " << i;
        EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << "sample " << i;
    }
}
