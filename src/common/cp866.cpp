// Run-time conversions between code page 866 and UTF-8; the table lives in the header
// so that compile-time literals and these functions can never disagree.
#include "common/cp866.h"

namespace cp866 {

char32_t toUnicode(std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{detail::kHigh[byte - 0x80u]};
}

int fromUnicode(char32_t cp) { return detail::byteOf(cp); }

static void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) appendUtf8(out, toUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

namespace {

// Every character of `text` in code page 866, `replacement` for those it lacks; false
// when there was any such.
bool convertFromUtf8(std::string_view text, char replacement, std::string& out) {
  out.reserve(text.size());
  bool exact = true;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = detail::decodeUtf8(text, i);
    int b = cp == 0xFFFFFFFFu ? -1 : detail::byteOf(cp);
    exact = exact && b >= 0;
    out += b < 0 ? replacement : static_cast<char>(static_cast<unsigned char>(b));
  }
  return exact;
}

}  // namespace

std::optional<std::string> fromUtf8(std::string_view text) {
  std::string out;
  if (!convertFromUtf8(text, '?', out)) return std::nullopt;
  return out;
}

std::string fromUtf8Lossy(std::string_view text, char replacement) {
  std::string out;
  convertFromUtf8(text, replacement, out);
  return out;
}

}  // namespace cp866
