#pragma once
// Taking a shared program in: a new program made from a zip archive made by the export
// (or any zip holding a sketch folder with a sketch.yaml), or from a sketch folder
// holding a sketch.yaml. Its sketch becomes the new program's first sketch, its
// libraries the new program's, and its copy of the IDE's configuration is made from the
// IDE's file as a new program's copy is, naming the board-version folder that holds
// every platform version the profile pins, whatever that folder's name. When no folder
// holds them, a new one is made and what to install in it is said.
//
// All or nothing: everything is read and checked first (the archive whole, every name),
// then written as one change of the engine, under the change lock; a refusal writes
// nothing, a failure part-way takes back what was made.

#include "workspace/change/Change.h"
#include "workspace/program/Profile.h"
#include "workspace/program/Sketch.h"

#include <string>
#include <vector>

namespace orvelin {

struct ImportRequest {
    std::string source;       // a .zip file, or a folder
    std::string NomProg;      // the new program's name
    std::string CartesPath;   // the board-versions folder
    std::string RepertApplis; // the applications folder
    std::string YamlFile;     // the IDE's configuration file
    std::string YamlName;     // the name of the program's copy (the IDE's file's name)
    std::string iconFile;     // the folder's mark ("" for none)
};

struct ImportPlan {
    std::string ErrMsg; // why nothing is made; "" when the plan holds

    ProgramLayout layout;
    Profile profile;               // the profile taken
    std::string boardFolder;       // the copy's `data`
    std::string boardName;         // its last component
    bool newBoard = false;         // made by the import
    std::vector<ProfilePlatform> toInstall; // newBoard: each pinned platform
    Change change;

    bool holds() const { return ErrMsg.empty(); }
};

// Reads the source and checks everything, writes nothing.
ImportPlan planImport(const ImportRequest& request);

struct ImportOutcome {
    enum class Result {
        Done,    // the program is made
        Refused, // nothing made (message: why)
        Undone,  // a write failed; what was made is taken back (message: what failed)
    };
    Result result = Result::Refused;
    std::string message; // what was done, or why not (the reminder of a new board version apart)
    ImportPlan plan;     // what was planned
};

// Takes the change lock, plans and applies.
ImportOutcome importProgram(const ImportRequest& request);

// The reminder for a new board version: each platform version to install with the
// IDE's board manager and the index it comes from, one per line.
std::string installReminder(const ImportPlan& plan);

} // namespace orvelin
