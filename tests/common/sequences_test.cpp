// Sequences of the combination, tuple and cyclic-order counters, and the stability and
// index bookkeeping of the exchange sorts.
#include "common/sequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Each call steps the combination in place, so the starting pair {1, 2} is never collected and
// five of the six pairs are seen. The call that sets done produces nothing new, which is why the
// loop tests it before storing.
TEST(NextCombination, WalksTwoSubsetsOfFour) {
  OneBased<std::int16_t, 4> c{};
  c[1] = 1;
  c[2] = 2;
  std::vector<std::vector<int>> seen;
  std::int16_t done = 0;
  for (;;) {
    nextCombination(4, 2, c, done);
    if (done) break;
    seen.push_back({c[1], c[2]});
  }
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
  EXPECT_EQ(c[1], 3);  // the last combination stays
}

// With n equal to k there is only one combination, so the first call sets done and leaves the
// array alone.
TEST(NextCombination, DoneAtOnceWhenNotAboveK) {
  OneBased<std::int16_t, 4> c{};
  c[1] = 1;
  c[2] = 2;
  c[3] = 3;
  std::int16_t done = 0;
  nextCombination(3, 3, c, done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(c[3], 3);
}

// The counter works like an odometer: position 1 steps first, and on passing its limit it returns
// to its start and carries to the next. Position 2 has limit 1 and stays put, giving 2 x 1 x 3 = 6
// tuples. The first is stored by hand because a call always steps before it returns.
TEST(NextTuple, PositionOneRunsFastest) {
  OneBased<std::int16_t, 3> cur{}, start{}, limit{};
  for (int i = 1; i <= 3; ++i) cur[i] = start[i] = 1;
  limit[1] = 2;
  limit[2] = 1;
  limit[3] = 3;
  std::vector<std::vector<int>> seen{{1, 1, 1}};
  std::int16_t done = 0;
  for (;;) {
    nextTuple(3, cur, start, limit, done);
    if (done) break;
    seen.push_back({cur[1], cur[2], cur[3]});
  }
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{
                      {1, 1, 1}, {2, 1, 1}, {1, 1, 2}, {2, 1, 2}, {1, 1, 3}, {2, 1, 3}}));
}

// Five points have 4! / 2 = 12 orders once rotation and direction are ignored. The code array
// holds the place in the sequence between calls and starts as all ones.
TEST(NextCyclicOrder, FivePointsGiveTwelveOrders) {
  OneBased<std::int16_t, 5> seq{};
  OneBased<std::int16_t, 2> code{};
  code.fill(1);
  std::int16_t done = 0;
  nextCyclicOrder(seq, code, 5, done);
  EXPECT_EQ(std::vector<int>(seq.begin(), seq.end()), (std::vector<int>{1, 5, 4, 2, 3}));
  EXPECT_EQ(code[1], 2);
  EXPECT_EQ(code[2], 1);
  EXPECT_EQ(done, 0);
  // Every order up to rotation and direction exactly once.
  std::set<std::vector<int>> canonical;
  // Starts at one for the order the first call has already produced.
  int visits = 1;
  // Reduces an order to the smallest of its ten readings, five rotations each way. Five single
  // rotations restore the vector before it is reversed. For {1, 5, 4, 2, 3} the smallest is {1, 3,
  // 2, 4, 5}, read backwards.
  auto keep = [&] {
    std::vector<int> s(seq.begin(), seq.end());
    std::vector<int> best;
    for (int dir = 0; dir < 2; ++dir) {
      for (int r = 0; r < 5; ++r) {
        std::rotate(s.begin(), s.begin() + 1, s.end());
        if (best.empty() || s < best) best = s;
      }
      std::reverse(s.begin(), s.end());
    }
    canonical.insert(best);
  };
  keep();
  // Here done arrives together with the last order, so that order is kept too, unlike in the
  // combination loop.
  while (!done) {
    nextCyclicOrder(seq, code, 5, done);
    keep();
    ++visits;
  }
  EXPECT_EQ(visits, 12);
  EXPECT_EQ(canonical.size(), 12u);
}

TEST(NextCyclicOrder, ThreePointsSingleOrder) {
  OneBased<std::int16_t, 3> seq{};
  OneBased<std::int16_t, 1> code{};
  std::int16_t done = 0;
  nextCyclicOrder(seq, code, 3, done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(std::vector<int>(seq.begin(), seq.end()), (std::vector<int>{1, 2, 3}));
}

// index gives the old position of each sorted value, and rank the sorted place of each old
// position. The first 5 stands ahead of the second, so old positions 1 and 3 go to places 4 and 5.
// This permutation is its own inverse, which is why both lists read the same.
TEST(Sorts, IndexAndRanksFollowStableOrder) {
  OneBased<std::int16_t, 6> v{}, index{}, rank{};
  const int input[] = {5, 2, 5, 1, 2, 9};
  for (int i = 1; i <= 6; ++i) v[i] = static_cast<std::int16_t>(input[i - 1]);
  sortWithRanks(v, 6, index, rank);
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{1, 2, 2, 5, 5, 9}));
  EXPECT_EQ(std::vector<int>(index.begin(), index.end()), (std::vector<int>{4, 2, 5, 1, 3, 6}));
  EXPECT_EQ(std::vector<int>(rank.begin(), rank.end()), (std::vector<int>{4, 2, 5, 1, 3, 6}));
}

TEST(Sorts, RealsDescendingKeepTies) {
  OneBased<float, 5> v{};
  OneBased<std::int16_t, 5> index{};
  const float input[] = {1.5f, 3.0f, -2.0f, 3.0f, 0.0f};
  for (int i = 1; i <= 5; ++i) v[i] = input[i - 1];
  sortRealsDescending(v, 5, index);
  EXPECT_EQ(std::vector<float>(v.begin(), v.end()), (std::vector<float>{3, 3, 1.5f, 0, -2}));
  EXPECT_EQ(std::vector<int>(index.begin(), index.end()), (std::vector<int>{2, 4, 1, 5, 3}));
  OneBased<std::int16_t, 5> untouched{};
  // With a single value the index is not written, so the zero stays.
  sortRealsDescending(v, 1, untouched);
  EXPECT_EQ(untouched[1], 0);
}

// As a signed char 0xA0 would be negative and come before the blank.
TEST(Sorts, CharactersByUnsignedByte) {
  OneBased<char, 4> c{};
  c[1] = static_cast<char>(0xA0);  // Cyrillic a in code page 866, above ASCII
  c[2] = 'b';
  c[3] = 'O';
  c[4] = ' ';
  sortCharacters(c, 4);
  EXPECT_EQ(std::string(c.begin(), c.end()), std::string(" Ob\xA0"));
}

TEST(RemoveDuplicates, FirstOccurrencesPackedToFront) {
  OneBased<std::int16_t, 6> v{};
  const int input[] = {3, 1, 3, 2, 1, 4};
  for (int i = 1; i <= 6; ++i) v[i] = static_cast<std::int16_t>(input[i - 1]);
  // The count goes in as the length and comes back as the number kept; only that many leading
  // entries are compared.
  std::int16_t count = 6;
  removeDuplicateNumbers(v, count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ((std::vector<int>{v[1], v[2], v[3], v[4]}), (std::vector<int>{3, 1, 2, 4}));

  OneBased<char, 4> c{};
  c[1] = 'a';
  c[2] = ' ';
  c[3] = 'a';
  c[4] = ' ';
  count = 4;
  // A blank counts as a character like any other, so one 'a' and one blank remain.
  removeDuplicateCharacters(c, count);
  EXPECT_EQ(count, 2);
  count = 1;
  removeDuplicateCharacters(c, count);
  EXPECT_EQ(count, 1);
}

}  // namespace
