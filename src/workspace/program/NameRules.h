#pragma once
// The names a user types for a new folder (a program, a new board version) are joined
// to a folder of the tool's: they must name a folder inside it, never beside or above
// it, and one that the system can make. Pure functions over UTF-8 texts.

#include "workspace/files/Paths.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvelin {

// Why `name` would not stay inside the folder it is joined to, as a short French
// phrase; nothing when it is fine. A separator between plain names is allowed (nested
// folders). Refused on both systems: an absolute or rooted name, an empty component (a
// leading, doubled or trailing separator), a component "." or "..", a NUL character,
// and a backslash under the Linux rules (the tool's "/"-form reads every backslash as
// a separator, so such a name would not name the folder that is made). Under the
// Windows rules also: a drive, the characters <>:"|?* and control characters, a
// component ending with a dot or a space, and the reserved device names (CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9, any case, with or without an extension).
std::optional<std::string> nameProblem(std::string_view name, PathRules rules);

// The messages built on it, shown to the user.
std::string programNameMessage(const std::string& problem);
std::string boardNameMessage(const std::string& problem);

} // namespace orvelin
