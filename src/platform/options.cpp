// From the command line to a platform: the headless options are taken out of the
// arguments, and the backend they ask for is made, with its script checked, its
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

bool parseOptions(std::vector<std::string>& args, Options& options, std::string& error) {
  struct Known {
    const char* name;
    std::string Options::*field;
  };
  static const Known kKnown[] = {{"--script", &Options::scriptPath},
                                 {"--snap-dir", &Options::snapshotDir},
                                 {"--trace", &Options::tracePath}};
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const Known* hit = nullptr;
    std::string value;
    bool haveValue = false;
    for (const auto& k : kKnown) {
      std::string name = k.name;
      if (a == name) {
        hit = &k;
        if (i + 1 < args.size()) {
          value = args[++i];
          haveValue = true;
        }
      } else if (a.rfind(name + "=", 0) == 0) {
        hit = &k;
        value = a.substr(name.size() + 1);
        haveValue = true;
      }
      if (hit) break;
    }
    if (!hit) {
      rest.push_back(a);
      continue;
    }
    if (!haveValue || value.empty()) {
      error = std::string(hit->name) + " needs a value";
      return false;
    }
    options.*(hit->field) = value;
  }
  if (options.scriptPath.empty() && !options.snapshotDir.empty()) {
    error = "--snap-dir needs --script";
    return false;
  }
  args = std::move(rest);
  return true;
}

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
