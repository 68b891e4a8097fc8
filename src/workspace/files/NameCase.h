#pragma once
// Names compared the way a file system that ignores case compares them.

#include <string_view>

namespace orvelin {

// Whether two names or paths (UTF-8) are the same text once case is ignored. On
// Windows as NTFS compares names (CompareStringOrdinal, ignoring case): "É" and "é" are
// one name, "ß" and "SS" are two. Elsewhere, where Windows' rules are only tested, by
// ASCII letters alone.
bool sameIgnoringCase(std::string_view a, std::string_view b);

} // namespace orvelin
