// Code page 866 conversions: the literal suffix, both directions, and refusals.
#include <gtest/gtest.h>

#include "common/cp866.h"

using namespace cp866::literals;

TEST(Cp866, LiteralsConvertAtCompileTime) {
  constexpr std::string_view exit = "Выход"_cp;
  static_assert(exit.size() == 5);
  EXPECT_EQ(exit, "\x82\xEB\xE5\xAE\xA4");
  static_assert("\x05О программе"_cp.size() == 12);  // control codes pass through
  EXPECT_EQ("Ёё№┌─┐│└┘"_cp, "\xF0\xF1\xFC\xDA\xC4\xBF\xB3\xC0\xD9");
}

TEST(Cp866, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    auto back = cp866::fromUtf8(cp866::toUtf8(one));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, one) << b;
  }
}

TEST(Cp866, RefusesWhatItCannotHold) {
  EXPECT_FALSE(cp866::fromUtf8("€").has_value());       // no euro sign in the code page
  EXPECT_FALSE(cp866::fromUtf8("\xD0").has_value());     // truncated sequence
  EXPECT_FALSE(cp866::fromUtf8("\xC0\x80").has_value()); // overlong NUL
  EXPECT_EQ(cp866::fromUtf8Lossy("a€b"), "a?b");
  EXPECT_EQ(cp866::fromUnicode(U'Я'), 0x9F);
  EXPECT_EQ(cp866::fromUnicode(U'ß'), -1);
}
