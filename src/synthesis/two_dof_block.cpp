// The checks and the derivation of the two-DOF block. The own link U of a given mechanism
// turns at w(U) = P w(Sb) + Q w(Sa) with P + Q = 1, Sa and Sb the shared links; so
// w(U1) - w(Sa) = P1 (w(Sb) - w(Sa)) and likewise for U2, and the mechanism of U1, U2 and
// the carrier Sa has k = P1 / P2 (with Sb as carrier, Q1 / Q2).
#include "synthesis/two_dof_block.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "common/sequences.h"
#include "common/numfmt.h"
#include "common/cp866.h"

using namespace cp866::literals;

namespace synthesis {

namespace {

// The grid rows and the result rows show the members in this order.
constexpr int kRowMember[] = {2, 3, 1};  // II link, carrier, I link

constexpr float NEAR = 0.01f;

int distinctCount(const char* letters, int count) {
  OneBased<std::int16_t, 6> codes{};
  for (int i = 0; i < count; ++i) codes[i + 1] = static_cast<std::uint8_t>(letters[i]);
  auto n = static_cast<std::int16_t>(count);
  removeDuplicateNumbers(codes, n);
  return n;
}

std::string withDigit(std::string_view from, std::size_t at, int digit) {
  std::string text(from);
  text[at] = static_cast<char>('0' + digit);
  return text;
}

std::vector<TextLine> letterCountMessage(int count) {
  return {{36, 20, withDigit("Введено * различных  звеньев"_cp, 8, count)}, {36, 21, "вместо 4"_cp}};
}

std::vector<TextLine> mechanismMessage(int mechanism, int count) {
  return {{34, 21, withDigit("Планетарный механизм * содержит"_cp, 21, mechanism)},
          {34, 22, withDigit("2 звена  вместо 3"_cp, 0, count)}};
}

std::vector<TextLine> parameterMessage(int mechanism, bool nearOne) {
  return {{34, 21, mechanism == 1 ? "Параметр первого  планетарного"_cp : "Параметр второго  планетарного"_cp},
          {34, 22, "механизма должен отличаться   "_cp},
          {34, 23, nearOne ? "от 1 более, чем на 0.01       "_cp : "от 0 более, чем на 0.01       "_cp}};
}

// Both derived parameters come out as 1 (or past what single precision holds): the two
// own links turn together, and no further mechanism exists.
std::vector<TextLine> sameSpeedMessage() {
  return {{34, 20, "Собственные звенья механизмов "_cp},
          {34, 21, "всегда вращаются с одной      "_cp},
          {34, 22, "скоростью: других механизмов  "_cp},
          {34, 23, "у блока нет                   "_cp}};
}

// The member of `mine` whose letter `other` lacks.
int ownPosition(const MemberLetters& mine, const MemberLetters& other) {
  for (int m = 1; m <= MECHANISM_MEMBERS; ++m) {
    bool shared = false;
    for (int n = 1; n <= MECHANISM_MEMBERS; ++n) shared = shared || mine[m] == other[n];
    if (!shared) return m;
  }
  return 1;  // not reached once the letter checks have passed
}

// P and Q of a mechanism whose own link is at u and the shared link Sa at v.
std::pair<float, float> ownLinkFactors(int u, int v, float k) {
  switch (u * 10 + v) {
    case 12: return {1.0f - k, k};
    case 13: return {k, 1.0f - k};
    case 21: return {(k - 1.0f) / k, 1.0f / k};
    case 23: return {1.0f / k, (k - 1.0f) / k};
    case 31: return {k / (k - 1.0f), -1.0f / (k - 1.0f)};
    default: return {-1.0f / (k - 1.0f), k / (k - 1.0f)};  // 32
  }
}

std::string fixed83(float k) { return numfmt::formatFixed(k, 8, 3); }

}  // namespace

TwoDofBlockSet initialTwoDofBlockSet() {
  TwoDofBlockSet set;
  const char* initial[BLOCK_MECHANISMS] = {"tX#", "t1X", "   ", "   "};
  for (int i = 1; i <= BLOCK_MECHANISMS; ++i)
    for (int m = 1; m <= MECHANISM_MEMBERS; ++m) set.blockLetters[i][m] = initial[i - 1][m - 1];
  set.blockParameters = {{-3.5f, -2.0f, 0.0f, 0.0f}};
  return set;
}

BlockGrid gridFromSet(const TwoDofBlockSet& set) {
  BlockGrid grid;
  for (int i = 1; i <= GIVEN_MECHANISMS; ++i) {
    grid.gridLetters[i] = set.blockLetters[i];
    grid.currentParameters[i] = set.blockParameters[i];
  }
  return grid;
}

void canonicalizeMechanism(char& first, char& second, char& carrier, float& k) {
  const char a = first, b = second, c = carrier;
  auto set = [&](char i, char ii, char h, float newK) {
    first = i, second = ii, carrier = h, k = newK;
  };
  if (k < -1.0f) return;
  if (k >= -1.0f && k < 0.0f) set(b, a, c, 1.0f / k);
  else if (k > 0.0f && k < 0.5f) set(b, c, a, (k - 1.0f) / k);
  else if (k >= 0.5f && k < 1.0f) set(c, b, a, k / (k - 1.0f));
  else if (k > 1.0f && k <= 2.0f) set(c, a, b, 1.0f / (1.0f - k));
  else if (k > 2.0f) set(a, c, b, 1.0f - k);
}

bool canonicalizeDerived(char& first, char& second, char& carrier, float& k) {
  auto unusable = [](float x) { return !std::isfinite(x) || x == 0.0f || x == 1.0f; };
  if (unusable(k)) return false;
  char a = first, b = second, c = carrier;
  float x = k;
  enum Step { Done, SwapCarrier, Invert };
  Step step = x < -1.0f ? Done : x <= 0.0f ? Invert : SwapCarrier;
  // Every k other than 0 and 1 is done within four steps.
  for (int steps = 0; step != Done; ++steps) {
    if (steps == 8) return false;
    if (step == SwapCarrier) {
      if (x < 1.0f) {
        step = Invert;
        continue;
      }
      x = 1.0f - x;
      std::swap(b, c);
      if (unusable(x)) return false;
      step = x <= -1.0f ? Done : Invert;
    } else {
      x = 1.0f / x;
      std::swap(a, b);
      if (unusable(x)) return false;
      step = x < 0.0f ? Done : SwapCarrier;
    }
  }
  first = a, second = b, carrier = c, k = x;
  return true;
}

BlockOutcome calculateTwoDofBlock(const BlockGrid& grid, TwoDofBlockSet& set) {
  const auto& L = grid.gridLetters;
  char all[6];
  for (int i = 0; i < 6; ++i) all[i] = L[i / 3 + 1][i % 3 + 1];
  if (const int n = distinctCount(all, 6); n != 4) return {false, letterCountMessage(n)};
  for (int i = 1; i <= GIVEN_MECHANISMS; ++i)
    if (const int n = distinctCount(L[i].data(), 3); n != 3) return {false, mechanismMessage(i, n)};
  for (int i = 1; i <= GIVEN_MECHANISMS; ++i) set.blockLetters[i] = L[i];

  const float k1 = grid.currentParameters[1], k2 = grid.currentParameters[2];
  if (std::fabs(k1 - 1.0f) <= NEAR || std::fabs(k2 - 1.0f) <= NEAR)
    return {false, parameterMessage(std::fabs(k2 - 1.0f) <= NEAR ? 2 : 1, true)};
  if (std::fabs(k1) <= NEAR || std::fabs(k2) <= NEAR)
    return {false, parameterMessage(std::fabs(k1) <= NEAR ? 1 : 2, false)};

  // Worked on copies: a block without further mechanisms changes nothing more.
  OneBased<MemberLetters, BLOCK_MECHANISMS> letters = set.blockLetters;
  OneBased<float, BLOCK_MECHANISMS> k = set.blockParameters;
  for (int i = 1; i <= GIVEN_MECHANISMS; ++i) {
    k[i] = grid.currentParameters[i];
    canonicalizeMechanism(letters[i][1], letters[i][2], letters[i][3], k[i]);
  }
  const int u1 = ownPosition(letters[1], letters[2]), u2 = ownPosition(letters[2], letters[1]);
  const int sa = u1 == 1 ? 2 : 1, sb = u1 == 3 ? 2 : 3;
  const char Sa = letters[1][sa], Sb = letters[1][sb];
  const int next = u2 % 3 + 1;
  const int v2 = letters[2][next] == Sa ? next : (u2 + 1) % 3 + 1;
  const auto [P1, Q1] = ownLinkFactors(u1, sa, k[1]);
  const auto [P2, Q2] = ownLinkFactors(u2, v2, k[2]);
  if (P1 == P2 || Q1 == Q2 || P2 == 0.0f || Q2 == 0.0f) return {false, sameSpeedMessage()};

  letters[3] = {{letters[1][u1], letters[2][u2], Sa}};
  letters[4] = {{letters[1][u1], letters[2][u2], Sb}};
  k[3] = P1 / P2;
  k[4] = Q1 / Q2;
  for (int i = 3; i <= 4; ++i)
    if (!canonicalizeDerived(letters[i][1], letters[i][2], letters[i][3], k[i]))
      return {false, sameSpeedMessage()};
  set.blockLetters = letters;
  set.blockParameters = k;
  return {true, {}};
}

std::vector<TextLine> blockGridLines(const BlockGrid& grid) {
  std::vector<TextLine> lines;
  for (int r = 1; r <= 3; ++r) {
    const int m = kRowMember[r - 1];
    std::string text(10, ' ');
    text[0] = grid.gridLetters[1][m];
    text[9] = grid.gridLetters[2][m];
    lines.push_back({47, 2 * r + 9, text});
  }
  lines.push_back({42, 17, fixed83(grid.currentParameters[1]) + "  " + fixed83(grid.currentParameters[2])});
  return lines;
}

std::vector<TextLine> blockResultLines(const TwoDofBlockSet& set) {
  std::vector<TextLine> lines{{30, 23, "Из четырёх механизмов используются любые два:"_cp}};
  for (int r = 1; r <= 3; ++r) {
    std::string text(40, ' ');
    for (int c = 1; c <= BLOCK_MECHANISMS; ++c)
      text[static_cast<std::size_t>(10 * (c - 1))] = set.blockLetters[c][kRowMember[r - 1]];
    lines.push_back({36, 2 * r + 24, text});
  }
  std::string parameters;
  for (int c = 1; c <= BLOCK_MECHANISMS; ++c) parameters += fixed83(set.blockParameters[c]) + "  ";
  lines.push_back({32, 32, parameters});
  return lines;
}

}  // namespace synthesis
