/*
 * Builds the paths and text of a program's first sketch, and finds the highest-numbered sketch
 * folder already on disk. Only newestSketchFolder looks at folders; nothing here creates them.
 * Both sides share one naming rule, a folder ending in "_v" and a number that holds an .ino of the
 * same name, so a change to the names programLayout builds must be matched in that scan.
 */
#include "workspace/program/Sketch.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/messages/Message.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// K of two version numbers compared by value, however many digits they have.
bool lowerNumber(std::string_view a, std::string_view b) {
    // Leading zeros go first so that length can stand for size: "007" becomes "7". For all zeros
    // the search gives npos, which min cuts to the size, leaving "".
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    // The shorter number is the lower, so 9 comes before 10, which plain text order would reverse;
    // equal lengths compare digit by digit.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

} // namespace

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
        messageText(Msg::SketchHeader, datjour, nomCarte),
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

std::string newestSketchFolder(const std::string& docsFolder, const std::string& nomProg) {
    const PathRules rules = hostRules();
    // A name with separators puts its sketch folders further down (Docs/Sous/Prog_vK).
    const std::string stem = joinPath(docsFolder, nomProg, rules);
    const std::string parent = folderPart(stem, rules);
    const std::string prefix = lastComponent(stem, rules) + "_v";
    std::string best, bestNumber;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty loop, and the result is "".
    for (const auto& entry : fs::directory_iterator(toFsPath(parent), ec)) {
        const std::string name = fromFsPath(entry.path().filename());
        // The prefix test must come first: it keeps substr within the name. "Prog_v" and
        // "Prog_v2b" are both passed over.
        if (!name.starts_with(prefix) || !allDigits(std::string_view(name).substr(prefix.size())))
            continue;
        std::error_code fileError;
        // Both checks give false on an error, so an unreadable entry is skipped too.
        if (!entry.is_directory(fileError) ||
            !fs::is_regular_file(entry.path() / toFsPath(name + ".ino"), fileError))
            continue;
        const std::string number = name.substr(prefix.size());
        // On equal values, such as "_v1" and "_v01", the first one met stays.
        if (best.empty() || lowerNumber(bestNumber, number)) {
            best = nativeForm(fromFsPath(entry.path()), rules);
            bestNumber = number;
        }
    }
    return best;
}

} // namespace orvelin
