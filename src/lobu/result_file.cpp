// Saving a result file through a temporary beside it, and clearing the temporaries of
// runs that were killed while they saved.
#include "lobu/result_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lobu {

namespace {

constexpr std::string_view kSuffix = ".lobu-save";

// The mode new files get: what the process's umask leaves of rw for everybody.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The process number of one of our temporaries, or 0 when the name is none.
long processOfTemporary(std::string_view name) {
  if (name.size() < kSuffix.size() + 3 || name.front() != '.' ||
      name.substr(name.size() - kSuffix.size()) != kSuffix)
    return 0;
  name.remove_suffix(kSuffix.size());
  const auto dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size()) return 0;
  long pid = 0;
  for (char c : name.substr(dot + 1)) {
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace

std::string temporaryNameFor(std::string_view name, long pid) {
  std::string temporary(1, '.');
  // Room for the number and the suffix within the 255 bytes a file name may have.
  temporary.append(name.substr(0, 200)).append(1, '.').append(std::to_string(pid)).append(kSuffix);
  return temporary;
}

int removeStaleTemporaries(const std::string& directory) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return 0;
  const std::string base = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  int removed = 0;
  while (dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    const long pid = processOfTemporary(name);
    if (pid <= 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still saving
    const std::string path = base + std::string(name);
    struct stat l {};
    if (::lstat(path.c_str(), &l) == 0 && S_ISREG(l.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

SaveOutcome saveResultFile(const std::string& path, std::string_view bytes) {
  struct stat old {};
  const bool exists = ::lstat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return SaveOutcome::NotRegular;
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return SaveOutcome::NotRegular;
  const std::string temp = directoryOf(path) + temporaryNameFor(name, ::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0)  // a leftover of our own number
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return SaveOutcome::CannotCreate;
  bool ok = ::fchmod(fd, exists ? (old.st_mode & 07777) : newFileMode()) == 0;
  ok = writeAll(fd, bytes) && ok;
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return SaveOutcome::Failed;
  }
  return SaveOutcome::Written;
}

}  // namespace lobu
