#pragma once
// What the window "Versions de cartes et programmes" shows, read without writing
// anything: the board versions with the platforms installed in each and the programs
// that use them, and the programs of the applications folder with the board version
// each one's copy names and its newest sketch folder.

#include "workspace/program/Platforms.h"

#include <optional>
#include <string>
#include <vector>

namespace orvelin {

// The settings the reading needs.
struct OverviewRequest {
    std::string CartesPath;   // board-versions folder
    std::string RepertApplis; // applications folder
    std::string YamlName;     // the file name of the IDE's configuration and of each copy
    std::string YamlFile;     // the IDE's configuration file
};

// The board version a configuration names, as the window under the name question
// says it (currentBoardVersionText, without its "Version de carte actuelle : ").
struct BoardVersionUse {
    enum class Kind { None, Unreadable, Inside, Outside };
    Kind kind = Kind::None;
    std::string shown; // the version's name (relative path), a path, "aucune (…)", "illisible (…)"
    std::string version; // Inside: the board-version folder it lies in (first component)
};

// The use read from the configuration at `file` (a program's copy, or the IDE's file).
BoardVersionUse boardVersionUse(const std::string& file, const std::string& cartesPath);

struct BoardVersionEntry {
    std::string name;                   // its folder's name in the board-versions folder
    std::string folder;                 // native form
    bool isLink = false;                // the entry is a link to a folder (not followed for sizes)
    std::vector<InstalledPlatform> platforms; // the platforms installed in it
    std::vector<std::string> users;     // the programs whose copy names it
    bool namedByIde = false;            // the IDE's configuration names it now
};

struct ProgramEntry {
    std::string name;         // relative to the applications folder, components joined by "/"
    std::string folder;       // native form
    BoardVersionUse use;      // from its copy
    std::string newestSketch; // native form; "" when it has none
};

struct Overview {
    std::vector<BoardVersionEntry> versions; // sorted by name (bytes)
    std::vector<ProgramEntry> programs;      // sorted by name (bytes)
    BoardVersionUse ide;                     // what the IDE's configuration names
    std::string versionsError;               // the board-versions folder could not be listed
    std::string programsError;               // the applications folder could not be listed
};

// The platforms as the window shows them, on one line: each as
// "vendor:architecture version", these texts sorted as bytes and joined by ", "
// ("arduino:avr 1.8.6, esp32:esp32 2.0.17"), or "aucune plateforme installée".
std::string platformsText(const std::vector<InstalledPlatform>& platforms);

// The programs of an applications folder: every folder, at any depth, that holds a
// configuration copy (an entry named yamlName), as "/"-joined names. A program's own
// folders are not searched further; links to folders are not followed below the top.
// Sets error (from the catalogue) when the applications folder cannot be listed.
std::vector<std::string> findPrograms(const std::string& repertApplis, const std::string& yamlName,
                                      std::string& error);

// Reads everything the window shows except sizes. Writes nothing.
Overview readOverview(const OverviewRequest& request);

// Putting a board version in the trash: refused when a program's copy or the IDE's
// configuration names it, or when it is not a folder of the board-versions folder.
struct TrashVersionOutcome {
    bool done = false;
    std::string message; // from the catalogue: what happened or why not
};

// Reads the overview again (a program may have been made meanwhile), refuses a
// version in use (naming its programs), else moves the version's folder to the
// desktop's trash.
TrashVersionOutcome trashBoardVersion(const OverviewRequest& request, const std::string& version);

} // namespace orvelin
