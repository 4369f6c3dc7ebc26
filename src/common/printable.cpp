// Control codes and malformed UTF-8 as \xNN, so that a message shows them.
#include "common/printable.h"

#include "common/cp866.h"

namespace common {

std::string hexEscaped(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    // The cast keeps bytes from 0x80 up positive where char is signed; without it the shift below
    // could index before kDigits.
    const auto b = static_cast<unsigned char>(ch);
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

std::string printableText(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t at = i;
    // decodeUtf8 moves i past what it read, so bytes at..i-1 are one piece, escaped or copied
    // whole: U+0085 comes out as \xC2\x85.
    const char32_t cp = cp866::detail::decodeUtf8(utf8, i);
    const std::string_view piece = utf8.substr(at, i - at);
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    out += cp == 0xFFFFFFFFu || control ? hexEscaped(piece) : std::string(piece);
  }
  return out;
}

}  // namespace common
