#include "workspace/platform/Decoration.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Folders.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/files/Trace.h"
#include "workspace/messages/Message.h"
#include "workspace/platform/Launch.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

} // namespace

void set_folder_icon_windows(const std::string&, const std::string&, Journal*) {}

void set_folder_icon_linux(const std::string& DocuPath, const std::string& iconPath, Journal* log) {
    std::error_code ec;
    if (!fs::is_directory(toFsPath(DocuPath), ec)) {
        trace(messageText(Msg::TraceDecorationBadFolder, DocuPath));
        return;
    }
    if (!fs::is_regular_file(toFsPath(iconPath), ec)) {
        trace(messageText(Msg::TraceDecorationNoIcon, iconPath));
        return;
    }

    // One copy for every program, made the first time; an older copy is kept.
    const std::string iconFolder = joinPath(homeFolder(), ".local/share/icons", PathRules::Posix);
    makeFolders(iconFolder, log);
    const std::string installed =
        joinPath(iconFolder, lastComponent(iconPath, PathRules::Posix), PathRules::Posix);
    // Whatever is already at that name, a link included, was there before and stays.
    // A dangling link leads on to the file it names: that file is what is made here, and
    // what an undo removes, never the link.
    const fs::path destination = writeDestination(toFsPath(installed));
    if (!fs::exists(fs::symlink_status(destination, ec))) {
        const std::string bytes = readFileBytes(toFsPath(iconPath));
        if (log)
            log->makingFile(destination, bytes);
        writeFileNew(destination, bytes, permissionsOf(toFsPath(iconPath)));
    } else if (!fs::is_regular_file(fs::status(destination, ec))) {
        throw FileError(messageText(Msg::IconCannotCopy, quotedPath(installed),
                                    messageText(Msg::ReasonNotAFileThere)),
                        messageText(Msg::ReasonNotAFileThere));
    }
    const fs::path resolved = fs::canonical(toFsPath(installed), ec);
    if (ec)
        throw FileError(
            messageText(Msg::PathCannotResolve, quotedPath(installed), systemReason(ec)),
            systemReason(ec));

    // The tools may be missing or fail: the folder simply keeps its usual icon.
    runAndWait("gio", {"set", "-t", "string", DocuPath, "metadata::custom-icon",
                       "file://" + fromFsPath(resolved)});
    runAndWait("nemo", {"-q"});
}

} // namespace orvelin
