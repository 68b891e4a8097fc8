#pragma once
// Board versions: the sub-folders of the board-versions folder, one per version.

#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

// The value of the drop-down list's entry that asks for a new board version, as a
// choice is recorded and passed on (CreationRequest::selection); the entry's text is
// the catalogue's (boardChoiceText). The value keeps the bytes it has always had, so
// that a choice recorded or written by earlier runs and tools means the same.
inline constexpr std::string_view kAutreCarte = "AUTRE CARTE";

// Names of the board-version folders in cartesPath: every entry that, joined to
// cartesPath, is a folder (a link leading to a folder counts; files do not), in the
// order the system lists them. Throws FileError when the folder cannot be listed
// (empty path, missing, not a folder, unreadable).
std::vector<std::string> listBoardVersions(std::string_view cartesPath);

// The drop-down list's choices, as values: listBoardVersions, then kAutreCarte.
std::vector<std::string> boardChoices(std::string_view cartesPath);

// The text the list shows for a choice: a board version by its name, kAutreCarte
// by the catalogue's words ("AUTRE CARTE").
std::string boardChoiceText(std::string_view choice);

} // namespace orvelin
