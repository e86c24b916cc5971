#include "engine/DronePartial.h"
#include <gtest/gtest.h>
