// Where the window goes on the screen, decided without Windows.
#include "ui/placement.h"

#include <gtest/gtest.h>

namespace {

TEST(CenteredOrigin, HalvesTheDifferenceAndNeverGoesBelowZero) {
  EXPECT_EQ(CenteredOrigin(1024, 297), 363);
  EXPECT_EQ(CenteredOrigin(768, 171), 298);
  EXPECT_EQ(CenteredOrigin(800, 800), 0);
  EXPECT_EQ(CenteredOrigin(640, 1000), 0);
}

}  // namespace
