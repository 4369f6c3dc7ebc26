// Scratch directories made with mkdtemp, so parallel test processes never share one.
#include "support/scratch_directory.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace test_support {

// Gives each object its own directory for as long as it lives, with whole-file helpers beside it
// that report failure by their result.
ScratchDirectory::ScratchDirectory(const std::string& label) : owner_(static_cast<long>(::getpid())) {
  std::string pattern = (std::filesystem::temp_directory_path() / (label + "_XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {  // the test cannot run at all without it
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = name.data();
}

ScratchDirectory::~ScratchDirectory() {
  // A forked child must not delete the directory its parent still uses.
  if (static_cast<long>(::getpid()) != owner_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing first lets an error in the buffered bytes show in the result.
  return static_cast<bool>(out.flush());
}

}  // namespace test_support
