// A scratch working directory for a test: fresh, empty and of this process alone, and
// gone with everything in it when the test is done. Also whole-file reads and writes,
// which the tests around such a directory need. Uses only the standard library, so the
// tests of every folder (lobu's too) can have it.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

class ScratchDirectory {
 public:
  // A new directory under the system's temporary folder; `label` goes into its name
  // to tell whose it was.
  explicit ScratchDirectory(const std::string& label = "vesk_test");
  ~ScratchDirectory();  // removes it, unless this is a forked child (a death test)
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path with a trailing '/', to which file names are appended.
  std::string prefix() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
  long owner_;  // the process that made it
};

// The whole file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Replaces the file with `bytes`; false when it cannot be written.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace test_support
