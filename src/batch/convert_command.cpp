// vesk --convert IN OUT: a scheme file from its binary form to JSON, or back.
//
// IN is read in the form its name gives (".json": JSON, any other name: the 560-byte
// binary form) and OUT is written in the other form through the one safe save, so it
// is never half written. Binary to JSON also reads its own JSON back and compares:
// a file whose derived records do not agree with its slots (one saved before a study,
// or made by other means) is still converted, and the records that its JSON form will
// give differently are named on standard error.
#include "batch/convert_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "batch/arguments.h"
#include "batch/standard_output.h"
#include "common/printable.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "formats/scheme_json.h"

using namespace formats;

using namespace scheme;

namespace batch {

namespace {

constexpr const char* kCommand = "vesk --convert";

constexpr const char* kHelp =
    "usage: vesk --convert IN OUT\n"
    "\n"
    "Converts a scheme file between its binary form (560 bytes, as the program saves it in\n"
    "DATA) and its JSON form. A name ending in .json is the JSON form, any other name the\n"
    "binary form; IN and OUT must be one of each. OUT is written over when it exists, but\n"
    "never when it is IN itself (through a link).\n"
    "Binary -> JSON -> binary gives the same 560 bytes for every scheme file whose derived\n"
    "records agree with its slots; for any other the records that differ are named.\n"
    "\n"
    "Exit status: 0 converted; 1 bad arguments (OUT the file IN), IN unreadable or not a\n"
    "scheme file (the place and reason of a JSON error are given), or OUT cannot be written.\n";

constexpr const char* kRecordNames[SCHEME_RECORD_COUNT] = {
    "title", "counts", "mechanism lists", "member elements", "member names", "tooth numbers",
    "efficiencies by mechanism", "mechanism names", "k by slot", "efficiencies by slot"};

// Names and JSON texts come from outside: their control codes are shown, not sent.
int failure(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kCommand, common::printableText(message).c_str());
  return 1;
}

// The records in which two scheme files differ, as "4 (member elements), 7 (...)".
std::string differingRecords(const std::string& a, const std::string& b) {
  std::string list;
  for (int n = 0; n < SCHEME_RECORD_COUNT; ++n) {
    const auto at = static_cast<std::size_t>(n * SCHEME_RECORD_BYTES);
    if (a.compare(at, SCHEME_RECORD_BYTES, b, at, SCHEME_RECORD_BYTES) == 0) continue;
    list += (list.empty() ? "" : ", ") + std::to_string(n + 1) + " (" + kRecordNames[n] + ")";
  }
  return list;
}

}  // namespace

int runConvertCommand(const std::vector<std::string>& args) {
  ArgumentReader reader;
  UsageError error;
  if (!reader.read(args, error)) return reportUsageError("--convert", error);
  if (reader.help()) {
    writeStandardOutput(kHelp);
    return finishStandardOutput();
  }
  const std::vector<std::string>& names = reader.positionals();
  if (names.size() < 2) return reportUsageError("--convert", {names.empty() ? "IN" : "OUT", "missing"});
  if (names.size() > 2) return reportUsageError("--convert", {names[2], "unexpected argument"});
  const std::string& in = names[0];
  const std::string& out = names[1];
  const bool toJson = !isJsonSchemeName(in);
  if (isJsonSchemeName(out) != toJson)
    return reportUsageError("--convert", {out, std::string("IN and OUT are both ") + (toJson ? "binary" : "JSON") +
                                                   " scheme files: one of them must end in .json, the other not"});

  // Through a link OUT may be IN itself: written over, the scheme would be gone.
  if (platform::isSameFile(in, out)) return reportUsageError("--convert", {out, "names IN itself"});

  std::string reason;
  const auto bytes = readSchemeFileAnyForm(in, reason);
  if (!bytes) return failure(reason);
  const std::string written = toJson ? schemeJsonFromFile(*bytes) : *bytes;
  if (toJson) {
    const auto back = schemeFileFromJson(written, reason);
    if (!back) return failure("'" + in + "' has no JSON form: " + reason);
    if (*back != *bytes)
      std::fprintf(stderr,
                   "%s: note: records %s of '%s' are not what its slots give; the JSON form keeps the "
                   "slots, and its binary form will have these records as the program makes them\n",
                   kCommand, differingRecords(*bytes, *back).c_str(), common::printableText(in).c_str());
  }
  if (const platform::SaveStatus saved = platform::saveFile(out, written); !saved.ok())
    return failure("cannot write '" + out + "': " + saved.reason());
  return 0;
}

}  // namespace batch
