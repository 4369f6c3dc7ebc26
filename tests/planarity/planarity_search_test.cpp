#include <gtest/gtest.h>
#include "planarity/planarity.h"
TEST(CycleKey, Basic) {
  OneBased<std::int16_t, 24> a{};
  a[1]=1;a[2]=2;a[3]=3;a[4]=4;
  EXPECT_EQ(cycleKey(a, 4), 12340.0);
}
