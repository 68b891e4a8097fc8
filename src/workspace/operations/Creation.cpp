#include "workspace/operations/Creation.h"

#include "workspace/change/Change.h"
#include "workspace/change/Keep.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/files/Trace.h"
#include "workspace/messages/Message.h"
#include "workspace/operations/BoardChoice.h"
#include "workspace/platform/Decoration.h"
#include "workspace/platform/Launch.h"
#include "workspace/platform/RunningIde.h"
#include "workspace/program/LookAlike.h"
#include "workspace/program/NameLength.h"
#include "workspace/program/NameRules.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

bool somethingAt(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(toFsPath(path), ec));
}

std::string withoutSpaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The IDE's configuration: read, rewritten in memory for the new program, and its
// publication checked. Returns the refusal, or fills the plan.
std::string planConfiguration(const CreationRequest& r, CreationPlan& plan) {
    std::error_code ec;
    if (fs::is_directory(toFsPath(r.YamlFile), ec))
        return messageText(Msg::IdeFileIsAFolder, quotedPath(r.YamlFile));
    if (!fs::is_regular_file(toFsPath(r.YamlFile), ec))
        return messageText(Msg::IdeFileMissing);
    try {
        // Read and parsed once for the whole step: the keep step and a move start from
        // this read too.
        plan.ideRead = std::make_shared<IdeFileRead>();
        plan.ideRead->bytes = readFileBytes(toFsPath(r.YamlFile));
        ParsedConfig& ide = plan.ideRead->config.emplace(*plan.ideRead->bytes);
        plan.configText = ide.rewritten(
            {plan.CarteSelPath.value_or(""), plan.layout.programFolder}, nativeLineEnd());
        plan.configPerms = permissionsOf(toFsPath(r.YamlFile));
    } catch (const ConfigError& e) {
        return messageText(Msg::IdeConfigUnusable, quotedPath(r.YamlFile), e.what());
    } catch (const FileError& e) {
        return messageText(Msg::ErrorPrefixed, e.what());
    }
    if (r.YamlName.empty() || r.YamlName == "." || r.YamlName == ".." ||
        std::any_of(r.YamlName.begin(), r.YamlName.end(),
                    [](char c) { return isSeparator(c, hostRules()) || c == '\0'; }))
        return messageText(Msg::IdeConfigNameInvalid, r.YamlName);

    // The publication replaces YamlPath/YamlName: its folder must be there, and the file
    // there must be one that may be replaced.
    plan.ideConfig = toFsPath(r.YamlPath) / toFsPath(r.YamlName);
    if (r.YamlPath.empty() || !fs::is_directory(toFsPath(r.YamlPath), ec))
        return messageText(Msg::IdeConfigFolderMissing, quotedPath(r.YamlPath));
    const auto target = fs::status(plan.ideConfig, ec);
    if (fs::is_directory(target))
        return messageText(Msg::IdeConfigIsAFolder, quotedPath(fromFsPath(plan.ideConfig)));
    if (fs::exists(target) && ((target.permissions() & fs::perms::owner_write) == fs::perms::none))
        return messageText(Msg::IdeConfigReadOnly, quotedPath(fromFsPath(plan.ideConfig)));
    // Published through a link (or read from a file) into a program's folder or a board
    // version, the configuration would replace that program's own copy.
    for (const fs::path& file : {plan.ideConfig, toFsPath(r.YamlFile)})
        if (auto refusal = ideFileIntoWorkspace(file, r.RepertApplis, r.CartesPath))
            return *refusal;
    return {};
}

std::string planExecutable(const CreationRequest& r, CreationPlan& plan) {
    if (r.PathExe.empty())
        return messageText(Msg::IdeExecutableNotGiven);
    const ExecutableCheck check = checkExecutable(r.PathExe);
    if (!check.problem.empty())
        return messageText(Msg::IdeExecutableProblem, quotedPath(r.PathExe), check.problem);
    plan.executable = check.file;
    return {};
}

// Every name the creation makes must fit the file system that will hold it: refused
// here, before anything is made, rather than by a write part-way through.
std::string planNameLengths(const CreationRequest& r, const CreationPlan& plan,
                            bool existingProgram) {
    const PathRules rules = hostRules();
    std::vector<MadePath> made = {
        {plan.layout.programFolder, true},
        {plan.layout.docsFolder, true},
        {plan.layout.sketchFolder, true},
        {plan.layout.sketchFile, false},
    };
    if (!r.YamlName.empty())
        made.push_back(
            {nativeForm(joinPath(plan.layout.programFolder, r.YamlName, rules), rules), false});
    // A move writes none of the program's folders nor its first sketch: its copy and
    // the copy's backup are measured with the rest of its change.
    if (!existingProgram)
        if (auto problem = lengthProblem(made, nativeForm(r.RepertApplis, rules),
                                         nameLimitsFor(plan.layout.programFolder), rules))
            return *problem;
    if (plan.CreaCarte && plan.CarteSelPath) {
        const std::vector<MadePath> board = {{*plan.CarteSelPath, true}};
        if (auto problem = lengthProblem(board, nativeForm(r.CartesPath, rules),
                                         nameLimitsFor(*plan.CarteSelPath), rules))
            return *problem;
    }
    return {};
}

// Whether the IDE's file can be replaced, asked as the publication will ask it: the
// file itself (links followed, as the write follows them), and its folder, where the
// new file is renamed over it.
std::string planIdeFileAccess(const CreationPlan& plan) {
    std::error_code ec;
    if (!fs::exists(fs::status(plan.ideConfig, ec)))
        return {};
    fs::path target;
    try {
        target = writeDestination(plan.ideConfig);
    } catch (const FileError& e) {
        return messageText(Msg::ErrorPrefixed, e.what());
    }
    if (const auto why = writeRefusal(target))
        return messageText(Msg::IdeConfigCannotReplace, quotedPath(fromFsPath(target)), *why);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (const auto why = writeRefusal(folder))
        return messageText(Msg::IdeConfigFolderCannotReplace, quotedPath(fromFsPath(folder)), *why);
    return {};
}

// Whether the folders can be made where they go: the program in the applications
// folder, a new board version in the board-versions folder (each in the nearest folder
// that exists, the first one the creation makes anything in).
std::string planFolderAccess(const CreationPlan& plan, bool existingProgram) {
    const std::string applis = nearestExistingFolder(plan.layout.programFolder);
    if (const auto why = existingProgram ? std::nullopt : writeRefusal(toFsPath(applis)))
        return messageText(Msg::CannotMakeProgramIn, quotedPath(applis), *why);
    if (plan.CreaCarte && plan.CarteSelPath) {
        const std::string cartes = nearestExistingFolder(*plan.CarteSelPath);
        if (const auto why = writeRefusal(toFsPath(cartes)))
            return messageText(Msg::CannotMakeBoardVersionIn, quotedPath(cartes), *why);
    }
    return {};
}

} // namespace

const IdeFileRead& ideFileRead(const CreationRequest& r, CreationPlan& plan) {
    const std::string cwd = currentFolder();
    if (!plan.ideRead || !plan.ideRead->bytes ||
        !samePlace(resolvedPath(fromFsPath(plan.ideConfig), cwd), resolvedPath(r.YamlFile, cwd)))
        plan.ideRead = std::make_shared<IdeFileRead>(readIdeFile(plan.ideConfig));
    return *plan.ideRead;
}

CreationPlan planCreation(const CreationRequest& r) {
    return planCreationChecks(r, false);
}

CreationPlan planCreationChecks(const CreationRequest& r, bool existingProgram) {
    CreationPlan plan;
    const PathRules rules = hostRules();
    std::string message;
    const auto failing = [&message](std::string m) {
        if (!m.empty())
            message = std::move(m);
    };

    const BoardResolution board = resolveBoardChoice(r.selection, r.typedBoardName, r.CartesPath);
    plan.VersionCarte = board.VersionCarte;
    plan.CarteSelPath = board.CarteSelPath;
    plan.CreaCarte = board.CreaCarte;
    message = board.ErrMsg;
    if (r.selection && *r.selection == kAutreCarte) {
        const std::string name = withoutSpaces(r.typedBoardName);
        if (const auto problem = name.empty() ? std::nullopt : nameProblem(name, rules)) {
            // A name that leaves the board-versions folder resolves to nothing.
            plan.CarteSelPath.reset();
            plan.CreaCarte = false;
            failing(boardNameMessage(*problem));
        }
    }

    plan.layout = programLayout(r.RepertApplis, r.NomProg, rules);
    // A folder that only looks different (another Unicode form) is this program too.
    if (!existingProgram &&
        (somethingAt(plan.layout.programFolder) ||
         somethingAt(
             joinPath(r.RepertApplis, existingSpelling(r.RepertApplis, r.NomProg, rules), rules))))
        failing(messageText(Msg::ProgramExists));
    if (const auto problem = r.NomProg.empty() ? std::nullopt : nameProblem(r.NomProg, rules))
        failing(programNameMessage(*problem));
    else if (!r.NomProg.empty() && !r.RepertApplis.empty()) {
        failing(planNameLengths(r, plan, existingProgram));
        failing(planFolderAccess(plan, existingProgram));
    }
    if (visibleCharacterCount(r.NomProg) <= 3)
        failing(messageText(Msg::ProgramNameTooShort));
    if (const std::string refused = planConfiguration(r, plan); !refused.empty())
        failing(refused);
    else
        failing(planIdeFileAccess(plan));
    failing(planExecutable(r, plan));
    // The IDE reads its configuration only when it starts: while it runs, a hand-over
    // would look like success and leave it on another program's boards and libraries.
    if (!r.PathExe.empty() && isIdeRunning(r.PathExe))
        failing(messageText(Msg::IdeRunning));
    if (r.RepertApplis.empty())
        failing(messageText(Msg::ApplicationsFolderNotGiven));
    if (r.NomProg.empty())
        failing(messageText(Msg::ProgramNameNotGiven));

    plan.ErrMsg = message;
    if (!plan.holds())
        return plan;
    plan.NomCarte = lastComponent(plan.VersionCarte.value_or(""), rules);
    plan.sketchText =
        sketchText(lastComponent(r.NomProg, rules), r.Datjour, plan.NomCarte, nativeLineEnd());
    plan.configCopy = toFsPath(plan.layout.programFolder) / toFsPath(r.YamlName);
    plan.iconFile = r.iconFile;
    plan.RepertApplis = r.RepertApplis;
    plan.YamlName = r.YamlName;
    if (existingProgram)
        return plan;

    // Everything the creation writes, checked as its writes will meet it. Who owns the
    // IDE's file is settled here, before anything of the new program exists: a program
    // made again under an old name is never taken for its owner.
    try {
        const KeepPlan keep = planKeep(plan.ideConfig, ideFileRead(r, plan), r.RepertApplis,
                                       r.YamlName);
        if (plan.CreaCarte)
            plan.change.makeFolders(*plan.CarteSelPath);
        plan.change.makeFolders(plan.layout.programFolder);
        plan.change.makeFolders(plan.layout.docsFolder);
        plan.change.makeFolders(plan.layout.sketchFolder);
        plan.change.writeNew(toFsPath(plan.layout.sketchFile), plan.sketchText);
        plan.change.decorate(plan.layout.programFolder, plan.iconFile);
        plan.change.writeNew(plan.configCopy, plan.configText, plan.configPerms);
        plan.change.keepIdeFile(keep, plan.configText);
        plan.change.publish(keep, plan.configText, plan.configPerms);
        plan.ErrMsg = checkChange(plan.change);
    } catch (const std::exception& e) {
        plan.ErrMsg = messageText(Msg::ErrorPrefixed, e.what());
    }
    return plan;
}

CreationOutcome runOutcome(const ChangeRun& run, Msg undone) {
    CreationOutcome outcome;
    if (run.result == ChangeRun::Result::Refused) {
        outcome.result = CreationOutcome::Result::Refused;
        outcome.message = run.message;
        return outcome;
    }
    outcome.result = CreationOutcome::Result::Undone;
    outcome.left = run.left;
    outcome.message = messageText(undone, run.message);
    if (!outcome.left.empty())
        outcome.message =
            messageText(Msg::UndoneExcept, outcome.message, quotedPaths(outcome.left));
    return outcome;
}

CreationOutcome applyCreation(const CreationPlan& plan) {
    CreationOutcome outcome;
    const ChangeRun run = runChange(
        plan.change, messageText(Msg::JournalCreation, quotedPath(plan.layout.programFolder)));
    if (run.result != ChangeRun::Result::Done) {
        if (run.result == ChangeRun::Result::Undone)
            trace(messageText(Msg::TraceCreationUndone, run.message));
        return runOutcome(run, Msg::CreationUndone);
    }

    try {
        startDetached(plan.executable, {plan.layout.sketchFolder});
    } catch (const std::exception& e) {
        outcome.result = CreationOutcome::Result::StartFailed;
        outcome.message = messageText(Msg::CreationIdeNotStarted, e.what());
    }
    return outcome;
}

} // namespace orvelin
