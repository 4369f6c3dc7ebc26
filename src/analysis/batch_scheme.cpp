// Reading and checking a scheme file for the batch front ends.
#include "analysis/batch_scheme.h"

#include "platform/files.h"
#include "scheme/check_scheme.h"
#include "scheme/scheme_files.h"
#include "screen/cp866.h"

namespace {

bool isClutchName(const MemberName& name) { return name.first == 'C' && name.second != BLANK; }

std::string trimmedUtf8(const std::string& cp866Text) {
  std::string s = cp866::toUtf8(cp866Text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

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
  entry = initialSchemeEntry();
  topology = initialSchemeTopology();

  const auto bytes = platform::readWholeFile(path);
  if (!bytes) {
    out.errorLines.push_back("cannot read the scheme file '" + path + "'");
    return out;
  }
  if (bytes->size() != static_cast<std::size_t>(SCHEME_FILE_BYTES)) {
    out.errorLines.push_back("'" + path + "' is not a scheme file: " + std::to_string(bytes->size()) +
                             " bytes, a scheme file has " + std::to_string(SCHEME_FILE_BYTES));
    return out;
  }
  decodeSchemeFile(*bytes, SchemeFileForm::Detect, entry, topology);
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
