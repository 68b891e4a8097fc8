#include "workspace/platform/OpenPath.h"

#include "workspace/files/SystemReason.h"

#include <filesystem>
#include <system_error>

namespace orvelin {

void open_path(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(toFsPath(path), ec);
    // A path that cannot be examined (not merely missing) says why.
    if (status.type() == std::filesystem::file_type::none)
        throw FileError("impossible d'ouvrir le dossier « " + path + " » : " + systemReason(ec));
    if (!std::filesystem::exists(status))
        throw FileError("dossier introuvable « " + path + " »");
    if (!std::filesystem::is_directory(status))
        throw FileError("« " + path + " » n'est pas un dossier");

    // xdg-open would read a leading hyphen as the start of an option; "./" keeps such a
    // relative path a path.
    const std::string argument = path.starts_with('-') ? "./" + path : path;
    startDetached("xdg-open", {argument});
}

void open_document(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(toFsPath(path), ec);
    if (status.type() == std::filesystem::file_type::none)
        throw FileError("impossible d'ouvrir « " + path + " » : " + systemReason(ec));
    if (!std::filesystem::exists(status))
        throw FileError("fichier introuvable « " + path + " »");
    if (!std::filesystem::is_regular_file(status))
        throw FileError("« " + path + " » n'est pas un fichier");
    const std::string argument = path.starts_with('-') ? "./" + path : path;
    startDetached("xdg-open", {argument});
}

} // namespace orvelin
