/*
 * Asks the file system for its name and path limits through pathconf, at the nearest folder that
 * exists.
 */
#include "workspace/platform/NameLimits.h"

#include "workspace/files/FileOps.h"

#include <cerrno>
#include <limits>

#include <unistd.h>

namespace orvelin {

NameLimits nameLimitsFor(const std::string& folder) {
    NameLimits limits;
    const std::string probe = nearestExistingFolder(folder);
    // pathconf returns -1 both for an error and for no limit; only errno, cleared beforehand,
    // tells them apart.
    errno = 0;
    const long name = ::pathconf(probe.c_str(), _PC_NAME_MAX);
    if (name > 0)
        limits.component = static_cast<std::size_t>(name);
    else if (errno == 0) // no limit
        limits.component = std::numeric_limits<std::size_t>::max();
    errno = 0;
    // PATH_MAX counts the terminating null byte.
    const long path = ::pathconf(probe.c_str(), _PC_PATH_MAX);
    // A PATH_MAX of 4096 leaves 4095 bytes.
    if (path > 1)
        limits.filePath = limits.folderPath = static_cast<std::size_t>(path - 1);
    else if (path == -1 && errno == 0)
        limits.filePath = limits.folderPath = std::numeric_limits<std::size_t>::max();
    return limits;
}

} // namespace orvelin
