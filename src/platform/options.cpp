// From the command line to a platform: the headless options are taken out of the
// arguments, and the backend they ask for is made, with its script checked, its
// snapshot folder present and its trace file open before the program starts.
// VESK_MOUSE=none in the environment gives either backend no mouse driver.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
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

std::unique_ptr<Platform> createPlatform(const Options& options, std::string& error) {
  std::function<void(std::string_view)> sink;
  if (!options.tracePath.empty()) {
    std::shared_ptr<std::FILE> file(std::fopen(options.tracePath.c_str(), "w"),
                                    [](std::FILE* f) {
                                      if (f) std::fclose(f);
                                    });
    if (!file) {
      error = "cannot write the trace file " + options.tracePath;
      return nullptr;
    }
    // Each line is flushed: the program may end through exit() from its close handler.
    sink = [file](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), file.get());
      std::fputc('\n', file.get());
      std::fflush(file.get());
    };
  }
  std::unique_ptr<Platform> p;
  if (options.headless()) {
    auto text = readWholeFile(options.scriptPath);
    if (!text) {
      error = "cannot read the script " + options.scriptPath;
      return nullptr;
    }
    std::string dir = options.snapshotDir.empty() ? "." : options.snapshotDir;
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = "no snapshot directory " + dir;
      return nullptr;
    }
    std::string why;
    p = createHeadless(*text, why, dir, sink);
    if (!p) {
      error = options.scriptPath + ": " + why;
      return nullptr;
    }
  } else {
    p = createSdl(error, sink);
    if (!p) return nullptr;
  }
  // The way to try the program as it behaves on a machine without a mouse driver.
  if (const char* mouse = std::getenv("VESK_MOUSE"); mouse != nullptr && std::string_view(mouse) == "none")
    p->setMousePresent(false);
  Platform::installSignalHandlers();
  return p;
}

}  // namespace platform
