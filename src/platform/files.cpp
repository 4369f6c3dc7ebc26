// Files and directories over the POSIX calls: the program's scheme files (fixed
// records), its result files and resource reads, its DATA and RESULTS folders and the
// file lists of its dialogs. Failures come back as values, never as exceptions.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

namespace {

std::string withSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string directoryOf(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

}  // namespace

std::string programDirectory(std::string_view argv0) {
  std::string dir = directoryOf(argv0);
  if (dir.empty()) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return currentDirectory();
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

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::vector<DirEntry> listDirectory(const std::string& path) {
  std::vector<DirEntry> out;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return out;
  std::string base = withSlash(path);
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = name;
    struct stat st {};
    if (stat((base + name).c_str(), &st) == 0) {
      entry.isDirectory = S_ISDIR(st.st_mode);
      entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
    }
    out.push_back(std::move(entry));
  }
  closedir(dir);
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
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".tmp" + std::to_string(getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666);
  if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0)  // left by a run that died
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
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
      if (file_ == nullptr) file_ = std::fopen(path.c_str(), "w+b");
      break;
  }
  if (file_ == nullptr) return false;
  recordLength_ = recordLength;
  return true;
}

bool RecordFile::read(long n, void* buffer) {
  if (file_ == nullptr || n < 1) return false;
  if (std::fseek(file_, (n - 1) * recordLength_, SEEK_SET) != 0) return false;
  auto len = static_cast<std::size_t>(recordLength_);
  return std::fread(buffer, 1, len, file_) == len;
}

bool RecordFile::write(long n, const void* buffer) {
  if (file_ == nullptr || n < 1) return false;
  if (std::fseek(file_, (n - 1) * recordLength_, SEEK_SET) != 0) return false;
  auto len = static_cast<std::size_t>(recordLength_);
  return std::fwrite(buffer, 1, len, file_) == len && std::fflush(file_) == 0;
}

bool RecordFile::close() {
  if (file_ == nullptr) return true;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  recordLength_ = 0;
  return ok;
}

}  // namespace platform
