// Saving a result file through a temporary beside it, and clearing the temporaries of
// runs that were killed while they saved.
#include "lobu/result_file.h"

#include "common/temporaries.h"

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
  // The umask can only be read by setting it, so it is zeroed here and put back at once. A mask of
  // 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so each round goes on from done. A result of zero
    // counts as failure, or the loop might never end.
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

}  // namespace

std::string temporaryNameFor(std::string_view name, long pid) {
  return common::temporaryNameFor(name, pid, kSuffix);
}

int removeStaleTemporaries(const std::string& directory) {
  return common::removeStaleTemporaries(directory, kSuffix);
}

SaveOutcome saveResultFile(const std::string& path, std::string_view bytes) {
  struct stat old {};
  // lstat looks at the name itself, so a symbolic link is refused instead of being replaced by the
  // rename.
  const bool exists = ::lstat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return SaveOutcome::NotRegular;
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return SaveOutcome::NotRegular;
  const std::string temp = directoryOf(path) + temporaryNameFor(name, ::getpid());
  // O_EXCL refuses a name that already exists. The temporary lies in the target's own directory
  // because rename cannot cross file systems.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0)  // a leftover of our own number
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return SaveOutcome::CannotCreate;
  bool ok = ::fchmod(fd, exists ? (old.st_mode & 07777) : newFileMode()) == 0;
  // The call stands before "&& ok" so that it runs even after a failure; close below relies on
  // this to release the descriptor.
  ok = writeAll(fd, bytes) && ok;
  // Flushed before the rename, so that a system crash does not leave the target's name on data
  // that never reached the disk.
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
