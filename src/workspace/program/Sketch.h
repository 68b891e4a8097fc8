#pragma once
// A program on disk: its folders in native form, its first sketch, and which of its
// sketch folders is the newest.

#include "workspace/files/Paths.h"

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

// The newest sketch folder of program nomProg in docsFolder: among the folders
// docsFolder joined with nomProg + "_v" + K (K digits only), the one with the highest K
// that holds a file named after its own last component with ".ino". "" when none does.
std::string newestSketchFolder(const std::string& docsFolder, const std::string& nomProg);

} // namespace orvelin
