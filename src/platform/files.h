// Files and directories, as the program needs them: direct-access files of fixed
// records, whole-file reads and writes, directories and their listings, and the two
// directories the program lives by (its own and the current one).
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
bool fileExists(const std::string& path);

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
// Writes beside the target and renames, so the target is never half written.
bool writeFileAtomic(const std::string& path, std::string_view bytes);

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
