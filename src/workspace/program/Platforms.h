#pragma once
// The platforms installed in a board version: what the IDE's board manager put in its
// packages/<vendor>/hardware/<architecture>/<version>/ folders. Read only.

#include <string>
#include <vector>

namespace orvelin {

struct InstalledPlatform {
    std::string vendor;       // "arduino"
    std::string architecture; // "avr"
    std::string version;      // "1.8.6"

    friend bool operator==(const InstalledPlatform&, const InstalledPlatform&) = default;
};

// Every <version> folder (a link to a folder counts) under
// versionFolder/packages/<vendor>/hardware/<architecture>, sorted by vendor, then
// architecture, then version, as bytes. Nothing for a missing or unreadable folder at
// any level.
std::vector<InstalledPlatform> installedPlatforms(const std::string& versionFolder);

} // namespace orvelin
