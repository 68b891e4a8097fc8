// Starting programs on Windows with CreateProcessW. Built without Qt.

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/files/WinText.h"
#include "workspace/messages/Message.h"
#include "workspace/platform/Launch.h"

#include <windows.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// Only A to Z are lowered, which is enough for the two extensions compared: "TOOL.EXE" gives
// ".exe".
bool hasExecutableExtension(const std::string& file) {
    std::string ext = fromFsPath(toFsPath(file).extension());
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext == ".exe" || ext == ".com";
}

// The extension stands in for the execute permission that the Linux test asks access() about.
bool isExecutableFile(const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(toFsPath(file), ec) && hasExecutableExtension(file);
}

// Starts program; the handles of the new process, or throws LaunchError.
PROCESS_INFORMATION start(const std::string& program, const std::vector<std::string>& args,
                          DWORD flags) {
    // Given separately from the command line, so CreateProcessW need not guess where the program
    // name ends when it holds spaces. It does not search PATH for a name given this way.
    const std::wstring application = widen(program);
    // Not const: CreateProcessW may write into this buffer.
    std::wstring commandLine = widen(windowsCommandLine(program, args));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        flags | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info))
        throw LaunchError(messageText(Msg::LaunchCannotStart, quotedPath(program),
                                      windowsErrorReason(GetLastError())));
    // The caller owns both handles, process and thread, and must close them.
    return info;
}

} // namespace

void startDetached(const std::string& program, const std::vector<std::string>& args) {
    // No console for a console program: the tool itself has none.
    const PROCESS_INFORMATION info = start(program, args, DETACHED_PROCESS);
    // Closing the handles does not end the process; it only gives up this side's hold on it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

bool runAndWait(const std::string& program, const std::vector<std::string>& args) {
    PROCESS_INFORMATION info{};
    try {
        info = start(program, args, CREATE_NO_WINDOW);
    } catch (const LaunchError&) {
        // Nothing to close here: start() throws only when no process was made.
        return false;
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // As on Linux, true means started and ended, whatever the exit code.
    return true;
}

ExecutableCheck checkExecutable(const std::string& program) {
    return checkExecutableWith(program, PathRules::Windows, environmentValue(L"PATH"),
                               isExecutableFile, messageText(Msg::ExecutableNotWindowsProgram));
}

} // namespace orvelin
