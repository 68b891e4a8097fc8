#pragma once
// Where a path really leads: the one place that resolves links and gives the absolute,
// normalised form every comparison of places in the core uses.

#include <string>
#include <string_view>

namespace orvelin {

// The absolute, normalised form of path ("/"-form; a relative path is taken from cwd)
// with every link resolved as far as the path exists; the part that does not exist yet
// stays as written.
std::string resolvedPath(std::string_view path, std::string_view cwd);

// Whether two paths name the same place: the same absolute normalised form, or the
// same resolved form, compared as the file system compares names (without case on
// Windows). Relative paths are taken from
// the working folder.
bool samePlace(std::string_view a, std::string_view b);

// Whether inner is outer or lies below it, in absolute normalised or in resolved form.
// strictly: below only.
bool placeInside(std::string_view inner, std::string_view outer, bool strictly = false);

} // namespace orvelin
