// Scheme records <-> the bytes of a scheme file, the current-scheme file, the user's
// scheme files in DATA, and result files in RESULTS.
//
// The byte layout is fixed field by field (little-endian, whatever the host), so a file
// written here reads back on any machine and matches the files of the old program.
#include "scheme/scheme_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/printable.h"
#include "platform/file_names.h"

namespace scheme {

namespace {

using Record = std::array<unsigned char, SCHEME_RECORD_BYTES>;

// The value goes through uint16_t so that the shift and mask work on a plain bit pattern: -2
// becomes 0xFFFE and is stored as FE FF. `at` is a byte offset from 0, and at + 1 must stay inside
// the 56 bytes, because std::array does not check its index.
void put16(Record& r, int at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  r[static_cast<std::size_t>(at)] = static_cast<unsigned char>(u & 0xFF);
  r[static_cast<std::size_t>(at) + 1] = static_cast<unsigned char>(u >> 8);
}

// Stores the bit pattern and not a rounded number, so a finite value comes back from getReal bit
// for bit: 1.0 is 0x3F800000 and lies as 00 00 80 3F.
void putReal(Record& r, int at, float v) {
  const auto u = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    r[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

// The bytes are unsigned, so the high one brings no sign bits of its own into the OR; the sign
// appears only in the last cast: FE FF gives 65534, then -2.
std::int16_t get16(const unsigned char* r, int at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(r[at] | (r[at + 1] << 8)));
}

// The finite test comes after the four bytes are joined, since any bit pattern can stand in a
// file; one NaN let through would spread into whatever is computed from k or the efficiency.
float getReal(const unsigned char* r, int at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(r[at + i]) << (8 * i);
  const float v = std::bit_cast<float>(u);
  return std::isfinite(v) ? v : 0.0f;
}

// An out-of-range value becomes 0, not the nearest limit: 9 against 0..8 gives 0, not 8. The
// callers here all pass 0 as `low`, so the result is itself within range.
std::int16_t within(std::int16_t v, int low, int high) { return v < low || v > high ? 0 : v; }

// Reads the first 16 bytes, so the caller must have the whole record at hand. Even offsets must be
// 0 and odd ones must not; an all-zero record fails on its first pair, and a single missing letter
// rejects the whole set.
bool looksLikeCurrentForm(const unsigned char* r) {
  for (int s = 0; s < MAX_SLOTS; ++s)
    if (r[2 * s] != 0 || r[2 * s + 1] == 0) return false;
  return true;
}

const std::string kDataSubdirectory = "DATA/";
const std::string kResultsSubdirectory = "RESULTS/";
const std::string kCurrentSchemeName = "vesk.dat";
// 80 characters plus CR and LF, 82 bytes.
constexpr int RESULT_RECORD_BYTES = RESULT_LINE_LENGTH + 2;

}  // namespace

std::string encodeSchemeFile(const SchemeEntry& entry, const SchemeTopology& topology,
                             SchemeFileForm form) {
  // The braces zero all ten records, so bytes that no field covers go out as 0. The user form
  // relies on this: its record 8 is simply left alone. Index n here is record n + 1 in
  // decodeSchemeFile.
  std::array<Record, SCHEME_RECORD_COUNT> records{};

  Record& title = records[0];
  for (int i = 1; i <= TITLE_LENGTH; ++i)
    title[static_cast<std::size_t>(i - 1)] = static_cast<unsigned char>(entry.title[i]);

  put16(records[1], 0, topology.mechanismCount);
  put16(records[1], 2, entry.entryByTeeth);

  // Offsets in this record: dof at 0, the planetary mechanisms at 2 to 16, the slots at 18 to 32
  // and planetaryCount at 34. They leave room for exactly eight entries per list, so a change of
  // MAX_SLOTS would make the fields overlap or leave gaps.
  put16(records[2], 0, topology.dof);
  for (int j = 1; j <= MAX_SLOTS; ++j) put16(records[2], 2 * j, topology.planetaryMechanisms[j]);
  for (int p = 1; p <= MAX_SLOTS; ++p) put16(records[2], 16 + 2 * p, topology.mechanismSlots[p]);
  put16(records[2], 34, topology.planetaryCount);

  // Six bytes per mechanism, two per member: member 3 of mechanism 2 lies at 6 + 4 = 10.
  for (int p = 1; p <= MAX_SLOTS; ++p)
    for (int m = 1; m <= 3; ++m)
      put16(records[3], 6 * (p - 1) + 2 * (m - 1), topology.mechanismElements[p][m]);

  for (int s = 1; s <= MAX_SLOTS; ++s)
    for (int m = 1; m <= 3; ++m) {
      // The same spacing as the element numbers in the record before, but the pair is two letters
      // and not an integer, so `first` goes to the lower address on any host.
      const auto at = static_cast<std::size_t>(6 * (s - 1) + 2 * (m - 1));
      records[4][at] = static_cast<unsigned char>(entry.slotLinkNames[s][m].first);
      records[4][at + 1] = static_cast<unsigned char>(entry.slotLinkNames[s][m].second);
    }

  // Z1 fills bytes 0 to 15 and Z2 bytes 16 to 31; slot 3 has its teeth at 4 and 20.
  for (int s = 1; s <= MAX_SLOTS; ++s) {
    put16(records[5], 2 * (s - 1), entry.teethZ1[s]);
    put16(records[5], 16 + 2 * (s - 1), entry.teethZ2[s]);
  }

  // This efficiency is indexed by mechanism, while the one in the last record is indexed by slot.
  // The two differ as soon as an incomplete slot lies before a complete one.
  for (int p = 1; p <= MAX_SLOTS; ++p) putReal(records[6], 4 * (p - 1), topology.mechanismEfficiency[p]);

  // The letter of slot s goes to byte 2s - 1, leaving the even bytes at 0, which is the pattern
  // looksLikeCurrentForm tests for. Detect does not pass this condition and so writes no names.
  if (form == SchemeFileForm::Current)
    for (int s = 1; s <= MAX_SLOTS; ++s)
      records[7][static_cast<std::size_t>(2 * s - 1)] = static_cast<unsigned char>(entry.mechanismNames[s]);

  for (int s = 1; s <= MAX_SLOTS; ++s) {
    putReal(records[8], 4 * (s - 1), entry.parameterK[s]);
    putReal(records[9], 4 * (s - 1), entry.efficiency[s]);
  }

  std::string bytes;
  bytes.reserve(SCHEME_FILE_BYTES);
  for (const Record& r : records) bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
  return bytes;
}

void decodeSchemeFile(std::string_view bytes, SchemeFileForm form, SchemeEntry& entry,
                      SchemeTopology& topology) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Gives record n, counted from 1, or null when the bytes end before it is whole. With 120 bytes
  // records 1 and 2 are there and record 3, which needs 168, is not. Every block below tests the
  // pointer before it reads.
  auto record = [&](int n) -> const unsigned char* {
    return bytes.size() >= static_cast<std::size_t>(SCHEME_RECORD_BYTES) * static_cast<std::size_t>(n)
               ? data + SCHEME_RECORD_BYTES * (n - 1)
               : nullptr;
  };

  // A control code in the title or a mechanism name would act on a terminal, or end a
  // result-file line early.
  if (const auto* r = record(1))
    for (int i = 1; i <= TITLE_LENGTH; ++i)
      entry.title[i] = common::isControlCode(static_cast<char>(r[i - 1])) ? BLANK : static_cast<char>(r[i - 1]);

  if (const auto* r = record(2)) {
    topology.mechanismCount = within(get16(r, 0), 0, MAX_SLOTS);
    const std::int16_t byTeeth = get16(r, 2);
    entry.entryByTeeth = byTeeth == 1 ? 1 : 0;
  }

  // These numbers later serve as indexes into OneBased tables, which end the program on a bad
  // index. The range check removes values above the limit, but 0 remains possible and means
  // absent, so users of the lists must still skip it, as restoreParameters does.
  if (const auto* r = record(3)) {
    topology.dof = within(get16(r, 0), 0, MAX_ELEMENTS);
    for (int j = 1; j <= MAX_SLOTS; ++j)
      topology.planetaryMechanisms[j] = within(get16(r, 2 * j), 0, MAX_SLOTS);
    for (int p = 1; p <= MAX_SLOTS; ++p)
      topology.mechanismSlots[p] = within(get16(r, 16 + 2 * p), 0, MAX_SLOTS);
    // The count is checked apart from the list it belongs to, so it may claim more mechanisms than
    // the list has non-zero numbers.
    topology.planetaryCount = within(get16(r, 34), 0, MAX_SLOTS);
  }

  if (const auto* r = record(4))
    for (int p = 1; p <= MAX_SLOTS; ++p)
      for (int m = 1; m <= 3; ++m)
        topology.mechanismElements[p][m] =
            within(get16(r, 6 * (p - 1) + 2 * (m - 1)), 0, ELEMENT_LETTER_PLACES);

  if (const auto* r = record(5))
    for (int s = 1; s <= MAX_SLOTS; ++s)
      for (int m = 1; m <= 3; ++m) {
        const int at = 6 * (s - 1) + 2 * (m - 1);
        entry.slotLinkNames[s][m] = {static_cast<char>(r[at]), static_cast<char>(r[at + 1])};
      }

  if (const auto* r = record(6))
    for (int s = 1; s <= MAX_SLOTS; ++s) {
      entry.teethZ1[s] = get16(r, 2 * (s - 1));
      entry.teethZ2[s] = get16(r, 16 + 2 * (s - 1));
    }

  if (const auto* r = record(7))
    for (int p = 1; p <= MAX_SLOTS; ++p) topology.mechanismEfficiency[p] = getReal(r, 4 * (p - 1));

  if (const auto* r = record(8)) {
    // In the User form the record is not looked at, and under Detect it must pass the test;
    // otherwise the names already in `entry` stay.
    const bool names = form == SchemeFileForm::Current ||
                       (form == SchemeFileForm::Detect && looksLikeCurrentForm(r));
    if (names)  // control codes as blanks, as in the title
      for (int s = 1; s <= MAX_SLOTS; ++s)
        entry.mechanismNames[s] =
            common::isControlCode(static_cast<char>(r[2 * s - 1])) ? BLANK : static_cast<char>(r[2 * s - 1]);
  }

  // k is taken as stored. It becomes usable only after restoreParameters, which clears it outside
  // the planetary slots and recomputes it from the teeth when entryByTeeth is 1.
  if (const auto* r = record(9))
    for (int s = 1; s <= MAX_SLOTS; ++s) entry.parameterK[s] = getReal(r, 4 * (s - 1));

  if (const auto* r = record(10))
    for (int s = 1; s <= MAX_SLOTS; ++s) entry.efficiency[s] = getReal(r, 4 * (s - 1));
}

// Record 8 starts at byte 392, so at least 448 bytes are needed before it may be examined;
// anything shorter counts as the user form.
SchemeFileForm detectedSchemeFileForm(std::string_view bytes) {
  constexpr std::size_t record8 = SCHEME_RECORD_BYTES * 7;
  if (bytes.size() < record8 + SCHEME_RECORD_BYTES) return SchemeFileForm::User;
  return looksLikeCurrentForm(reinterpret_cast<const unsigned char*>(bytes.data()) + record8)
             ? SchemeFileForm::Current
             : SchemeFileForm::User;
}

bool readSchemeFile(const std::string& path, SchemeFileForm form, SchemeEntry& entry,
                    SchemeTopology& topology) {
  platform::RecordFile file;
  if (!file.open(path, SCHEME_RECORD_BYTES, platform::RecordFile::Mode::Read)) return false;
  // Record by record, so a file of any size costs ten reads at most.
  std::string bytes;
  Record r{};
  // The loop stops at the first record that cannot be read, so `bytes` is an unbroken run from
  // record 1 and positions in it match record numbers. An opened file with fewer records is still
  // a success.
  for (long n = 1; n <= SCHEME_RECORD_COUNT && file.read(n, r.data()); ++n)
    bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
  file.close();
  decodeSchemeFile(bytes, form, entry, topology);
  // Must follow the decoding, since it combines fields of several records: the planetary lists,
  // the teeth and k.
  restoreParameters(entry, topology);
  return true;
}

bool writeSchemeFile(const std::string& path, SchemeFileForm form, const SchemeEntry& entry,
                     const SchemeTopology& topology) {
  return platform::saveFile(path, encodeSchemeFile(entry, topology, form)).ok();
}

std::string dataDirectory(const std::string& workingDirectory) {
  return workingDirectory + kDataSubdirectory;
}

std::string resultsDirectory(const std::string& workingDirectory) {
  return workingDirectory + kResultsSubdirectory;
}

std::string currentSchemePath(const std::string& workingDirectory) {
  return dataDirectory(workingDirectory) + kCurrentSchemeName;
}

std::optional<std::string> plainFileName(std::string_view name12) {
  return platform::diskFileName(name12);
}

bool readCurrentScheme(const std::string& workingDirectory, SchemeEntry& entry,
                       SchemeTopology& topology) {
  const std::string path = currentSchemePath(workingDirectory);
  // The outcome of the save is not examined here; if no file came of it, the open in
  // readSchemeFile fails and gives the false result.
  if (platform::namesNothing(path)) platform::saveFile(path, {});
  // A user scheme saved under this name has no names in record 8; its zeros are not
  // taken for them.
  return readSchemeFile(path, SchemeFileForm::Detect, entry, topology);
}

bool startFromScheme(const std::string& workingDirectory, std::string_view bytes, SchemeEntry& entry,
                     SchemeTopology& topology) {
  const std::string path = currentSchemePath(workingDirectory);
  // The save runs only when nothing bears the name, so an existing file keeps its contents. A
  // failure does not stop the decoding below: the scheme is taken in even when the result is
  // false.
  const bool made = !platform::namesNothing(path) || platform::saveFile(path, {}).ok();
  decodeSchemeFile(bytes, SchemeFileForm::Detect, entry, topology);
  restoreParameters(entry, topology);
  return made;
}

bool writeCurrentScheme(const std::string& workingDirectory, const SchemeEntry& entry,
                        const SchemeTopology& topology) {
  const std::string path = currentSchemePath(workingDirectory);
  // Saving would create a missing file, as readCurrentScheme does on purpose at start, so the
  // existence has to be tested first.
  if (!platform::fileExists(path)) return false;
  return writeSchemeFile(path, SchemeFileForm::Current, entry, topology);
}

bool saveSchemeFile(const std::string& workingDirectory, std::string_view name12,
                    const SchemeEntry& entry, const SchemeTopology& topology) {
  const auto name = plainFileName(name12);
  if (!name) return false;
  return writeSchemeFile(dataDirectory(workingDirectory) + *name, SchemeFileForm::User, entry,
                         topology);
}

bool loadSchemeFile(const std::string& workingDirectory, std::string_view name12,
                    SchemeEntry& entry, SchemeTopology& topology) {
  // The name is checked before it is joined to the directory. A refused name and a file that
  // cannot be opened give the same false, and both leave the records untouched.
  const auto name = plainFileName(name12);
  if (!name) return false;
  return readSchemeFile(dataDirectory(workingDirectory) + *name, SchemeFileForm::User, entry,
                        topology);
}

bool deleteSchemeFile(const std::string& workingDirectory, std::string_view name12) {
  const auto name = plainFileName(name12);
  if (!name) return false;
  return platform::removeFile(dataDirectory(workingDirectory) + *name);
}

std::vector<std::string> listSchemeFiles(const std::string& workingDirectory) {
  // The exact size is the filter, so a current-scheme file just created empty is not listed until
  // a scheme has been written to it.
  return platform::listFilesOfSize(dataDirectory(workingDirectory), SCHEME_FILE_BYTES, MAX_LISTED_SCHEME_FILES);
}

bool ResultFile::writeLine(std::string_view cp866Line) {
  if (!file_.isOpen()) return false;
  std::array<char, RESULT_RECORD_BYTES> line{};
  // Blanks go in first and the text over them, so a line of 10 characters ends in 70 blanks. The
  // limit in the copy keeps a longer text off the CR LF places: of 95 characters the last 15 are
  // lost.
  line.fill(' ');
  std::memcpy(line.data(), cp866Line.data(),
              std::min(cp866Line.size(), static_cast<std::size_t>(RESULT_LINE_LENGTH)));
  line[RESULT_LINE_LENGTH] = '\r';
  line[RESULT_LINE_LENGTH + 1] = '\n';
  if (!file_.write(std::string_view(line.data(), line.size())).ok()) return false;
  // Reached only after a successful write, so linesWritten() does not count a failed line.
  ++lines_;
  return true;
}

// Closing a file that is not open succeeds, which lets the two open functions call this without
// asking. The line count is cleared even when the commit fails, so linesWritten() must be read
// beforehand.
bool ResultFile::close() {
  lines_ = 0;
  return file_.isOpen() ? file_.commit().ok() : true;
}

namespace {

// The old file of a covered name stays whole until the new one is complete: the
// save renames over it at close. A link or anything but a plain file under the name is
// refused as the scheme dialogs refuse it in DATA: a save through it would land outside.
ResultOpen openResult(const std::string& workingDirectory, std::string_view name12,
                      platform::SafeWrite& save, bool cover) {
  const auto name = plainFileName(name12);
  if (!name || !platform::canWriteNamedFile(resultsDirectory(workingDirectory), name12)) return ResultOpen::Refused;
  const std::string path = resultsDirectory(workingDirectory) + *name;
  // Tested before the save begins, so the answer Exists leaves both the old file and `save` as
  // they were, and the caller can ask and then call coverResultFile.
  if (platform::fileExists(path) && !cover) return ResultOpen::Exists;
  return save.begin(path).ok() ? ResultOpen::Opened : ResultOpen::Failed;
}

}  // namespace

ResultOpen openResultFile(const std::string& workingDirectory, std::string_view name12,
                          ResultFile& file) {
  // Completes an earlier result file under its own name, even if the new name is then refused. The
  // outcome is not passed on; a caller that needs it calls close() first.
  file.close();
  return openResult(workingDirectory, name12, file.file_, false);
}

ResultOpen coverResultFile(const std::string& workingDirectory, std::string_view name12,
                           ResultFile& file) {
  // Covering differs from opening only in the last argument, which suppresses the answer Exists; a
  // name with no file yet is accepted as well.
  file.close();
  return openResult(workingDirectory, name12, file.file_, true);
}

}  // namespace scheme
