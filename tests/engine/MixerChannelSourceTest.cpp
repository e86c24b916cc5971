#include "engine/MixerChannelSource.h"
#include <gtest/gtest.h>
