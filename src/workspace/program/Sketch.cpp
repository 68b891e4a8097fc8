#include "workspace/program/Sketch.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

#include <array>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace orvelin {

ProgramLayout programLayout(std::string_view repertApplis, std::string_view nomProg,
                            PathRules rules) {
    ProgramLayout l;
    const std::string version = std::string(nomProg) + "_v1";
    l.programFolder = nativeForm(joinPath(repertApplis, nomProg, rules), rules);
    l.docsFolder = nativeForm(joinPath(l.programFolder, "Docs", rules), rules);
    l.sketchFolder = nativeForm(joinPath(l.docsFolder, version, rules), rules);
    // The IDE opens a folder only when it holds "<folder name>.ino": a nested name's
    // sketch is named by its last component, inside the last folder.
    l.sketchFile =
        nativeForm(joinPath(l.sketchFolder, sketchFileName(nomProg, rules), rules), rules);
    return l;
}

std::string sketchFileName(std::string_view nomProg, PathRules rules) {
    return lastComponent(nomProg, rules) + "_v1.ino";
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
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += lineEnd;
        text += lines[i];
    }
    return text;
}

void makeFolders(const std::string& folder, Journal* log) {
    fs::path target = toFsPath(folder).lexically_normal();
    if (!target.has_filename() && target.has_parent_path() && target != target.root_path())
        target = target.parent_path();
    std::error_code ec;
    if (fs::is_directory(target, ec))
        return;

    // The folders still missing, from the deepest up to the first one that exists.
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty();) {
        if (fs::exists(fs::symlink_status(p, ec)))
            break;
        missing.push_back(p);
        fs::path parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (log)
            log->makingFolder(*it);
        try {
            makeFolder(*it);
        } catch (const FileError& e) {
            // Named by the folder asked for, with the system's reason for the one that failed.
            throw FileError(
                e.reason().empty()
                    ? messageText(Msg::CannotMakeFolder, quotedPath(folder))
                    : messageText(Msg::FolderCannotMake, quotedPath(folder), e.reason()),
                e.reason());
        }
    }
    if (!fs::is_directory(target, ec))
        throw FileError(messageText(Msg::FolderCannotMake, quotedPath(folder),
                                    messageText(Msg::ReasonFileNameTaken)),
                        messageText(Msg::ReasonFileNameTaken));
}

} // namespace orvelin
