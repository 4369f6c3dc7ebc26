// Expansion of a mode's speed determinant into its non-zero products, the factor codes
// and their cancellation, the evaluation of the quotient, and its text form.
//
// The expansion assigns to every mechanism one of its members that is still unknown
// (neither engaged nor the removed element); each assignment that uses every element
// at most once is one product of the Leibniz expansion, its sign that of the
// permutation (mechanisms, removed element, engaged elements).
#include "analysis/ratio_expression.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/cp866.h"
#include "common/numfmt.h"

using namespace cp866::literals;

namespace analysis {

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

namespace {

// Known elements an expansion takes: the engaged elements of a mode.
constexpr int MAX_KNOWN = 4;

// One expansion: each mechanism's unknown members (packed to the front), the member
// taken so far by each mechanism and the elements those take, as a bit per element.
struct Expansion {
  RatioExpressionTable& expression;
  const SchemeTopology& topology;
  OneBasedView<const std::int16_t> known;
  std::int16_t knownCount;
  std::int16_t removed;
  std::int16_t& count;
  int mechanismCount = 0;
  std::int16_t unknown[MAX_SLOTS][3]{};
  int unknownCount[MAX_SLOTS]{};
  std::int16_t code[MAX_SLOTS][3]{};  // the factor code of each unknown member
  std::int16_t chosenCode[MAX_SLOTS]{};
  std::uint32_t taken = 0;
  // The inversions of the permutation (mechanisms' members, removed element, known
  // elements), counted as the members are taken: those among the removed and known
  // elements, and for each element the number of those it stands before and exceeds.
  int fixedInversions = 0;
  int belowFixed[33]{};
  int inversions = 0;
  bool overflow = false;
};

// The inversions among the removed and known elements, and how many of them lie below
// each element number.
void countFixedInversions(Expansion& x) {
  std::int16_t fixed[1 + MAX_KNOWN]{};
  int length = 0;
  fixed[length++] = x.removed;
  for (int i = 1; i <= x.knownCount; ++i) fixed[length++] = x.known[i];
  int atOrBelow[33]{};  // how many fixed elements are at most m - 1, at place m
  for (int i = 0; i < length; ++i) {
    for (int j = i + 1; j < length; ++j)
      if (fixed[j] < fixed[i]) ++x.fixedInversions;
    const int v = fixed[i] < 0 ? 0 : fixed[i] > 31 ? 32 : fixed[i] + 1;
    ++atOrBelow[v];
  }
  // belowFixed[m] counts the fixed elements < m: those at places 0..m of atOrBelow.
  int running = 0;
  for (int m = 0; m <= 32; ++m) {
    running += atOrBelow[m];
    x.belowFixed[m] = running;
  }
}

// The number of set bits, by bytes (no instruction for it is assumed).
int bitCount(std::uint32_t v) {
  static constexpr auto kByteBits = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 1; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i & 1) + t[static_cast<std::size_t>(i >> 1)]);
    return t;
  }();
  return kByteBits[v & 0xFF] + kByteBits[(v >> 8) & 0xFF] + kByteBits[(v >> 16) & 0xFF] + kByteBits[v >> 24];
}

// Each mechanism's members that are neither known nor removed; false when some
// mechanism has none left (a zero row: the determinant vanishes).
bool findUnknowns(Expansion& x) {
  const int mechanismCount = x.mechanismCount;
  const auto bitOf = [](int m) { return m >= 0 && m <= 31 ? std::uint32_t{1} << m : 0u; };
  std::uint32_t fixedMask = bitOf(x.removed);
  for (int i = 1; i <= x.knownCount; ++i) fixedMask |= bitOf(x.known[i]);
  for (int p = 0; p < mechanismCount; ++p) {
    for (int j = 0; j < 3; ++j) {
      const std::int16_t m = x.topology.mechanismElements[p + 1][j + 1];
      if (m < 0 || m > 31) capacityFault(m, 31);  // one bit an element in `taken`
      x.unknown[p][j] = (fixedMask & bitOf(m)) != 0 ? 0 : m;
    }
  }
  // A mechanism left with one unknown must take it in every product, so no other
  // mechanism may take it; repeat until nothing more is learnt. Each pass packs the
  // mechanisms that lost a member in the pass before; `holds` (the elements a mechanism
  // held when it was last packed) only spares looking where an element cannot be.
  bool repack[MAX_SLOTS];
  std::uint32_t holds[MAX_SLOTS]{};
  for (int p = 0; p < mechanismCount; ++p) repack[p] = true;
  bool changed = true;
  while (changed) {
    changed = false;
    for (int p = 0; p < mechanismCount; ++p) {
      if (!repack[p]) continue;
      repack[p] = false;
      int kept = 0;
      holds[p] = 0;
      for (int j = 0; j < 3; ++j)
        if (x.unknown[p][j] != 0) {
          holds[p] |= bitOf(x.unknown[p][j]);
          x.unknown[p][kept++] = x.unknown[p][j];
        }
      for (int j = kept; j < 3; ++j) x.unknown[p][j] = 0;
      x.unknownCount[p] = kept;
    }
    for (int p = 0; p < mechanismCount; ++p) {
      if (x.unknownCount[p] == 0) return false;
      if (x.unknownCount[p] != 1) continue;
      const std::int16_t u = x.unknown[p][0];
      const std::uint32_t ubit = bitOf(u);
      for (int q = 0; q < mechanismCount; ++q) {
        if (q == p || x.unknownCount[q] == 1 || (holds[q] & ubit) == 0) continue;
        for (int j = 0; j < x.unknownCount[q]; ++j) {
          if (x.unknown[q][j] == u) {
            x.unknown[q][j] = 0;
            repack[q] = true;
            changed = true;
            break;
          }
        }
      }
    }
  }
  // A member's factor: -1 for the I link, k for the II link, 1 - k for the third.
  for (int p = 0; p < mechanismCount; ++p) {
    const auto& members = x.topology.mechanismElements[p + 1];
    for (int j = 0; j < x.unknownCount[p]; ++j) {
      const std::int16_t m = x.unknown[p][j];
      x.code[p][j] = m == members[2] ? FACTOR_K : m == members[3] ? FACTOR_ONE_MINUS_K : FACTOR_MINUS_ONE;
    }
  }
  return true;
}

// The product of the members in x.chosen as the next term: its sign from the
// permutation (mechanisms, removed element, known elements), its factor codes, and
// what it leaves in common with the terms before it.
void addTerm(Expansion& x) {
  RatioExpressionTable& expression = x.expression;
  const int mechanismCount = x.mechanismCount;
  const int inversions = x.inversions + x.fixedInversions;
  if (x.count == MAX_TERMS) {
    writeOverflowLine(expression, x.count, x.removed, x.known, x.knownCount);
    x.count = -1;
    x.overflow = true;
    return;
  }
  const int t = ++x.count;
  expression.sign[t] = inversions % 2 == 0 ? 1 : -1;
  for (int p = 1; p <= mechanismCount; ++p) {
    const std::int16_t code = x.chosenCode[p - 1];
    expression.code[t][p] = code;
    if (t == 1) expression.common[p] = code;
    else if (expression.common[p] != code) expression.common[p] = 0;
  }
}

// Mechanisms p..1 (0-based below p) take one unknown member each, the last mechanism
// first and each one's members in order: the products come in the order of counting
// through the choices with the first mechanism's choice turning fastest. A branch ends
// as soon as an element is taken twice.
void expandFrom(Expansion& x, int p) {
  if (p == 0) {
    addTerm(x);
    return;
  }
  const int q = p - 1;
  for (int j = 0; j < x.unknownCount[q] && !x.overflow; ++j) {
    const std::int16_t m = x.unknown[q][j];
    const std::uint32_t bit = std::uint32_t{1} << m;
    if (x.taken & bit) continue;
    // m stands before every member taken so far (mechanisms q + 1 on) and the fixed
    // elements: the inversions it adds are the smaller ones among those.
    const int added = bitCount(x.taken & (bit - 1)) + x.belowFixed[m];
    x.taken |= bit;
    x.inversions += added;
    x.chosenCode[q] = x.code[q][j];
    expandFrom(x, q);
    x.inversions -= added;
    x.taken &= ~bit;
  }
}

}  // namespace

void expandDeterminantTerms(RatioExpressionTable& expression, const SchemeTopology& topology,
                            OneBasedView<const std::int16_t> known, std::int16_t knownCount,
                            std::int16_t removed, std::int16_t& count) {
  if (topology.mechanismCount < 0 || topology.mechanismCount > MAX_SLOTS)
    capacityFault(topology.mechanismCount, MAX_SLOTS);
  if (knownCount < 0 || knownCount > MAX_KNOWN) capacityFault(knownCount, MAX_KNOWN);
  Expansion x{expression, topology, known, knownCount, removed, count};
  x.mechanismCount = topology.mechanismCount;
  if (!findUnknowns(x)) return;
  countFixedInversions(x);
  expandFrom(x, x.mechanismCount);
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

}  // namespace analysis
