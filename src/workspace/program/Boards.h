#pragma once
// Board versions: the sub-folders of the board-versions folder, one per version.

#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

// The entry of the drop-down list that asks for a new board version.
inline constexpr std::string_view kAutreCarte = "AUTRE CARTE";

// Names of the board-version folders in cartesPath: every entry that, joined to
// cartesPath, is a folder (a link leading to a folder counts; files do not), in the
// order the system lists them. Throws FileError when the folder cannot be listed
// (empty path, missing, not a folder, unreadable).
std::vector<std::string> listBoardVersions(std::string_view cartesPath);

// The drop-down list's choices: listBoardVersions, then "AUTRE CARTE".
std::vector<std::string> boardChoices(std::string_view cartesPath);

} // namespace orvelin
