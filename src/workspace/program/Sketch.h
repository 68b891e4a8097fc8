#pragma once
// A new program on disk: its folders in native form, and its first sketch.

#include "workspace/files/Paths.h"
#include "workspace/files/Journal.h"

#include <string>
#include <string_view>

namespace orvelin {

// The folders and the first sketch of program nomProg in applications folder
// repertApplis, each in native form. A nested name ("Robots/Bras") gives nested
// folders; the sketch file is named by its last component, so that the sketch folder
// holds "<its own name>.ino" as the IDE requires.
struct ProgramLayout {
    std::string programFolder; // P = repertApplis joined with nomProg
    std::string docsFolder;    // D = P joined with "Docs"
    std::string sketchFolder;  // S = D joined with nomProg + "_v1"
    std::string sketchFile;    // S joined with sketchFileName(nomProg)
};

// The first sketch's file name: the name's last component + "_v1.ino".
std::string sketchFileName(std::string_view nomProg, PathRules rules);

ProgramLayout programLayout(std::string_view repertApplis, std::string_view nomProg,
                            PathRules rules);

// The first sketch: 14 lines naming the sketch file (first line "//" + nomProg +
// "_v1.ino", so nomProg is the name's last component), the date and the board version,
// then empty setup() and loop(); lineEnd between lines, none after the last.
std::string sketchText(std::string_view nomProg, std::string_view datjour,
                       std::string_view nomCarte, std::string_view lineEnd);

// Makes folder with any missing parents; an existing folder is accepted. Throws
// FileError (its message from the catalogue) when it cannot be made or something else is there.
// Each folder it makes is recorded in log, when given, parents first.
void makeFolders(const std::string& folder, Journal* log = nullptr);

} // namespace orvelin
