// The hidden temporaries a save writes beside its target (".NAME.PID<suffix>") and their
// clean-up: a run killed half-way through a save leaves one behind, and the next run of
// either program removes those whose process is gone. The suffix tells whose they are.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The temporary for NAME saved by process PID: ".NAME.PID<suffix>", the name cut to 200
// bytes so that the whole stays within the 255 a file name may have.
std::string temporaryNameFor(std::string_view name, long pid, std::string_view suffix);

// The process number in a temporary's name, or 0 when the name is not one of ours.
long processOfTemporary(std::string_view name, std::string_view suffix);

// Removes from DIRECTORY ("" the current one) the regular files that are temporaries of
// a process no longer running (only those of ONLY_FOR when given); returns how many.
int removeStaleTemporaries(const std::string& directory, std::string_view suffix, std::string_view onlyFor = {});

}  // namespace common
