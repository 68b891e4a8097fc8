/*
 * Lists the board-version folders and turns them into the entries of a drop-down list. Values and
 * shown texts are kept apart: boardChoices gives the values, boardChoiceText the text of one
 * value. An empty path or a listing error leaves through cannotList as a FileError that carries
 * both the full message and the bare reason.
 */
#include "workspace/program/Boards.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/FolderListing.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

#include <system_error>

namespace orvelin {
namespace {

// A missing board-versions folder is named as such; the other reasons as for any file.
std::string reason(const std::error_code& ec) {
    if (ec == std::errc::no_such_file_or_directory)
        return messageText(Msg::ReasonFolderNotFound);
    return systemReason(ec);
}

[[noreturn]] void cannotList(std::string_view folder, const std::string& why) {
    throw FileError(messageText(Msg::CannotListBoardVersions, quotedPath(folder), why), why);
}

} // namespace

std::vector<std::string> listBoardVersions(std::string_view cartesPath) {
    // An empty path gets its own reason, because there is no folder to name in the message.
    if (cartesPath.empty())
        cannotList(cartesPath, messageText(Msg::NoFolderGiven));
    std::error_code ec;
    std::vector<std::string> names = subFolderNames(cartesPath, ec);
    if (ec)
        cannotList(cartesPath, reason(ec));
    return names;
}

std::vector<std::string> boardChoices(std::string_view cartesPath) {
    std::vector<std::string> choices = listBoardVersions(cartesPath);
    choices.emplace_back(kAutreCarte);
    return choices;
}

std::string boardChoiceText(std::string_view choice) {
    return choice == kAutreCarte ? messageText(Msg::BoardListNewVersion) : std::string(choice);
}

} // namespace orvelin
