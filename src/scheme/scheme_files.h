// Scheme files and result files.
//
// A scheme file is ten 56-byte records (560 bytes): 16-bit little-endian integers,
// single-precision little-endian reals and code-page-866 letters, exactly as the fields
// lie in SchemeEntry and SchemeTopology. DATA/vesk.dat, the current-scheme file, carries
// the scheme from one run to the next and alone stores the mechanism names (record 8);
// the user's scheme files in DATA leave record 8 without data. A result file under
// RESULTS is a text of 80-character code-page-866 lines ended by CR LF.
//
// Names that come from the user are 12-character blank-padded code-page-866 names, never
// paths: a name that would leave its directory is refused. Every failure is a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "scheme/scheme_model.h"

namespace scheme {

inline constexpr int SCHEME_RECORD_BYTES = 56;
inline constexpr int SCHEME_RECORD_COUNT = 10;
inline constexpr int SCHEME_FILE_BYTES = SCHEME_RECORD_BYTES * SCHEME_RECORD_COUNT;  // 560
inline constexpr int MAX_LISTED_SCHEME_FILES = 31;
inline constexpr int FILE_NAME_LENGTH = 12;
inline constexpr int RESULT_LINE_LENGTH = 80;

// How record 8 is taken: the mechanism names of the current-scheme file, the empty record
// of a user scheme file, or whichever of the two the record looks like (Detect: the
// current-scheme form when its eight filler bytes are 0 and its eight letters are not).
enum class SchemeFileForm { Current, User, Detect };

// ---- records <-> bytes ------------------------------------------------------------------

// The ten records of a scheme file as bytes (560). `form` Detect writes the user form.
std::string encodeSchemeFile(const SchemeEntry& entry, const SchemeTopology& topology,
                             SchemeFileForm form);

// Takes the records that `bytes` holds whole (record n needs 56n bytes) into the fields;
// the fields of a missing record stay as they were. Does not apply restoreParameters.
//
// The bytes are outside input and are made safe on the way in:
//   - mechanismCount and planetaryCount outside 0..8 become 0;
//   - dof outside 0..13 becomes 0; entryByTeeth other than 0 or 1 becomes 0;
//   - a mechanism number in planetaryMechanisms or a slot number in mechanismSlots outside
//     0..8 becomes 0 (absent); an element number in mechanismElements outside 0..14
//     becomes 0;
//   - a real that is NaN or infinite becomes 0.0;
//   - control codes (0x00..0x1F) in the title and the mechanism names become blanks;
//   - letters, the other names and title characters and the tooth numbers are taken as
//     they are.
void decodeSchemeFile(std::string_view bytes, SchemeFileForm form, SchemeEntry& entry,
                      SchemeTopology& topology);

// The form that Detect takes the bytes for: Current when record 8 is there and holds
// mechanism names, User otherwise.
SchemeFileForm detectedSchemeFileForm(std::string_view bytes);

// ---- scheme files by path ---------------------------------------------------------------

// Reads a scheme file from any path into the records (the records it lacks leave their
// fields unchanged) and applies restoreParameters. False, with nothing changed, when the
// file cannot be opened.
bool readSchemeFile(const std::string& path, SchemeFileForm form, SchemeEntry& entry,
                    SchemeTopology& topology);

// Saves the ten records to `path` by the rules of platform::SafeWrite: a regular file
// is replaced whole (keeping its permissions), a link is followed, a device is
// written in place. False when the save failed.
bool writeSchemeFile(const std::string& path, SchemeFileForm form, const SchemeEntry& entry,
                     const SchemeTopology& topology);

// ---- the two directories ----------------------------------------------------------------

// workingDirectory ends in '/'.
std::string dataDirectory(const std::string& workingDirectory);     // .../DATA/
std::string resultsDirectory(const std::string& workingDirectory);  // .../RESULTS/
std::string currentSchemePath(const std::string& workingDirectory); // .../DATA/vesk.dat

// A 12-character code-page-866 name as typed (trailing blanks and NULs dropped), as the
// UTF-8 file name of this system; nullopt when it is empty or not a plain name (a
// separator, a control character or a leading "."). The rule of the file dialogs.
std::optional<std::string> plainFileName(std::string_view name12);

// ---- the current-scheme file ------------------------------------------------------------

// At start: creates DATA/vesk.dat empty when nothing is there (a link to a missing
// file makes that file), reads what it holds and
// applies restoreParameters. A missing or short file leaves the fields unchanged, and so
// does a record 8 in the user form (a user scheme saved as vesk.dat). False when the
// file could not be opened.
bool readCurrentScheme(const std::string& workingDirectory, SchemeEntry& entry,
                       SchemeTopology& topology);

// At start on a scheme given instead (the 560 bytes of either form): DATA/vesk.dat is
// made as readCurrentScheme makes it, so the exit writes the scheme there as always, but
// the records are taken from `bytes` as readCurrentScheme takes them from the file.
// False when DATA/vesk.dat could not be made.
bool startFromScheme(const std::string& workingDirectory, std::string_view bytes, SchemeEntry& entry,
                     SchemeTopology& topology);

// At exit: writes the ten records, in the current-scheme form, when DATA/vesk.dat exists;
// otherwise nothing is written. False when nothing was written.
bool writeCurrentScheme(const std::string& workingDirectory, const SchemeEntry& entry,
                        const SchemeTopology& topology);

// ---- the user's scheme files ------------------------------------------------------------

// DATA/name in the user form, created or written over with no question. False when the
// name is refused or the file cannot be written.
bool saveSchemeFile(const std::string& workingDirectory, std::string_view name12,
                    const SchemeEntry& entry, const SchemeTopology& topology);

// DATA/name read with record 8 discarded (mechanismNames stay), then restoreParameters.
bool loadSchemeFile(const std::string& workingDirectory, std::string_view name12,
                    SchemeEntry& entry, SchemeTopology& topology);

bool deleteSchemeFile(const std::string& workingDirectory, std::string_view name12);

// The plain files of DATA of exactly 560 bytes, at most 31, as 12-character blank-padded
// code-page-866 names sorted by their bytes; the current-scheme file among them.
// Names that cannot be asked for by their 12-character code-page-866 form (too long, no
// such form, trailing blanks, not a plain name) are left out.
std::vector<std::string> listSchemeFiles(const std::string& workingDirectory);

// ---- result files -----------------------------------------------------------------------

enum class ResultOpen {
  Opened,   // open and empty, ready for lines
  Exists,   // a file of that name is there: ask before covering it
  Refused,  // the name is not a plain name
  Failed,   // the file cannot be created
};

class ResultFile;

// RESULTS/name as a new file. Closes `file` first if it is open.
ResultOpen openResultFile(const std::string& workingDirectory, std::string_view name12,
                          ResultFile& file);

// RESULTS/name emptied and opened from its beginning (after the user said yes). Closes
// `file` first if it is open.
ResultOpen coverResultFile(const std::string& workingDirectory, std::string_view name12,
                           ResultFile& file);

// One open result file: 80-character lines, each written as one 82-byte record. The
// lines go to a temporary file that close() renames over the name (see
// platform::SafeWrite); a result file dropped without close() leaves no trace.
class ResultFile {
 public:
  bool isOpen() const { return file_.isOpen(); }
  // The line cut or padded with blanks to 80 characters, then CR LF.
  bool writeLine(std::string_view cp866Line);
  // False when a line or the file could not be written: the old file, if any, stays.
  bool close();
  long linesWritten() const { return lines_; }

 private:
  friend ResultOpen openResultFile(const std::string&, std::string_view, ResultFile&);
  friend ResultOpen coverResultFile(const std::string&, std::string_view, ResultFile&);
  platform::SafeWrite file_;
  long lines_ = 0;
};

}  // namespace scheme
