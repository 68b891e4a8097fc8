#include "workspace/platform/OpenPath.h"

#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"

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
        throw FileError("chemin illisible (UTF-8 invalide) « " + utf8 + " »");
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), size);
    return wide;
}

std::string describeShellError(INT_PTR code) {
    switch (code) {
    case 0:
    case SE_ERR_OOM:
        return "mémoire insuffisante";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "dossier introuvable";
    case SE_ERR_NOASSOC:
        return "aucune application associée";
    default:
        return windowsErrorReason(static_cast<unsigned long>(code));
    }
}

} // namespace

void open_path(const std::string& path) {
    std::wstring wide = widen(path);
    // The paths of a program are kept with "/" separators; the shell wants its own.
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';

    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(wide), ec);
    // A path that cannot be examined (not merely missing) says why.
    if (status.type() == std::filesystem::file_type::none)
        throw FileError("impossible d'ouvrir le dossier " + quotedPath(path) + " : " +
                        systemReason(ec));
    if (!std::filesystem::exists(status))
        throw FileError("dossier introuvable " + quotedPath(path));
    // The default action of a file would open or even run it: only folders are shown.
    if (!std::filesystem::is_directory(status))
        throw FileError(quotedPath(path) + " n'est pas un dossier");

    // The shell's default action for a folder opens it in a file-manager window. The
    // calling thread is the window's thread, on which the toolkit has set up COM for
    // the shell already.
    const HINSTANCE result =
        ShellExecuteW(nullptr, nullptr, wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    const INT_PTR code = reinterpret_cast<INT_PTR>(result);
    if (code <= 32)
        throw LaunchError("impossible d'ouvrir le dossier " + quotedPath(path) + " : " +
                          describeShellError(code));
}

void open_document(const std::string& path) {
    std::wstring wide = widen(path);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';

    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(wide), ec);
    if (status.type() == std::filesystem::file_type::none)
        throw FileError("impossible d'ouvrir " + quotedPath(path) + " : " + systemReason(ec));
    if (!std::filesystem::exists(status))
        throw FileError("fichier introuvable " + quotedPath(path));
    if (!std::filesystem::is_regular_file(status))
        throw FileError(quotedPath(path) + " n'est pas un fichier");

    // A kind of file with no program of its own (a Markdown text, often) gets Windows'
    // "open with" choice rather than a refusal.
    INT_PTR code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code == SE_ERR_NOASSOC)
        code = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"openas", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code <= 32)
        throw LaunchError("impossible d'ouvrir " + quotedPath(path) + " : " +
                          describeShellError(code));
}

} // namespace orvelin
