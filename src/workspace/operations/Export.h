#pragma once
// Sharing a program: a zip archive holding the program's folder under its name, with its
// copy of the IDE's configuration, its Docs and its libraries, and its build profile
// (sketch.yaml, written first in its newest sketch folder through the change engine), so
// that another machine can take it in (Import.h) or build it with arduino-cli. Backups
// and the tool's temporary files stay out. The archive is written whole or not at all.

#include <string>

namespace orvelin {

struct ProgramExportRequest {
    std::string RepertApplis; // the applications folder
    std::string YamlName;     // the name of the program's copy (the IDE's file's name)
    std::string NomProg;      // the program, as named in the applications folder
    std::string target;       // the archive to write
    std::string fqbn;         // the board for the profile; "" for the one it names already
    bool replace = false;     // an existing target may be replaced (the user was asked)
};

struct ProgramExportOutcome {
    bool done = false;
    std::string message; // French: what was written, or why nothing was
};

// Writes the profile (through the engine, under the change lock), then, still under the
// lock, reads the program and writes the archive: beside the target and renamed over it
// in one step. A refusal or a failure leaves no archive.
ProgramExportOutcome exportProgram(const ProgramExportRequest& request);

} // namespace orvelin
