/*
 * Lists the subfolders of one folder by name, in whatever order the file system gives them, and
 * reads the disk again on each call. A folder that is not named, cannot be opened or fails
 * part-way ends in a FileError with a French reason, so a caller gets a complete list or none. The
 * choices are that same list with one fixed entry added last, and its errors pass through
 * unchanged.
 */
#include "workspace/Boards.h"

#include "workspace/FileOps.h"
#include "workspace/Paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// The usual reasons in French; the system's own words for the rest.
std::string reason(const std::error_code& ec) {
    if (ec == std::errc::no_such_file_or_directory)
        return "dossier introuvable";
    if (ec == std::errc::not_a_directory)
        return "ce n'est pas un dossier";
    if (ec == std::errc::permission_denied)
        return "accès refusé";
    return ec.message();
}

[[noreturn]] void cannotList(std::string_view folder, const std::string& why) {
    throw FileError("impossible de lire le répertoire des versions de cartes « " +
                    std::string(folder) + " » : " + why);
}

} // namespace

std::vector<std::string> listBoardVersions(std::string_view cartesPath) {
    if (cartesPath.empty())
        cannotList(cartesPath, "aucun répertoire indiqué");
    std::error_code ec;
    fs::directory_iterator it(toFsPath(cartesPath), ec);
    if (ec)
        cannotList(cartesPath, reason(ec));
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = fromFsPath(it->path().filename());
        // A separate code keeps an entry that cannot be examined, such as a dangling link, from
        // failing the whole listing: it is just left out.
        std::error_code statEc;
        // is_directory follows links: a link to a folder is a board version too.
        if (fs::is_directory(toFsPath(joinPath(cartesPath, name, hostRules())), statEc))
            names.push_back(name);
    }
    // A failed increment also turns the iterator into the end one, so without this test a cut-off
    // list would look complete.
    if (ec)
        cannotList(cartesPath, reason(ec));
    return names;
}

std::vector<std::string> boardChoices(std::string_view cartesPath) {
    std::vector<std::string> choices = listBoardVersions(cartesPath);
    choices.emplace_back(kAutreCarte);
    return choices;
}

} // namespace orvelin
