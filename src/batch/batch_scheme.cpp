// Reading and checking a scheme file for the batch front ends.
#include "batch/batch_scheme.h"

#include <cstdio>

#include "common/cp866.h"
#include "common/printable.h"
#include "platform/files.h"
#include "scheme/check_scheme.h"
#include "scheme/grid_values.h"
#include "scheme/scheme_files.h"
#include "formats/scheme_json.h"

using namespace formats;

using namespace scheme;

namespace batch {

using namespace analysis;

namespace {

void printLines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) std::fprintf(stderr, "%s\n", l.c_str());
}

using common::hexEscaped;

// A UTF-8 message fit for a terminal: its control codes escaped.
std::string printable(std::string_view utf8) { return common::printableText(utf8); }

// The first character of a UTF-8 text that code page 866 cannot hold, fit to print: a
// character as typed, a malformed sequence as \xNN for each of its bytes; empty when
// the whole text converts. Steps as the lossy conversion does, so it names the
// character that the stand-in replaced.
std::string firstForeignCharacter(const std::string& utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t at = i;
    const char32_t cp = cp866::detail::decodeUtf8(utf8, i);
    const std::string_view piece(utf8.data() + at, i - at);
    if (cp == 0xFFFFFFFFu) return hexEscaped(piece);
    if (cp866::fromUnicode(cp) < 0) return std::string(piece);
  }
  return {};
}

// A byte that no element of the scheme is called and that the list reading treats as
// an ordinary character: it stands for the characters code page 866 lacks, so that they
// are refused in their turn, as any other name that is no element.
char foreignStandIn(const SchemeTopology& topology) {
  for (char c = 1; c < BLANK; ++c) {
    bool used = false;
    for (std::int16_t j = 1; j <= topology.elementCount; ++j) used = used || topology.elementLetters[j] == c;
    if (!used) return c;
  }
  return '\x7f';
}

}  // namespace

std::string trimmedUtf8(const std::string& cp866Text) {
  std::string s = cp866::toUtf8(cp866Text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

BatchScheme loadBatchScheme(const std::string& path, SchemeEntry& entry, SchemeTopology& topology) {
  BatchScheme out;
  entry = initialSchemeEntry();
  topology = initialSchemeTopology();

  const bool json = isJsonSchemeName(path);
  const platform::BoundedRead read = platform::readFileAtMost(path, MAX_SCHEME_INPUT_BYTES);
  const std::string shown = printable(path);
  const std::string sizeRule = ", a scheme file has " + std::to_string(SCHEME_FILE_BYTES);
  switch (read.status) {
    case platform::BoundedReadStatus::CannotOpen:
    case platform::BoundedReadStatus::ReadFailed:
      out.errorLines.push_back("cannot read the scheme file '" + shown +
                               "': " + platform::systemErrorText(read.error));
      return out;
    case platform::BoundedReadStatus::TooLarge:
      out.errorLines.push_back("'" + shown + "' is not a scheme file: more than " +
                               std::to_string(MAX_SCHEME_INPUT_BYTES) + " bytes" +
                               (json ? ", the most a JSON scheme file may hold" : sizeRule));
      return out;
    case platform::BoundedReadStatus::Read:
      break;
  }
  // A JSON scheme stands for the 560 bytes of the binary form; from there both go alike.
  std::string bytes = read.bytes;
  if (json) {
    std::string error;
    const auto file = schemeFileFromJson(read.bytes, error);
    if (!file) {
      out.errorLines.push_back(shown + ": " + printable(error));
      return out;
    }
    bytes = *file;
  } else if (bytes.size() != static_cast<std::size_t>(SCHEME_FILE_BYTES)) {
    out.errorLines.push_back("'" + shown + "' is not a scheme file: " + std::to_string(bytes.size()) +
                             " bytes" + sizeRule + " (a JSON scheme file must end in .json)");
    return out;
  }
  decodeSchemeFile(bytes, SchemeFileForm::Detect, entry, topology);
  // Results are keyed by mechanism name: a name given twice (only a current-scheme file
  // stores names) would merge two mechanisms.
  if (const RepeatedName twice = repeatedMechanismName(entry); twice.first != 0) {
    const char name = entry.mechanismNames[twice.first];
    out.errorLines.push_back(shown + ": the mechanism names (record 8) give \"" + printable(cp866::toUtf8({&name, 1})) +
                             "\" to slots " + std::to_string(twice.first) + " and " + std::to_string(twice.second) +
                             ": each mechanism needs its own");
    return out;
  }
  restoreParameters(entry, topology);
  rebuildGridFromNames(entry);

  const SchemeCheckResult check = evaluateScheme(entry, topology);
  // The study prints mechanism names from the copy the scheme screen takes on opening.
  topology.mechanismNamesCopy = entry.mechanismNames;
  for (int r = 1; r <= check.replacementCount && r <= MAX_SLOTS; ++r) {
    out.noticeLines.push_back(trimmedUtf8(check.replacements[r].line1));
    out.noticeLines.push_back(trimmedUtf8(check.replacements[r].line2));
  }
  if (check.faultCode != SCHEME_OK) {
    out.status = BatchSchemeStatus::Fault;
    out.faultCode = check.faultCode;
    out.errorLines.push_back(trimmedUtf8(check.line1));
    out.errorLines.push_back(trimmedUtf8(check.line2));
    return out;
  }
  handOverToStudy(entry, topology);
  out.status = BatchSchemeStatus::Ready;
  return out;
}

bool readBatchArguments(ArgumentReader& reader, const std::vector<std::string>& args, bool allowOut,
                        BatchArguments& parsed, UsageError& error) {
  parsed = BatchArguments{};
  reader.option("--elements");
  if (allowOut) reader.option("--out");
  if (!reader.read(args, error)) return false;
  parsed.help = reader.help();
  if (parsed.help) return true;
  const std::vector<std::string>& words = reader.positionals();
  if (words.empty()) {
    error = {"SCHEME", "no scheme file given"};
    return false;
  }
  if (words.size() > 1) {
    error = {words[1], "a second scheme file"};
    return false;
  }
  parsed.schemePath = words.front();
  parsed.haveLetters = reader.has("--elements");
  parsed.letters = reader.value("--elements");
  parsed.haveOut = reader.has("--out");
  parsed.outPath = reader.value("--out");
  if (parsed.haveOut && parsed.outPath.empty()) {
    error = {"--out", "needs a file name"};
    return false;
  }
  return true;
}

int startBatchStudy(const char* command, const BatchArguments& arguments, bool fullList,
                    BatchStudy& study) {
  const BatchScheme scheme = loadBatchScheme(arguments.schemePath, study.entry, study.topology);
  printLines(scheme.noticeLines);
  if (scheme.status == BatchSchemeStatus::Unreadable) {
    std::fprintf(stderr, "%s: ", command);
    printLines(scheme.errorLines);
    return 1;
  }
  if (scheme.status == BatchSchemeStatus::Fault) {
    printLines(scheme.errorLines);
    return 2;
  }

  std::string listText = defaultElementListText(study.topology);
  std::string foreign;
  const char standIn = foreignStandIn(study.topology);
  if (arguments.haveLetters) {
    foreign = firstForeignCharacter(arguments.letters);
    listText = cp866::fromUtf8Lossy(arguments.letters, standIn);
  }
  study.list = parseElementList(study.topology, listText);
  const bool refused = fullList ? study.list.fault != ElementListFault::None
                                : study.list.fault == ElementListFault::BadName;
  if (refused) {
    std::string line1 = trimmedUtf8(study.list.line1);
    if (study.list.fault == ElementListFault::BadName && study.list.badName == standIn && !foreign.empty())
      line1.replace(line1.find(standIn), 1, foreign);
    std::fprintf(stderr, "%s\n", printable(line1).c_str());
    if (!study.list.line2.empty())
      std::fprintf(stderr, "%s\n", printable(trimmedUtf8(study.list.line2)).c_str());
    return 2;
  }
  return 0;
}

}  // namespace batch
