// The console of lobu: answer lines come in from a stream and question lines go out to
// one, converted between the program's code page 866 and the terminal's encoding.
//
// The terminal's encoding is the locale's (nl_langinfo(CODESET) after setlocale). UTF-8
// is used as it is; a code-page-866 terminal gets the bytes unchanged; any other encoding
// goes through iconv. A plain C/POSIX locale (ASCII) cannot show Russian text at all, so
// lobu speaks UTF-8 there, which is what terminals of this system expect.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace lobu {

struct TerminalCodec {
  enum class Kind { Utf8, Cp866, Iconv };
  Kind kind = Kind::Utf8;
  std::string codeset;  // for Iconv: the name iconv knows the terminal's encoding by
};

// Sets the locale from the environment and picks the codec for its encoding.
TerminalCodec terminalCodecFromLocale();
// The codec for a given codeset name (as nl_langinfo(CODESET) spells it).
TerminalCodec codecForCodeset(std::string_view codeset);

std::string toTerminal(const TerminalCodec& codec, std::string_view cp866Text);
// Characters the code page lacks become '?'.
std::string fromTerminal(const TerminalCodec& codec, std::string_view text);

struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  TerminalCodec codec;
};

// One answer line in code page 866 (line end and a carriage return before it dropped);
// nullopt at the end of the input.
std::optional<std::string> readLine(Console& console);
// One line of the program. Its first column is the old line control, shown as a blank.
void writeLine(Console& console, std::string_view cp866Line);
// A message that is not part of the dialogue (the end of the input), on the error stream.
void writeError(Console& console, std::string_view cp866Line);

}  // namespace lobu
