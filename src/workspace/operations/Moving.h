#pragma once
// Moving an existing program to another board version: "Valider" on a program whose
// folder exists sets its copy's `directories` -> `data` to the chosen version (and
// `user` to the program folder), keeps the copy's earlier bytes beside it so that the
// move can be taken back by hand, publishes the copy and starts the IDE on the newest
// sketch. All or nothing, as a creation: a plan first, then its application with an
// undo log.

#include "workspace/operations/Creation.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvelin {

// True when the request names a program whose folder (or anything else) is there
// already: "Valider" then moves it rather than creating it.
bool programFolderExists(const CreationRequest& request);

struct MovePlan {
    // The resolution of the board-version choice, as for a creation.
    std::optional<std::string> VersionCarte;
    std::optional<std::string> CarteSelPath;
    bool CreaCarte = false;

    // Why the move is refused; empty when the plan holds. When several checks fail,
    // the last one's message is kept.
    std::string ErrMsg;

    // When the plan holds.
    std::string NomCarte;
    std::string programFolder;        // native form
    std::string dataFolder;           // the chosen version's folder, native form
    std::filesystem::path configCopy; // the program's configuration copy
    std::string copyBytes;            // what it holds now
    std::string configText;           // what it is to hold
    bool sameVersion = false;         // the chosen version is the one it uses now
    std::vector<std::string> repairs; // same version: what is set back (trace lines)
    std::string fromVersion;          // the `data` it names now, for the trace
    std::filesystem::path ideConfig;  // the IDE's file that the copy replaces
    std::string executable;
    std::string sketchFolder; // the newest sketch folder; "" when there is none
    std::string shownFolder;  // shown in the file manager when there is no sketch
    std::string RepertApplis;
    std::string YamlName;

    // Every effect of the move, in order, checked.
    Change change;

    bool holds() const { return ErrMsg.empty(); }
};

// Reads and checks, in the order of a creation's plan (the last failing message wins):
// the board-version choice, the names, the IDE's configuration, the executable, a
// running IDE, then the program's copy (present, a file, accepted by the rewrite,
// writable, not a link to the IDE's file or another program's copy) and the change's
// checks (only what a move writes: the copy, its backup, a new version's folder), then
// the applications folder and the name being set. Writes nothing.
MovePlan planMove(const CreationRequest& request);

// Applies a plan that holds: its change (the new board version's folder; what the
// IDE's file holds kept: the IDE's changes to this very program come into its copy
// first; the copy's bytes of then kept beside it and the copy rewritten, when it
// changes; the copy published); the IDE started on the newest sketch folder, or
// Docs (the program folder when Docs is gone) shown in the file manager. A failure
// before the publication completes takes back everything the run made or replaced.
// Started means handed over (the IDE started or the folder shown).
CreationOutcome applyMove(const MovePlan& plan);

// The board version a program's copy of the configuration (at yamlLocal) names, as read.
struct BoardVersionRead {
    enum class Kind {
        NoCopy,     // nothing at yamlLocal
        Unreadable, // value: why the copy cannot be read
        NoData,     // the copy names no `data` folder
        Inside,     // value: the `data` folder below the board-versions folder, "/"-joined
        Outside,    // value: the `data` folder as the copy writes it
    };
    Kind kind = Kind::NoCopy;
    std::string value;
};
BoardVersionRead readBoardVersion(const std::string& yamlLocal, const std::string& cartesPath);

// The version as it is shown: the relative path (Inside), the shown path (Outside), or
// the catalogue's "aucune (…)" or "illisible (<why>)".
std::string boardVersionShown(const BoardVersionRead& read);

// What the window shows of the board version a program's copy (at yamlLocal) uses:
// "Version de carte actuelle : " followed by boardVersionShown of readBoardVersion.
std::string currentBoardVersionText(const std::string& yamlLocal, const std::string& cartesPath);

} // namespace orvelin
