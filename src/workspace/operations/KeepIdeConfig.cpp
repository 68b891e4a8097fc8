#include "workspace/operations/KeepIdeConfig.h"

#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Trace.h"

#include <cstdio>
#include <vector>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// The components of an absolute, normalised "/"-form path; compared without case on
// Windows, where the file system ignores it.
std::vector<std::string> components(const std::string& path, PathRules rules) {
    const std::string text = foldCase(path, rules);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (!text.empty() && text.front() == '/')
        parts.insert(parts.begin(), "/");
    return parts;
}

// True when inner lies strictly below outer.
bool strictlyInside(const std::string& inner, const std::string& outer, PathRules rules) {
    const auto in = components(inner, rules);
    const auto out = components(outer, rules);
    if (in.size() <= out.size())
        return false;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (in[i] != out[i])
            return false;
    return true;
}

// True when inner is outer or lies below it.
bool insideOrAt(const std::string& inner, const std::string& outer, PathRules rules) {
    return strictlyInside(inner, outer, rules) ||
           components(inner, rules) == components(outer, rules);
}

// A path's absolute normalised form, and the same with every link resolved (as far as
// the path exists).
struct Forms {
    std::string lexical;
    std::optional<std::string> resolved;
};

Forms forms(const std::string& path, const std::string& cwd) {
    Forms f;
    f.lexical = absoluteNormalised(path, cwd, hostRules());
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(toFsPath(f.lexical), ec);
    if (!ec)
        f.resolved = slashForm(fromFsPath(canonical));
    return f;
}

// Whether two paths name the same folder: the same absolute normalised form, or the
// same once links are resolved; without case on Windows.
bool sameFolder(const std::string& a, const std::string& b, const std::string& cwd) {
    const PathRules rules = hostRules();
    const Forms fa = forms(a, cwd);
    const Forms fb = forms(b, cwd);
    if (components(fa.lexical, rules) == components(fb.lexical, rules))
        return true;
    return fa.resolved && fb.resolved &&
           components(*fa.resolved, rules) == components(*fb.resolved, rules);
}

bool present(const std::optional<std::string>& s) {
    return s && !s->empty();
}

struct Kept {
    fs::path path;
    bool made = false;
};

// Keeps bytes (of file) beside file, with the bits perms, once: a backup with the same
// bytes already there is enough; a name already taken moves on to the next one.
Kept keepOnceBeside(const fs::path& file, const std::string& bytes, fs::perms perms,
                    const std::tm& when) {
    std::error_code ec;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string name = fromFsPath(file.filename());
    const std::string prefix = name + ".sauvegarde-";
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string entryName = fromFsPath(entry.path().filename());
        std::error_code sizeError;
        if (!entryName.starts_with(prefix) || !entry.is_regular_file(sizeError) ||
            entry.file_size(sizeError) != bytes.size())
            continue;
        if (readFileBytes(entry.path()) == bytes)
            return {entry.path(), false};
    }
    for (int n = 1; n <= 1000; ++n) {
        const fs::path candidate = folder / toFsPath(backupName(name, when, n));
        if (fs::exists(fs::symlink_status(candidate, ec)))
            continue;
        try {
            writeFileNew(candidate, bytes, perms);
            return {candidate, true};
        } catch (const FileError&) {
            // Taken meanwhile: the next name. Any other failure is the caller's.
            if (!fs::exists(fs::symlink_status(candidate, ec)))
                throw;
        }
    }
    throw FileError("impossible de créer « " +
                    fromFsPath(folder / toFsPath(backupName(name, when))) +
                    " » : trop de sauvegardes portent déjà ce nom");
}

// Removes a backup this run made; one made read-only (it keeps the bits of a read-only
// file) refuses to go on Windows until the owner may write it.
bool removeBackup(const fs::path& file) {
    std::error_code ec;
    auto attempt = [&] {
        try {
            removeEntry(file);
        } catch (const FileError&) {
        }
        return !fs::exists(fs::symlink_status(file, ec));
    };
    if (attempt())
        return true;
    try {
        setPermissions(file, fs::perms::owner_write, fs::perm_options::add);
    } catch (const FileError&) {
    }
    return attempt();
}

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
        return std::nullopt;
    }
    if (!present(ide.user) || !present(ide.data) || repertApplis.empty() || yamlName.empty())
        return std::nullopt;
    const PathRules rules = hostRules();
    const Forms user = forms(*ide.user, cwd);
    const Forms applis = forms(repertApplis, cwd);
    const bool inside = strictlyInside(user.lexical, applis.lexical, rules) ||
                        (user.resolved && applis.resolved &&
                         strictlyInside(*user.resolved, *applis.resolved, rules));
    if (!inside)
        return std::nullopt;
    const fs::path copy = toFsPath(user.lexical) / toFsPath(yamlName);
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
    if (!present(own.user) || !present(own.data) || !sameFolder(*own.user, *ide.user, cwd) ||
        !sameFolder(*own.data, *ide.data, cwd))
        return std::nullopt;
    return copy;
}

std::string backupName(const std::string& yamlName, const std::tm& when, int n) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    std::string name = yamlName + ".sauvegarde-" + stamp;
    if (n > 1)
        name += "-" + std::to_string(n);
    return name;
}

std::optional<std::string> ideFileIntoWorkspace(const fs::path& ideFile,
                                                const std::string& repertApplis,
                                                const std::string& cartesPath) {
    const PathRules rules = hostRules();
    const std::string cwd = currentFolder();
    const Forms file = forms(fromFsPath(ideFile), cwd);
    const struct {
        const std::string& folder;
        const char* what;
    } roots[] = {{repertApplis, "dans le répertoire des applications"},
                 {cartesPath, "dans le répertoire des versions de cartes"}};
    for (const auto& root : roots) {
        if (root.folder.empty())
            continue;
        const Forms folder = forms(root.folder, cwd);
        const bool inside = insideOrAt(file.lexical, folder.lexical, rules) ||
                            (file.resolved && folder.resolved &&
                             insideOrAt(*file.resolved, *folder.resolved, rules));
        if (inside)
            return "Erreur : le fichier de configuration de l'IDE « " + fromFsPath(ideFile) +
                   " » mène à « " + nativeForm(file.resolved.value_or(file.lexical), rules) +
                   " », " + root.what +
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
    if (plan.ideBytes)
        plan.owner = owningProgramCopy(*plan.ideBytes, repertApplis, yamlName, currentFolder());
    return plan;
}

KeepOutcome keepIdeConfig(const KeepPlan& plan, std::string_view incoming, const std::tm& when) {
    KeepOutcome outcome;
    const std::optional<std::string> current = readIfThere(plan.ideFile);
    if (!current)
        return outcome;
    outcome.kind = KeepOutcome::Kind::Unchanged;
    if (*current == incoming)
        return outcome;

    // The owner found before anything was made, as long as the file is what was read.
    if (plan.owner && plan.ideBytes == current) {
        const fs::path& copy = *plan.owner;
        outcome.path = copy;
        outcome.earlierBytes = readFileBytes(copy);
        if (outcome.earlierBytes == *current)
            return outcome;
        outcome.earlierPerms = permissionsOf(copy);
        const Kept earlier = keepOnceBeside(copy, outcome.earlierBytes, outcome.earlierPerms, when);
        outcome.earlierBackup = earlier.path;
        outcome.earlierBackupMade = earlier.made;
        try {
            writeFileAtomic(copy, *current, outcome.earlierPerms & permissionsOf(plan.ideFile));
        } catch (const FileError&) {
            if (earlier.made)
                removeBackup(earlier.path);
            throw;
        }
        outcome.kind = KeepOutcome::Kind::IntoProgram;
        trace("Configuration de " + fromFsPath(copy) + " sauvegardée dans " +
              fromFsPath(earlier.path));
        trace("Configuration de l'IDE reportée dans " + fromFsPath(copy));
        return outcome;
    }

    const Kept kept = keepOnceBeside(plan.ideFile, *current, permissionsOf(plan.ideFile), when);
    outcome.path = kept.path;
    if (kept.made) {
        outcome.kind = KeepOutcome::Kind::BackedUp;
        trace("Configuration de l'IDE sauvegardée dans " + fromFsPath(outcome.path));
    } else {
        outcome.kind = KeepOutcome::Kind::AlreadyBackedUp;
        trace("Configuration de l'IDE déjà sauvegardée dans " + fromFsPath(outcome.path));
    }
    return outcome;
}

KeepOutcome keepIdeConfig(const fs::path& ideFile, std::string_view incoming,
                          const std::string& repertApplis, const std::string& yamlName,
                          const std::tm& when) {
    return keepIdeConfig(planKeep(ideFile, repertApplis, yamlName), incoming, when);
}

std::vector<std::string> undoKeep(const KeepOutcome& outcome) noexcept {
    std::vector<std::string> left;
    try {
        if (outcome.kind == KeepOutcome::Kind::IntoProgram) {
            try {
                writeFileAtomic(outcome.path, outcome.earlierBytes, outcome.earlierPerms);
            } catch (const std::exception&) {
                // The earlier bytes stay in their backup, which is then kept.
                left.push_back(fromFsPath(outcome.path));
                left.push_back(fromFsPath(outcome.earlierBackup));
                return left;
            }
            if (outcome.earlierBackupMade && !removeBackup(outcome.earlierBackup))
                left.push_back(fromFsPath(outcome.earlierBackup));
        } else if (outcome.kind == KeepOutcome::Kind::BackedUp) {
            if (!removeBackup(outcome.path))
                left.push_back(fromFsPath(outcome.path));
        }
    } catch (const std::exception&) {
        left.push_back(fromFsPath(outcome.path));
    }
    return left;
}

KeepOutcome keepBeside(const fs::path& file, std::string_view bytes, fs::perms perms,
                       const std::tm& when) {
    const Kept kept = keepOnceBeside(file, std::string(bytes), perms, when);
    KeepOutcome outcome;
    outcome.kind = kept.made ? KeepOutcome::Kind::BackedUp : KeepOutcome::Kind::AlreadyBackedUp;
    outcome.path = kept.path;
    return outcome;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

} // namespace orvelin
