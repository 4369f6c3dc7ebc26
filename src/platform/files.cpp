// Files and directories over the POSIX calls: the program's scheme files (fixed
// records), its result files and resource reads, the saves of every file it writes,
// its DATA and RESULTS folders and the file lists of its dialogs. Failures come back
// as values, never as exceptions.
#include "platform/files.h"

#include "common/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// An empty string becomes "/", the root and not the current directory.
std::string withSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The slash stays on, so this and baseNameOf join back to the same path: "a/b.txt" splits into
// "a/" and "b.txt". A bare name gives an empty string, which stands for the current directory.
std::string directoryOf(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

}  // namespace

std::string programDirectory(std::string_view argv0) {
  std::string dir = directoryOf(argv0);
  // A program started by its bare name, found through PATH, has no directory in argv0, so the
  // system is asked where the executable lies.
  if (dir.empty()) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return currentDirectory();
    // readlink writes no terminating zero, so the length has to come from its result.
    dir = directoryOf(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  // Made absolute, so a later change of the current directory cannot mislead it.
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = real;
    std::free(real);
  }
  return withSlash(dir);
}

std::string currentDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return "./";
  return withSlash(buf);
}

bool makeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool fileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True only when the system says the name is missing. A refused directory or another failure gives
// false, while a link leading nowhere gives true, since stat follows it.
bool namesNothing(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  // The length 3 is given explicitly so that the zero byte belongs to the set; taken as a plain C
  // string, the set would end before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::vector<DirEntry> listDirectory(const std::string& path) {
  std::vector<DirEntry> out;
  DIR* dir = opendir(path.c_str());
  // A directory that cannot be opened looks the same to the caller as an empty one.
  if (dir == nullptr) return out;
  std::string base = withSlash(path);
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = name;
    struct stat st {};
    // An entry that cannot be examined, such as a link leading nowhere, is still listed, with the
    // default kind and size of DirEntry.
    if (stat((base + name).c_str(), &st) == 0) {
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
    }
    out.push_back(std::move(entry));
  }
  closedir(dir);
  // readdir gives no fixed order; sorting by bytes makes the list the same each time.
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::string bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  // fread returns 0 both at the end and on an error, so the error flag is read before fclose
  // discards it. An empty file gives an empty string, not nullopt.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

// ---- bounded reads ---------------------------------------------------------------------

BoundedRead readFileAtMost(const std::string& path, std::size_t limit) {
  BoundedRead out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  out.status = BoundedReadStatus::Read;
  char buf[16384];
  while (out.bytes.size() <= limit) {
    // One byte beyond the limit is asked for, which tells a file of exactly `limit` bytes from a
    // longer one without reading the rest. With a limit of 100 and a file of 150, 101 bytes are
    // read, the loop ends and the status becomes TooLarge.
    const std::size_t want = std::min(sizeof buf, limit + 1 - out.bytes.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The bytes read before the failure stay in the result, so the status has to be looked at
      // before they are used.
      out.status = BoundedReadStatus::ReadFailed;
      out.error = errno;
      break;
    }
    if (n == 0) break;
    out.bytes.append(buf, static_cast<std::size_t>(n));
  }
  if (out.status == BoundedReadStatus::Read && out.bytes.size() > limit)
    out.status = BoundedReadStatus::TooLarge;
  ::close(fd);
  return out;
}

// ---- saving ----------------------------------------------------------------------------

namespace {

constexpr std::string_view kTemporarySuffix = ".vesk-save";
constexpr int kMostLinks = 40;
// Room left in a 255-byte name for the dot, the process number and the suffix.

// Where a save to a name lands, found before anything is written.
struct SaveTarget {
  // New and Regular are written through a temporary file and a rename; Other, a device or pipe, is
  // written in place; Directory is refused with EISDIR.
  enum class Kind { New, Regular, Directory, Other } kind = Kind::New;
  std::string path;       // links resolved, for New and Regular
  struct stat old {};     // of the Regular file being replaced
  int error = 0;
};

// A name that names nothing yet, or a link (through links) to such a name: the name
// that the new file will have.
SaveTarget newNameBehind(const std::string& path) {
  SaveTarget t;
  t.path = path;
  // stat has already reported the name missing, so each round either finds a free name or follows
  // one more link. Links that go in a circle end in ELOOP after the last round.
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat l {};
    if (lstat(t.path.c_str(), &l) != 0) {
      if (errno != ENOENT) t.error = errno;
      return t;
    }
    if (!S_ISLNK(l.st_mode)) {  // made meanwhile: the caller's next look decides
      t.error = EEXIST;
      return t;
    }
    char buf[PATH_MAX];
    const ssize_t n = readlink(t.path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) {
      t.error = n < 0 ? errno : ENOENT;
      return t;
    }
    const std::string link(buf, static_cast<std::size_t>(n));
    // A relative link counts from the directory that holds it: "d/a" pointing to "b" leads to
    // "d/b".
    t.path = link.front() == '/' ? link : directoryOf(t.path) + link;
  }
  t.error = ELOOP;
  return t;
}

SaveTarget findTarget(const std::string& path) {
  SaveTarget t;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return newNameBehind(path);
    t.error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    t.kind = SaveTarget::Kind::Directory;
    t.error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    t.kind = SaveTarget::Kind::Other;
    t.path = path;
  } else if (char* real = realpath(path.c_str(), nullptr)) {
    t.kind = SaveTarget::Kind::Regular;
    // With the links resolved, the later rename replaces the real file and leaves a link to it in
    // place.
    t.path = real;
    t.old = st;
    std::free(real);
  } else {
    t.error = errno;
  }
  return t;
}

std::string baseNameOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int openTemporary(const std::string& temporary) {
  // O_EXCL makes the open fail on a name already in use, links included, so nothing that exists is
  // written into.
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(temporary.c_str(), flags, 0666);
  // Left by an earlier process of the same number that died half-way.
  if (fd < 0 && errno == EEXIST && unlink(temporary.c_str()) == 0)
    fd = ::open(temporary.c_str(), flags, 0666);
  return fd;
}

// The replaced file's owner and permissions on its successor. The owner only where the
// process may give it (root, or a group of its own); the permissions after it, since a
// change of owner clears the set-id bits.
void keepOwnerAndPermissions(int fd, const struct stat& old) {
  // The owner is compared first so that fchown runs only when it differs. Both changes are
  // attempts: a failure leaves the new file as it is and does not stop the save.
  struct stat now {};
  if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
    (void)!fchown(fd, old.st_uid, old.st_gid);
  (void)!fchmod(fd, old.st_mode & 07777);
}

// Devices and pipes have nothing to flush to a disk; that is no failure.
bool syncFailed(int fd, bool inPlace) {
  if (fsync(fd) == 0) return false;
  // errno is left as fsync set it, because commit reads it right after a true result.
  return !(inPlace && (errno == EINVAL || errno == EROFS || errno == ENOTSUP));
}

// The rename is a change to the directory, so the directory needs its own flush for the new name
// to outlast a power loss. Failures are ignored: the file is already in place.
void syncDirectory(const std::string& path) {
  std::string dir = directoryOf(path);
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  ::close(fd);
}

}  // namespace

std::string systemErrorText(int error) { return error == 0 ? std::string() : std::strerror(error); }

std::string SaveStatus::reason() const { return systemErrorText(error); }

std::string temporaryNameFor(std::string_view name, long pid) {
  return common::temporaryNameFor(name, pid, kTemporarySuffix);
}

SafeWrite::SafeWrite(SafeWrite&& other) noexcept
    : fd_(other.fd_), target_(std::move(other.target_)), temporary_(std::move(other.temporary_)),
      error_(other.error_), sync_(other.sync_) {
  // The source must give up both the descriptor and the temporary name, or its destructor would
  // close the file and delete the temporary still being written.
  other.fd_ = -1;
  other.temporary_.clear();
}

SafeWrite& SafeWrite::operator=(SafeWrite&& other) noexcept {
  if (this != &other) {
    // A save still open in this object is dropped first, its temporary deleted and its target left
    // alone.
    abandon();
    fd_ = other.fd_;
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    error_ = other.error_;
    sync_ = other.sync_;
    other.fd_ = -1;
    other.temporary_.clear();
  }
  return *this;
}

SafeWrite::~SafeWrite() { abandon(); }

// Starts a save in the order begin, write, commit. A save already under way in this object is
// abandoned. When begin fails there is no descriptor, and later calls to write and commit report
// EBADF.
SaveStatus SafeWrite::begin(const std::string& path, SaveSync sync) {
  abandon();
  error_ = 0;
  sync_ = sync;
  const SaveTarget t = findTarget(path);
  if (t.error != 0) return {t.error};
  target_ = t.path;
  if (t.kind == SaveTarget::Kind::Other) {
    // No temporary name is set on this path, and that emptiness is how commit knows the write goes
    // in place. Nothing is created or truncated.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    return {fd_ < 0 ? errno : 0};
  }
  removeStaleTemporaries(directoryOf(target_), baseNameOf(target_));
  // The temporary lies in the target's own directory because rename cannot cross file systems. The
  // process number keeps two processes saving the same file apart.
  temporary_ = directoryOf(target_) + temporaryNameFor(baseNameOf(target_), getpid());
  fd_ = openTemporary(temporary_);
  if (fd_ < 0) {
    // errno is copied before the string call, which might change it.
    const int error = errno;
    temporary_.clear();
    return {error};
  }
  if (t.kind == SaveTarget::Kind::Regular) keepOwnerAndPermissions(fd_, t.old);
  return {};
}

// The first error is kept in error_ and turns later calls into no-ops, so a caller may write many
// pieces and look only at the result of commit.
SaveStatus SafeWrite::write(std::string_view bytes) {
  if (fd_ < 0 && error_ == 0) error_ = EBADF;
  std::size_t done = 0;
  while (error_ == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as an I/O error; otherwise the loop could run forever.
    if (n <= 0) error_ = n < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(n);
  }
  return {error_};
}

// The order matters: flush, close, then rename, so that the target's name never leads to a file
// whose write, flush or close was reported as failed. On such a failure the temporary is deleted
// and the old file remains.
SaveStatus SafeWrite::commit() {
  if (fd_ < 0) return {error_ != 0 ? error_ : EBADF};
  const bool inPlace = temporary_.empty();
  if (error_ == 0 && sync_ == SaveSync::ToDisk && syncFailed(fd_, inPlace)) error_ = errno;
  // The descriptor is closed even after an error, but an earlier error is the one reported.
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (!inPlace) {
    if (error_ == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ == 0 && sync_ == SaveSync::ToDisk) syncDirectory(target_);
    else unlink(temporary_.c_str());
    temporary_.clear();
  }
  return {error_};
}

void SafeWrite::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

SaveStatus saveFile(const std::string& path, std::string_view bytes, SaveSync sync) {
  SafeWrite save;
  if (SaveStatus s = save.begin(path, sync); !s.ok()) return s;
  // The result is not needed here: a failed write stays in error_ and commit returns it.
  save.write(bytes);
  return save.commit();
}

int removeStaleTemporaries(const std::string& directory, std::string_view onlyFor) {
  return common::removeStaleTemporaries(directory, kTemporarySuffix, onlyFor);
}

// Device and inode numbers are compared, so two spellings, a link and its target, or two hard
// links count as one file. False when either cannot be examined, even for equal paths.
bool isSameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// ---- RecordFile ----------------------------------------------------------------------

RecordFile::RecordFile(RecordFile&& other) noexcept
    : file_(other.file_), recordLength_(other.recordLength_) {
  other.file_ = nullptr;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = other.file_;
    recordLength_ = other.recordLength_;
    other.file_ = nullptr;
  }
  return *this;
}

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const std::string& path, int recordLength, Mode mode) {
  close();
  if (recordLength <= 0) return false;
  struct stat st {};
  // fopen can open a directory for reading on Linux and fail only at the first read, so
  // directories are turned away here.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  switch (mode) {
    case Mode::Read:
      file_ = std::fopen(path.c_str(), "rb");
      break;
    case Mode::ReadWrite:
      file_ = std::fopen(path.c_str(), "r+b");
      break;
    case Mode::CreateOrOpen:
      file_ = std::fopen(path.c_str(), "r+b");
      // "w+b" empties an existing file, so it is tried only after the open that keeps the contents
      // has failed.
      if (file_ == nullptr) file_ = std::fopen(path.c_str(), "w+b");
      break;
  }
  if (file_ == nullptr) return false;
  recordLength_ = recordLength;
  return true;
}

bool RecordFile::read(long n, void* buffer) {
  if (file_ == nullptr || n < 1) return false;
  // Records count from 1: with a length of 128, record 3 starts at byte 256. The seek is also what
  // C requires between a write and a read on the same stream.
  if (std::fseek(file_, (n - 1) * recordLength_, SEEK_SET) != 0) return false;
  auto len = static_cast<std::size_t>(recordLength_);
  // A record cut short by the end of the file counts as a failure, though part of `buffer` may
  // already be overwritten.
  return std::fread(buffer, 1, len, file_) == len;
}

bool RecordFile::write(long n, const void* buffer) {
  if (file_ == nullptr || n < 1) return false;
  if (std::fseek(file_, (n - 1) * recordLength_, SEEK_SET) != 0) return false;
  auto len = static_cast<std::size_t>(recordLength_);
  // The flush hands the record to the system at once, so a failure shows in this call and not in a
  // later one.
  return std::fwrite(buffer, 1, len, file_) == len && std::fflush(file_) == 0;
}

bool RecordFile::close() {
  if (file_ == nullptr) return true;
  // fclose releases the stream even when it reports failure, so the pointer is cleared either way
  // and a second close returns true.
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  recordLength_ = 0;
  return ok;
}

}  // namespace platform
