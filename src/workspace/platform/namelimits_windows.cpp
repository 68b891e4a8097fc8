#include "workspace/platform/NameLimits.h"

#include "workspace/files/WinText.h"

#include <windows.h>

#include <string>

namespace orvelin {

NameLimits nameLimitsFor(const std::string& folder) {
    NameLimits limits;
    limits.utf16 = true;
    // The plain path form: MAX_PATH with its terminating null; a folder also keeps room
    // for an 8.3 name (CreateDirectoryW).
    limits.filePath = MAX_PATH - 1;
    limits.folderPath = MAX_PATH - 12 - 1;
    const std::wstring probe = widen(nearestExistingFolder(folder));
    std::wstring root(MAX_PATH + 1, L'\0');
    if (!GetVolumePathNameW(probe.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return limits;
    DWORD component = 0;
    if (GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &component, nullptr, nullptr, 0) &&
        component > 0)
        limits.component = component;
    return limits;
}

} // namespace orvelin
