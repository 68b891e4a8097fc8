/*
 * Reads which board versions and programs exist and which version each configuration names, then
 * uses the same reading to decide whether a version may go to the trash. readOverview indexes the
 * versions by folded name, so that each program found afterwards can be added to its version's
 * users. trashBoardVersion takes the change lock, runs readOverview again, compares places with
 * links resolved, and only then moves the folder. A failed listing is kept as a text in the
 * overview, where it leads to a refusal.
 */
#include "workspace/overview/Overview.h"

#include "workspace/change/ChangeLock.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"
#include "workspace/operations/Moving.h"
#include "workspace/overview/Trash.h"
#include "workspace/program/Boards.h"
#include "workspace/program/Sketch.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// Below this depth the applications folder is not searched for nested programs.
constexpr int kMaxProgramDepth = 8;

// The names of the folders (links to folders included when followLinks) in folder.
std::vector<std::pair<std::string, bool>> folderEntries(const fs::path& folder,
                                                        std::error_code& ec) {
    std::vector<std::pair<std::string, bool>> names; // name, is a link
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // is_directory follows links, so a link to a folder passes and is told apart by the pair's
        // second member. A failed test goes to entryError and skips this entry alone, while ec
        // keeps the state of the listing.
        if (!it->is_directory(entryError))
            continue;
        names.emplace_back(fromFsPath(it->path().filename()), it->is_symlink(entryError));
    }
    return names;
}

// Looks at the entry itself and not at a link's target, so a dangling link still counts as
// present.
bool entryAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Walks depth first and appends to found. A folder holding yamlName ends its branch, so a program
// nested in another is not listed. The local ec goes no further: a subfolder that cannot be listed
// raises no error.
void searchPrograms(const fs::path& folder, const std::string& prefix, const std::string& yamlName,
                    int depth, std::vector<std::string>& found) {
    std::error_code ec;
    for (const auto& [name, isLink] : folderEntries(folder, ec)) {
        const fs::path sub = folder / toFsPath(name);
        // At the top the name stands alone, as "Blink"; under prefix "Lab" it becomes "Lab/Blink".
        const std::string program = prefix.empty() ? name : prefix + "/" + name;
        // A link is tested for the file but not searched, so a cycle of symbolic links cannot trap
        // the walk.
        if (entryAt(sub / toFsPath(yamlName)))
            found.push_back(program);
        else if (!isLink && depth < kMaxProgramDepth)
            searchPrograms(sub, program, yamlName, depth + 1, found);
    }
}

std::string listingError(Msg what, const std::string& folder, const std::error_code& ec) {
    return messageText(Msg::CannotReadFolder, messageText(what), quotedPath(folder),
                       ec == std::errc::no_such_file_or_directory
                           ? messageText(Msg::ReasonFolderNotFound)
                           : systemReason(ec));
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

} // namespace

// Reduces the five kinds of reading to four: a missing copy and a copy without data both become
// None.
BoardVersionUse boardVersionUse(const std::string& file, const std::string& cartesPath) {
    // The same reading as the line under the name question, so both always agree.
    const BoardVersionRead read = readBoardVersion(file, cartesPath);
    BoardVersionUse use;
    use.shown = boardVersionShown(read);
    switch (read.kind) {
    case BoardVersionRead::Kind::NoCopy:
    case BoardVersionRead::Kind::NoData:
        use.kind = BoardVersionUse::Kind::None;
        break;
    case BoardVersionRead::Kind::Unreadable:
        use.kind = BoardVersionUse::Kind::Unreadable;
        break;
    case BoardVersionRead::Kind::Inside:
    case BoardVersionRead::Kind::Outside:
        // A path outside the board-versions folder shows as written: a relative one is
        // taken, as the line shows it, for a version's folder and its components.
        if (read.kind == BoardVersionRead::Kind::Outside && isAbsolute(use.shown, hostRules())) {
            use.kind = BoardVersionUse::Kind::Outside;
        } else {
            // A path inside the board-versions folder, its components joined by "/": the
            // version is the folder it lies in.
            use.kind = BoardVersionUse::Kind::Inside;
            // Without a "/" find returns npos and substr keeps the whole text: "v2/data" gives
            // "v2", and "v2" stays "v2".
            use.version = use.shown.substr(0, use.shown.find('/'));
        }
        break;
    }
    return use;
}

std::string platformsText(const std::vector<InstalledPlatform>& platforms) {
    if (platforms.empty())
        return messageText(Msg::NoPlatformInstalled);
    std::vector<std::string> texts;
    for (const InstalledPlatform& p : platforms)
        texts.push_back(p.vendor + ":" + p.architecture + " " + p.version);
    // The finished texts are compared byte by byte, so for one platform "1.10.0" comes before
    // "1.9.0".
    std::sort(texts.begin(), texts.end());
    return joinedNames(texts);
}

std::vector<std::string> findPrograms(const std::string& repertApplis, const std::string& yamlName,
                                      std::string& error) {
    std::vector<std::string> found;
    std::error_code ec;
    const fs::path root = toFsPath(repertApplis);
    if (repertApplis.empty()) {
        error = messageText(Msg::NoApplicationsFolder);
        return found;
    }
    // The names are dropped here: this listing only tells whether the root can be read, since
    // searchPrograms reports no error of its own.
    folderEntries(root, ec);
    if (ec) {
        error = listingError(Msg::ApplicationsFolder, repertApplis, ec);
        return found;
    }
    // Depth 1 lists the root's direct entries, so a program's name has at most eight components.
    searchPrograms(root, "", yamlName, 1, found);
    std::sort(found.begin(), found.end());
    return found;
}

// The order matters: versions first, then programs, then the IDE's configuration, because the last
// two write into overview.versions through byName. A listing that fails leaves its error text and
// the rest is still read.
Overview readOverview(const OverviewRequest& r) {
    const PathRules rules = hostRules();
    Overview overview;

    std::vector<std::string> names;
    try {
        names = listBoardVersions(r.CartesPath);
    } catch (const std::exception& e) {
        overview.versionsError = e.what();
    }
    std::sort(names.begin(), names.end());
    // Maps a folded name to a position in overview.versions. Positions stay valid while the vector
    // grows, which pointers to its elements would not. If two names fold to the same key, the
    // later one wins.
    std::map<std::string, std::size_t> byName;
    for (const auto& name : names) {
        BoardVersionEntry entry;
        entry.name = name;
        entry.folder = nativeForm(joinPath(r.CartesPath, name, rules), rules);
        std::error_code ec;
        entry.isLink = fs::is_symlink(fs::symlink_status(toFsPath(entry.folder), ec));
        entry.platforms = installedPlatforms(entry.folder);
        // As the file system compares names: without case on Windows.
        byName[foldCase(name, rules)] = overview.versions.size();
        overview.versions.push_back(std::move(entry));
    }

    // Names arrive sorted, so each version's users are sorted too. When the listing fails the
    // result is empty and the loop does nothing.
    for (const auto& name : findPrograms(r.RepertApplis, r.YamlName, overview.programsError)) {
        ProgramEntry program;
        program.name = name;
        program.folder = nativeForm(joinPath(r.RepertApplis, name, rules), rules);
        program.use = boardVersionUse(joinPath(program.folder, r.YamlName, rules), r.CartesPath);
        program.newestSketch = newestSketchFolder(joinPath(program.folder, "Docs", rules), name);
        // A copy may name a version that is not among those listed; the lookup then finds nothing
        // and the program is still shown, as the user of none.
        if (program.use.kind == BoardVersionUse::Kind::Inside)
            if (const auto it = byName.find(foldCase(program.use.version, rules));
                it != byName.end())
                overview.versions[it->second].users.push_back(name);
        overview.programs.push_back(std::move(program));
    }

    if (!r.YamlFile.empty()) {
        overview.ide = boardVersionUse(r.YamlFile, r.CartesPath);
        if (overview.ide.kind == BoardVersionUse::Kind::Inside)
            if (const auto it = byName.find(foldCase(overview.ide.version, rules));
                it != byName.end())
                overview.versions[it->second].namedByIde = true;
    }
    return overview;
}

namespace {

// The `data` folder a configuration names, as written; nothing when it names none or
// cannot be read.
std::optional<std::string> dataFolderOf(const std::string& file) {
    try {
        return readConfigDirectories(readFileBytes(toFsPath(file))).data;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether a configuration's `data` lies in folder, links resolved on both sides, as the
// core compares places everywhere: a copy may name the version through a link.
bool namesFolder(const std::string& file, const std::string& folder) {
    const auto data = dataFolderOf(file);
    return data && !data->empty() && placeInside(*data, folder);
}

} // namespace

// The refusals come in a fixed order: no lock, version not found, used by programs, named by the
// IDE, programs not listable. Each returns with done false and a message before the version's
// folder is touched.
TrashVersionOutcome trashBoardVersion(const OverviewRequest& request, const std::string& version) {
    TrashVersionOutcome outcome;
    // No program can be made on the version or moved to it between the check and the
    // move: both happen under the change lock.
    std::string busy;
    const auto lock = ChangeLock::take(busy);
    if (!lock) {
        outcome.message = busy;
        return outcome;
    }
    const Overview overview = readOverview(request);
    // Names are compared exactly, without the folding used for byName, so version must be spelled
    // as readOverview lists it.
    const auto it = std::find_if(overview.versions.begin(), overview.versions.end(),
                                 [&](const BoardVersionEntry& e) { return e.name == version; });
    if (it == overview.versions.end()) {
        outcome.message =
            overview.versionsError.empty()
                ? messageText(Msg::TrashVersionGone, version)
                : messageText(Msg::TrashVersionGoneWhy, version, overview.versionsError);
        return outcome;
    }
    const PathRules rules = hostRules();
    // readOverview matched programs by the version's name. This pass compares resolved places, so
    // a copy that reaches the folder through a link counts too. Programs already listed are
    // skipped, which keeps a name from appearing twice in the message.
    std::vector<std::string> users = it->users;
    for (const ProgramEntry& program : overview.programs)
        if (std::find(users.begin(), users.end(), program.name) == users.end() &&
            namesFolder(joinPath(program.folder, request.YamlName, rules), it->folder))
            users.push_back(program.name);
    std::sort(users.begin(), users.end());
    if (!users.empty()) {
        outcome.message = messageText(users.size() == 1 ? Msg::TrashVersionUsedByOne
                                                        : Msg::TrashVersionUsedByMany,
                                      version, joinedNames(users));
        return outcome;
    }
    // namedByIde rests on the version's name, the second test on resolved places, as for the
    // programs.
    if (it->namedByIde || (!request.YamlFile.empty() && namesFolder(request.YamlFile, it->folder))) {
        outcome.message = messageText(Msg::TrashVersionNamedByIde, version);
        return outcome;
    }
    // If the applications folder could not be listed, the users are unknown rather than none, so
    // the version stays. An unset applications folder ends here as well.
    if (!overview.programsError.empty()) {
        outcome.message = messageText(Msg::TrashVersionProgramsUnknown, overview.programsError);
        return outcome;
    }
    TrashOutcome trashed;
    // Declared outside the try so that the handler can still revert it; it stays null where the
    // trash is not journaled.
    std::unique_ptr<Journal> journal;
    try {
        if (trashIsJournaled())
            journal = lock->journal(messageText(Msg::TrashJournalTitle, version));
        trashed = moveToTrash(it->folder, journal.get());
        // The result decides, not the absence of an exception: moveToTrash can return normally
        // with done false, and the steps it recorded are then taken back.
        if (journal && trashed.done)
            journal->keep();
        else if (journal)
            journal->revert();
    } catch (const std::exception& e) {
        // Whatever the run did is taken back: the version stays where it was.
        if (journal)
            journal->revert();
        // Should keep() throw, done is already true from the move, so it is cleared before the
        // outcome is read from it.
        trashed.done = false;
        trashed.message = e.what();
    }
    outcome.done = trashed.done;
    outcome.message = trashed.done ? messageText(Msg::TrashVersionDone, version)
                                   : messageText(Msg::TrashVersionFailed, version, trashed.message);
    return outcome;
}

} // namespace orvelin
