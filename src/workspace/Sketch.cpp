/*
 * Works out where a new program's folders and first sketch go, composes the sketch's text and
 * creates folders on disk. The layout and text functions only build values; makeFolders alone
 * touches the disk, and reports failure by throwing FileError.
 */
#include "workspace/Sketch.h"

#include "workspace/FileOps.h"
#include "workspace/SystemReason.h"

#include <array>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {

ProgramLayout programLayout(std::string_view repertApplis, std::string_view nomProg,
                            PathRules rules) {
    ProgramLayout l;
    // For a program named Blink this gives Blink_v1, used for both folder and file because Arduino
    // tools expect a sketch in a folder of the same name.
    const std::string version = std::string(nomProg) + "_v1";
    l.programFolder = nativeForm(joinPath(repertApplis, nomProg, rules), rules);
    l.docsFolder = nativeForm(joinPath(l.programFolder, "Docs", rules), rules);
    l.sketchFolder = nativeForm(joinPath(l.docsFolder, version, rules), rules);
    l.sketchFile = nativeForm(joinPath(l.sketchFolder, version + ".ino", rules), rules);
    return l;
}

std::string sketchText(std::string_view nomProg, std::string_view datjour,
                       std::string_view nomCarte, std::string_view lineEnd) {
    const std::array<std::string, 14> lines = {
        "//" + std::string(nomProg) + "_v1.ino",
        "// Ecrit le " + std::string(datjour) + " pour carte " + std::string(nomCarte),
        "",
        "",
        "void setup() {",
        "",
        "",
        "}",
        "",
        "",
        "void loop(){",
        "",
        "",
        "}",
    };
    std::string text;
    // Line ends go between lines only: 14 entries take 13 of them.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += lineEnd;
        text += lines[i];
    }
    return text;
}

void makeFolders(const std::string& folder) {
    const fs::path p = toFsPath(folder);
    std::error_code ec;
    fs::create_directories(p, ec);
    // A separate code keeps the creation error in ec for the message. The folder test decides
    // success, so an existing folder is accepted.
    std::error_code probe;
    if (fs::is_directory(p, probe))
        return;
    const std::string why = ec ? systemReason(ec) : std::string("un fichier porte déjà ce nom");
    throw FileError("impossible de créer le dossier « " + folder + " » : " + why);
}

} // namespace orvelin
