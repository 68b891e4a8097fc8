/*
 * Finds the program copy that owns the IDE's configuration, and keeps the IDE file's bytes before
 * another configuration is published over them. planKeep only reads, and its plan carries the
 * bytes together with the owner found for them. keepIdeConfig turns that plan into a change with a
 * single effect, runs it through the engine, and hands its journal back in the outcome. undoKeep
 * later reverts through that same journal, so the outcome must be held until the publication has
 * succeeded.
 */
#include "workspace/operations/KeepIdeConfig.h"

#include "workspace/change/Change.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/files/Trace.h"

#include <cstdio>
#include <vector>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

bool present(const std::optional<std::string>& s) {
    return s && !s->empty();
}

// The link itself is examined, not its target, so a dangling link counts as present and goes on to
// the read instead of passing for a missing file.
std::optional<std::string> readIfThere(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)))
        return std::nullopt;
    return readFileBytes(file);
}

} // namespace

std::optional<fs::path> owningProgramCopy(std::string_view ideBytes,
                                          const std::string& repertApplis,
                                          const std::string& yamlName, const std::string& cwd) {
    ConfigDirectories ide;
    try {
        ide = readConfigDirectories(ideBytes);
    } catch (const std::exception&) {
        // Text that does not parse owns nothing; the exception stops here, and the caller sees the
        // same answer as for a file no program claims.
        return std::nullopt;
    }
    if (!present(ide.user) || !present(ide.data) || repertApplis.empty() || yamlName.empty())
        return std::nullopt;
    const PathRules rules = hostRules();
    const std::string user = absoluteNormalised(*ide.user, cwd, rules);
    if (!placeInside(user, absoluteNormalised(repertApplis, cwd, rules), true))
        return std::nullopt;
    // With `user` at /apps/Blink and yamlName conf.yaml, the candidate is /apps/Blink/conf.yaml.
    const fs::path copy = toFsPath(user) / toFsPath(yamlName);
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec))
        return std::nullopt;
    // Only a copy naming the same two folders: another board version (a copy edited
    // since, a program made again under an old name) or a sketchbook moved in the IDE's
    // Preferences is not that program's state.
    ConfigDirectories own;
    try {
        own = readConfigDirectories(readFileBytes(copy));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Both sides are made absolute from the same cwd, so a relative and an absolute spelling of
    // one folder compare as equal.
    const auto same = [&](const std::string& x, const std::string& y) {
        return samePlace(absoluteNormalised(x, cwd, rules), absoluteNormalised(y, cwd, rules));
    };
    if (!present(own.user) || !present(own.data) || !same(*own.user, *ide.user) ||
        !same(*own.data, *ide.data))
        return std::nullopt;
    return copy;
}

std::string backupName(const std::string& yamlName, const std::tm& when, int n) {
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 202403. The zero-padded
    // fields make the stamps sort as text in time order.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    std::string name = yamlName + ".sauvegarde-" + stamp;
    // n = 1 adds nothing; n = 2 ends the name with "-2".
    if (n > 1)
        name += "-" + std::to_string(n);
    return name;
}

std::optional<std::string> ideFileIntoWorkspace(const fs::path& ideFile,
                                                const std::string& repertApplis,
                                                const std::string& cartesPath) {
    const PathRules rules = hostRules();
    const std::string file = fromFsPath(ideFile);
    const struct {
        const std::string& folder;
        const char* what;
    } roots[] = {{repertApplis, "dans le répertoire des applications"},
                 {cartesPath, "dans le répertoire des versions de cartes"}};
    // The first match wins: a file inside both folders is reported under the applications folder.
    // A root left empty is skipped.
    for (const auto& root : roots) {
        if (root.folder.empty() || !placeInside(file, root.folder))
            continue;
        return "Erreur : le fichier de configuration de l'IDE " + quotedPath(file) + " mène à " +
               quotedPath(nativeForm(resolvedPath(file, currentFolder()), rules)) + ", " +
               root.what +
               " ; le publier remplacerait la configuration d'un programme : choisir le "
               "vrai fichier de l'IDE";
    }
    return std::nullopt;
}

KeepPlan planKeep(const fs::path& ideFile, const std::string& repertApplis,
                  const std::string& yamlName) {
    KeepPlan plan;
    plan.ideFile = ideFile;
    plan.ideBytes = readIfThere(ideFile);
    // Ownership is judged on the very bytes the plan carries, so a write by the IDE in between
    // cannot make the two disagree.
    if (plan.ideBytes)
        plan.owner = owningProgramCopy(*plan.ideBytes, repertApplis, yamlName, currentFolder());
    return plan;
}

KeepOutcome keepIdeConfig(const KeepPlan& plan, std::string_view incoming, const std::tm& when) {
    FileEffect effect = fileEffect(FileEffect::Kind::KeepIdeFile, plan.ideFile,
                                   fromFsPath(plan.ideFile), std::string(incoming));
    effect.keep = plan;
    // Only the effect's own copy of the plan loses its owner; the caller's plan is const and stays
    // as it was. This has to come before the effect is moved into the change.
    if (effect.keep.owner && !ownerCopyWritable(*effect.keep.owner))
        effect.keep.owner.reset();
    Change change;
    change.effects.push_back(std::move(effect));
    // Shared, because the journal must outlive this call inside the outcome.
    auto journal = std::make_shared<Journal>();
    KeepOutcome outcome;
    try {
        outcome = applyChange(change, *journal, when);
    } catch (...) {
        // Whatever was recorded before the failure is taken back first, then the exception goes on
        // so that the caller does not publish.
        journal->revert();
        throw;
    }
    outcome.journal = journal;
    return outcome;
}

KeepOutcome keepIdeConfig(const fs::path& ideFile, std::string_view incoming,
                          const std::string& repertApplis, const std::string& yamlName,
                          const std::tm& when) {
    return keepIdeConfig(planKeep(ideFile, repertApplis, yamlName), incoming, when);
}

// An outcome without a journal, such as a default one, has nothing to take back and gives an empty
// list.
std::vector<std::string> undoKeep(const KeepOutcome& outcome) noexcept {
    if (!outcome.journal)
        return {};
    return outcome.journal->revert();
}

KeepOutcome keepBeside(const fs::path& file, std::string_view bytes, fs::perms perms,
                       const std::tm& when) {
    return keepBesideOnce(file, std::string(bytes), perms, when, nullptr);
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The two platform functions take their arguments in opposite order; both fill the caller's
    // struct.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

} // namespace orvelin
