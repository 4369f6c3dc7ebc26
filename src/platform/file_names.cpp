// The rules for typed file names and the listing of a directory by them.
#include "platform/file_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/cp866.h"
#include "platform/files.h"

namespace platform {

// Names are in code page 866, one byte per character, so the cut at 12 bytes cannot split a
// letter: "LONGFILENAME.DAT" becomes "LONGFILENAME".
std::string paddedName(std::string_view name) {
  std::string out(name.substr(0, std::min<std::size_t>(name.size(), NAME_LENGTH)));
  out.resize(NAME_LENGTH, ' ');
  return out;
}

std::optional<std::string> diskFileName(std::string_view name12) {
  // Only the end is trimmed: "A B.TXT     " gives "A B.TXT" with its inner blank kept, and a field
  // of blanks alone becomes empty and is refused below.
  std::size_t end = name12.size();
  while (end > 0 && (name12[end - 1] == ' ' || name12[end - 1] == '\0')) --end;
  const std::string_view typed = name12.substr(0, end);
  if (typed.empty() || typed.front() == '.') return std::nullopt;
  for (char c : typed) {
    // Where char is signed, bytes from 128 up are negative and would pass for control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '/' || c == '\\') return std::nullopt;
  }
  std::string name = cp866::toUtf8(typed);
  if (!platform::isPlainFileName(name)) return std::nullopt;
  return name;
}

std::string squeezeBlanks(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != ' ') out += c;
  out.resize(name.size(), ' ');
  return out;
}

// The two strings are joined as they are, so `directory` must already end in '/'.
bool isPlainFileOf(const std::string& directory, const std::string& diskName) {
  std::error_code error;
  // The link itself is looked at, not what it leads to. An error gives a type other than regular,
  // hence false and no exception.
  return std::filesystem::symlink_status(directory + diskName, error).type() ==
         std::filesystem::file_type::regular;
}

bool canWriteNamedFile(const std::string& directory, std::string_view name12) {
  const auto name = diskFileName(name12);
  if (!name) return false;
  std::error_code error;
  const auto kind = std::filesystem::symlink_status(directory + *name, error).type();
  // A link is refused even when it leads nowhere, and a look that fails for another reason than a
  // missing name gives a type that matches neither.
  return kind == std::filesystem::file_type::not_found || kind == std::filesystem::file_type::regular;
}

std::vector<std::string> listFilesOfSize(const std::string& directory, std::uint64_t size,
                                         int maxCount) {
  return listFilesWhere(directory, [size](const std::string&, std::uint64_t bytes) { return bytes == size; },
                        maxCount);
}

std::vector<std::string> listFilesWhere(const std::string& directory, const ListedFile& accept, int maxCount) {
  struct Listed {
    std::string name;
    std::filesystem::file_time_type modified;
  };
  std::vector<Listed> listed;
  for (const auto& e : platform::listDirectory(directory)) {
    // The size in the entry was taken through links, so a link to a fitting file gets past
    // `accept` and is dropped by the last test.
    if (e.isDirectory || !accept(e.name, e.size) || !isPlainFileOf(directory, e.name)) continue;
    const auto cp = cp866::fromUtf8(e.name);
    // The length counts code-page-866 bytes: twelve Cyrillic letters fit, though their UTF-8 name
    // takes 24 bytes.
    if (!cp || cp->size() > static_cast<std::size_t>(NAME_LENGTH)) continue;
    // Only a name that comes back as itself: "A.DAT " would be asked for as "A.DAT", and
    // deleting it from the list would delete that other file.
    if (diskFileName(*cp) != e.name) continue;
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(directory + e.name, error);
    // A file whose time cannot be read gets the earliest time and so sorts last instead of being
    // left out.
    listed.push_back({paddedName(*cp), error ? std::filesystem::file_time_type::min() : modified});
  }
  // The newest first, so that a file just written is among those shown however many
  // there are; files of one time in code-page-866 order, the same each time.
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.modified != b.modified) return a.modified > b.modified;
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) {
                                          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                        });
  });
  std::vector<std::string> names;
  for (const Listed& l : listed) {
    // The cut comes after the sort, or the newest files could be lost; a `maxCount` of zero or
    // less gives an empty list.
    if (static_cast<int>(names.size()) >= maxCount) break;
    names.push_back(l.name);
  }
  return names;
}

bool deleteNamedFile(const std::string& directory, std::string_view name12) {
  const auto name = diskFileName(name12);
  if (!name) return false;
  // A link is refused here before the removal is tried.
  return isPlainFileOf(directory, *name) && platform::removeFile(directory + *name);
}

}  // namespace platform
