// Console lines of lobu and their conversion to and from the terminal's encoding.
#include "lobu/console.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <istream>
#include <ostream>

#include "common/cp866.h"

namespace lobu {
namespace {

std::string normalized(std::string_view codeset) {
  std::string s;
  for (char c : codeset)
    if (c != '-' && c != '_') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Converts with iconv; nullopt when the conversion cannot be opened.
std::optional<std::string> viaIconv(const char* to, const char* from, std::string_view text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string in(text);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buf[256];
  while (inLeft > 0) {
    char* outPtr = buf;
    std::size_t outLeft = sizeof buf;
    std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buf, static_cast<std::size_t>(outPtr - buf));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // A character the other side lacks: a question mark in its place, and on.
      out += '?';
      ++inPtr;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

TerminalCodec codecForCodeset(std::string_view codeset) {
  const std::string n = normalized(codeset);
  if (n == "UTF8") return {TerminalCodec::Kind::Utf8, "UTF-8"};
  if (n == "CP866" || n == "IBM866" || n == "866") return {TerminalCodec::Kind::Cp866, "CP866"};
  if (n.empty() || n == "ANSIX3.41968" || n == "ASCII" || n == "USASCII" || n == "POSIX" || n == "C")
    return {TerminalCodec::Kind::Utf8, "UTF-8"};
  std::string name(codeset);
  iconv_t cd = iconv_open(name.c_str(), "CP866");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {TerminalCodec::Kind::Utf8, "UTF-8"};
  iconv_close(cd);
  return {TerminalCodec::Kind::Iconv, name};
}

TerminalCodec terminalCodecFromLocale() {
  std::setlocale(LC_ALL, "");
  // Numbers are always written and read with a decimal point, whatever the locale says.
  std::setlocale(LC_NUMERIC, "C");
  const char* cs = nl_langinfo(CODESET);
  return codecForCodeset(cs ? cs : "");
}

std::string toTerminal(const TerminalCodec& codec, std::string_view cp866Text) {
  switch (codec.kind) {
    case TerminalCodec::Kind::Cp866:
      return std::string(cp866Text);
    case TerminalCodec::Kind::Iconv:
      if (auto s = viaIconv(codec.codeset.c_str(), "CP866", cp866Text)) return *s;
      [[fallthrough]];
    case TerminalCodec::Kind::Utf8:
      break;
  }
  return cp866::toUtf8(cp866Text);
}

std::string fromTerminal(const TerminalCodec& codec, std::string_view text) {
  switch (codec.kind) {
    case TerminalCodec::Kind::Cp866:
      return std::string(text);
    case TerminalCodec::Kind::Iconv:
      if (auto s = viaIconv("CP866", codec.codeset.c_str(), text)) return *s;
      [[fallthrough]];
    case TerminalCodec::Kind::Utf8:
      break;
  }
  return cp866::fromUtf8Lossy(text);
}

std::optional<std::string> readBoundedLine(std::istream& in, std::size_t limit, bool& tooLong) {
  tooLong = false;
  std::string line;
  std::streambuf* buf = in.rdbuf();
  for (;;) {
    const int ch = buf->sbumpc();
    if (ch == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      if (line.empty()) return std::nullopt;
      break;  // a last line without its end counts
    }
    if (ch == '\n') break;
    // One byte over the limit may still be the carriage return of a CR LF end.
    if (line.size() > limit) {
      tooLong = true;
      return std::nullopt;
    }
    line += static_cast<char>(ch);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > limit) {
    tooLong = true;
    return std::nullopt;
  }
  return line;
}

std::optional<std::string> readLine(Console& console) {
  console.out.flush();
  auto line = readBoundedLine(console.in, MAX_ANSWER_BYTES, console.lineTooLong);
  if (!line) return std::nullopt;
  return fromTerminal(console.codec, *line);
}

void writeLine(Console& console, std::string_view cp866Line) {
  console.out << toTerminal(console.codec, cp866Line) << '\n';
}

void writeProgress(Console& console, std::string_view cp866Text) {
  // Back to the start of the line, the text, and blanks over whatever stood there longer.
  std::string text = toTerminal(console.codec, cp866Text);
  console.err << '\r' << text << std::string(text.empty() ? 40 : 2, ' ') << '\r';
  console.err.flush();
}

bool outputWritten(Console& console) {
  console.out.flush();
  return !console.out.fail();
}

void writeError(Console& console, std::string_view cp866Line) {
  console.out.flush();
  console.err << toTerminal(console.codec, cp866Line) << '\n';
  console.err.flush();
}

}  // namespace lobu
