/*
 * Decides where the bytes of the IDE's file go before they are replaced. The file is read once; if
 * it differs from the incoming bytes, its own text is searched for the program it belongs to. With
 * an owner, the bytes go over that program's copy; without one, they go to a dated backup beside
 * the file. Contents are compared byte for byte at each stage, so nothing is written when the same
 * bytes are already kept.
 */
#include "workspace/KeepIdeConfig.h"

#include "workspace/FileOps.h"
#include "workspace/IdeConfig.h"
#include "workspace/Paths.h"
#include "workspace/Trace.h"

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
        // With no further slash, find gives npos and min brings it back to the text's size; start
        // then passes the size and the loop ends.
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The root counts as a component, so "/a/b" gives "/", "a", "b" and never matches the relative
    // "a/b".
    if (!text.empty() && text.front() == '/')
        parts.insert(parts.begin(), "/");
    return parts;
}

// True when inner lies strictly below outer.
bool strictlyInside(const std::string& inner, const std::string& outer, PathRules rules) {
    const auto in = components(inner, rules);
    const auto out = components(outer, rules);
    // Equal lengths are refused too, since a folder is not inside itself. Comparing whole
    // components keeps "/apps2/x" out of "/apps", which a plain text prefix would let in.
    if (in.size() <= out.size())
        return false;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (in[i] != out[i])
            return false;
    return true;
}

} // namespace

std::optional<fs::path> owningProgramCopy(std::string_view ideBytes,
                                          const std::string& repertApplis,
                                          const std::string& yamlName, const std::string& cwd) {
    std::optional<std::string> user;
    try {
        user = readConfigDirectories(ideBytes).user;
    } catch (const std::exception&) {
        // Text that cannot be read as a configuration has no owner, which sends keepIdeConfig to
        // the backup instead of stopping it.
        return std::nullopt;
    }
    // An empty repertApplis would resolve to cwd, and an empty yamlName would make the copy's path
    // the folder itself.
    if (!user || user->empty() || repertApplis.empty() || yamlName.empty())
        return std::nullopt;
    const PathRules rules = hostRules();
    const std::string userPath = absoluteNormalised(*user, cwd, rules);
    const std::string applis = absoluteNormalised(repertApplis, cwd, rules);
    bool inside = strictlyInside(userPath, applis, rules);
    if (!inside) {
        // The same folders reached through links.
        std::error_code ec1, ec2;
        // weakly_canonical resolves links in the part of the path that exists and accepts a
        // missing tail. An error on either side leaves inside false.
        const fs::path u = fs::weakly_canonical(toFsPath(userPath), ec1);
        const fs::path a = fs::weakly_canonical(toFsPath(applis), ec2);
        inside = !ec1 && !ec2 &&
                 strictlyInside(slashForm(fromFsPath(u)), slashForm(fromFsPath(a)), rules);
    }
    if (!inside)
        return std::nullopt;
    const fs::path copy = toFsPath(userPath) / toFsPath(yamlName);
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec))
        return std::nullopt;
    return copy;
}

std::string backupName(const std::string& yamlName, const std::tm& when) {
    // tm counts years from 1900 and months from 0: tm_year 100, tm_mon 0, tm_mday 2 at 03:04:05
    // gives "20000102-030405". The fixed widths make backup names sort by time.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return yamlName + ".sauvegarde-" + stamp;
}

KeepOutcome keepIdeConfig(const fs::path& ideFile, std::string_view incoming,
                          const std::string& repertApplis, const std::string& yamlName,
                          const std::tm& when) {
    KeepOutcome outcome;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone does not pass for an
    // absent file.
    if (!fs::exists(fs::symlink_status(ideFile, ec)))
        return outcome;
    const std::string current = readFileBytes(ideFile);
    outcome.kind = KeepOutcome::Kind::Unchanged;
    if (current == incoming)
        return outcome;

    // Ownership is read from the bytes about to be replaced, not from the incoming ones, which may
    // belong to another program.
    if (const auto copy = owningProgramCopy(current, repertApplis, yamlName, currentFolder())) {
        outcome.path = *copy;
        if (readFileBytes(*copy) == current)
            return outcome;
        writeFileAtomic(*copy, current);
        outcome.kind = KeepOutcome::Kind::IntoProgram;
        trace("Configuration de l'IDE reportée dans " + fromFsPath(*copy));
        return outcome;
    }

    outcome = keepBeside(ideFile, current, permissionsOf(ideFile), when);
    trace((outcome.kind == KeepOutcome::Kind::AlreadyBackedUp
               ? "Configuration de l'IDE déjà sauvegardée dans "
               : "Configuration de l'IDE sauvegardée dans ") +
          fromFsPath(outcome.path));
    return outcome;
}

KeepOutcome keepBeside(const fs::path& file, std::string_view bytes, fs::perms perms,
                       const std::tm& when) {
    KeepOutcome outcome;
    std::error_code ec;
    // Kept once: an earlier backup with the same bytes is enough.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string prefix = fromFsPath(file.filename()) + ".sauvegarde-";
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = fromFsPath(entry.path().filename());
        std::error_code sizeError;
        // The size test spares reading backups that cannot match. If the size cannot be read,
        // file_size gives the largest value, which matches no content held in memory.
        if (!name.starts_with(prefix) || !entry.is_regular_file(sizeError) ||
            entry.file_size(sizeError) != bytes.size())
            continue;
        if (readFileBytes(entry.path()) == bytes) {
            outcome.kind = KeepOutcome::Kind::AlreadyBackedUp;
            outcome.path = entry.path();
            return outcome;
        }
    }
    outcome.path = folder / toFsPath(backupName(fromFsPath(file.filename()), when));
    writeFileNew(outcome.path, bytes, perms);
    outcome.kind = KeepOutcome::Kind::BackedUp;
    return outcome;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // Both variants fill the caller's structure rather than a shared static one, but they take
    // their arguments in opposite orders.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

} // namespace orvelin
