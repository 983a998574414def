#include <gtest/gtest.h>
#include "command/layout.h"
TEST(Smoke, Builds) { EXPECT_EQ(zuro::fmtI(3, 7), "  7"); }
