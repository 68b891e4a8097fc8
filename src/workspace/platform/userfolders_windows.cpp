/*
 * Resolves the user's home folder and the tool's state folder on Windows. Both functions ask the
 * environment first, then the shell's known folders, and give an empty string when neither
 * answers, so test the result before joining to it.
 */
#include "workspace/platform/UserFolders.h"

#include "workspace/files/WinText.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace orvelin {

std::string userHomeFolder() {
    std::string home = environmentValue(L"USERPROFILE");
    if (!home.empty())
        return home;
    PWSTR known = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &known) == S_OK && known)
        home = narrow(known);
    // Freed on every path, a failed call included; CoTaskMemFree accepts null.
    CoTaskMemFree(known);
    return home;
}

std::string orvelinStateFolder() {
    std::string local = environmentValue(L"LOCALAPPDATA");
    if (local.empty()) {
        PWSTR known = nullptr;
        if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK && known)
            local = narrow(known);
        CoTaskMemFree(known);
    }
    return local.empty() ? std::string() : local + "\\Orvelin";
}

} // namespace orvelin
