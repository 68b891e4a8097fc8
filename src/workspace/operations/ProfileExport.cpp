/*
 * Builds the sketch.yaml profile of a program from its configuration copy, and compares an
 * existing profile with what the folders hold. planProfileExport only reads: it fills the plan
 * from top to bottom and returns at the first failure, so the fields after that point stay empty.
 * exportProfile takes the change lock, makes its own plan from the disk and passes the planned
 * bytes to the change engine. programProfileDrift uses neither the plan nor the lock, and gives an
 * empty list when something cannot be read.
 */
#include "workspace/operations/ProfileExport.h"

#include "workspace/change/Change.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/messages/Message.h"
#include "workspace/program/Sketch.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {

// The line break goes before each entry but the first, so two boards give two lines with no
// trailing break, and an empty list gives "".
std::string boardListText(const std::vector<BoardEntry>& boards) {
    std::string out;
    for (const auto& board : boards) {
        if (!out.empty())
            out += '\n';
        out += messageText(Msg::ProfileBoardLine, board.fqbn, board.name);
    }
    return out;
}

// The order matters: the copy gives the version folder, whose last component is the key looked up
// in sketch.yaml, and the board found there is the fallback for request.fqbn.
ProfileExportPlan planProfileExport(const ProfileExportRequest& request) {
    ProfileExportPlan plan;
    constexpr PathRules rules = hostRules();
    const std::string programFolder =
        nativeForm(joinPath(request.RepertApplis, request.nomProg, rules), rules);
    std::error_code ec;
    // With the error_code overload, a folder that cannot be queried counts as absent instead of
    // throwing.
    if (request.nomProg.empty() || !fs::is_directory(toFsPath(programFolder), ec)) {
        plan.error = messageText(Msg::ProfileNoProgram, quotedPath(request.nomProg),
                                 quotedPath(request.RepertApplis));
        return plan;
    }
    const std::string copy = joinPath(programFolder, request.YamlName, rules);
    ConfigDirectories directories;
    // A copy that cannot be read and one that cannot be parsed end in the same message, with the
    // exception's text as the reason.
    try {
        directories = readConfigDirectories(readFileBytes(toFsPath(copy)));
    } catch (const std::exception& e) {
        plan.error = messageText(Msg::ProfileNoCopy, quotedPath(request.nomProg), e.what());
        return plan;
    }
    // An empty `data` is refused like a missing one, since the profile's name and the list of
    // boards both come from that folder.
    if (!directories.data || directories.data->empty()) {
        plan.error = messageText(Msg::ProfileNoCopy, quotedPath(request.nomProg), quotedPath(copy));
        return plan;
    }
    plan.versionFolder = nativeForm(*directories.data, rules);
    // A `data` of /cartes/v3 gives the profile name v3.
    plan.versionName = lastComponent(plan.versionFolder, rules);
    plan.userFolder = directories.user && !directories.user->empty()
                          ? nativeForm(*directories.user, rules)
                          : programFolder;
    const std::string docs = joinPath(programFolder, "Docs", rules);
    plan.sketchFolder = newestSketchFolder(docs, request.nomProg);
    if (plan.sketchFolder.empty()) {
        plan.error = messageText(Msg::ProfileNoSketch, quotedPath(request.nomProg), quotedPath(docs));
        return plan;
    }
    plan.file = joinPath(plan.sketchFolder, kSketchYaml, rules);
    plan.boards = boardsOf(plan.versionFolder);

    try {
        // symlink_status does not follow links, so a dangling link named sketch.yaml counts as
        // present and goes to the read instead of being taken for a free name.
        if (fs::exists(fs::symlink_status(toFsPath(plan.file), ec)))
            plan.existing = readFileBytes(toFsPath(plan.file));
        if (plan.existing) {
            const SketchProfiles profiles = readSketchProfiles(*plan.existing);
            // Without a profile of this name currentFqbn stays empty, and the request has to bring
            // the board.
            if (const Profile* own = profiles.find(plan.versionName))
                plan.currentFqbn = own->fqbn;
        }
    } catch (const FileError& e) {
        plan.error = messageText(Msg::ErrorPrefixed, e.what());
        return plan;
    } catch (const ProfileError& e) {
        plan.error = e.what();
        return plan;
    }

    // The board asked for wins over the one on file: with A requested and B in the profile, the
    // text is made for A.
    plan.fqbn = !request.fqbn.empty() ? request.fqbn : plan.currentFqbn;
    if (plan.fqbn.empty()) {
        // No board is known here: either the version folder offers none, or the message lists
        // those to choose from.
        plan.error = plan.boards.empty()
                         ? messageText(Msg::ProfileNoBoards, quotedPath(plan.versionFolder))
                         : messageText(Msg::ProfileChooseBoard, quotedPath(request.nomProg),
                                       quotedPath(plan.versionName), boardListText(plan.boards));
        return plan;
    }
    try {
        const Profile profile = buildProfile(
            {plan.versionFolder, plan.versionName, plan.userFolder, plan.sketchFolder, plan.fqbn});
        // Without an existing file the new text starts from an empty one.
        plan.bytes = writeProfileText(plan.existing.value_or(std::string()), profile,
                                      nativeLineEnd());
    } catch (const ProfileError& e) {
        plan.error = e.what();
    }
    return plan;
}

ProfileExportOutcome exportProfile(const ProfileExportRequest& request) {
    ProfileExportOutcome outcome;
    // Planned under the lock, so that what is written is made from what is on disk.
    std::string busy;
    // The lock object lives until the function returns, so it covers the run as well as the plan.
    const auto lock = ChangeLock::take(busy);
    if (!lock) {
        outcome.message = busy;
        return outcome;
    }
    const ProfileExportPlan plan = planProfileExport(request);
    if (!plan.holds()) {
        outcome.message = plan.error;
        return outcome;
    }
    Change change;
    // The plan's reading decides between replacing and creating, which is why it has to be made
    // under the same lock as the run.
    if (plan.existing)
        change.replaceFile(toFsPath(plan.file), plan.bytes);
    else
        change.writeNew(toFsPath(plan.file), plan.bytes);
    const ChangeRun run =
        runChange(change, messageText(Msg::ProfileLocked, quotedPath(request.nomProg)));
    if (run.result != ChangeRun::Result::Done) {
        outcome.message = run.message;
        return outcome;
    }
    outcome.done = true;
    outcome.file = plan.file;
    outcome.message = messageText(Msg::ProfileWritten, quotedPath(plan.file));
    return outcome;
}

// Both files are read afresh at each call and nothing is written. An empty list means no
// difference, or nothing to compare.
std::vector<std::string> programProfileDrift(const std::string& sketchFolder,
                                             const std::string& copyFile) {
    std::vector<std::string> lines;
    if (sketchFolder.empty())
        return lines;
    constexpr PathRules rules = hostRules();
    try {
        const fs::path file = toFsPath(joinPath(sketchFolder, kSketchYaml, rules));
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            return lines;
        const SketchProfiles profiles = readSketchProfiles(readFileBytes(file));
        if (profiles.profiles.empty())
            return lines;
        const ConfigDirectories directories = readConfigDirectories(readFileBytes(toFsPath(copyFile)));
        if (!directories.data || directories.data->empty())
            return lines;
        const std::string versionFolder = nativeForm(*directories.data, rules);
        // Without a `user` entry, the folder that holds the copy stands in for the user folder.
        const std::string userFolder = directories.user && !directories.user->empty()
                                           ? nativeForm(*directories.user, rules)
                                           : folderPart(copyFile, rules);
        // Three choices in turn: default_profile, the version folder's name, then the first
        // profile. front() relies on the check above that the list is not empty.
        const Profile* profile = profiles.find(profiles.defaultProfile);
        if (!profile)
            profile = profiles.find(lastComponent(versionFolder, rules));
        if (!profile)
            profile = &profiles.profiles.front();
        for (const ProfileDrift& d : profileDrift(*profile, versionFolder, userFolder)) {
            // An empty held version has its own message, since there is no second version to name.
            if (d.held.empty())
                lines.push_back(messageText(Msg::ProfileDriftMissing, d.what, d.pinned));
            else
                lines.push_back(messageText(d.platform ? Msg::ProfileDriftPlatform
                                                       : Msg::ProfileDriftLibrary,
                                            d.what, d.pinned, d.held));
        }
    } catch (const std::exception&) {
        // A failure midway drops the lines already gathered, so a partial comparison is not shown.
        lines.clear();
    }
    return lines;
}

} // namespace orvelin
