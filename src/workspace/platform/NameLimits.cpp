/*
 * Climbs from a folder to the nearest existing one, giving "." when a relative path runs out and
 * stopping at the root, which is its own parent.
 */
#include "workspace/platform/NameLimits.h"

#include "workspace/files/FileOps.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {

std::string nearestExistingFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p = toFsPath(folder);
    while (!p.empty() && !fs::is_directory(p, ec)) {
        const fs::path parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    return p.empty() ? std::string(".") : fromFsPath(p);
}

} // namespace orvelin
