#include "app/AnswerOutput.h"

#include <windows.h>

#include <string>

namespace orvelin {
namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            size);
    return wide;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool writeConsole(HANDLE console, const std::string& text) {
    const std::wstring wide = widen(withCrLf(text));
    DWORD written = 0;
    return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written,
                         nullptr) != 0;
}

// Writes text to a standard handle; false when it leads nowhere.
bool writeStandard(DWORD which, const std::string& text) {
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode))
        return writeConsole(h, text);
    if (GetFileType(h) == FILE_TYPE_UNKNOWN)
        return false;
    // A file or a pipe: UTF-8 bytes, as a text file on Windows ends its lines.
    const std::string bytes = withCrLf(text);
    DWORD written = 0;
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

} // namespace

void showAnswer(const std::string& out, const std::string& err, bool refused) {
    std::string left;
    if (!out.empty() && !writeStandard(STD_OUTPUT_HANDLE, out))
        left += out;
    if (!err.empty() && !writeStandard(STD_ERROR_HANDLE, err))
        left += err;
    if (left.empty())
        return;
    // Started from a console (cmd.exe, PowerShell) with nothing redirected: its window.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        const bool shown = console != INVALID_HANDLE_VALUE && writeConsole(console, left);
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        FreeConsole();
        if (shown)
            return;
    }
    // Started from Explorer or a shortcut: there is nowhere to print.
    MessageBoxW(nullptr, widen(left).c_str(), L"Orvelin",
                MB_OK | (refused ? MB_ICONWARNING : MB_ICONINFORMATION));
}

} // namespace orvelin
