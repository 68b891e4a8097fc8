#include "workspace/platform/OpenPath.h"

#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace orvelin {
namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        throw FileError(messageText(Msg::PathInvalidUtf8, utf8));
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), size);
    return wide;
}

std::string describeShellError(INT_PTR code) {
    switch (code) {
    case 0:
    case SE_ERR_OOM:
        return messageText(Msg::ReasonOutOfMemory);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return messageText(Msg::ReasonFolderNotFound);
    case SE_ERR_NOASSOC:
        return messageText(Msg::ReasonNoApplication);
    default:
        return windowsErrorReason(static_cast<unsigned long>(code));
    }
}

// The path as the shell takes it: wide, with its own separators (the paths of a program
// are kept with "/").
std::wstring shellPath(const std::string& path) {
    std::wstring wide = widen(path);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

} // namespace

void open_path(const std::string& path) {
    const std::wstring wide = shellPath(path);
    requireOpenable(path, OpenedKind::Folder);

    // The shell's default action for a folder opens it in a file-manager window. The
    // calling thread is the window's thread, on which the toolkit has set up COM for
    // the shell already.
    const HINSTANCE result =
        ShellExecuteW(nullptr, nullptr, wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    const INT_PTR code = reinterpret_cast<INT_PTR>(result);
    if (code <= 32)
        throw LaunchError(
            messageText(Msg::OpenFolderFailed, quotedPath(path), describeShellError(code)));
}

void open_document(const std::string& path) {
    const std::wstring wide = shellPath(path);
    requireOpenable(path, OpenedKind::Document);

    // A kind of file with no program of its own (a Markdown text, often) gets Windows'
    // "open with" choice rather than a refusal.
    INT_PTR code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code == SE_ERR_NOASSOC)
        code = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"openas", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code <= 32)
        throw LaunchError(
            messageText(Msg::OpenFileFailed, quotedPath(path), describeShellError(code)));
}

void open_url(const std::string& url) {
    const std::wstring wide = widen(url);
    const INT_PTR code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code <= 32)
        throw LaunchError(
            messageText(Msg::OpenFileFailed, quotedPath(url), describeShellError(code)));
}

} // namespace orvelin
