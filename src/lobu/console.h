// The console of lobu: answer lines come in from a stream and question lines go out to
// one, converted between the program's code page 866 and the terminal's encoding.
//
// The terminal's encoding is the locale's (nl_langinfo(CODESET) after setlocale). UTF-8
// is used as it is; a code-page-866 terminal gets the bytes unchanged; any other encoding
// goes through iconv. A plain C/POSIX locale (ASCII) cannot show Russian text at all, so
// lobu speaks UTF-8 there, which is what terminals of this system expect.
#pragma once

#include <cstddef>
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

// The longest answer line taken, in bytes of the terminal's encoding. The longest answer
// lobu asks for is a name of 40 characters (up to 160 bytes of UTF-8) or a line of three
// numbers; a longer line is no answer, and reading stops there rather than wait for the
// end of a line that may never come.
inline constexpr std::size_t MAX_ANSWER_BYTES = 1024;

struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  TerminalCodec codec;
  // Set by readLine when it met a line longer than MAX_ANSWER_BYTES.
  bool lineTooLong = false;
  // Whether a long search shows a progress line on `err` (a terminal), and after how long.
  bool showProgress = false;
  int progressDelayMs = 1000;
  // Whether the report on the screen stops for ENTER between its pages: only a terminal
  // is read page by page; a file or a pipe takes the report whole.
  bool paged = true;
};

// Flushes the output; false when it could not be written (a full disk, a closed pipe).
bool outputWritten(Console& console);

// One answer line in code page 866 (line end and a carriage return before it dropped);
// nullopt at the end of the input, or at a line over MAX_ANSWER_BYTES (lineTooLong set).
std::optional<std::string> readLine(Console& console);
// The line of at most `limit` bytes from `in`, without its line end; nullopt at the end
// of the input or when the line runs past the limit (`tooLong` tells which).
std::optional<std::string> readBoundedLine(std::istream& in, std::size_t limit, bool& tooLong);
// One line of the program. Its first column is the old line control, shown as a blank.
void writeLine(Console& console, std::string_view cp866Line);
// A message that is not part of the dialogue (the end of the input), on the error stream.
void writeError(Console& console, std::string_view cp866Line);
// The progress line of a long search, rewritten in place on the error stream; an empty
// text clears it.
void writeProgress(Console& console, std::string_view cp866Text);

}  // namespace lobu
