// File names as the user types them and as this system keeps them.
//
// A name is typed into a 12-character code-page-866 field, blank-padded. On disk it is
// the UTF-8 form of the typed characters without the trailing blanks, inside one of the
// program's directories. A name is a name, never a path: a separator, a leading '.',
// a control character or an empty field refuses it, so nothing typed can reach outside
// its directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int NAME_LENGTH = 12;

// The name cut or padded with blanks to 12 characters.
std::string paddedName(std::string_view name);

// The UTF-8 name on disk for a typed 12-character name; nullopt when it is refused.
std::optional<std::string> diskFileName(std::string_view name12);

// The non-blank characters in their order, then blanks to the same length ("A B.TXT"
// becomes "AB.TXT").
std::string squeezeBlanks(std::string_view name);

// Whether directory/name (a name from diskFileName) is a plain file of the directory
// itself: a regular file and not a symbolic link, which could lead anywhere.
bool isPlainFileOf(const std::string& directory, const std::string& diskName);

// Whether a file of that typed name may be written in `directory`: the name is accepted
// and names nothing yet or a plain file of the directory.
bool canWriteNamedFile(const std::string& directory, std::string_view name12);

// The plain files of `directory` of exactly `size` bytes whose names can be typed back
// (their 12-character code-page-866 form gives the same name on disk), as 12-character
// names: the `maxCount` last modified, the newest first (files of the same time in the
// order of their code-page-866 bytes). Directories, links, longer names and everything
// else are left out.
std::vector<std::string> listFilesOfSize(const std::string& directory, std::uint64_t size,
                                         int maxCount);

// Which files a listing takes, by their name on disk and their size in bytes.
using ListedFile = std::function<bool(const std::string& diskName, std::uint64_t size)>;

// As listFilesOfSize, for the plain files that `accept` takes.
std::vector<std::string> listFilesWhere(const std::string& directory, const ListedFile& accept, int maxCount);

// Deletes directory/name when it is a plain file of the directory; false when the name
// is refused or the file cannot be deleted.
bool deleteNamedFile(const std::string& directory, std::string_view name12);

}  // namespace platform
