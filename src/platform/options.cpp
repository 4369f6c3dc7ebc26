// From the command line's options to a platform: the backend they ask for is made, with its script checked, its
// snapshot folder present and its trace file open before the program starts.
// VESK_MOUSE=none in the environment gives either backend no mouse driver.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/platform.h"

namespace platform {

namespace {

// A script that is no larger than MAX_SCRIPT_BYTES, or nothing with the reason: a
// device or a mistaken name (--script /dev/zero) must not be read for ever.
std::optional<std::string> readScript(const std::string& path, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "cannot read the script " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buf[65536];
  std::size_t n = 0;
  while (text.size() <= MAX_SCRIPT_BYTES && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  const int why = errno;
  std::fclose(f);
  if (failed) {
    error = "cannot read the script " + path + ": " + std::strerror(why);
    return std::nullopt;
  }
  if (text.size() > MAX_SCRIPT_BYTES) {
    error = "the script " + path + " is larger than 1 MiB (" +
            std::to_string(MAX_SCRIPT_BYTES) + " bytes), the most a script may hold";
    return std::nullopt;
  }
  return text;
}

std::unique_ptr<Platform> createScripted(const Options& options, std::string& error) {
  auto text = readScript(options.scriptPath, error);
  if (!text) return nullptr;
  std::string dir = options.snapshotDir.empty() ? "." : options.snapshotDir;
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "no snapshot directory " + dir;
    return nullptr;
  }
  std::string why;
  auto p = createHeadless(*text, why, dir);
  if (!p) error = options.scriptPath + ": " + why;
  return p;
}

}  // namespace

std::unique_ptr<Platform> createPlatform(const Options& options, std::string& error) {
  // The trace file is made only once the rest is known to be sound, so a bad script
  // leaves no empty trace behind.
  std::unique_ptr<Platform> p =
      options.headless() ? createScripted(options, error) : createWindow(error);
  if (!p) return nullptr;
  if (!options.tracePath.empty()) {
    std::FILE* trace = std::fopen(options.tracePath.c_str(), "w");
    if (trace == nullptr) {
      error = "cannot write the trace file " + options.tracePath + ": " + std::strerror(errno);
      return nullptr;
    }
    p->setTraceFile(trace, options.tracePath);
  }
  // The way to try the program as it behaves on a machine without a mouse driver.
  if (const char* mouse = std::getenv("VESK_MOUSE"); mouse != nullptr && std::string_view(mouse) == "none")
    p->setMousePresent(false);
  Platform::installSignalHandlers();
  return p;
}

}  // namespace platform
