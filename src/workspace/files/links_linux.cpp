/*
 * Follows symbolic links on Linux, either through a whole path to name the place it leads to, or
 * from one file to the file a write has to reach.
 */
#include "workspace/files/Links.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

namespace fs = std::filesystem;

namespace orvelin {

std::string resolveLinks(std::string_view absolutePath) {
    const std::string lexical = nativeForm(absolutePath, PathRules::Posix);
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(toFsPath(lexical), ec);
    // Names that do not exist yet are no error here; other failures give the path back as written.
    if (ec)
        return lexical;
    return nativeForm(fromFsPath(resolved), PathRules::Posix);
}

fs::path writeTarget(const fs::path& file) {
    std::error_code ec;
    fs::path current = file;
    // A chain of 39 links still ends in its file; one of 40 throws, as a loop does.
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
            return current;
        fs::path next = fs::read_symlink(current, ec);
        if (ec)
            throw FileError(
                messageText(Msg::LinkUnreadable, quotedPath(fromFsPath(current)), systemReason(ec)),
                systemReason(ec));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw FileError(
        messageText(Msg::LinkLoop, quotedPath(fromFsPath(file)), messageText(Msg::ReasonLinkLoop)),
        messageText(Msg::ReasonLinkLoop));
}

} // namespace orvelin
