// Result files of lobu: the bytes of a report go whole to a hidden temporary beside the
// target, which then takes the target's place, so a full disk or a kill half-way never
// leaves a half-written report under the target's name. A temporary carries the number
// of the process that writes it, so the next run can tell a leftover of a run that died
// from one still being written, and removes the leftovers.
#pragma once

#include <string>
#include <string_view>

namespace lobu {

enum class SaveOutcome {
  Written,
  NotRegular,   // the name is taken by a directory, a link or a device: nothing written
  CannotCreate, // the temporary cannot be made (no such folder, no permission)
  Failed,       // a write, flush or rename failed: any old file is kept as it was
};

// Saves `bytes` as the file `path` (a name or a path), keeping the permissions of a
// regular file it replaces.
SaveOutcome saveResultFile(const std::string& path, std::string_view bytes);

// The temporary name of a save of the file `name` by process `pid`: ".NAME.PID.lobu-save".
std::string temporaryNameFor(std::string_view name, long pid);

// Removes from `directory` ("" is the current one) the temporaries that saves by
// processes no longer running left behind. Returns how many were removed.
int removeStaleTemporaries(const std::string& directory);

}  // namespace lobu
