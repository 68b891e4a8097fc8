#pragma once
// Creating a new program, all or nothing. A plan reads everything the creation needs
// (the board-version choice, the IDE's configuration, the executable) and checks all
// that can be known beforehand, making nothing; only a plan that holds is applied, and
// a step that fails while it is applied takes back everything the run made.

#include "workspace/change/Change.h"
#include "workspace/messages/Codes.h"
#include "workspace/program/Sketch.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvelin {

// What "Valider" is given: the state's fields and the new version's field.
struct CreationRequest {
    std::optional<std::string> selection; // the entry last chosen in the list
    std::string typedBoardName;           // text of the new version's field
    std::string CartesPath;
    std::string RepertApplis;
    std::string NomProg;
    std::string YamlFile;
    std::string YamlPath;
    std::string YamlName;
    std::string PathExe;
    std::string Datjour;
    std::string iconFile; // the image (Linux) or icon (Windows) that marks the folder
};

struct CreationPlan {
    // The resolution of the board-version choice; fields without a value are left as
    // they were.
    std::optional<std::string> VersionCarte;
    std::optional<std::string> CarteSelPath;
    bool CreaCarte = false; // a new board version, whose folder is made first

    // Why the creation is refused; empty when the plan holds. When several checks
    // fail, the last one's message is kept.
    std::string ErrMsg;

    // When the plan holds: everything the creation writes.
    std::string NomCarte;
    ProgramLayout layout;
    std::string sketchText;
    std::filesystem::path configCopy; // the program's configuration copy
    std::string configText;           // its rewritten text
    std::filesystem::perms configPerms = std::filesystem::perms::none;
    std::filesystem::path ideConfig; // the IDE's file that the copy replaces
    // The IDE's file as this step read it, once, and parsed it, once: YamlFile, which is
    // ideConfig unless the settings name two files (ideFileRead then reads ideConfig).
    std::shared_ptr<IdeFileRead> ideRead;
    std::string executable;          // the IDE's executable file
    std::string iconFile;
    std::string RepertApplis;
    std::string YamlName;

    // A new program: every effect of the creation, in order, checked.
    Change change;

    bool holds() const { return ErrMsg.empty(); }
};

// Reads and checks, in this order (the last failing check's message wins): the
// board-version choice, a new version's name, an existing program folder, the program
// name's form and length, the IDE's configuration file (present, accepted by the
// rewrite, its folder there, writable, neither it nor the file the IDE's file is,
// links resolved, inside the applications or board-versions folder), the IDE's executable (set,
// present, a file, executable), a running IDE, the applications folder and the program name being
// set. Writes nothing.
CreationPlan planCreation(const CreationRequest& request);

// The same checks for a program whose folder exists already, whose board version is
// changed (Moving.h): an existing program folder is then expected, not refused.
CreationPlan planCreationChecks(const CreationRequest& request, bool existingProgram);

// The IDE's file that the publication replaces (plan.ideConfig) as this step read it:
// the read of YamlFile when that is the same file, else ideConfig read now, once, and
// kept in the plan for the rest of the step.
const IdeFileRead& ideFileRead(const CreationRequest& request, CreationPlan& plan);

struct CreationOutcome {
    enum class Result {
        Started,     // complete, its configuration published, the IDE started
        Refused,     // nothing was done: another window's change holds the lock
        Undone,      // a step failed: everything the run made is removed again
        StartFailed, // complete and published, but the IDE could not be started
    };
    Result result = Result::Started;
    std::string message;           // Undone, StartFailed: the text to show
    std::vector<std::string> left; // Undone: what could not be removed again
};

// The outcome of a change's run that was not done: Refused with the lock's message, or
// Undone with `undone`'s text around what failed (CreationUndone: "Erreur : <what failed>
// ; création annulée"), naming what could not be taken back.
CreationOutcome runOutcome(const ChangeRun& run, Msg undone);

// Applies a plan that holds: its change (the new board version's folder, the program
// folder, Docs and the first sketch folder, the sketch, the folder's icon, the
// configuration copy, what the IDE's file holds kept, its owner settled by the plan
// before anything is made, the copy published over the IDE's file), then the IDE
// started on the sketch folder. Nothing that existed before is removed; the IDE's file
// changes only when its publication completes; a late failure takes the change's
// journal back (an owner's copy gets its earlier bytes and bits back).
CreationOutcome applyCreation(const CreationPlan& plan);

} // namespace orvelin
