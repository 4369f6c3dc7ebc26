// The run from a data file: read (a regular file of bounded size), check, search, report.
#include "lobu/file_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "lobu/data_file.h"
#include "lobu/dialogue.h"
#include "lobu/report.h"
#include "lobu/result_file.h"

namespace lobu {

namespace {

// A data file is a few hundred bytes; anything far larger is no data file.
constexpr std::size_t MAX_DATA_FILE_BYTES = 1 << 20;

// Flushes the report stream first, so that a message on the error stream comes after any output
// already written. The path goes out as given; only the text passes through the console's codec.
void complain(Console& c, const std::string& path, const std::string& cp866Text) {
  c.out.flush();
  c.err << "lobu: " << path << ": " << toTerminal(c.codec, cp866Text) << '\n';
  c.err.flush();
}

// The bytes of the data file, or the reason it cannot be read. The file is opened
// without waiting on a pipe and must be a regular file.
std::optional<std::string> readDataFile(const std::string& path, std::string& why) {
  // Without O_NOFOLLOW, a link to a regular file is accepted here, unlike in the dialogue's file
  // input.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "not a regular file";
    return std::nullopt;
  }
  // One byte above the limit tells a full file from an oversized one: 1048576 bytes pass, while a
  // longer file stops the loop at 1048577 and is refused without reading the rest.
  std::string bytes(MAX_DATA_FILE_BYTES + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The reason is taken before close, which may change errno.
      why = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > MAX_DATA_FILE_BYTES) {
    why = "larger than 1 MiB: no data file";
    return std::nullopt;
  }
  bytes.resize(got);
  return bytes;
}

// Compares device and inode, so two spellings of a path, or a link and its target, count as one
// file. False when either cannot be examined, as with a result file that does not exist yet.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Keeps the trailing slash: "out/r.json" gives "out/", "/r.json" gives "/", and a bare "r.json"
// gives an empty string.
std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text report: the whole report with variants; else the input data and the failure
// report.
Lines textReport(const DesignData& d, const SearchOutcome& o) {
  if (o.table.count > 0) return reportForFile(d, o.table);
  Lines lines = reportDataPart(d);
  for (const std::string& l : reportNoVariants(o.diagnosis, d, o.bounds)) lines.push_back(l);
  return lines;
}

int writeResultFile(Console& c, const std::string& path, const std::string& bytes) {
  switch (saveResultFile(path, bytes)) {
    case SaveOutcome::Written:
      return EXIT_DONE;
    case SaveOutcome::NotRegular:
      complain(c, path, "not a regular file: no results written");
      return EXIT_RESULT_FILE_FAILED;
    case SaveOutcome::CannotCreate:
      // Relies on errno as saveResultFile left it; the text is built before complain flushes the
      // streams, which could overwrite it.
      complain(c, path, std::string("cannot be created: ") + std::strerror(errno) + ": no results written");
      return EXIT_RESULT_FILE_FAILED;
    case SaveOutcome::Failed:
      break;
  }
  complain(c, path, "could not be written: no results written, an old file is kept");
  return EXIT_RESULT_FILE_FAILED;
}

}  // namespace

int runFromFile(const FileRunOptions& options, Console& c) {
  std::string why;
  const std::optional<std::string> text = readDataFile(options.input, why);
  if (!text) {
    complain(c, options.input, "cannot be read: " + why);
    return EXIT_DATA_REFUSED;
  }
  DataFileReading reading = dataSetFromJson(*text);
  if (!reading.data) {
    complain(c, options.input, reading.error);
    return EXIT_DATA_REFUSED;
  }
  if (!options.out.empty()) {
    // Must come before the save, which would otherwise replace the user's data set with the
    // report.
    if (sameFile(options.input, options.out)) {
      complain(c, options.out, "is the data file itself: nothing written");
      return EXIT_BAD_ARGUMENTS;
    }
    removeStaleTemporaries(directoryOf(options.out));
  }
  // The search takes its data set by non-const reference; the reports below use this same copy, as
  // the search left it.
  DesignData d = *reading.data;
  bool sizesChanged = false;
  const SearchOutcome outcome = searchWithProgress(c, d, sizesChanged);

  if (options.json) {
    const std::string doc = outcomeAsJson(d, outcome);
    if (!options.out.empty()) return writeResultFile(c, options.out, doc);
    // The document is already UTF-8 with its own line end, so it bypasses writeLine.
    c.out << doc;
  } else {
    const Lines lines = textReport(d, outcome);
    if (!options.out.empty()) return writeResultFile(c, options.out, resultFileBytes(lines));
    for (const std::string& l : lines) writeLine(c, l);
  }
  // Reached only when the report went to standard output; finding no variants still ends in
  // EXIT_DONE.
  if (!outputWritten(c)) {
    c.err << "lobu: standard output could not be written\n";
    return EXIT_OUTPUT_FAILED;
  }
  return EXIT_DONE;
}

}  // namespace lobu
