#include "workspace/operations/Moving.h"

#include "workspace/change/Change.h"
#include "workspace/change/Keep.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/files/Trace.h"
#include "workspace/operations/Reopening.h"
#include "workspace/platform/Launch.h"
#include "workspace/platform/OpenPath.h"
#include "workspace/program/NameRules.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

const char* const kCurrentVersion = "Version de carte actuelle : ";

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// K of two version numbers compared by value, however many digits they have.
bool lowerNumber(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The program's copy: present, a file, writable, and read as the rewrite reads it.
// Fills the plan with what it holds and what it is to hold; returns the refusal.
std::string planCopy(const CreationRequest& r, const CreationPlan& base, MovePlan& plan) {
    plan.programFolder = base.layout.programFolder;
    plan.configCopy = toFsPath(plan.programFolder) / toFsPath(r.YamlName);
    const std::string copy = fromFsPath(plan.configCopy);
    std::error_code ec;
    const auto status = fs::status(plan.configCopy, ec);
    if (!fs::exists(status))
        return "Erreur : pas de copie de configuration " + quotedPath(copy) +
               " dans ce programme, répondre Oui pour l'ouvrir";
    if (!fs::is_regular_file(status))
        return "Erreur : la configuration du programme " + quotedPath(copy) +
               " n'est pas un fichier";
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return "Erreur : la configuration du programme " + quotedPath(copy) +
               " est en lecture seule";

    const ReopenRequest reopen{
        copy,         r.YamlPath, base.layout.docsFolder, plan.programFolder, r.RepertApplis,
        r.CartesPath, r.PathExe};
    if (const ReopenPlan checked = planReopen(reopen); !checked.holds())
        return checked.ErrMsg;
    if (auto refusal =
            ownCopyRefusal(plan.configCopy, plan.programFolder, r.RepertApplis, base.ideConfig))
        return *refusal;
    try {
        plan.copyBytes = readFileBytes(plan.configCopy);
        plan.fromVersion = readConfigDirectories(plan.copyBytes).data.value_or("");
        const KeepPlan keep = planKeep(base.ideConfig, r.RepertApplis, r.YamlName);
        // The IDE's file holds this very program's newer state: the move starts from it.
        std::string start = plan.copyBytes;
        if (keep.owner && keep.ideBytes && samePlace(fromFsPath(*keep.owner), copy) &&
            ownerCopyWritable(writeDestination(plan.configCopy)))
            start = *keep.ideBytes;
        // As "Oui" would publish it: a moved program's `user` set back to its folder.
        const ReopenPlan repaired = repairCopyText(start, reopen);
        if (!repaired.holds())
            return repaired.ErrMsg;
        const std::optional<std::string> data = readConfigDirectories(repaired.text).data;
        plan.dataFolder = base.CarteSelPath.value_or("");
        plan.sameVersion = !base.CreaCarte && data && !plan.dataFolder.empty() &&
                           samePlace(*data, plan.dataFolder);
        if (plan.sameVersion) {
            plan.configText = repaired.text;
            plan.repairs = repaired.repairs;
        } else {
            plan.configText =
                rewriteConfigText(start, plan.dataFolder, plan.programFolder, nativeLineEnd());
        }
        if (!base.holds())
            return {}; // its message stands; nothing is planned
        if (base.CreaCarte && base.CarteSelPath)
            plan.change.makeFolders(*base.CarteSelPath);
        plan.change.keepIdeFile(keep, plan.configText);
        plan.change.replace(plan.configCopy, plan.configText, plan.repairs);
        plan.change.publish(keep, plan.configText, permissionsOf(plan.configCopy));
        if (std::string refused = checkChange(plan.change); !refused.empty())
            return refused;
    } catch (const ConfigError& e) {
        return "Erreur : configuration du programme inutilisable " + quotedPath(copy) + " : " +
               e.what();
    } catch (const FileError& e) {
        return std::string("Erreur : ") + e.what();
    }
    return {};
}

} // namespace

bool programFolderExists(const CreationRequest& r) {
    if (r.RepertApplis.empty() || r.NomProg.empty())
        return false;
    std::error_code ec;
    const ProgramLayout layout = programLayout(r.RepertApplis, r.NomProg, hostRules());
    return fs::exists(fs::symlink_status(toFsPath(layout.programFolder), ec));
}

MovePlan planMove(const CreationRequest& r) {
    const CreationPlan base = planCreationChecks(r, true);
    MovePlan plan;
    plan.VersionCarte = base.VersionCarte;
    plan.CarteSelPath = base.CarteSelPath;
    plan.CreaCarte = base.CreaCarte;
    std::string message = base.ErrMsg;

    // The copy is looked for only where a well-formed name leads, and the messages of
    // the empty settings still come last.
    const PathRules rules = hostRules();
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
    plan.shownFolder = fs::is_directory(toFsPath(base.layout.docsFolder), ec)
                           ? base.layout.docsFolder
                           : plan.programFolder;
    return plan;
}

CreationOutcome applyMove(const MovePlan& plan) {
    CreationOutcome outcome;
    const ChangeRun run = runChange(plan.change, "changement de version de carte du programme " +
                                                     quotedPath(plan.programFolder));
    if (run.result != ChangeRun::Result::Done) {
        if (run.result == ChangeRun::Result::Undone)
            trace("Changement de version annulé : " + run.message);
        return runOutcome(run, "changement de version annulé");
    }
    trace(plan.sameVersion
              ? "Programme " + shownPath(plan.programFolder) + " : version de carte inchangée " +
                    shownPath(plan.dataFolder)
              : "Programme " + shownPath(plan.programFolder) + " passé de la version de carte " +
                    (plan.fromVersion.empty() ? "(aucune)" : shownPath(plan.fromVersion)) + " à " +
                    shownPath(plan.dataFolder));

    try {
        if (!plan.sketchFolder.empty())
            startDetached(plan.executable, {plan.sketchFolder});
        else
            open_path(plan.shownFolder);
    } catch (const std::exception& e) {
        outcome.result = CreationOutcome::Result::StartFailed;
        outcome.message =
            "Erreur : le programme utilise la version de carte " + plan.NomCarte +
            (plan.sketchFolder.empty() ? " mais son dossier n'a pas pu être ouvert ("
                                       : " mais l'IDE Arduino n'a pas pu être lancé (") +
            e.what() + ").";
    }
    return outcome;
}

std::string newestSketchFolder(const std::string& docsFolder, const std::string& nomProg) {
    const PathRules rules = hostRules();
    // A name with separators puts its sketch folders further down (Docs/Sous/Prog_vK).
    const std::string stem = joinPath(docsFolder, nomProg, rules);
    const std::string parent = folderPart(stem, rules);
    const std::string prefix = lastComponent(stem, rules) + "_v";
    std::string best, bestNumber;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(toFsPath(parent), ec)) {
        const std::string name = fromFsPath(entry.path().filename());
        if (!name.starts_with(prefix) || !allDigits(std::string_view(name).substr(prefix.size())))
            continue;
        std::error_code fileError;
        if (!entry.is_directory(fileError) ||
            !fs::is_regular_file(entry.path() / toFsPath(name + ".ino"), fileError))
            continue;
        const std::string number = name.substr(prefix.size());
        if (best.empty() || lowerNumber(bestNumber, number)) {
            best = nativeForm(fromFsPath(entry.path()), rules);
            bestNumber = number;
        }
    }
    return best;
}

std::string currentBoardVersionText(const std::string& yamlLocal, const std::string& cartesPath) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(toFsPath(yamlLocal), ec)))
        return kCurrentVersion + std::string("aucune (pas de copie de configuration)");
    std::optional<std::string> data;
    try {
        data = readConfigDirectories(readFileBytes(toFsPath(yamlLocal))).data;
    } catch (const std::exception& e) {
        return kCurrentVersion + std::string("illisible (") + e.what() + ")";
    }
    if (!data || data->empty())
        return kCurrentVersion + std::string("aucune (pas de dossier data dans la copie)");
    if (!cartesPath.empty())
        if (const auto inside = relativeInside(*data, cartesPath, currentFolder(), hostRules()))
            return kCurrentVersion + *inside;
    return kCurrentVersion + shownPath(*data);
}

} // namespace orvelin
