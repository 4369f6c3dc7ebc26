// The gear ratio of an operating mode as a symbolic quotient of two sums of products of
// the mechanisms' parameters, held as a table of factor codes. The numerator is the
// speed determinant of the mode with the input equation written for element A, the
// denominator the same determinant written for element B (Cramer's rule), so the value
// is w(A) / w(B). The same table is evaluated with the mechanisms' k (the ratio), with
// efficiency-modified parameters (the efficiency), and written out as a formula.
//
// One RatioExpressionTable serves the whole program (the mode study and the analysis
// overwrite it in turn); only terms 1..t2 of the last build are meaningful. Calling
// convention as in analysis/solver.h: 1-based views, 16-bit integers, floats.
#pragma once

#include <cstdint>

#include "common/one_based.h"
#include "common/sequences.h"
#include "scheme/scheme_model.h"

using namespace scheme;

namespace analysis {

inline constexpr int MAX_TERMS = 25;
inline constexpr int MAX_EXPRESSION_LENGTH = 490;
inline constexpr float UNDEFINED_RATIO = -999.999f;
inline constexpr int OVERFLOW_LINE_PLACES = 80;

// Factor codes of code(t, p); the sign of term t rides on code(t, 1).
inline constexpr std::int16_t FACTOR_MINUS_ONE = 1;  // member 1 (I link): -1
inline constexpr std::int16_t FACTOR_K = 2;          // member 2 (II link): k
inline constexpr std::int16_t FACTOR_ONE_MINUS_K = 3;  // member 3: 1 - k (1 for a clutch)
inline constexpr std::int16_t FACTOR_CANCELLED = 4;  // common to every term: dropped

struct RatioExpressionTable {
  OneBased<OneBased<std::int16_t, MAX_SLOTS>, MAX_TERMS> code{};  // code[t][p]
  std::int16_t t1 = 0;  // terms 1..t1: numerator; 0 = w(A) identically 0; -1 = overflow
  std::int16_t t2 = 0;  // terms t1+1..t2: denominator; 0 = w(B) identically 0; -1 = overflow

  // Work data of one build: the sign of each term and the factor code that each
  // mechanism has in every term so far (0 once two terms differ).
  OneBased<std::int16_t, MAX_TERMS> sign{};
  OneBased<std::int16_t, MAX_SLOTS> common{};

  // The console line of the last term overflow (code page 866, blank-padded), also
  // written to the standard error stream when it happens.
  OneBased<char, OVERFLOW_LINE_PLACES> overflowLine{};
  std::int16_t overflowLength = 0;
};

// The printable formula of a mode; length -2 when it would exceed 490 characters.
struct RatioExpressionText {
  OneBased<char, MAX_EXPRESSION_LENGTH> text{};
  std::int16_t length = 0;
};

// Appends to expression.code, from term count + 1, the non-zero terms of the speed
// determinant with the equations of the known elements and of `removed` taken out;
// count becomes the new number of terms, or -1 past MAX_TERMS (overflow line written).
void expandDeterminantTerms(RatioExpressionTable& expression, const SchemeTopology& topology,
                            OneBasedView<const std::int16_t> known, std::int16_t knownCount,
                            std::int16_t removed, std::int16_t& count);

// Numerator for A and denominator for B into expression (t1, t2 and the codes), with the
// factors common to all terms replaced by FACTOR_CANCELLED and the signs applied.
void buildRatioExpression(RatioExpressionTable& expression, const SchemeTopology& topology,
                          OneBasedView<const std::int16_t> known, std::int16_t knownCount,
                          std::int16_t elementA, std::int16_t elementB);

// Value of term t for the parameters k(1..mechanismCount).
float evaluateExpressionTerm(const RatioExpressionTable& expression, std::int16_t mechanismCount,
                             OneBasedView<const float> k, std::int16_t t);

// (sum of terms 1..t1) / (sum of terms t1+1..t2), or UNDEFINED_RATIO when the
// denominator sum is exactly 0.0.
float evaluateRatioExpression(const RatioExpressionTable& expression, std::int16_t mechanismCount,
                              OneBasedView<const float> k, std::int16_t t1, std::int16_t t2);

// Builds the expression for A = O, B = X and writes it as text with the names of the
// mechanisms' slots (mechanismName), e.g. "(x+y(z-1))/(1-x)". When neither sum has a
// term the text is left as it was.
void formatRatioExpression(RatioExpressionText& text, RatioExpressionTable& expression,
                           const SchemeTopology& topology, OneBasedView<const std::int16_t> known,
                           std::int16_t knownCount);

// The text step alone, for the table as it stands (terms 1..t1 over t1+1..t2).
void writeExpressionText(RatioExpressionText& text, const RatioExpressionTable& expression,
                         const SchemeTopology& topology);

}  // namespace analysis
