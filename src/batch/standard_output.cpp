// The checked standard output: the stream's own error flag keeps any failed write of
// printf or fputs, and the flush at the end catches what the buffer still held.
#include "batch/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace batch {

namespace {

int firstWriteError = 0;  // errno of the first failed write, 0 while none failed

}  // namespace

void writeStandardOutput(std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && firstWriteError == 0)
    firstWriteError = errno != 0 ? errno : EIO;
}

int finishStandardOutput(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (!flushed && firstWriteError == 0) firstWriteError = errno != 0 ? errno : EIO;
  if (flushed && std::ferror(stdout) == 0 && firstWriteError == 0) return status;
  std::fprintf(stderr, "vesk: standard output: %s\n",
               std::strerror(firstWriteError != 0 ? firstWriteError : EIO));
  return 1;
}

}  // namespace batch
