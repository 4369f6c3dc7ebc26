// The two-DOF block: two three-link planetary mechanisms that share two of their four
// links form a block with two degrees of freedom, and the same block is described by the
// two further mechanisms made of the two unshared links and one shared link each. The
// calculation here takes the two given mechanisms (member letters and k), checks them,
// brings everything into the canonical form of a simple planetary gear (k <= -1: I link
// the sun, II link the ring, third member the carrier) and derives the other two.
//
// Members are always (I link, II link, carrier) and k = (w(I) - w(C)) / (w(II) - w(C)).
// Letters are code-page-866 bytes compared byte for byte; reals are single precision.
// Nothing here draws: the screen (block_screen.h) and vesk --block share it.
#pragma once

#include <vector>

#include "common/one_based.h"
#include "synthesis/text_line.h"

namespace synthesis {

inline constexpr int BLOCK_MECHANISMS = 4;
inline constexpr int MECHANISM_MEMBERS = 3;  // I link, II link, carrier
inline constexpr int GIVEN_MECHANISMS = 2;

using MemberLetters = OneBased<char, MECHANISM_MEMBERS>;

// Kept for the whole run: mechanisms 1 and 2 as last accepted, 3 and 4 as last derived.
struct TwoDofBlockSet {
  OneBased<MemberLetters, BLOCK_MECHANISMS> blockLetters;
  OneBased<float, BLOCK_MECHANISMS> blockParameters;
};
TwoDofBlockSet initialTwoDofBlockSet();

// The two given mechanisms as the input screen shows and edits them.
struct BlockGrid {
  OneBased<MemberLetters, GIVEN_MECHANISMS> gridLetters;
  OneBased<float, GIVEN_MECHANISMS> currentParameters;
};
BlockGrid gridFromSet(const TwoDofBlockSet& set);

// Rewrites one mechanism into canonical form by the value of k; k = 0 and k = 1 (and a
// k that is not a number) stay as they are.
void canonicalizeMechanism(char& first, char& second, char& carrier, float& k);

// The canonical form of a derived mechanism, reached by exchanging members step by step.
// False, with the mechanism as it stood, when k is or becomes 0 or 1 or is not finite:
// then the two own links turn at one speed and there is no such mechanism.
bool canonicalizeDerived(char& first, char& second, char& carrier, float& k);

struct BlockOutcome {
  bool calculated = false;
  std::vector<TextLine> message;  // when refused: the message window's lines
};

// "Расчёт": the checks in their order, then the canonical forms of the given mechanisms
// and the two derived ones into `set`. The letters are taken into `set` once the letter
// checks have passed; the parameters only when the calculation is carried out.
BlockOutcome calculateTwoDofBlock(const BlockGrid& grid, TwoDofBlockSet& set);

// The input screen's grid: rows 11, 13, 15 (II link, carrier, I link) at column 47 and
// the parameters at column 42, row 17.
std::vector<TextLine> blockGridLines(const BlockGrid& grid);

// The results: the heading, the letter rows of the four mechanisms (II link, carrier,
// I link) and their parameters.
std::vector<TextLine> blockResultLines(const TwoDofBlockSet& set);

}  // namespace synthesis
