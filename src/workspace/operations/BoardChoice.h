#pragma once
// The board version chosen in the drop-down list, resolved into a board-version folder
// when a program is created. A new version (kAutreCarte) gets a new folder.

#include "workspace/program/Boards.h"
#include "workspace/files/Paths.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvelin {

// The folder of an existing board version as the list shows it: the board-versions
// folder joined with the entry, in "/"-form.
std::string listedBoardPath(std::string_view cartesPath, std::string_view entry, PathRules rules);

// What a choice asks for, before anything is looked at on disk.
struct BoardPlan {
    enum class Kind {
        Existing,  // an existing version: name = the entry
        New,       // a new version: name = the typed name without spaces
        EmptyName, // kAutreCarte with nothing typed
        NoChoice,  // nothing chosen in the list yet
    };
    Kind kind = Kind::NoChoice;
    std::string name;
    std::string folder; // Existing, New: the version's folder in native form
};

// The plan for a choice: selection is the entry last chosen, typedName the text of the
// new version's field.
BoardPlan planBoardChoice(const std::optional<std::string>& selection, std::string_view typedName,
                          std::string_view cartesPath, PathRules rules);

// The outcome of resolving a choice. Fields without a value are left as they were.
struct BoardResolution {
    std::optional<std::string> VersionCarte;
    std::optional<std::string> CarteSelPath;
    bool CreaCarte = false; // a new version: its folder CarteSelPath is to be made
    std::string ErrMsg;     // empty when the choice can be used
};

// Resolves a choice on this system. A new version's name is refused when it holds a
// separator (a version is one plain folder of the board-versions folder) and when
// anything is already there, under its spelling or one that only looks different
// (another Unicode form). Nothing is made here: the caller makes the new version's folder (with
// makeFolders) once the rest of the validation has passed, so that a refused
// validation leaves nothing behind.
BoardResolution resolveBoardChoice(const std::optional<std::string>& selection,
                                   std::string_view typedName, std::string_view cartesPath);

} // namespace orvelin
