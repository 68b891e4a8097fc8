/*
 * Turns a shared sketch, from a zip archive or a folder, into a new program. importProgram takes
 * the change lock, has planImport build a plan and hands the plan's Change to runChange. planAll
 * does the planning: it loads the source into memory as trees keyed by relative path, picks a
 * profile, gathers the libraries, chooses or names a board-version folder, rewrites the IDE's
 * configuration and queues the folders and files to make. The first problem met throws a Refusal,
 * which planImport turns into ErrMsg, emptying the change so that a refused plan carries no steps.
 */
#include "workspace/operations/Import.h"

#include "workspace/archive/Zip.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/config/BoardManagerUrls.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/operations/BoardChoice.h"
#include "workspace/platform/NameLimits.h"
#include "workspace/program/Boards.h"
#include "workspace/program/LookAlike.h"
#include "workspace/program/NameLength.h"
#include "workspace/program/NameRules.h"
#include "workspace/program/Platforms.h"
#include "workspace/yaml/ConfigError.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// A refusal with its French text, raised while planning.
struct Refusal {
    std::string message;
};

// Never returns, so callers can rely on the tested condition in the lines that follow, as
// mainSketchOf does when it takes the front of a list it has just checked.
template <class... Args> [[noreturn]] void refuse(Msg code, Args&&... args) {
    throw Refusal{messageText(code, std::forward<Args>(args)...)};
}

// Files and folders under one place, by their path below it ("/" between parts, no
// trailing "/").
struct Item {
    std::string bytes;
    bool executable = false;
    bool folder = false;
};
using Tree = std::map<std::string, Item>;

// What is taken from the source, in the shape the new program gets.
struct Shared {
    std::string sketchYaml;             // the profile file's text
    std::string mainSketch;             // the main .ino's path in `sketch`
    Tree sketch;                        // the sketch folder
    std::map<std::string, Tree> libraries; // by folder name
};

// Empty parts are dropped, so "a//b/" gives "a" and "b", and an empty path gives no parts. Taking
// the end as the smaller of the next slash and the size lets the last part go through the same
// code as the others.
std::vector<std::string> partsOf(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Joins the first count parts; count must not exceed the number of parts, since they are indexed
// without a check.
std::string joinParts(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "/" : "") + parts[i];
    return out;
}

// base joined with the relative "/"-path rel, ".." and "." taken lexically; nothing when
// it climbs above the root.
std::optional<std::string> lexicalJoin(const std::string& base, std::string_view rel) {
    // Joining "blink/Docs/blink_v2" with "../../libraries" drops two parts and adds one, giving
    // "blink/libraries". The disk is not consulted, so this works for paths inside an archive too.
    std::vector<std::string> parts = partsOf(base);
    for (const std::string& p : partsOf(rel)) {
        if (p == ".")
            continue;
        if (p == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else {
            parts.push_back(p);
        }
    }
    return joinParts(parts, parts.size());
}

// A path without a slash has the empty string as its parent, which stands for the root of the
// tree. Loops that climb with parentOf end there.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entries of tree under folder (all when folder is ""), by their path below it.
Tree subTree(const Tree& tree, const std::string& folder) {
    Tree out;
    // The slash in the prefix keeps neighbours out: for "lib", an entry "lib-old/x" does not match
    // "lib/". The folder's own entry does not match either, so the result holds only what lies
    // below it.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    // The map is sorted, so the entries sharing a prefix stand together: the walk starts at the
    // first possible one and stops at the first that differs.
    for (auto it = tree.lower_bound(prefix); it != tree.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        out.emplace(it->first.substr(prefix.size()), it->second);
    }
    return out;
}

// The version number K of a sketch folder named "<name>_v<K>", -1 for any other name.
long versionOf(const std::string& folderName) {
    // The last "_v" counts, so "my_view_v12" gives 12. At least one digit and at most ten must
    // follow it, and any other character there makes the whole name count as unversioned.
    const std::size_t v = folderName.rfind("_v");
    if (v == std::string::npos || v + 2 == folderName.size() || folderName.size() - v > 12)
        return -1;
    long k = 0;
    for (std::size_t i = v + 2; i < folderName.size(); ++i) {
        if (folderName[i] < '0' || folderName[i] > '9')
            return -1;
        k = k * 10 + (folderName[i] - '0');
    }
    return k;
}

// The sketch folder among the folders that hold a sketch.yaml: the only one, else the
// newest version of a program's sketches (Docs/<name>_v<K>).
std::string chooseSketchFolder(const std::vector<std::string>& candidates,
                               const std::string& shownSource) {
    if (candidates.empty())
        refuse(Msg::ImportNoProfileFile, quotedPath(shownSource));
    if (candidates.size() == 1)
        return candidates.front();
    std::string best;
    long bestVersion = -1;
    bool tie = false;
    for (const std::string& c : candidates) {
        // A version counts only directly inside a folder named Docs; a folder elsewhere gets -1
        // even if its name ends in "_v3". Versions are compared as numbers, so "_v10" beats "_v9",
        // which sorting by text would reverse.
        const long k = nameOf(parentOf(c)) == "Docs" ? versionOf(nameOf(c)) : -1;
        if (k > bestVersion) {
            best = c;
            bestVersion = k;
            // A higher version clears an earlier tie: with versions 2, 2 and 3, the third
            // candidate wins. With 3 and 3 the tie stands and the choice is refused.
            tie = false;
        } else if (k == bestVersion) {
            tie = true;
        }
    }
    // With no versioned candidate, or two sharing the highest version, nothing is guessed: the
    // refusal lists each candidate, the root of the source being shown as ".".
    if (bestVersion < 0 || tie) {
        std::string list;
        for (const std::string& c : candidates)
            list += (list.empty() ? "" : ", ") + quotedPath(c.empty() ? "." : c);
        refuse(Msg::ImportSeveralSketches, quotedPath(shownSource), list);
    }
    return best;
}

// The main sketch of a sketch folder: "<folder name>.ino", else its only .ino.
std::string mainSketchOf(const Tree& sketch, const std::string& folderName,
                         const std::string& shownSource) {
    if (sketch.count(folderName + ".ino") && !sketch.at(folderName + ".ino").folder)
        return folderName + ".ino";
    std::vector<std::string> inos;
    // Only files directly in the sketch folder are considered. The size test keeps out a file
    // named just ".ino", which has no name before its extension.
    for (const auto& [path, item] : sketch)
        if (!item.folder && path.find('/') == std::string::npos && path.size() > 4 &&
            path.compare(path.size() - 4, 4, ".ino") == 0)
            inos.push_back(path);
    if (inos.size() != 1)
        refuse(Msg::ImportNoSketch, quotedPath(shownSource));
    return inos.front();
}

// The sketch, its profile and its libraries out of a tree holding a sketch folder: the
// folder's own libraries of a program (<program>/libraries beside Docs), and each
// library the profile names by `dir:` that lies in the tree.
Shared sharedFromTree(const Tree& tree, const std::string& shownSource) {
    std::vector<std::string> candidates;
    for (const auto& [path, item] : tree)
        if (!item.folder && nameOf(path) == kSketchYaml)
            candidates.push_back(parentOf(path));
    // A candidate is the folder of a sketch.yaml, so the file is certain to be in the subtree
    // taken from it, and the at() below cannot fail.
    const std::string folder = chooseSketchFolder(candidates, shownSource);
    Shared shared;
    shared.sketch = subTree(tree, folder);
    shared.sketchYaml = shared.sketch.at(std::string(kSketchYaml)).bytes;
    shared.mainSketch = mainSketchOf(shared.sketch, nameOf(folder), shownSource);
    if (nameOf(parentOf(folder)) == "Docs") {
        // A folder whose parent is Docs has at least two parts, so going up twice cannot climb
        // above the root. "Docs/blink_v1" leads to "libraries" at the root of the archive.
        const std::string libraries = lexicalJoin(folder, "../../libraries").value_or("");
        // Only folders directly under libraries become libraries; loose files there are ignored.
        // Libraries that the profile names by `dir:` are looked for later, in planAll.
        for (const auto& [path, item] : subTree(tree, libraries))
            if (item.folder && path.find('/') == std::string::npos)
                shared.libraries[path] = subTree(tree, libraries + "/" + path);
    }
    return shared;
}

// A folder of the disk, whole, by paths below it; temporary files of the tool left out.
void readFolder(const fs::path& folder, const std::string& prefix, Tree& tree,
                std::uint64_t& total, int depth) {
    // Links to folders are followed, so a link back to a parent would recurse without end; this
    // bound turns it into a refusal.
    if (depth > 64)
        refuse(Msg::ImportTooDeep, quotedPath(fromFsPath(folder)));
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        refuse(Msg::ImportCannotRead, quotedPath(fromFsPath(folder)), systemReason(ec));
    // The order in which a folder is listed is not specified, so sorting makes the reading, and
    // which problem is met first, the same on each run.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const std::string name = fromFsPath(entry.filename());
        if (isTemporaryName(name))
            continue;
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (fs::is_directory(entry, ec)) {
            // The folder gets its own entry before its content is read, so that an empty folder is
            // made in the new program too.
            tree[path].folder = true;
            readFolder(entry, path, tree, total, depth + 1);
        } else {
            Item item;
            try {
                item.bytes = readFileBytes(entry);
            } catch (const FileError& e) {
                throw Refusal{messageText(Msg::ErrorPrefixed, e.what())};
            }
            total += item.bytes.size();
            // The total is the caller's and runs on through the recursion, so the limit applies to
            // the sum of the files read so far and not to each one.
            if (total > ZipLimits{}.totalBytes)
                refuse(Msg::ImportTooLarge, quotedPath(fromFsPath(folder)));
            const auto perms = fs::status(entry, ec).permissions();
            item.executable = (perms & fs::perms::owner_exec) != fs::perms::none;
            tree[path] = std::move(item);
        }
    }
}

Shared sharedFromFolder(const std::string& source) {
    const fs::path root = toFsPath(source);
    std::string sketchFolder = source;
    std::error_code ec;
    // The source may be the sketch folder itself, recognised by its sketch.yaml, or a program
    // folder whose sketches lie in Docs.
    if (!fs::is_regular_file(root / toFsPath(kSketchYaml), ec)) {
        // An unpacked program: its newest sketch with a profile.
        std::vector<std::string> candidates;
        for (fs::directory_iterator it(root / "Docs", ec), end; !ec && it != end; it.increment(ec))
            if (fs::is_regular_file(it->path() / toFsPath(kSketchYaml)))
                candidates.push_back("Docs/" + fromFsPath(it->path().filename()));
        // Candidates carry the "Docs/" prefix because chooseSketchFolder reads versions only below
        // a folder of that name. Docs that is absent gives an empty list, which is refused there
        // as having no profile.
        std::sort(candidates.begin(), candidates.end());
        sketchFolder = joinSlash(source, chooseSketchFolder(candidates, source), hostRules());
    }
    // One total serves the sketch and the program's libraries, so the size limit covers them
    // together.
    std::uint64_t total = 0;
    Shared shared;
    readFolder(toFsPath(sketchFolder), "", shared.sketch, total, 0);
    shared.sketchYaml = shared.sketch.at(std::string(kSketchYaml)).bytes;
    shared.mainSketch = mainSketchOf(shared.sketch, lastComponent(sketchFolder, hostRules()), source);
    const std::string parent = folderPart(sketchFolder, hostRules());
    // This holds for both kinds of source: a sketch folder given directly also brings its
    // program's libraries when it lies in Docs. A program without a libraries folder simply has
    // none; that is not a refusal.
    if (lastComponent(parent, hostRules()) == "Docs") {
        const fs::path libraries = toFsPath(folderPart(parent, hostRules())) / "libraries";
        for (fs::directory_iterator it(libraries, ec), end; !ec && it != end; it.increment(ec))
            if (fs::is_directory(it->path(), ec)) {
                Tree lib;
                readFolder(it->path(), "", lib, total, 1);
                shared.libraries[fromFsPath(it->path().filename())] = std::move(lib);
            }
    }
    return shared;
}

// Every part of every path to make checked as the system names files.
void checkNames(const Tree& tree, const std::string& where) {
    // nameProblem is asked about single names, so "src/util/a.h" is tested as "src", "util" and
    // "a.h". The whole path is used only in the message.
    for (const auto& [path, item] : tree)
        for (const std::string& part : partsOf(path))
            if (const auto problem = nameProblem(part, hostRules()))
                refuse(Msg::ImportNameRefused, quotedPath(where + "/" + path), *problem);
}

bool isZip(const std::string& source) {
    // Any regular file is treated as an archive, whatever its extension, and readZip then decides
    // whether it can be used. Everything else goes to sharedFromFolder.
    std::error_code ec;
    return fs::is_regular_file(toFsPath(source), ec);
}

// The profile the sketch builds with: the default one, else the first.
Profile chooseProfile(const SketchProfiles& profiles, const std::string& shownSource) {
    // A default profile that is named but not found falls through to the first one in the list,
    // just as when no default is named.
    if (const Profile* p = profiles.defaultProfile.empty() ? nullptr
                                                          : profiles.find(profiles.defaultProfile))
        return *p;
    if (profiles.profiles.empty())
        refuse(Msg::ImportNoProfile, quotedPath(shownSource));
    return profiles.profiles.front();
}

// Whether the board-version folder holds every platform version the profile pins.
bool holdsAll(const std::string& folder, const Profile& profile) {
    // Vendor, architecture and version must all match exactly; a newer installed version does not
    // count. A profile that pins no platform is held by any folder, so chooseBoard then takes the
    // first one listed.
    const std::vector<InstalledPlatform> installed = installedPlatforms(folder);
    return std::all_of(profile.platforms.begin(), profile.platforms.end(),
                       [&](const ProfilePlatform& pinned) {
                           return std::any_of(installed.begin(), installed.end(),
                                              [&](const InstalledPlatform& i) {
                                                  return i.vendor + ":" + i.architecture ==
                                                             pinned.vendorArch &&
                                                         i.version == pinned.version;
                                              });
                       });
}

bool somethingAt(const std::string& path) {
    std::error_code ec;
    // Looks at the link itself and not at its target, so a link that leads nowhere still counts as
    // occupying the name.
    return fs::exists(fs::symlink_status(toFsPath(path), ec));
}

void chooseBoard(const ImportRequest& r, ImportPlan& plan) {
    std::vector<std::string> versions;
    try {
        versions = listBoardVersions(r.CartesPath);
    } catch (const FileError& e) {
        throw Refusal{messageText(Msg::ErrorPrefixed, e.what())};
    }
    // Sorted so that, when several board versions hold the pinned platforms, the same one is
    // chosen each time: the first by name.
    std::sort(versions.begin(), versions.end());
    // The folder as the copy's `data` names it: in the system's form, as a new program's
    // copy names its board version.
    const auto boardFolder = [&](const std::string& name) {
        return nativeForm(listedBoardPath(r.CartesPath, name, hostRules()), hostRules());
    };
    for (const std::string& v : versions) {
        const std::string folder = boardFolder(v);
        if (holdsAll(folder, plan.profile)) {
            plan.boardFolder = folder;
            plan.boardName = v;
            return;
        }
    }
    // A new folder named after the profile, or after the program when that name is not
    // one a folder can have; a number added when the name is taken.
    std::string base = plan.profile.name;
    // A slash is tested apart, since the name must make one folder and not a path.
    if (base.empty() || nameProblem(base, hostRules()) || base.find('/') != std::string::npos)
        base = lastComponent(r.NomProg, hostRules());
    std::string name = base;
    // A name is also taken when the folder holds it under another spelling, which existingSpelling
    // reveals by returning a different string. This avoids two board versions that differ only in
    // how their names are written.
    const auto taken = [&](const std::string& n) {
        return somethingAt(listedBoardPath(r.CartesPath, n, hostRules())) ||
               existingSpelling(r.CartesPath, n, hostRules()) != n;
    };
    // The bare name counts as the first, so numbers begin at 2: with "uno" and "uno-2" taken, the
    // result is "uno-3".
    for (int n = 2; taken(name); ++n)
        name = base + "-" + std::to_string(n);
    plan.boardFolder = boardFolder(name);
    plan.boardName = name;
    plan.newBoard = true;
    // Filled only for a new folder: an existing one was chosen because it already holds each
    // pinned platform.
    plan.toInstall = plan.profile.platforms;
}

// The sketch.yaml the new program gets: libraries named by `dir:` now lie in its own
// libraries folder, two folders above the sketch.
std::string movedProfileText(const Shared& shared, const Profile& profile,
                             const std::map<std::string, std::string>& dirMoves) {
    // The shared text is returned exactly as it came unless a library's place really changes; only
    // then is the profile written anew. A `dir:` that already reads "../../libraries/Servo" maps
    // to itself and does not count as a change.
    if (dirMoves.empty())
        return shared.sketchYaml;
    Profile moved = profile;
    bool changed = false;
    for (ProfileLibrary& lib : moved.libraries)
        if (const auto m = dirMoves.find(lib.dir); m != dirMoves.end() && m->second != lib.dir) {
            lib.dir = m->second;
            changed = true;
        }
    return changed ? writeProfileText(shared.sketchYaml, moved, nativeLineEnd()) : shared.sketchYaml;
}

// The order is deliberate: checks of the request come first, then the source is read whole, then
// names, board, configuration, lengths and write access are settled. The change is filled last, so
// that its steps rest on values already checked.
void planAll(const ImportRequest& r, ImportPlan& plan) {
    const PathRules rules = hostRules();
    if (r.NomProg.empty())
        refuse(Msg::ImportNoName);
    if (const auto problem = nameProblem(r.NomProg, rules))
        throw Refusal{programNameMessage(*problem)};
    // At least four visible characters are needed, so "abc" is refused and "abcd" passes.
    if (visibleCharacterCount(r.NomProg) <= 3)
        refuse(Msg::ImportNameTooShort);
    if (r.RepertApplis.empty())
        refuse(Msg::ImportNoApplications);
    plan.layout = programLayout(r.RepertApplis, r.NomProg, rules);
    // Both the exact path and the spelling found on disk are tested, so a program whose name
    // differs only in spelling is also seen as existing.
    if (somethingAt(plan.layout.programFolder) ||
        somethingAt(joinPath(r.RepertApplis, existingSpelling(r.RepertApplis, r.NomProg, rules), rules)))
        refuse(Msg::ImportProgramExists, quotedPath(r.NomProg));

    // The source, read whole and checked before anything is planned from it.
    if (r.source.empty() || !somethingAt(r.source))
        refuse(Msg::ImportSourceMissing, quotedPath(r.source));
    Shared shared;
    std::optional<Tree> archive;
    if (isZip(r.source)) {
        std::string bytes;
        try {
            bytes = readFileBytes(toFsPath(r.source));
        } catch (const FileError& e) {
            throw Refusal{messageText(Msg::ErrorPrefixed, e.what())};
        }
        std::vector<ZipEntry> entries;
        try {
            entries = readZip(bytes);
        } catch (const ArchiveError& e) {
            refuse(Msg::ImportArchiveRefused, quotedPath(r.source), e.what());
        }
        archive.emplace();
        for (ZipEntry& e : entries) {
            std::string path = e.isFolder() ? e.name.substr(0, e.name.size() - 1) : e.name;
            // An archive may list "a/b/c.h" without entries for "a" and "a/b". Marking each parent
            // as a folder here lets the later searches for library folders find them.
            for (std::string p = parentOf(path); !p.empty(); p = parentOf(p))
                (*archive)[p].folder = true;
            // Folder names lose their trailing slash on the way in, as the Tree keys require.
            Item& item = (*archive)[path];
            item.folder = e.isFolder();
            item.executable = e.executable;
            item.bytes = std::move(e.bytes);
        }
        shared = sharedFromTree(*archive, r.source);
    } else {
        shared = sharedFromFolder(r.source);
    }

    SketchProfiles profiles;
    try {
        profiles = readSketchProfiles(shared.sketchYaml);
    } catch (const ProfileError& e) {
        refuse(Msg::ImportProfileUnreadable, quotedPath(r.source), e.what());
    }
    plan.profile = chooseProfile(profiles, r.source);

    // Libraries the profile names by `dir:`, when they are not the program's own already:
    // taken from the archive, or from the disk beside the sketch folder.
    std::map<std::string, std::string> dirMoves; // profile's dir -> the new one
    for (const ProfileLibrary& lib : plan.profile.libraries) {
        if (lib.dir.empty())
            continue;
        const std::string name = nameOf(lib.dir);
        const std::string moved = "../../libraries/" + name;
        // The program's own library of that name wins, and no other place is searched. The move is
        // recorded even then, because the profile may have named it by another path, such as
        // "../Servo".
        if (shared.libraries.count(name)) {
            dirMoves[lib.dir] = moved;
            continue;
        }
        Tree found;
        if (archive) {
            // Where the sketch folder was in the archive is known to sharedFromTree only:
            // a `dir:` library outside the program's libraries folder is looked for by
            // its name under any "libraries" folder of the archive.
            for (const auto& [path, item] : *archive)
                if (item.folder && nameOf(path) == name && nameOf(parentOf(path)) == "libraries")
                    found = subTree(*archive, path);
        } else {
            const std::string sketchFolder = r.source;
            const std::string place = absoluteNormalised(
                joinPath(sketchFolder, lib.dir, PathRules::Posix), currentFolder(), rules);
            std::error_code ec;
            if (fs::is_directory(toFsPath(place), ec)) {
                std::uint64_t total = 0;
                readFolder(toFsPath(place), "", found, total, 1);
            }
        }
        // An absent folder and an empty one are treated alike: without files there is no library
        // to import, and the profile could not be built.
        if (found.empty())
            refuse(Msg::ImportLibraryMissing, quotedPath(lib.dir), quotedPath(r.source));
        shared.libraries[name] = std::move(found);
        dirMoves[lib.dir] = moved;
    }

    // Done once all libraries are gathered, so that names from an archive and names from the disk
    // pass the same test before a target path is built from them.
    checkNames(shared.sketch, plan.layout.sketchFolder);
    for (const auto& [name, lib] : shared.libraries) {
        if (const auto problem = nameProblem(name, rules))
            refuse(Msg::ImportNameRefused, quotedPath(name), *problem);
        checkNames(lib, name);
    }

    // Must come before the configuration is rewritten, because the copy has to name the chosen
    // board-version folder.
    chooseBoard(r, plan);

    // The copy, made from the IDE's file as a new program's copy is, with the indexes
    // of the pinned platforms added to the board manager's list.
    std::error_code ec;
    if (!fs::is_regular_file(toFsPath(r.YamlFile), ec))
        refuse(Msg::ImportIdeConfigMissing, quotedPath(r.YamlFile));
    std::vector<std::string> urls;
    // Platforms without an index address add nothing to the list.
    for (const ProfilePlatform& p : plan.profile.platforms)
        if (!p.indexUrl.empty())
            urls.push_back(p.indexUrl);
    std::string copyText;
    fs::perms copyPerms = fs::perms::none;
    try {
        copyText = rewriteConfigWithUrls(readFileBytes(toFsPath(r.YamlFile)), plan.boardFolder,
                                         plan.layout.programFolder, urls, nativeLineEnd());
        // The copy takes the permissions of the IDE's file, so a configuration that only its owner
        // can read does not become readable by others in the new program.
        copyPerms = permissionsOf(toFsPath(r.YamlFile));
    } catch (const ConfigError& e) {
        refuse(Msg::ImportIdeConfigUnusable, quotedPath(r.YamlFile), e.what());
    } catch (const FileError& e) {
        throw Refusal{messageText(Msg::ErrorPrefixed, e.what())};
    }
    // The copy must lie directly in the program folder, so its name has to be a single part.
    if (r.YamlName.empty() || r.YamlName.find('/') != std::string::npos)
        refuse(Msg::ImportIdeConfigMissing, quotedPath(r.YamlFile));
    const std::string copy = joinPath(plan.layout.programFolder, r.YamlName, rules);
    const std::string librariesFolder = joinPath(plan.layout.programFolder, "libraries", rules);

    // Every name made must fit, and the folders must be writable where they are made.
    std::vector<MadePath> made = {{plan.layout.programFolder, true},
                                  {plan.layout.docsFolder, true},
                                  {plan.layout.sketchFolder, true},
                                  {plan.layout.sketchFile, false},
                                  {nativeForm(copy, rules), false}};
    // The main sketch is renamed to the file the layout gives the new program; the other files
    // keep their relative paths. The same function serves the length check and the writing, so the
    // paths checked are the paths made.
    const auto sketchPlace = [&](const std::string& path) {
        return path == shared.mainSketch ? plan.layout.sketchFile
                                         : nativeForm(joinPath(plan.layout.sketchFolder, path, rules), rules);
    };
    for (const auto& [path, item] : shared.sketch)
        made.push_back({sketchPlace(path), item.folder});
    for (const auto& [name, lib] : shared.libraries) {
        made.push_back({nativeForm(joinPath(librariesFolder, name, rules), rules), true});
        for (const auto& [path, item] : lib)
            made.push_back({nativeForm(joinPath(joinPath(librariesFolder, name, rules), path, rules), rules),
                            item.folder});
    }
    if (const auto problem = lengthProblem(made, nativeForm(r.RepertApplis, rules),
                                           nameLimitsFor(plan.layout.programFolder), rules))
        throw Refusal{*problem};
    // The program folder does not exist yet, so write access is tested on the closest folder above
    // it that does, where the first new folder will be made.
    const std::string applis = nearestExistingFolder(plan.layout.programFolder);
    if (const auto why = writeRefusal(toFsPath(applis)))
        refuse(Msg::ImportCannotCreate, quotedPath(applis), *why);
    // These checks matter only when a board-version folder is to be made; an existing one is left
    // as it is.
    if (plan.newBoard) {
        if (const auto problem = lengthProblem({{plan.boardFolder, true}}, nativeForm(r.CartesPath, rules),
                                               nameLimitsFor(plan.boardFolder), rules))
            throw Refusal{*problem};
        const std::string cartes = nearestExistingFolder(plan.boardFolder);
        if (const auto why = writeRefusal(toFsPath(cartes)))
            refuse(Msg::ImportCannotCreate, quotedPath(cartes), *why);
    }

    // The change: the new board version's folder, the program's folders, the sketch and
    // its files, the libraries, the folder's mark, the copy last.
    Change& change = plan.change;
    if (plan.newBoard)
        change.makeFolders(plan.boardFolder);
    change.makeFolders(plan.layout.programFolder);
    change.makeFolders(plan.layout.docsFolder);
    change.makeFolders(plan.layout.sketchFolder);
    // These bits add up to 0755. Files not marked as executable are written without explicit
    // permissions.
    const auto executableBits = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
    const auto addTree = [&](const Tree& tree, const std::function<std::string(const std::string&)>& place,
                             const std::string* profilePath) {
        // In a sorted map a folder's path comes before the paths below it, "src" before "src/a.h",
        // so each folder is queued ahead of its content.
        for (const auto& [path, item] : tree) {
            const std::string target = place(path);
            if (item.folder) {
                change.makeFolders(target);
                continue;
            }
            std::string bytes = item.bytes;
            // Only the sketch's own profile is replaced by the moved text. Libraries pass nullptr,
            // so a sketch.yaml inside a library is copied unchanged.
            if (profilePath && path == *profilePath)
                bytes = movedProfileText(shared, plan.profile, dirMoves);
            if (item.executable)
                change.writeNew(toFsPath(target), std::move(bytes), executableBits);
            else
                change.writeNew(toFsPath(target), std::move(bytes));
        }
    };
    const std::string profilePath(kSketchYaml);
    addTree(shared.sketch, sketchPlace, &profilePath);
    // No libraries folder is made for a program that has no libraries.
    if (!shared.libraries.empty())
        change.makeFolders(librariesFolder);
    for (const auto& [name, lib] : shared.libraries) {
        const std::string folder = joinPath(librariesFolder, name, rules);
        // Queued explicitly because the library's tree holds only what lies below its folder, not
        // the folder itself.
        change.makeFolders(folder);
        addTree(lib, [&](const std::string& path) { return nativeForm(joinPath(folder, path, rules), rules); },
                nullptr);
    }
    if (!r.iconFile.empty())
        change.decorate(plan.layout.programFolder, r.iconFile);
    change.writeNew(toFsPath(copy), copyText, copyPerms);
    // The finished list of steps is checked as a whole while still planning, so a problem it finds
    // becomes a refusal instead of a run that has to be undone.
    if (std::string refused = checkChange(change); !refused.empty())
        throw Refusal{std::move(refused)};
}

} // namespace

// Reports failure through ErrMsg and not by letting these exceptions out. ProfileError and
// FileError are caught here as well, for calls in planAll that do not turn them into a Refusal
// themselves.
ImportPlan planImport(const ImportRequest& request) {
    ImportPlan plan;
    try {
        planAll(request, plan);
    } catch (const Refusal& r) {
        plan.ErrMsg = r.message;
    } catch (const ProfileError& e) {
        plan.ErrMsg = messageText(Msg::ErrorPrefixed, e.what());
    } catch (const FileError& e) {
        plan.ErrMsg = messageText(Msg::ErrorPrefixed, e.what());
    }
    // A refusal can come after steps were queued, as when checkChange objects, so the change is
    // emptied.
    if (!plan.holds())
        plan.change = {};
    return plan;
}

// Gives a title followed by one line for each platform to install. When the plan uses an existing
// board version, toInstall is empty and only the title remains, so this is of use when newBoard is
// set.
std::string installReminder(const ImportPlan& plan) {
    std::string text = messageText(Msg::ImportInstallTitle, plan.boardName);
    for (const ProfilePlatform& p : plan.toInstall)
        text += "\n" + (p.indexUrl.empty()
                            ? messageText(Msg::ImportInstallDefaultIndex, p.vendorArch, p.version)
                            : messageText(Msg::ImportInstallFromIndex, p.vendorArch, p.version,
                                          p.indexUrl));
    return text;
}

ImportOutcome importProgram(const ImportRequest& request) {
    ImportOutcome out;
    std::string lockRefusal;
    // Taken before planning and held until return, so the plan's checks and the run that relies on
    // them happen under the same lock.
    const auto lock = ChangeLock::take(lockRefusal);
    if (!lock) {
        out.message = lockRefusal;
        return out;
    }
    out.plan = planImport(request);
    if (!out.plan.holds()) {
        out.message = out.plan.ErrMsg;
        return out;
    }
    const ChangeRun run = runChange(
        out.plan.change, messageText(Msg::ImportJournalTitle, quotedPath(out.plan.layout.programFolder)));
    // Like the returns above, this leaves out.result at its initial value; only the message tells
    // these cases apart.
    if (run.result == ChangeRun::Result::Refused) {
        out.message = run.message;
        return out;
    }
    if (run.result == ChangeRun::Result::Undone) {
        out.result = ImportOutcome::Result::Undone;
        std::string left;
        // Paths that could not be taken back are gathered so that the user knows what remains on
        // the disk; with none, the shorter message is used.
        for (const std::string& path : run.left)
            left += " " + quotedPath(path);
        out.message = left.empty() ? messageText(Msg::ImportUndone, run.message)
                                   : messageText(Msg::ImportUndoneExcept, run.message, left);
        return out;
    }
    out.result = ImportOutcome::Result::Done;
    // The wording differs for a new board version, whose folder is still without the platforms
    // that installReminder lists.
    out.message = messageText(out.plan.newBoard ? Msg::ImportDoneNewBoard : Msg::ImportDone,
                              quotedPath(request.NomProg), quotedPath(out.plan.layout.programFolder),
                              quotedPath(out.plan.boardName));
    return out;
}

} // namespace orvelin
