#pragma once
// How long a name and a path may be where they are made, as the system says it. The file
// system says it for a folder: on Linux in bytes per component (pathconf), on Windows in
// UTF-16 units per component (the volume's own figure); the whole path is bounded by the
// system's calls (PATH_MAX on Linux; on Windows MAX_PATH, which the plain path form the
// tool, the IDE and Explorer use is bound by).

#include <cstddef>
#include <string>

namespace orvelin {

struct NameLimits {
    // Most units in one component, and in a whole path to a file or to a folder
    // (Windows makes a folder only with room left for an 8.3 name in it).
    std::size_t component = 255;
    std::size_t filePath = 4095;
    std::size_t folderPath = 4095;
    bool utf16 = false; // counted in UTF-16 units (Windows), else in UTF-8 bytes
};

// The limits of the file system that holds folder, or would hold it: asked of the
// nearest folder of its own or above it that exists.
NameLimits nameLimitsFor(const std::string& folder);

// folder itself or the nearest folder above it that exists ("." for a relative path
// none of whose folders exists).
std::string nearestExistingFolder(const std::string& folder);

} // namespace orvelin
