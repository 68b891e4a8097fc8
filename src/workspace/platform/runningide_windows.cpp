#include "workspace/platform/RunningIde.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Links.h"
#include "workspace/platform/Launch.h"

#include <windows.h>

#include <tlhelp32.h>

#include <string>

namespace orvelin {
namespace {

// The final path of a file (links and junctions resolved), or empty.
std::wstring finalPath(const std::wstring& path) {
    return finalPathOf(path).path.value_or(std::wstring());
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

bool isIdeRunning(const std::string& pathExe) {
    if (pathExe.empty())
        return false;
    // The file starting the IDE would run: a bare name is looked up on PATH.
    const std::string file = checkExecutable(pathExe).file;
    if (file.empty())
        return false;
    const std::wstring ide = finalPath(toFsPath(file).wstring());
    if (ide.empty())
        return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0)
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue; // processes of other users or protected ones are passed over
        std::wstring image(32768, L'\0');
        DWORD size = static_cast<DWORD>(image.size());
        if (QueryFullProcessImageNameW(process, 0, image.data(), &size)) {
            image.resize(size);
            found = samePath(finalPath(image), ide);
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

} // namespace orvelin
