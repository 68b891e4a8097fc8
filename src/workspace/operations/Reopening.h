#pragma once
// Reopening an existing program: its own configuration becomes the IDE's again, and
// its Docs folder is shown in the file manager. Only a usable configuration is
// published, repaired first when the program's folder has moved.

#include "workspace/change/Change.h"

#include <optional>
#include <string>
#include <vector>

namespace orvelin {

// What "Oui" is given: the paths derived from the confirmed name, and the settings.
struct ReopenRequest {
    std::string YamlLocal;    // the program's configuration copy
    std::string YamlPath;     // folder of the IDE's configuration file
    std::string ProgPath;     // the program's Docs folder
    std::string AppliPath;    // the program folder
    std::string RepertApplis; // applications folder
    std::string CartesPath;   // board-versions folder
    std::string PathExe;      // the IDE's executable
};

// The configuration a reopening publishes, read from the program's copy and checked
// as the rewrite checks one. When the copy's `user` does not name the program folder
// (the folder was moved, the applications folder renamed), it is set to it; when its
// `data` names a folder that is gone and the board-versions folder holds one of the
// same last name, it is set to that one. Everything else is kept.
struct ReopenPlan {
    std::string ErrMsg;               // refused: nothing is published
    std::string text;                 // what is published
    bool repaired = false;            // text differs from the copy's bytes
    std::vector<std::string> repairs; // trace lines naming what was set

    bool holds() const { return ErrMsg.empty(); }
};

// Whether two paths name the same folder: samePlace, the one rule of the core.
bool sameFolder(const std::string& a, const std::string& b);

// Reads and checks the program's copy at request.YamlLocal; writes nothing. Refused
// first when the IDE's file (YamlPath joined with the copy's name), links resolved,
// lies inside the applications or the board-versions folder.
ReopenPlan planReopen(const ReopenRequest& request);

// The text a reopening publishes when the copy holds bytes: bytes repaired as
// planReopen repairs the copy's.
ReopenPlan repairCopyText(const std::string& bytes, const ReopenRequest& request);

// The first half of planReopen: the IDE's file's place checked, then the program's copy
// read once and parsed once into `copy`, for every later check and rewrite of the step.
// Refused as planReopen refuses; writes nothing.
ReopenPlan readProgramCopy(const ReopenRequest& request, std::optional<ParsedConfig>& copy);

// What a reopening sets in a configuration: `user` set back to the program folder when
// it names another, `data` set to the board version of the same last name when it names
// a folder that is gone; with the trace lines that name each.
struct CopyRepairs {
    ConfigDirectories changes;
    std::vector<std::string> repairs;
    bool any() const { return changes.data || changes.user; }
};
CopyRepairs copyRepairs(const ConfigDirectories& directories, const ReopenRequest& request);

// repairCopyText from a configuration the step parsed already.
ReopenPlan repairCopy(ParsedConfig& config, const ReopenRequest& request);

// planReopen, then every effect of the reopening, in order, checked: the copy (given its
// repaired text, its earlier bytes kept beside it), what the IDE's file holds kept, the
// copy published. When the IDE's file holds this program's own newer state, the
// reopening starts from that state. Writes nothing.
struct ReopenChange {
    ReopenPlan plan;
    Change change;
};
ReopenChange planReopenChange(const ReopenRequest& request);

// The same from the copy as readProgramCopy read it and its plan (repairCopy of it).
ReopenChange planReopenChange(const ReopenRequest& request, ParsedConfig& copy,
                              ReopenPlan plan);

struct ReopenOutcome {
    bool done = false;      // published (when the copy is there) and the folder shown
    bool published = false; // the copy is the IDE's configuration now, even when the
                            // folder could not be shown afterwards
    std::string message;    // otherwise the text to show
    std::string opened;     // the folder shown in the file manager
};

// The whole reopening. Without a configuration copy, the program folder is shown and
// the IDE's file is left alone. Otherwise, refused while the IDE runs or when the copy
// is not usable; then what the IDE's file holds is kept (the keep step of the change, which may
// bring the IDE's changes into this very copy first), the copy (repaired when needed,
// in one step) is published, and the Docs folder is shown, or the program folder when
// Docs is gone.
ReopenOutcome reopenProgram(const ReopenRequest& request);

} // namespace orvelin
