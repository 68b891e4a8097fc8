/*
 * Moves an existing program to another board version, and tells which version a program's copy
 * names. planMove runs the creation's checks, then planCopy reads the program's copy, works out
 * its new text and queues the writes in one Change, without running it. applyMove runs that Change
 * and opens the sketch or a folder only once the writes are done. The plan holds the paths and
 * texts that applyMove needs, so the settings are not consulted again. The board-version functions
 * at the end stand apart: one classifies the copy's `data` folder and the others turn the result
 * into words.
 */
#include "workspace/operations/Moving.h"

#include "workspace/change/Change.h"
#include "workspace/change/Keep.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/files/Trace.h"
#include "workspace/messages/Message.h"
#include "workspace/operations/Reopening.h"
#include "workspace/platform/Launch.h"
#include "workspace/platform/OpenPath.h"
#include "workspace/program/NameRules.h"
#include "workspace/program/Sketch.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// The program's copy: present, a file, writable, and read as the rewrite reads it.
// Fills the plan with what it holds and what it is to hold; returns the refusal.
std::string planCopy(const CreationRequest& r, CreationPlan& base, MovePlan& plan) {
    plan.programFolder = base.layout.programFolder;
    plan.configCopy = toFsPath(plan.programFolder) / toFsPath(r.YamlName);
    const std::string copy = fromFsPath(plan.configCopy);
    // Links are followed here, so a link to a regular file is accepted, and the permissions tested
    // below are the target's.
    std::error_code ec;
    const auto status = fs::status(plan.configCopy, ec);
    if (!fs::exists(status))
        return messageText(Msg::MoveNoCopy, quotedPath(copy));
    if (!fs::is_regular_file(status))
        return messageText(Msg::CopyNotAFile, quotedPath(copy));
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return messageText(Msg::CopyReadOnly, quotedPath(copy));

    const ReopenRequest reopen{
        copy,         r.YamlPath, base.layout.docsFolder, plan.programFolder, r.RepertApplis,
        r.CartesPath, r.PathExe};
    // The copy, read once and parsed once for the whole step.
    std::optional<ParsedConfig> own;
    // own is dereferenced below without a test: the code relies on a plan that holds having filled
    // it.
    if (const ReopenPlan checked = readProgramCopy(reopen, own); !checked.holds())
        return checked.ErrMsg;
    if (auto refusal =
            ownCopyRefusal(plan.configCopy, plan.programFolder, r.RepertApplis, base.ideConfig))
        return *refusal;
    try {
        plan.copyBytes = own->bytes();
        // Taken from the program's copy even when the move later starts from the IDE's text, so
        // the trace names the version the copy itself held.
        plan.fromVersion = own->directories().data.value_or("");
        // The IDE's file as this step read it (once, with the checks of the creation).
        const std::shared_ptr<IdeFileRead> yamlFileRead = base.ideRead;
        // The pointer saved just above is compared with base.ideRead further down, to tell whether
        // the creation's checks worked on this same reading.
        const IdeFileRead& ide = ideFileRead(r, base);
        const KeepPlan keep = planKeep(base.ideConfig, ide, r.RepertApplis, r.YamlName,
                                       {plan.configCopy, &own->directories()});
        // The IDE's file holds this very program's newer state: the move starts from it.
        ParsedConfig* start = &*own;
        // When one of these conditions fails, the move starts from the copy's own text. start only
        // borrows from own or base.ideRead, so neither may be reset while it is in use.
        if (keep.owner && base.ideRead->config && samePlace(fromFsPath(*keep.owner), copy) &&
            ownerCopyWritable(writeDestination(plan.configCopy)))
            start = &*base.ideRead->config;
        // As "Oui" would publish it: a moved program's `user` set back to its folder.
        const CopyRepairs repairs = copyRepairs(start->directories(), reopen);
        // A repaired `data` goes before the one read, so the comparison below uses the folder the
        // copy would name after repair.
        const std::optional<std::string> data =
            repairs.changes.data ? repairs.changes.data : start->directories().data;
        plan.dataFolder = base.CarteSelPath.value_or("");
        // A folder still to be created cannot be the current version. If the copy names /boards/A
        // and /boards/A is chosen, this is true; choosing /boards/B makes it false, and both
        // folders are then rewritten.
        plan.sameVersion = !base.CreaCarte && data && !plan.dataFolder.empty() &&
                           samePlace(*data, plan.dataFolder);
        if (plan.sameVersion) {
            // Without repairs the starting text is passed on byte for byte, with no rewriting of
            // its line ends.
            plan.configText = repairs.any()
                                  ? start->rewritten(repairs.changes, nativeLineEnd())
                                  : start->bytes();
            // Set in this branch alone: the other two write both folders anew, whatever they held.
            plan.repairs = repairs.repairs;
        } else if (start != &*own && base.ideRead == yamlFileRead && !base.configText.empty()) {
            // The creation's checks rewrote this very text with the same two folders.
            plan.configText = base.configText;
        } else {
            plan.configText =
                start->rewritten({plan.dataFolder, plan.programFolder}, nativeLineEnd());
        }
        // Tested this late on purpose of order: a refusal of the copy found above replaces the
        // creation's message in planMove, while the empty string returned here leaves that message
        // in place.
        if (!base.holds())
            return {}; // its message stands; nothing is planned
        // Queued ahead of the texts that name this folder.
        if (base.CreaCarte && base.CarteSelPath)
            plan.change.makeFolders(*base.CarteSelPath);
        // The keep must come before publish, which replaces the IDE's file and would otherwise
        // lose its bytes. The same configText then goes to the program's copy and to the IDE's
        // file, so the two agree after the move.
        plan.change.keepIdeFile(keep, plan.configText);
        plan.change.replace(plan.configCopy, plan.configText, plan.repairs, plan.copyBytes);
        plan.change.publish(keep, plan.configText, permissionsOf(plan.configCopy));
        // The complete change is checked while nothing is written yet, so a problem with one of
        // its later writes still ends as a plain refusal.
        if (std::string refused = checkChange(plan.change); !refused.empty())
            return refused;
    } catch (const ConfigError& e) {
        // A configuration or file error becomes a refusal text, which planMove reports like the
        // others.
        return messageText(Msg::CopyUnusable, quotedPath(copy), e.what());
    } catch (const FileError& e) {
        return messageText(Msg::ErrorPrefixed, e.what());
    }
    return {};
}

} // namespace

bool programFolderExists(const CreationRequest& r) {
    if (r.RepertApplis.empty() || r.NomProg.empty())
        return false;
    std::error_code ec;
    const ProgramLayout layout = programLayout(r.RepertApplis, r.NomProg, hostRules());
    // A dangling link under the program's name also counts as existing.
    return fs::exists(fs::symlink_status(toFsPath(layout.programFolder), ec));
}

MovePlan planMove(const CreationRequest& r) {
    CreationPlan base = planCreationChecks(r, true);
    MovePlan plan;
    // These three are filled even in a plan that is refused; the fields set after the holds() test
    // are not.
    plan.VersionCarte = base.VersionCarte;
    plan.CarteSelPath = base.CarteSelPath;
    plan.CreaCarte = base.CreaCarte;
    std::string message = base.ErrMsg;

    // The copy is looked for only where a well-formed name leads, and the messages of
    // the empty settings still come last.
    const PathRules rules = hostRules();
    // At least four characters are needed: "abc" skips the copy and leaves the creation's message,
    // while "Blink" goes on to planCopy if its name has no other problem.
    const bool nameUsable = characterCount(r.NomProg) > 3 && !nameProblem(r.NomProg, rules);
    if (nameUsable && !r.RepertApplis.empty())
        if (std::string refusal = planCopy(r, base, plan); !refusal.empty())
            message = std::move(refusal);

    plan.ErrMsg = message;
    if (!plan.holds())
        return plan;
    plan.NomCarte = lastComponent(plan.VersionCarte.value_or(""), rules);
    plan.ideConfig = base.ideConfig;
    plan.executable = base.executable;
    plan.RepertApplis = r.RepertApplis;
    plan.YamlName = r.YamlName;
    plan.sketchFolder = newestSketchFolder(base.layout.docsFolder, r.NomProg);
    std::error_code ec;
    // A documents folder that is missing or cannot be examined gives way to the program's folder.
    // applyMove uses this path only when no sketch was found.
    plan.shownFolder = fs::is_directory(toFsPath(base.layout.docsFolder), ec)
                           ? base.layout.docsFolder
                           : plan.programFolder;
    return plan;
}

CreationOutcome applyMove(const MovePlan& plan) {
    CreationOutcome outcome;
    const ChangeRun run =
        runChange(plan.change, messageText(Msg::JournalMove, quotedPath(plan.programFolder)));
    // Both failures are returned through runOutcome, but only an undone run also leaves a trace
    // line.
    if (run.result != ChangeRun::Result::Done) {
        if (run.result == ChangeRun::Result::Undone)
            trace(messageText(Msg::TraceMoveUndone, run.message));
        return runOutcome(run, Msg::MoveUndone);
    }
    trace(plan.sameVersion ? messageText(Msg::TraceMoveSameVersion, shownPath(plan.programFolder),
                                         shownPath(plan.dataFolder))
                           : messageText(Msg::TraceMoved, shownPath(plan.programFolder),
                                         plan.fromVersion.empty() ? messageText(Msg::TraceNoVersion)
                                                                  : shownPath(plan.fromVersion),
                                         shownPath(plan.dataFolder)));

    // The files are already written at this point, so a failure to start or open is reported as
    // StartFailed and does not take the move back. On success the outcome is returned as
    // constructed.
    try {
        if (!plan.sketchFolder.empty())
            startDetached(plan.executable, {plan.sketchFolder});
        else
            open_path(plan.shownFolder);
    } catch (const std::exception& e) {
        outcome.result = CreationOutcome::Result::StartFailed;
        outcome.message = messageText(plan.sketchFolder.empty() ? Msg::MoveFolderNotOpened
                                                                : Msg::MoveIdeNotStarted,
                                      plan.NomCarte, e.what());
    }
    return outcome;
}

// The meaning of the returned value follows its kind: the error's text for Unreadable, the path
// relative to cartesPath for Inside, the folder as written in the copy for Outside, and empty for
// the other two.
BoardVersionRead readBoardVersion(const std::string& yamlLocal, const std::string& cartesPath) {
    using Kind = BoardVersionRead::Kind;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(toFsPath(yamlLocal), ec)))
        return {Kind::NoCopy, {}};
    std::optional<std::string> data;
    try {
        data = readConfigDirectories(readFileBytes(toFsPath(yamlLocal))).data;
    } catch (const std::exception& e) {
        return {Kind::Unreadable, e.what()};
    }
    if (!data || data->empty())
        return {Kind::NoData, {}};
    // With cartesPath /boards, a `data` of /boards/A gives Inside and "A". An empty cartesPath
    // skips the test, so the same folder is then reported as Outside.
    if (!cartesPath.empty())
        if (const auto inside = relativeInside(*data, cartesPath, currentFolder(), hostRules()))
            return {Kind::Inside, *inside};
    return {Kind::Outside, *data};
}

std::string boardVersionShown(const BoardVersionRead& read) {
    switch (read.kind) {
    case BoardVersionRead::Kind::NoCopy:
        return messageText(Msg::BoardVersionNoCopy);
    case BoardVersionRead::Kind::Unreadable:
        return messageText(Msg::BoardVersionUnreadable, read.value);
    case BoardVersionRead::Kind::NoData:
        return messageText(Msg::BoardVersionNoData);
    case BoardVersionRead::Kind::Inside:
        return read.value;
    // Leaves the switch for the final return, where the full path goes through shownPath; the
    // relative path of Inside is returned unchanged. With no default label, a compiler can warn
    // about a Kind added later and not handled.
    case BoardVersionRead::Kind::Outside:
        break;
    }
    return shownPath(read.value);
}

// The copy is read again at each call, so the text follows changes made to the file since the last
// one.
std::string currentBoardVersionText(const std::string& yamlLocal, const std::string& cartesPath) {
    return messageText(Msg::CurrentBoardVersion,
                       boardVersionShown(readBoardVersion(yamlLocal, cartesPath)));
}

} // namespace orvelin
