#include "engine/DroneSynthEngine.h"
#include <gtest/gtest.h>
