// Fixed-format numbers: the Fortran edit descriptors both programs print and read with.
//
// Rounding is exact: for ordinary magnitudes by integer arithmetic on the float's bits;
// otherwise through "%.150f", which prints the float's exact decimal value (150 places
// cover the smallest float, 2^-149), so rounding half away from zero is a look at the
// first digit dropped and a carry when it is 5 or more.
#include "common/numfmt.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace numfmt {
namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string padLeft(const std::string& s, int w) {
  if (static_cast<int>(s.size()) >= w) return s;
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Exact decimal digits of |x|: integer digits and 150 fraction digits.
struct ExactDecimal {
  std::string intDigits;
  std::string fracDigits;
};

ExactDecimal exactDecimal(float x) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.150f", std::fabs(static_cast<double>(x)));
  std::string s(buf);
  // The radix character follows the C library's locale; it is whatever is not a digit.
  auto dot = s.find_first_not_of("0123456789");
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// Adds one to the decimal digit string; returns true when it grew a digit ("99" -> "100").
bool incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return false;
    }
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// |x| times 10^d, rounded half away from zero, by integer arithmetic on the float's own
// bits (|x| = m * 2^e with a 24-bit m). Covers every d up to 9 and |x| below 2^33; the
// rest goes the long way through the exact decimal expansion.
std::optional<std::uint64_t> scaledExactly(float x, int d) {
  static constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                             100000, 1000000, 10000000, 100000000, 1000000000};
  if (d > 9) return std::nullopt;
  int exp = 0;
  const float f = std::frexp(std::fabs(x), &exp);  // f in [0.5, 1)
  if (f == 0.0f) return 0;
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 24));
  const int e = exp - 24;
  const std::uint64_t n = m * kPow10[d];  // below 2^54
  if (e >= 0) {
    if (e > 9) return std::nullopt;
    return n << e;
  }
  const int k = -e;
  if (k >= 56) return 0;  // less than half of the last place
  return (n >> k) + ((n >> (k - 1)) & 1u);
}

// The digits of |x| rounded to d decimals: the integer digits (at least one) and then d
// fraction digits, without the point.
std::string roundedDigits(float x, int d) {
  std::string digits;
  if (auto q = scaledExactly(x, d)) {
    digits = std::to_string(*q);
    if (digits.size() < static_cast<std::size_t>(d) + 1) digits.insert(0, static_cast<std::size_t>(d) + 1 - digits.size(), '0');
    return digits;
  }
  ExactDecimal e = exactDecimal(x);
  digits = e.intDigits + e.fracDigits.substr(0, static_cast<std::size_t>(d));
  char dropped = static_cast<std::size_t>(d) < e.fracDigits.size() ? e.fracDigits[static_cast<std::size_t>(d)] : '0';
  if (dropped >= '5') incrementDigits(digits);
  return digits;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Parses the Fortran numeric grammar on a text without blanks. `implied` decimals apply
// when there is no point (negative: no implied decimals and no fraction allowed).
// Builds "<sign><digits>e<exp>" and lets strtof round it correctly.
std::optional<float> parseNumber(std::string_view s, int implied, bool allowExponent) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string digits;
  bool point = false;
  long fracCount = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (point) ++fracCount;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
  }
  if (digits.empty()) return std::nullopt;
  long exponent = 0;
  if (i < s.size()) {
    if (!allowExponent) return std::nullopt;
    char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return std::nullopt;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      expNegative = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return std::nullopt;
    while (i < s.size()) {
      char d = s[i];
      if (d < '0' || d > '9') return std::nullopt;
      if (exponent < 100000) exponent = exponent * 10 + (d - '0');
      ++i;
    }
    if (expNegative) exponent = -exponent;
  }
  if (!point) fracCount = implied;
  std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(exponent - fracCount);
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  if (!std::isfinite(v)) return std::nullopt;  // beyond the float range; underflow gives 0
  return v;
}

std::string withoutBlanks(std::string_view field) {
  std::string s;
  for (char c : field)
    if (!isBlank(c)) s += c;
  return s;
}

template <typename T, typename Parse>
FreeScan scanFree(std::string_view line, std::span<T> out, std::size_t first, Parse parse) {
  FreeScan r;
  std::size_t slot = first;
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
  };
  while (slot < out.size()) {
    skipBlanks();
    if (pos >= line.size()) break;
    char c = line[pos];
    if (c == '/') {
      r.slash = true;
      break;
    }
    if (c == ',') {  // nothing between two separators: a null value
      ++pos;
      ++slot;
      continue;
    }
    std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos]) && line[pos] != ',' && line[pos] != '/') ++pos;
    auto v = parse(line.substr(start, pos - start));
    if (!v) {
      r.bad = true;
      break;
    }
    out[slot] = static_cast<T>(*v);
    ++slot;
    skipBlanks();
    if (pos < line.size() && line[pos] == ',') ++pos;  // the separator after the value
  }
  r.filled = slot;
  return r;
}

}  // namespace

std::string formatFixed(float x, int w, int d) {
  if (w <= 0 || d < 0 || !std::isfinite(x)) return stars(w);
  std::string digits = roundedDigits(x, d);
  std::string intPart = digits.substr(0, digits.size() - static_cast<std::size_t>(d));
  std::string fracPart = digits.substr(digits.size() - static_cast<std::size_t>(d));
  std::size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
  bool zero = intPart.empty() && fracPart.find_first_not_of('0') == std::string::npos;
  std::string sign = (x < 0 && !zero) ? "-" : "";
  std::string body = sign + intPart + "." + fracPart;
  if (static_cast<int>(body.size()) > w) return stars(w);
  if (intPart.empty() && static_cast<int>(body.size()) < w) body = sign + "0." + fracPart;
  return padLeft(body, w);
}

std::string formatExp(float x, int w, int d) {
  if (w <= 0 || d < 1 || !std::isfinite(x)) return stars(w);
  std::string mantissa(static_cast<std::size_t>(d), '0');
  long exponent = 0;
  if (x != 0.0f) {
    ExactDecimal e = exactDecimal(x);
    std::string all = e.intDigits + e.fracDigits;
    std::size_t firstNz = all.find_first_not_of('0');
    exponent = static_cast<long>(e.intDigits.size()) - static_cast<long>(firstNz);
    std::string tail = all.substr(firstNz);
    tail.resize(static_cast<std::size_t>(d) + 1, '0');
    mantissa = tail.substr(0, static_cast<std::size_t>(d));
    if (tail[static_cast<std::size_t>(d)] >= '5' && incrementDigits(mantissa)) {
      mantissa.pop_back();  // 0.9999.. rounded up to 0.1000 of the next power
      ++exponent;
    }
  }
  std::string expText;
  long a = exponent < 0 ? -exponent : exponent;
  char sign = exponent < 0 ? '-' : '+';
  if (a <= 99) {
    expText = std::string("E") + sign + static_cast<char>('0' + a / 10) + static_cast<char>('0' + a % 10);
  } else {
    expText = std::string(1, sign) + std::to_string(a);  // three-digit exponents drop the E
  }
  std::string s = (x < 0 ? "-" : "");
  std::string full = s + "0." + mantissa + expText;
  if (static_cast<int>(full.size()) <= w) return padLeft(full, w);
  std::string shortForm = s + "." + mantissa + expText;
  if (static_cast<int>(shortForm.size()) <= w) return shortForm;
  return stars(w);
}

std::string formatInt(long long v, int w) {
  std::string s = std::to_string(v);
  if (w <= 0 || static_cast<int>(s.size()) > w) return stars(w);
  return padLeft(s, w);
}

std::optional<float> readFixed(std::string_view field, int d) {
  std::string s = withoutBlanks(field);
  if (s.empty()) return 0.0f;
  return parseNumber(s, d < 0 ? 0 : d, true);
}

std::optional<long long> readIntField(std::string_view field) {
  std::string s = withoutBlanks(field);
  if (s.empty()) return 0;
  return parseFreeInt(s);
}

std::optional<float> parseFreeReal(std::string_view token) {
  if (token.empty()) return std::nullopt;
  return parseNumber(token, 0, true);
}

std::optional<long long> parseFreeInt(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  if (i >= token.size()) return std::nullopt;
  long long v = 0;
  for (; i < token.size(); ++i) {
    char c = token[i];
    if (c < '0' || c > '9') return std::nullopt;
    if (v > (std::numeric_limits<long long>::max() - 9) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

FreeScan scanFreeReals(std::string_view line, std::span<float> out, std::size_t first) {
  return scanFree(line, out, first, [](std::string_view t) { return parseFreeReal(t); });
}

FreeScan scanFreeInts(std::string_view line, std::span<long long> out, std::size_t first) {
  return scanFree(line, out, first, [](std::string_view t) { return parseFreeInt(t); });
}

std::string shortestReal(float x) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  return std::string(text, end);
}

double shortestRealAsDouble(float x) {
  if (!std::isfinite(x)) return static_cast<double>(x);
  const std::string text = shortestReal(x);
  double near = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), near);
  // A decimal close to the edge of the float's interval may round to a double that
  // narrows to the neighbour; the float's own value is exact in a double.
  if (std::bit_cast<std::uint32_t>(static_cast<float>(near)) == std::bit_cast<std::uint32_t>(x))
    return near;
  return static_cast<double>(x);
}

}  // namespace numfmt
