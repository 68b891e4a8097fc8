/*
 * Builds a missing folder chain from the top down: a walk up from the target collects the absent
 * levels, then each is journalled before it is made, so a failure part-way can be reverted.
 */
#include "workspace/files/Folders.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace orvelin {

void makeFolders(const std::string& folder, Journal* log) {
    fs::path target = toFsPath(folder).lexically_normal();
    // Normalising a/b/ keeps its trailing slash; it is dropped here, or the walk up would list a/b
    // twice.
    if (!target.has_filename() && target.has_parent_path() && target != target.root_path())
        target = target.parent_path();
    std::error_code ec;
    if (fs::is_directory(target, ec))
        return;

    // The folders still missing, from the deepest up to the first one that exists.
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty();) {
        // The link itself is examined, so a dangling link counts as present and ends the walk.
        if (fs::exists(fs::symlink_status(p, ec)))
            break;
        missing.push_back(p);
        fs::path parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (log)
            log->makingFolder(*it);
        try {
            makeFolder(*it);
        } catch (const FileError& e) {
            // Named by the folder asked for, with the system's reason for the one that failed.
            throw FileError(
                e.reason().empty()
                    ? messageText(Msg::CannotMakeFolder, quotedPath(folder))
                    : messageText(Msg::FolderCannotMake, quotedPath(folder), e.reason()),
                e.reason());
        }
    }
    // With a file or dangling link at the target, missing is empty and nothing was made; this
    // check reports the name as taken.
    if (!fs::is_directory(target, ec))
        throw FileError(messageText(Msg::FolderCannotMake, quotedPath(folder),
                                    messageText(Msg::ReasonFileNameTaken)),
                        messageText(Msg::ReasonFileNameTaken));
}

} // namespace orvelin
