/*
 * Makes a program's configuration copy the IDE's file again and shows the program's folder. The
 * work is split into reading and parsing the copy (readProgramCopy), finding and applying repairs
 * (copyRepairs, repairCopy), and assembling the ordered effects (planReopenChange); these steps
 * write nothing. reopenProgram runs them under the change lock, carries out the change, then opens
 * the folder. One ParsedConfig is passed along the steps so that the copy is read once, and each
 * returned plan must be tested with holds() before its text is used.
 */
#include "workspace/operations/Reopening.h"

#include "workspace/change/Change.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/change/Keep.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/files/Trace.h"
#include "workspace/messages/Message.h"
#include "workspace/platform/OpenPath.h"
#include "workspace/platform/RunningIde.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// Why a program's copy cannot be published: what the rewrite refused in it.
std::string unusableCopy(const ReopenRequest& r, const ConfigError& e) {
    return messageText(Msg::CopyUnusable, quotedPath(r.YamlLocal), e.what());
}

} // namespace

bool sameFolder(const std::string& a, const std::string& b) {
    return samePlace(a, b);
}

// The optional lets the parse happen inside the try while the parsed configuration outlives it for
// repairCopy.
ReopenPlan repairCopyText(const std::string& bytes, const ReopenRequest& r) {
    ReopenPlan plan;
    std::optional<ParsedConfig> config;
    try {
        config.emplace(bytes);
    } catch (const ConfigError& e) {
        plan.ErrMsg = unusableCopy(r, e);
        return plan;
    }
    return repairCopy(*config, r);
}

// Decides from the two directory entries and the disk alone, without touching the configuration's
// text; repairCopy applies the result.
CopyRepairs copyRepairs(const ConfigDirectories& dirs, const ReopenRequest& r) {
    CopyRepairs plan;
    const PathRules rules = hostRules();
    ConfigDirectories& changes = plan.changes;
    const std::string programFolder = nativeForm(r.AppliPath, rules);
    // A missing `user` is set just like one that names another folder.
    if (!dirs.user || !sameFolder(*dirs.user, programFolder)) {
        changes.user = programFolder;
        plan.repairs.push_back(
            messageText(Msg::TraceRepairUser, shownPath(r.YamlLocal), shownPath(programFolder)));
    }
    std::error_code ec;
    // `data` is touched only when it names something that is no longer there; a missing or empty
    // entry is left as it is. With `data` /old/cartes/v3 gone and CartesPath /new/cartes, the
    // candidate is /new/cartes/v3, taken only if that folder exists.
    if (dirs.data && !dirs.data->empty() && !fs::exists(fs::status(toFsPath(*dirs.data), ec)) &&
        !r.CartesPath.empty()) {
        const std::string last = lastComponent(nativeForm(*dirs.data, rules), rules);
        const std::string candidate = nativeForm(joinPath(r.CartesPath, last, rules), rules);
        // "." and ".." have to be ruled out by name: they would lead to the board-versions folder
        // itself or its parent, which the directory test would accept.
        if (!last.empty() && last != "." && last != ".." &&
            fs::is_directory(toFsPath(candidate), ec)) {
            changes.data = candidate;
            plan.repairs.push_back(
                messageText(Msg::TraceRepairData, shownPath(r.YamlLocal), shownPath(candidate)));
        }
    }
    return plan;
}

// When nothing needs repair the copy's own bytes are returned unchanged and repaired stays false;
// otherwise only the entries set in changes are handed to the rewrite.
ReopenPlan repairCopy(ParsedConfig& config, const ReopenRequest& r) {
    ReopenPlan plan;
    CopyRepairs repairs = copyRepairs(config.directories(), r);
    // Only the trace lines are moved out. The changes stay in place, and any() and the rewrite
    // below still need them.
    plan.repairs = std::move(repairs.repairs);
    if (!repairs.any()) {
        plan.text = config.bytes();
        return plan;
    }
    try {
        plan.text = config.rewritten(repairs.changes, nativeLineEnd());
    } catch (const ConfigError& e) {
        plan.ErrMsg = unusableCopy(r, e);
        return plan;
    }
    plan.repaired = true;
    return plan;
}

// On success the returned plan holds but its text is still empty: the result is `copy`, which the
// caller may dereference only when holds() is true.
ReopenPlan readProgramCopy(const ReopenRequest& r, std::optional<ParsedConfig>& copy) {
    ReopenPlan plan;
    // Published through a link into a program's folder or a board version, this copy
    // would replace another program's.
    if (!r.YamlPath.empty()) {
        // The IDE's file takes its folder from YamlPath and its name from the copy. With an empty
        // YamlPath there is no destination to check yet; reopenProgram refuses that case itself.
        const fs::path ideConfig = toFsPath(r.YamlPath) / toFsPath(r.YamlLocal).filename();
        if (auto refusal = ideFileIntoWorkspace(ideConfig, r.RepertApplis, r.CartesPath)) {
            plan.ErrMsg = *refusal;
            return plan;
        }
    }
    std::string bytes;
    try {
        bytes = readFileBytes(toFsPath(r.YamlLocal));
    } catch (const FileError& e) {
        plan.ErrMsg = messageText(Msg::ErrorPrefixed, e.what());
        return plan;
    }
    try {
        copy.emplace(std::move(bytes));
    } catch (const ConfigError& e) {
        plan.ErrMsg = unusableCopy(r, e);
    }
    return plan;
}

ReopenPlan planReopen(const ReopenRequest& r) {
    std::optional<ParsedConfig> copy;
    if (ReopenPlan plan = readProgramCopy(r, copy); !plan.holds())
        return plan;
    return repairCopy(*copy, r);
}

// A refusal comes back with an empty change, so the plan has to be looked at before the change is
// run.
ReopenChange planReopenChange(const ReopenRequest& r) {
    std::optional<ParsedConfig> copy;
    ReopenPlan plan = readProgramCopy(r, copy);
    if (plan.holds())
        plan = repairCopy(*copy, r);
    if (!plan.holds())
        return {plan, {}};
    return planReopenChange(r, *copy, std::move(plan));
}

// `own` must be the configuration read from r.YamlLocal and `base` a plan that holds. `base` may
// be replaced below, while `own` goes on standing for what the copy held when it was read.
ReopenChange planReopenChange(const ReopenRequest& r, ParsedConfig& own, ReopenPlan base) {
    ReopenChange planned;
    ReopenPlan& plan = planned.plan;
    plan = std::move(base);
    const fs::path copy = toFsPath(r.YamlLocal);
    const fs::path ideConfig = toFsPath(r.YamlPath) / copy.filename();
    if (auto refusal = ownCopyRefusal(copy, r.AppliPath, r.RepertApplis, ideConfig)) {
        plan.ErrMsg = *refusal;
        return planned;
    }
    try {
        // The IDE's file, read once and parsed once; the owner's check takes this copy's
        // directories from its read.
        IdeFileRead ide = readIdeFile(ideConfig);
        const KeepPlan keep = planKeep(ideConfig, ide, r.RepertApplis,
                                       fromFsPath(copy.filename()), {copy, &own.directories()});
        // The IDE's file holds this very program's newer state (a saved preference): the
        // reopening starts from it, repaired as the copy would be.
        // It comes into the copy first (the copy's bytes of then kept beside it).
        if (keep.owner && ide.config && samePlace(fromFsPath(*keep.owner), r.YamlLocal) &&
            ownerCopyWritable(writeDestination(copy))) {
            // The plan is replaced whole, so its text and trace lines both come from the IDE's
            // file. If that file cannot be repaired, the reopening is refused rather than falling
            // back to the copy's older state.
            plan = repairCopy(*ide.config, r);
            if (!plan.holds())
                return planned;
        }
        // The steps are added in the order they are to run: what the IDE's file holds is kept
        // before publish replaces it. The copy and the IDE's file are given the same text, and
        // own.bytes() is passed as the copy's earlier content even when that text came from the
        // IDE's file.
        planned.change.keepIdeFile(keep, plan.text);
        planned.change.replace(copy, plan.text, plan.repairs, own.bytes());
        planned.change.publish(keep, plan.text, permissionsOf(copy));
        // An empty result from the check leaves the plan holding; a message turns it into a
        // refusal.
        plan.ErrMsg = checkChange(planned.change);
    } catch (const std::exception& e) {
        plan.ErrMsg = messageText(Msg::ErrorPrefixed, e.what());
    }
    return planned;
}

// The copy's presence decides the path: with it, every check and the change must succeed before a
// folder is opened; without it, the program folder is simply shown.
ReopenOutcome reopenProgram(const ReopenRequest& r) {
    ReopenOutcome outcome;
    std::error_code ec;
    // Returns the outcome with the fields set so far, so a refusal after publication still reports
    // published as true.
    const auto refused = [&outcome](std::string message) {
        outcome.message = std::move(message);
        return outcome;
    };

    // The plan is made from what is on disk while no other window changes it.
    std::string busy;
    // Held until the function returns, over the planning, the run and the opening of the folder.
    const auto lock = ChangeLock::take(busy);
    if (!lock)
        return refused(busy);
    if (fs::exists(toFsPath(r.YamlLocal), ec)) {
        // A running IDE would keep the configuration it loaded: publish nothing then.
        if (isIdeRunning(r.PathExe))
            return refused(messageText(Msg::IdeRunning));
        // The copy is read once and parsed once for the whole step.
        std::optional<ParsedConfig> copy;
        ReopenPlan plan = readProgramCopy(r, copy);
        if (plan.holds())
            plan = repairCopy(*copy, r);
        if (!plan.holds())
            return refused(plan.ErrMsg);
        // The destination folder must exist already; it is checked before the change is planned.
        if (r.YamlPath.empty() || !fs::is_directory(toFsPath(r.YamlPath), ec))
            return refused(messageText(Msg::ErrorPrefixed, messageText(Msg::PublishFolderMissing,
                                                                       quotedPath(r.YamlPath))));

        const ReopenChange planned = planReopenChange(r, *copy, std::move(plan));
        if (!planned.plan.holds())
            return refused(planned.plan.ErrMsg);
        const ChangeRun run =
            runChange(planned.change, messageText(Msg::JournalReopen, quotedPath(r.AppliPath)));
        // A refused run passes its message on as it is. Other failures are worded according to
        // whether run.left names files that stayed behind.
        if (run.result == ChangeRun::Result::Refused)
            return refused(run.message);
        if (run.result != ChangeRun::Result::Done) {
            // Nothing published: the copies and backups went back to how they were.
            return refused(run.left.empty() ? messageText(Msg::ErrorPrefixed, run.message)
                                            : messageText(Msg::ReopenUndoneLeft, run.message,
                                                          quotedPaths(run.left)));
        }
        // Set before the folder is opened, because a failure to show it does not undo the
        // publication.
        outcome.published = true;
        outcome.opened = fs::is_directory(toFsPath(r.ProgPath), ec) ? r.ProgPath : r.AppliPath;
    } else {
        outcome.opened = r.AppliPath;
    }

    try {
        // If this throws, done stays false while opened keeps the folder that was tried, and the
        // message gives the reason.
        open_path(outcome.opened);
    } catch (const std::exception& e) {
        return refused(messageText(Msg::ErrorPrefixed, e.what()));
    }
    outcome.done = true;
    return outcome;
}

} // namespace orvelin
