// Files and directories, as the program needs them: direct-access files of fixed
// records, whole-file and bounded reads, the one safe way every file is saved
// (SafeWrite), directories and their listings, and the two directories the program
// lives by (its own and the current one).
//
// Every failure is a value (false, nullopt, an empty listing): nothing here throws or
// ends the program. Paths are ordinary paths of this system; names typed by the user are
// checked by isPlainFileName() before they are joined to a directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Directory of the running executable, ending in '/'. Taken from argv0 when it holds a
// directory, otherwise from the system (/proc/self/exe).
std::string programDirectory(std::string_view argv0);

// The current directory, ending in '/' ("/" at the root).
std::string currentDirectory();

// Creates one directory; false when it exists already or cannot be made.
bool makeDirectory(const std::string& path);

bool removeFile(const std::string& path);
// A regular file (through links).
bool fileExists(const std::string& path);
// Nothing is there, or a link to nothing.
bool namesNothing(const std::string& path);

// A name the user typed is a plain name that stays in its directory: not empty, no
// '/' or '\\', no NUL, not starting with '.'.
bool isPlainFileName(std::string_view name);

struct DirEntry {
  std::string name;
  bool isDirectory = false;
  std::uint64_t size = 0;
};
// Entries of a directory sorted by name ("." and ".." left out); empty on failure.
std::vector<DirEntry> listDirectory(const std::string& path);

std::optional<std::string> readWholeFile(const std::string& path);

// ---- reading outside input of bounded size -----------------------------------------

enum class BoundedReadStatus {
  Read,        // bytes holds the whole file
  CannotOpen,  // error: the reason
  ReadFailed,  // error: the reason (a directory, an I/O error)
  TooLarge,    // the file holds more than the limit; bytes holds the first limit + 1
};

struct BoundedRead {
  BoundedReadStatus status = BoundedReadStatus::CannotOpen;
  std::string bytes;
  int error = 0;  // errno of CannotOpen and ReadFailed
};

// Reads at most limit + 1 bytes of the file at `path`, so an endless or huge input
// (a device, a pipe, a file the user took for another) costs no more than that.
BoundedRead readFileAtMost(const std::string& path, std::size_t limit);

// ---- saving a file -----------------------------------------------------------------
//
// Every file the program writes goes through SafeWrite, or through saveFile, its
// one-call form. What happens depends on what `path` names when the save begins:
//   - nothing, or a regular file: the bytes go to a temporary file in the same
//     directory (temporaryNameFor), which is flushed to the disk, given the old file's
//     permissions (and owner, where the process may set it) and renamed over the name
//     at commit. Until then the old file stays whole; a save that fails or is
//     abandoned removes its temporary and leaves the old file as it was.
//   - a symbolic link: followed to the file it finally names, which is then saved by
//     these rules; the link itself stays a link.
//   - a directory: refused (EISDIR); nothing is written.
//   - any other kind of file (a terminal, a device, a pipe): written in place, with
//     every write error reported; there is nothing to rename over.
// The first failure sticks: later writes do nothing and commit reports it.

// Whether a save waits for its bytes to reach the disk before the rename: what the user
// keeps does; a picture a test takes need not.
enum class SaveSync { ToDisk, Skip };

// The outcome of a save or of one of its steps.
// The system's text for an errno value, e.g. "No space left on device"; empty for 0.
std::string systemErrorText(int error);

struct SaveStatus {
  int error = 0;  // errno of the first failure; 0 when everything went well
  bool ok() const { return error == 0; }
  std::string reason() const;  // systemErrorText(error)
};

class SafeWrite {
 public:
  SafeWrite() = default;
  SafeWrite(const SafeWrite&) = delete;
  SafeWrite& operator=(const SafeWrite&) = delete;
  SafeWrite(SafeWrite&& other) noexcept;
  SafeWrite& operator=(SafeWrite&& other) noexcept;
  ~SafeWrite();  // an uncommitted save is abandoned

  // Starts a save to `path` (abandoning one still open). Fails when the name is a
  // directory or the temporary file (or, in place, the file) cannot be opened.
  SaveStatus begin(const std::string& path, SaveSync sync = SaveSync::ToDisk);
  // Appends bytes; after a failure it does nothing and returns that failure.
  SaveStatus write(std::string_view bytes);
  // Flushes, closes and renames into place; the first failure of the whole save.
  SaveStatus commit();
  // Drops the save: the temporary is removed, the old file is untouched.
  void abandon();

  bool isOpen() const { return fd_ >= 0; }
  bool inPlace() const { return isOpen() && temporary_.empty(); }

 private:
  int fd_ = -1;
  std::string target_;     // the name renamed over at commit
  std::string temporary_;  // empty when written in place
  int error_ = 0;
  SaveSync sync_ = SaveSync::ToDisk;
};

// begin + write + commit.
SaveStatus saveFile(const std::string& path, std::string_view bytes,
                    SaveSync sync = SaveSync::ToDisk);
// saveFile for a caller that needs only whether it worked.
inline bool writeFileAtomic(const std::string& path, std::string_view bytes) {
  return saveFile(path, bytes).ok();
}

// The temporary name of a save to the file `name` by process `pid`: ".NAME.PID.vesk-save"
// beside it; hidden, so no file list of the program shows it.
std::string temporaryNameFor(std::string_view name, long pid);

// Removes the temporaries that saves by processes no longer running left in
// `directory` (a run that died half-way), all of them or only those of the file named
// `onlyFor`. Returns how many were removed. SafeWrite::begin does this for its own
// name; the program does it for its folders at start.
int removeStaleTemporaries(const std::string& directory, std::string_view onlyFor = {});

// True when both names exist and are the same file (after links).
bool isSameFile(const std::string& a, const std::string& b);

// A direct-access file of fixed-length records numbered from 1.
class RecordFile {
 public:
  enum class Mode { Read, ReadWrite, CreateOrOpen };
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile();

  bool open(const std::string& path, int recordLength, Mode mode);
  bool isOpen() const { return file_ != nullptr; }
  // Reads record n (1-based) whole; false when it is not all there.
  bool read(long n, void* buffer);
  bool write(long n, const void* buffer);
  bool close();  // false when the close fails
  int recordLength() const { return recordLength_; }

 private:
  std::FILE* file_ = nullptr;
  int recordLength_ = 0;
};

}  // namespace platform
