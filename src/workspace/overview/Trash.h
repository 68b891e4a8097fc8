#pragma once
// The desktop's trash: on Linux the freedesktop.org trash (the home trash in
// $XDG_DATA_HOME/Trash for the file system that holds it, a trash at the top of any
// other file system), on Windows the Recycle Bin. What goes there can be restored from
// the file manager.

#include "workspace/files/Journal.h"

#include <ctime>
#include <string>
#include <string_view>

namespace orvelin {

struct TrashOutcome {
    bool done = false;
    std::string message; // French, when not done: why nothing was deleted
    std::string where;   // Linux: the trash folder it went to (its files/ entry)
};

// Moves the file or folder at path (UTF-8) to the trash in one step. Where no trash
// can hold it (no trash on its file system that may be used or made, or a drive
// without a Recycle Bin), says so and deletes nothing.
// Each change it makes is recorded in log first, when given, so that a run killed
// part-way is taken back (Journal.h).
TrashOutcome moveToTrash(std::string_view path, Journal* log = nullptr);

// Whether moveToTrash makes changes a journal can take back. On Linux it writes the
// info file and renames the entry itself; on Windows the shell moves the entry into the
// Recycle Bin in one step of its own, which the user takes back from the Recycle Bin:
// there is nothing half-done to record.
bool trashIsJournaled();

// The pure parts of the freedesktop.org trash.

// A path as the Path key of a .trashinfo file writes it: every byte other than an
// ASCII letter, a digit, "-", "_", ".", "~" and "/" as %XX (upper-case hexadecimal).
std::string trashPathEscape(std::string_view path);

// The whole .trashinfo text for path (already absolute, or relative to the top of its
// file system), deleted at the local time `when`.
std::string trashInfoText(std::string_view path, const std::tm& when);

// The name tried at attempt n (0, 1, ...) for an entry named name: name itself, then
// "name.2", "name.3", ...
std::string trashEntryName(std::string_view name, int attempt);

} // namespace orvelin
