// Reading and checking a scheme file for the batch front ends.
#include "analysis/batch_scheme.h"

#include <cstdio>

#include "platform/files.h"
#include "scheme/check_scheme.h"
#include "scheme/scheme_files.h"
#include "screen/cp866.h"

namespace {

// The second character decides: 'C' followed by a letter names a clutch, while 'C' followed by
// BLANK is the link that has the letter C.
bool isClutchName(const MemberName& name) { return name.first == 'C' && name.second != BLANK; }

void printLines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) std::fprintf(stderr, "%s\n", l.c_str());
}

}  // namespace

std::string trimmedUtf8(const std::string& cp866Text) {
  // Only trailing blanks go; leading ones stay, and a text of nothing but blanks comes out empty.
  std::string s = cp866::toUtf8(cp866Text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The third name tells the two kinds of slot apart. With names A, B and "CD" the slot gets second
// link B, clutch D and carrier A, and its first link is BLANK. With names A, B and E the carrier
// is E, the first link A and the clutch BLANK. Each branch writes all three fields, so nothing
// from an earlier scheme survives in them.
void rebuildGridFromNames(SchemeEntry& entry) {
  for (int s = 1; s <= MAX_SLOTS; ++s) {
    const auto& names = entry.slotLinkNames[s];
    entry.gridSecondLink[s] = names[2].first;
    if (isClutchName(names[3])) {
      entry.gridClutch[s] = names[3].second;
      entry.gridCarrier[s] = names[1].first;
      entry.gridFirstLink[s] = BLANK;
    } else {
      entry.gridCarrier[s] = names[3].first;
      entry.gridClutch[s] = BLANK;
      entry.gridFirstLink[s] = names[1].first;
    }
  }
}

BatchScheme loadBatchScheme(const std::string& path, SchemeEntry& entry, SchemeTopology& topology) {
  BatchScheme out;
  // Both outputs are reset before the file is touched, so after an unreadable file they hold the
  // initial scheme and not the caller's previous one.
  entry = initialSchemeEntry();
  topology = initialSchemeTopology();

  const auto bytes = platform::readWholeFile(path);
  if (!bytes) {
    out.errorLines.push_back("cannot read the scheme file '" + path + "'");
    return out;
  }
  // The length must match exactly before the bytes reach decodeSchemeFile; a longer file is
  // refused just as a short one is.
  if (bytes->size() != static_cast<std::size_t>(SCHEME_FILE_BYTES)) {
    out.errorLines.push_back("'" + path + "' is not a scheme file: " + std::to_string(bytes->size()) +
                             " bytes, a scheme file has " + std::to_string(SCHEME_FILE_BYTES));
    return out;
  }
  decodeSchemeFile(*bytes, SchemeFileForm::Detect, entry, topology);
  restoreParameters(entry, topology);
  // The grid is derived from slotLinkNames, so this has to follow the decoding and come before
  // evaluateScheme is given the entry.
  rebuildGridFromNames(entry);

  const SchemeCheckResult check = evaluateScheme(entry, topology);
  // The study prints mechanism names from the copy the scheme screen takes on opening.
  topology.mechanismNamesCopy = entry.mechanismNames;
  // Replacements are collected before the fault test, so a scheme that is then refused still
  // reports them. Two replacements give four notice lines.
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
  // Reached only with SCHEME_OK; a faulty scheme returns above without being handed over.
  handOverToStudy(entry, topology);
  out.status = BatchSchemeStatus::Ready;
  return out;
}

bool parseBatchArguments(const std::vector<std::string>& args, bool allowOut,
                         BatchArguments& parsed, std::string& error) {
  parsed = BatchArguments{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Words are read left to right, so help ends the reading with success even when no scheme path
    // was given, but an error in an earlier word is reported first.
    if (a == "--help" || a == "-h") {
      parsed.help = true;
      return true;
    }
    // Where allowOut is false, "--out" falls through to the unknown-option error below.
    if (a == "--elements" || (allowOut && a == "--out")) {
      const bool letters = a == "--elements";
      // The next word is taken as the value whatever it looks like: "--elements --help" makes
      // "--help" the letters and shows no help.
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      if (letters ? parsed.haveLetters : parsed.haveOut) {
        error = a + " given twice";
        return false;
      }
      (letters ? parsed.letters : parsed.outPath) = args[++i];
      (letters ? parsed.haveLetters : parsed.haveOut) = true;
      if (!letters && parsed.outPath.empty()) {
        error = "--out needs a file name";
        return false;
      }
      continue;
    }
    // A single "-" is not treated as an option and becomes the scheme path.
    if (a.size() > 1 && a[0] == '-') {
      error = "unknown option '" + a + "'";
      return false;
    }
    if (!parsed.schemePath.empty()) {
      error = "more than one scheme file ('" + a + "')";
      return false;
    }
    parsed.schemePath = a;
  }
  if (parsed.schemePath.empty()) {
    error = "no scheme file given";
    return false;
  }
  return true;
}

int batchUsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n(%s --help explains the arguments)\n", command, message.c_str(),
               command);
  return 1;
}

// Returns 0 when the study is filled, 1 when the file cannot be read or the --elements text cannot
// be converted, and 2 when the scheme or the element list is refused.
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
  if (arguments.haveLetters) {
    const auto converted = cp866::fromUtf8(arguments.letters);
    if (!converted)
      return batchUsageError(command, "--elements '" + arguments.letters +
                                          "' has a character no scheme can name");
    listText = *converted;
  }
  study.list = parseElementList(study.topology, listText);
  // Without fullList a list that is too short is let through; enumerateModes finds no combination
  // in it and returns at once.
  const bool refused = fullList ? study.list.fault != ElementListFault::None
                                : study.list.fault == ElementListFault::BadName;
  if (refused) {
    std::fprintf(stderr, "%s\n", trimmedUtf8(study.list.line1).c_str());
    if (!study.list.line2.empty()) std::fprintf(stderr, "%s\n", trimmedUtf8(study.list.line2).c_str());
    return 2;
  }
  return 0;
}
