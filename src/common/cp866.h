// Code page 866 <-> UTF-8.
//
// The program stores, compares and draws code-page-866 bytes; sources and the
// outside world (terminals, traces, the batch front ends) speak UTF-8. Literals are
// converted at compile time with the _cp suffix, so a text that has no code-page-866
// form is a build error instead of a question mark on the screen:
//
//     using namespace cp866::literals;
//     std::string_view label = "Выход"_cp;   // 5 bytes: 0x82 0xEB 0xE5 0xAE 0xA4
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp866 {

// Unicode code point of a code-page-866 byte. Bytes 0..127 are ASCII (control codes
// included: the program uses them as font and colour codes inside texts).
char32_t toUnicode(std::uint8_t byte);

// Code-page-866 byte of a code point, or -1 when the code page has none.
int fromUnicode(char32_t cp);

// A code-page-866 text as UTF-8.
std::string toUtf8(std::string_view cp866Text);

// A UTF-8 text as code page 866; nullopt when it is not valid UTF-8 or holds a
// character the code page lacks.
std::optional<std::string> fromUtf8(std::string_view utf8Text);

// As fromUtf8, but every character that cannot be converted becomes `replacement`.
std::string fromUtf8Lossy(std::string_view utf8Text, char replacement = '?');

namespace detail {

inline constexpr std::array<char16_t, 128> kHigh = {
    // 0x80..0x9F: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0..0xAF: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0..0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0..0xFF
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

constexpr int byteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i)
    if (kHigh[static_cast<std::size_t>(i)] == cp) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns 0xFFFFFFFF on a bad sequence.
constexpr char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFFFFFFu;
  }
  char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFFFFFFu;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra]) return 0xFFFFFFFFu;  // overlong forms are not text
  return cp;
}

template <std::size_t N>
struct Utf8Source {
  char text[N]{};
  consteval Utf8Source(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Reaching this in a constant expression is what makes a bad literal a build error.
inline void textHasNoCodePage866Form() {}

template <Utf8Source S>
struct Encoded {
  static constexpr std::size_t kCapacity = sizeof(S.text);
  struct Result {
    std::array<char, kCapacity> bytes{};
    std::size_t size = 0;
  };
  static consteval Result encode() {
    Result r;
    std::string_view src(S.text, kCapacity - 1);
    std::size_t i = 0;
    while (i < src.size()) {
      char32_t cp = decodeUtf8(src, i);
      int b = cp == 0xFFFFFFFFu ? -1 : byteOf(cp);
      if (b < 0) textHasNoCodePage866Form();
      r.bytes[r.size++] = static_cast<char>(static_cast<unsigned char>(b));
    }
    return r;
  }
  static constexpr Result value = encode();
};

}  // namespace detail

namespace literals {
template <detail::Utf8Source S>
constexpr std::string_view operator""_cp() {
  return {detail::Encoded<S>::value.bytes.data(), detail::Encoded<S>::value.size};
}
}  // namespace literals

}  // namespace cp866
