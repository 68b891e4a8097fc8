#pragma once
// Writing a program's build profile: sketch.yaml in its newest sketch folder, made from
// the board-version folder its copy of the configuration names and from its own
// libraries (program/Profile.h), through the change engine under its lock. An existing
// sketch.yaml keeps its other profiles and its earlier bytes are kept beside it, as any
// file the engine replaces.

#include "workspace/program/Profile.h"

#include <optional>
#include <string>
#include <vector>

namespace orvelin {

struct ProfileExportRequest {
    std::string RepertApplis; // applications folder
    std::string YamlName;     // the file name of each program's copy of the configuration
    std::string nomProg;      // the program, as named in the applications folder
    std::string fqbn;         // the board chosen; "" for the one the program's profile names
};

// What the program offers to choose from, read without writing anything.
struct ProfileExportPlan {
    std::string error;          // French: why nothing can be written ("" when it can)
    std::string versionFolder;  // the copy's `data`: the board-version folder
    std::string versionName;    // its name, the profile's name
    std::string userFolder;     // the copy's `user`, else the program folder
    std::string sketchFolder;   // the newest sketch folder
    std::string file;           // sketchFolder joined with sketch.yaml
    std::optional<std::string> existing; // the file's bytes when it is there
    std::vector<BoardEntry> boards;      // the boards of the board-version folder
    std::string currentFqbn;    // the board the file's profile of versionName names, or ""
    std::string fqbn;           // the board the profile is written for
    std::string bytes;          // what the file is given

    bool holds() const { return error.empty(); }
};

// Reads the program's copy, its newest sketch folder, the board-version folder's boards
// and an existing sketch.yaml, then makes the text to write for request.fqbn (or the
// board already in the file's profile). Without a board either way, error lists the
// boards that can be chosen. Writes nothing.
ProfileExportPlan planProfileExport(const ProfileExportRequest& request);

// What is shown of the boards for a choice: "<fqbn>  (<name>)" a line each.
std::string boardListText(const std::vector<BoardEntry>& boards);

struct ProfileExportOutcome {
    bool done = false;
    std::string file;    // the file written
    std::string message; // French: what was done, or why not (nothing written)
};

// planProfileExport, then the file written through the change engine: replaced (its
// earlier bytes kept beside it) or written new, whole or not at all.
ProfileExportOutcome exportProfile(const ProfileExportRequest& request);

// Where the profile of the program whose copy of the configuration is copyFile, in
// sketchFolder/sketch.yaml, pins another platform or library version than the folders
// hold: one French line each, naming both versions. The profile read is default_profile,
// else the one named after the board-version folder, else the first. Nothing when there
// is no such file or profile, or it cannot be read.
std::vector<std::string> programProfileDrift(const std::string& sketchFolder,
                                             const std::string& copyFile);

} // namespace orvelin
