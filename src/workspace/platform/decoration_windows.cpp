// Folder decoration with the Windows shell: a "desktop.ini" naming an installed copy of
// the icon, the attributes that make Explorer read it, and a change notification.
// Built without Qt.

#include "workspace/platform/Decoration.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Folders.h"
#include "workspace/files/Links.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/files/Trace.h"
#include "workspace/files/WinText.h"
#include "workspace/messages/Message.h"

#include <windows.h>

#include <shlobj.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

class DecorationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// action: a message whose {1} is the path and {2} the reason.
[[noreturn]] void fail(Msg action, const std::string& path, DWORD code) {
    throw DecorationError(messageText(action, quotedPath(path), windowsErrorReason(code)));
}

// The absolute path of an existing file with every link resolved, as Explorer shows it.
std::string finalPath(const std::string& file) {
    const FinalPath f = finalPathOf(widen(file));
    if (!f.path)
        fail(Msg::PathNotFound, file, f.error);
    return narrow(*f.path);
}

// Writes desktop.ini whole; an earlier hidden, system or read-only one is made plain
// first, so that it can be replaced.
void writeWhole(const std::string& file, const std::string& bytes) {
    const fs::path path(widen(file));
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        setFileAttributesTo(path, FILE_ATTRIBUTE_NORMAL);
    writeFileAtomic(path, bytes);
}

// Adds attributes, keeping the others; a failure is of no consequence.
void addAttributes(const std::string& path, DWORD added) {
    constexpr DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const std::wstring wide = widen(path);
    const DWORD current = GetFileAttributesW(wide.c_str());
    if (current == INVALID_FILE_ATTRIBUTES)
        return;
    try {
        setFileAttributesTo(fs::path(wide), (current & settable) | added);
    } catch (const FileError&) {
    }
}

void decorate(const std::string& programFolder, const std::string& iconPath, Journal* log) {
    const std::string localAppData = environmentValue(L"LOCALAPPDATA");
    if (localAppData.empty())
        throw DecorationError(messageText(Msg::DecorationNoLocalAppData));

    // One copy of the icon for every program, made the first time; an older copy is kept.
    const std::string iconFolder = joinPath(localAppData, "Tovique", PathRules::Windows);
    const std::string installed =
        joinPath(iconFolder, lastComponent(iconPath, PathRules::Windows), PathRules::Windows);
    if (GetFileAttributesW(widen(installed).c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The icon is read first: a missing one leaves no empty folder behind.
        const fs::path source(widen(iconPath));
        const auto bytes = readFileBytes(source);
        makeFolders(iconFolder, log);
        if (log)
            log->makingFile(fs::path(widen(installed)), bytes);
        writeFileNew(fs::path(widen(installed)), bytes, permissionsOf(source));
    }
    const std::string iconResource = finalPath(installed);

    const std::string ini = joinPath(programFolder, "desktop.ini", PathRules::Windows);
    const fs::path iniPath(widen(ini));
    const bool iniExisted = GetFileAttributesW(iniPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::string iniBytes = desktopIniBytes(iconResource);
    if (log && iniExisted)
        log->replacing(iniPath, readFileBytes(iniPath), permissionsOf(iniPath), iniBytes);
    else if (log)
        log->makingFile(iniPath, iniBytes);
    writeWhole(ini, iniBytes);
    addAttributes(ini, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    addAttributes(programFolder, FILE_ATTRIBUTE_SYSTEM);

    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

} // namespace

void set_folder_icon_windows(const std::string& programFolder, const std::string& iconPath,
                             Journal* log) {
    try {
        decorate(programFolder, iconPath, log);
    } catch (const std::exception& e) {
        trace(messageText(Msg::TraceDecorationFailed, e.what()));
    }
}

} // namespace orvelin
