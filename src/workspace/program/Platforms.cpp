/*
 * Finds the installed platforms by walking three folder levels under packages: vendor,
 * architecture, version. A level that cannot be listed yields no names, so its branch adds nothing
 * and the walk goes on.
 */
#include "workspace/program/Platforms.h"

#include "workspace/files/FileOps.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// The names of the folders in folder, links to folders included; none when it cannot
// be listed.
std::vector<std::string> subfolders(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep a failed listing from throwing; an error midway ends the loop and
    // the names read so far are kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (it->is_directory(entryError))
            names.push_back(fromFsPath(it->path().filename()));
    }
    return names;
}

} // namespace

std::vector<InstalledPlatform> installedPlatforms(const std::string& versionFolder) {
    std::vector<InstalledPlatform> platforms;
    const fs::path packages = toFsPath(versionFolder) / "packages";
    for (const std::string& vendor : subfolders(packages)) {
        const fs::path hardware = packages / toFsPath(vendor) / "hardware";
        for (const std::string& architecture : subfolders(hardware))
            for (const std::string& version : subfolders(hardware / toFsPath(architecture)))
                platforms.push_back({vendor, architecture, version});
    }
    // Directory order is unspecified, hence the sort. It compares bytes, so "1.10.0" comes before
    // "1.9.2": the last entry is not always the newest version.
    std::sort(platforms.begin(), platforms.end(),
              [](const InstalledPlatform& a, const InstalledPlatform& b) {
                  return std::tie(a.vendor, a.architecture, a.version) <
                         std::tie(b.vendor, b.architecture, b.version);
              });
    return platforms;
}

} // namespace orvelin
