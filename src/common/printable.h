// Text on its way to a terminal: file names, JSON keys and titles typed by someone else
// reach standard error inside messages, and a control code among them would act on the
// terminal instead of being shown. These helpers show such bytes as \xNN.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Every byte as \xNN (upper-case hex digits).
std::string hexEscaped(std::string_view bytes);

// A UTF-8 text fit for a terminal: control codes (C0, DEL, C1) and the bytes of a
// malformed sequence as \xNN, everything else as it is.
std::string printableText(std::string_view utf8);

// Whether a byte is a control code of ASCII (0x00..0x1F, 0x7F).
constexpr bool isControlCode(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

}  // namespace common
