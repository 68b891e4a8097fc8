#include "workspace/platform/OpenPath.h"

#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

#include <filesystem>
#include <system_error>

namespace orvelin {

void requireOpenable(const std::string& path, OpenedKind kind) {
    const bool folder = kind == OpenedKind::Folder;
    std::error_code ec;
    const auto status = std::filesystem::status(toFsPath(path), ec);
    // A path that cannot be examined (not merely missing) says why.
    if (status.type() == std::filesystem::file_type::none)
        throw FileError(messageText(folder ? Msg::OpenFolderFailed : Msg::OpenFileFailed,
                                    quotedPath(path), systemReason(ec)),
                        systemReason(ec));
    if (!std::filesystem::exists(status))
        throw FileError(messageText(folder ? Msg::OpenFolderNotFound : Msg::OpenFileNotFound,
                                    quotedPath(path)));
    // The default action of anything else could open or even run it.
    if (folder ? !std::filesystem::is_directory(status) : !std::filesystem::is_regular_file(status))
        throw FileError(
            messageText(folder ? Msg::OpenNotAFolder : Msg::OpenNotAFile, quotedPath(path)));
}

} // namespace orvelin
