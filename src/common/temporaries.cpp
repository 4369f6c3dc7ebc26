// Temporaries beside a save's target: their names, and removing the ones of dead runs.
#include "common/temporaries.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace common {

std::string temporaryNameFor(std::string_view name, long pid, std::string_view suffix) {
  std::string temporary(1, '.');
  temporary.append(name.substr(0, 200)).append(1, '.').append(std::to_string(pid)).append(suffix);
  return temporary;
}

long processOfTemporary(std::string_view name, std::string_view suffix) {
  // Two dots and one digit are the least that can stand before the suffix. The size test comes
  // first so that the subtraction for substr cannot wrap.
  if (name.size() < suffix.size() + 3 || name.front() != '.' || name.substr(name.size() - suffix.size()) != suffix)
    return 0;
  name.remove_suffix(suffix.size());
  const auto dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size()) return 0;
  long pid = 0;
  for (char c : name.substr(dot + 1)) {
    // The bound is tested before the next digit goes in, so the number never exceeds 999999999 and
    // fits a 32-bit long.
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

int removeStaleTemporaries(const std::string& directory, std::string_view suffix, std::string_view onlyFor) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return 0;
  const std::string base = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  int removed = 0;
  while (dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    const long pid = processOfTemporary(name, suffix);
    // Rebuilding the name applies the same 200-byte cut to onlyFor, so long names still match.
    if (pid <= 0 || (!onlyFor.empty() && name != temporaryNameFor(onlyFor, pid, suffix))) continue;
    // Signal 0 only probes. Another user's live process answers with EPERM, so ESRCH alone proves
    // the process gone.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still saving
    const std::string path = base + std::string(name);
    struct stat l {};
    // lstat does not follow a symbolic link, so a link with a matching name is left in place.
    if (::lstat(path.c_str(), &l) == 0 && S_ISREG(l.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace common
