// Expansion of a mode's speed determinant into its non-zero products, the factor codes
// and their cancellation, the evaluation of the quotient, and its text form.
//
// The expansion assigns to every mechanism one of its members that is still unknown
// (neither engaged nor the removed element); each assignment that uses every element
// at most once is one product of the Leibniz expansion, its sign that of the
// permutation (mechanisms, removed element, engaged elements).
#include "analysis/ratio_expression.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/cp866.h"
#include "common/numfmt.h"

using namespace cp866::literals;

namespace {

// The console line has Latin C, O and E among its Cyrillic letters, as it always had.
void writeOverflowLine(RatioExpressionTable& expression, std::int16_t count, std::int16_t removed,
                       OneBasedView<const std::int16_t> known, std::int16_t knownCount) {
  std::string line(" ЧИCЛO ЦEПEЙ БOЛЬШE"_cp);
  line += numfmt::formatInt(count, 2);
  line += ", K=";
  line += numfmt::formatInt(removed, 2);
  line += ", LU=";
  for (int i = 1; i <= knownCount; ++i) line += numfmt::formatInt(known[i], 2);
  expression.overflowLine.fill(BLANK);
  int length = 0;
  for (char c : line) {
    if (length == OVERFLOW_LINE_PLACES) break;
    expression.overflowLine[++length] = c;
  }
  expression.overflowLength = static_cast<std::int16_t>(length);
  std::fprintf(stderr, "%s\n", cp866::toUtf8(line).c_str());
}

}  // namespace

void expandDeterminantTerms(RatioExpressionTable& expression, const SchemeTopology& topology,
                            OneBasedView<const std::int16_t> known, std::int16_t knownCount,
                            std::int16_t removed, std::int16_t& count) {
  const int mechanismCount = topology.mechanismCount;
  OneBased<OneBased<std::int16_t, 3>, MAX_SLOTS> unknown{};
  OneBased<std::int16_t, MAX_SLOTS> unknownCount{};
  for (int p = 1; p <= mechanismCount; ++p) {
    for (int j = 1; j <= 3; ++j) {
      std::int16_t m = topology.mechanismElements[p][j];
      bool isKnown = m == removed;
      for (int i = 1; i <= knownCount && !isKnown; ++i) isKnown = m == known[i];
      unknown[p][j] = isKnown ? 0 : m;
    }
  }

  // A mechanism left with one unknown must take it in every product, so no other
  // mechanism may take it; repeat until nothing more is learnt.
  bool changed = true;
  while (changed) {
    changed = false;
    for (int p = 1; p <= mechanismCount; ++p) {
      int kept = 0;
      for (int j = 1; j <= 3; ++j)
        if (unknown[p][j] != 0) unknown[p][++kept] = unknown[p][j];
      for (int j = kept + 1; j <= 3; ++j) unknown[p][j] = 0;
      unknownCount[p] = static_cast<std::int16_t>(kept);
    }
    for (int p = 1; p <= mechanismCount; ++p) {
      if (unknownCount[p] == 0) return;  // a zero row: the determinant vanishes
      if (unknownCount[p] != 1) continue;
      const std::int16_t u = unknown[p][1];
      for (int q = 1; q <= mechanismCount; ++q) {
        if (q == p || unknownCount[q] == 1) continue;
        for (int j = 1; j <= unknownCount[q]; ++j) {
          if (unknown[q][j] == u) {
            unknown[q][j] = 0;
            changed = true;
            break;
          }
        }
      }
    }
  }

  OneBased<std::int16_t, MAX_SLOTS> choice{};
  OneBased<std::int16_t, MAX_SLOTS> first{};
  for (int p = 1; p <= MAX_SLOTS; ++p) choice[p] = first[p] = 1;
  OneBased<std::int16_t, MAX_SLOTS> chosen{};
  OneBased<std::int16_t, MAX_SLOTS + 1 + 4> sequence{};
  std::int16_t done = 0;
  while (!done) {
    bool repeated = false;
    for (int p = 1; p <= mechanismCount; ++p) chosen[p] = unknown[p][choice[p]];
    for (int p = 1; p <= mechanismCount && !repeated; ++p)
      for (int q = p + 1; q <= mechanismCount && !repeated; ++q)
        repeated = chosen[p] != 0 && chosen[p] == chosen[q];
    if (!repeated) {
      int length = 0;
      for (int p = 1; p <= mechanismCount; ++p) sequence[++length] = chosen[p];
      sequence[++length] = removed;
      for (int i = 1; i <= knownCount; ++i) sequence[++length] = known[i];
      int inversions = 0;
      for (int i = 1; i <= length; ++i)
        for (int j = i + 1; j <= length; ++j)
          if (sequence[j] < sequence[i]) ++inversions;

      if (count == MAX_TERMS) {
        writeOverflowLine(expression, count, removed, known, knownCount);
        count = -1;
        return;
      }
      ++count;
      expression.sign[count] = inversions % 2 == 0 ? 1 : -1;
      for (int p = 1; p <= mechanismCount; ++p) {
        std::int16_t code = FACTOR_MINUS_ONE;
        if (chosen[p] == topology.mechanismElements[p][2]) code = FACTOR_K;
        else if (chosen[p] == topology.mechanismElements[p][3]) code = FACTOR_ONE_MINUS_K;
        expression.code[count][p] = code;
        if (count == 1) expression.common[p] = code;
        else if (expression.common[p] != code) expression.common[p] = 0;
      }
    }
    nextTuple(static_cast<std::int16_t>(mechanismCount), choice, first, unknownCount, done);
  }
}

void buildRatioExpression(RatioExpressionTable& expression, const SchemeTopology& topology,
                          OneBasedView<const std::int16_t> known, std::int16_t knownCount,
                          std::int16_t elementA, std::int16_t elementB) {
  std::int16_t count = 0;
  expandDeterminantTerms(expression, topology, known, knownCount, elementA, count);
  expression.t1 = count;
  if (expression.t1 < 0) {
    expression.t2 = 0;
    return;
  }
  expandDeterminantTerms(expression, topology, known, knownCount, elementB, count);
  expression.t2 = count;
  if (expression.t1 < expression.t2) {
    for (int p = 1; p <= topology.mechanismCount; ++p) {
      for (int t = 1; t <= expression.t2; ++t) {
        if (expression.common[p] != 0) expression.code[t][p] = FACTOR_CANCELLED;
        if (p == 1) expression.code[t][1] = static_cast<std::int16_t>(expression.code[t][1] * expression.sign[t]);
      }
    }
  } else if (expression.t2 >= 0) {
    expression.t2 = 0;
  }
}

float evaluateExpressionTerm(const RatioExpressionTable& expression, std::int16_t mechanismCount,
                             OneBasedView<const float> k, std::int16_t t) {
  float v = expression.code[t][1] < 0 ? -1.0f : 1.0f;
  for (int p = 1; p <= mechanismCount; ++p) {
    switch (std::abs(expression.code[t][p])) {
      case FACTOR_K:
        v = v * k[p];
        break;
      case FACTOR_ONE_MINUS_K:
        if (k[p] != 1.0f) v = v * (1.0f - k[p]);
        break;
      case FACTOR_CANCELLED:
        break;
      default:
        v = -v;
        break;
    }
  }
  return v;
}

float evaluateRatioExpression(const RatioExpressionTable& expression, std::int16_t mechanismCount,
                              OneBasedView<const float> k, std::int16_t t1, std::int16_t t2) {
  float numerator = 0.0f;
  float denominator = 0.0f;
  for (int t = 1; t <= t1; ++t)
    numerator = numerator + evaluateExpressionTerm(expression, mechanismCount, k, static_cast<std::int16_t>(t));
  for (int t = t1 + 1; t <= t2; ++t)
    denominator = denominator + evaluateExpressionTerm(expression, mechanismCount, k, static_cast<std::int16_t>(t));
  if (denominator == 0.0f) return UNDEFINED_RATIO;
  return numerator / denominator;
}

namespace {

// The formula under construction, positions 1..length; a write past
// MAX_EXPRESSION_LENGTH marks it too long and is dropped.
struct Formula {
  OneBased<char, MAX_EXPRESSION_LENGTH> text{};
  int length = 0;
  bool tooLong = false;

  void put(int position, char c) {
    if (position > MAX_EXPRESSION_LENGTH) {
      tooLong = true;
      return;
    }
    text[position] = c;
    if (position > length) length = position;
  }
  void erase(int from, int howMany) {
    for (int i = from; i + howMany <= length; ++i) text[i] = text[i + howMany];
    length -= howMany;
  }
};

// Writes the terms first..last of one sum from position `next` on; returns the next
// free position.
int writeSum(Formula& f, const RatioExpressionTable& expression, const SchemeTopology& topology,
             int first, int last, int next) {
  for (int t = first; t <= last; ++t) {
    const int mark = next++;
    const int textStart = next;
    int s = expression.code[t][1] < 0 ? -1 : 1;
    for (int p = 1; p <= topology.mechanismCount; ++p) {
      const int c = std::abs(expression.code[t][p]);
      const bool clutch = topology.mechanismK[p] == 1.0f;
      const char name = mechanismName(topology, p);
      if (c == FACTOR_K) {
        if (!clutch) f.put(next++, name);
      } else if (c == FACTOR_ONE_MINUS_K) {
        if (!clutch) {
          f.put(next++, '(');
          f.put(next++, '1');
          f.put(next++, '-');
          f.put(next++, name);
          f.put(next++, ')');
        }
      } else if (c != FACTOR_CANCELLED) {
        s = -s;
      }
    }
    if (f.tooLong) return next;
    const bool empty = next == textStart;
    char signChar = '+';
    if (s <= 0) {
      signChar = '-';
      for (int i = textStart; i < next && !empty; ++i) {
        if (f.text[i] == '(') {
          // -(1-N) is written +(N-1).
          f.text[i + 1] = f.text[i + 3];
          f.text[i + 3] = '1';
          signChar = '+';
          s = 1;
          break;
        }
      }
    }
    if (t == first && s > 0) signChar = ' ';
    f.put(mark, signChar);
    if (empty) f.put(next++, '1');
  }
  return next;
}

void removeBlanks(Formula& f, int from) {
  int kept = from - 1;
  for (int i = from; i <= f.length; ++i)
    if (f.text[i] != ' ') f.text[++kept] = f.text[i];
  f.length = kept;
}

void cleanUp(Formula& f) {
  bool firstPass = true;
  for (;;) {
    removeBlanks(f, firstPass ? 2 : 1);
    firstPass = false;
    for (int i = 1; i < f.length; ++i) {
      if (f.text[i] == '-' && f.text[i + 1] == '-') {
        f.text[i] = '+';
        f.erase(i + 1, 1);
      }
    }
    int slash = 0;
    for (int i = 1; i <= f.length && slash == 0; ++i)
      if (f.text[i] == '/') slash = i;
    const int d = slash == 0 ? 0 : f.length - slash;
    // The shapes are checked as well as the lengths: a two-letter denominator "(xy)"
    // has four characters too and must stay as it is.
    if (d == 3) {
      if (f.text[slash + 2] == '1') f.length = slash - 1;
      else {
        f.erase(slash + 3, 1);
        f.erase(slash + 1, 1);
      }
    } else if (d == 4 && f.text[slash + 2] == '-') {
      f.text[1] = f.text[1] == ' ' ? '-' : ' ';
      if (f.text[slash + 3] == '1') f.length = slash - 1;
      else {
        f.erase(slash + 4, 1);
        f.erase(slash + 1, 2);
      }
    } else if (d == 7 && f.text[slash + 1] == '(' && f.text[slash + 2] == '(' &&
               f.text[f.length - 1] == ')' && f.text[f.length] == ')') {
      f.erase(f.length, 1);
      f.erase(slash + 1, 1);
    } else if (f.length == 0 || f.text[1] != ' ') {
      return;
    }
  }
}

}  // namespace

void formatRatioExpression(RatioExpressionText& text, RatioExpressionTable& expression,
                           const SchemeTopology& topology, OneBasedView<const std::int16_t> known,
                           std::int16_t knownCount) {
  buildRatioExpression(expression, topology, known, knownCount, 1, 2);
  writeExpressionText(text, expression, topology);
}

void writeExpressionText(RatioExpressionText& text, const RatioExpressionTable& expression,
                         const SchemeTopology& topology) {
  const int t1 = expression.t1;
  const int t2 = expression.t2;
  if (t1 <= 0 && t2 <= 0) return;

  Formula f;
  f.put(1, ' ');
  f.put(2, '(');
  int next = writeSum(f, expression, topology, 1, t1, 3);
  const int close = next;
  f.put(close, ')');
  if (t1 == 1) {
    f.put(2, ' ');
    f.put(close, ' ');
  }
  f.put(close + 1, '/');
  f.put(close + 2, '(');
  next = writeSum(f, expression, topology, t1 + 1, t2, close + 3);
  f.put(next, ')');
  if (f.tooLong) {
    text.length = -2;
    return;
  }
  cleanUp(f);
  text.text.fill(' ');
  for (int i = 1; i <= f.length; ++i) text.text[i] = f.text[i];
  text.length = static_cast<std::int16_t>(f.length);
}
