#include "workspace/platform/OpenPath.h"

#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"

#include <filesystem>
#include <system_error>

namespace orvelin {

void requireOpenable(const std::string& path, OpenedKind kind) {
    const bool folder = kind == OpenedKind::Folder;
    std::error_code ec;
    const auto status = std::filesystem::status(toFsPath(path), ec);
    // A path that cannot be examined (not merely missing) says why.
    if (status.type() == std::filesystem::file_type::none)
        throw FileError(
            std::string(folder ? "impossible d'ouvrir le dossier " : "impossible d'ouvrir ") +
            quotedPath(path) + " : " + systemReason(ec));
    if (!std::filesystem::exists(status))
        throw FileError(std::string(folder ? "dossier introuvable " : "fichier introuvable ") +
                        quotedPath(path));
    // The default action of anything else could open or even run it.
    if (folder ? !std::filesystem::is_directory(status) : !std::filesystem::is_regular_file(status))
        throw FileError(quotedPath(path) +
                        (folder ? " n'est pas un dossier" : " n'est pas un fichier"));
}

} // namespace orvelin
