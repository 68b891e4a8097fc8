/*
 * Lists a folder's direct sub-folders by name; programNames runs the same listing but gives up
 * partial results on an error.
 */
#include "workspace/files/FolderListing.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {

std::vector<std::string> subFolderNames(std::string_view folder, std::error_code& ec) {
    ec.clear();
    std::vector<std::string> names;
    fs::directory_iterator it(toFsPath(folder), ec);
    if (ec)
        return names;
    // A failed increment turns it into the end iterator, leaving ec set and the names so far kept.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = fromFsPath(it->path().filename());
        // Separate from ec, so an entry that cannot be examined is skipped without failing the
        // listing.
        std::error_code statEc;
        // is_directory follows links: a link to a folder is a folder here.
        if (fs::is_directory(toFsPath(joinPath(folder, name, hostRules())), statEc))
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> programNames(std::string_view repertApplis) {
    if (repertApplis.empty())
        return {};
    std::error_code ec;
    std::vector<std::string> names = subFolderNames(repertApplis, ec);
    if (ec)
        return {};
    return names;
}

} // namespace orvelin
