#pragma once
// How long a name and a path may be where they are made: what the system allows
// (NameLimits) measured against the paths a creation makes.

#include "workspace/files/Paths.h"
#include "workspace/platform/NameLimits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

// The length of text in the units of limits: UTF-8 bytes or UTF-16 units.
std::size_t nameUnits(std::string_view text, const NameLimits& limits);

// A path a creation makes, and whether it is a folder.
struct MadePath {
    std::string path;
    bool folder = false;
};

// Why one of paths cannot be made under limits, as the French message shown; nothing
// when all fit. Every component past `existing` (a folder already there, whose own
// components need no check) and each whole path are measured.
std::optional<std::string> lengthProblem(const std::vector<MadePath>& paths,
                                         std::string_view existing, const NameLimits& limits,
                                         PathRules rules);

} // namespace orvelin
