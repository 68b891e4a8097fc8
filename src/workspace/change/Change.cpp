#include "workspace/change/Change.h"

#include "workspace/change/ChangeLock.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/files/Trace.h"
#include "workspace/messages/Message.h"
#include "workspace/platform/Decoration.h"
#include "workspace/program/NameLength.h"
#include "workspace/program/Sketch.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

bool somethingAt(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The place a write to p lands on; p itself when its links cannot be read (the write
// then fails, and the plan says so).
fs::path destination(const fs::path& p) {
    try {
        return writeDestination(p);
    } catch (const FileError&) {
        return p;
    }
}

// The run's record of the bytes at file, if it read or wrote them.
std::string* knownBytes(ApplyRun& run, const fs::path& file) {
    for (auto& [path, bytes] : run.known)
        if (path == file)
            return &bytes;
    return nullptr;
}

// What file holds now: read once by the run, then as the run last wrote it.
const std::string& currentBytes(ApplyRun& run, const fs::path& file) {
    if (const std::string* bytes = knownBytes(run, file))
        return *bytes;
    run.known.emplace_back(file, readFileBytes(file));
    return run.known.back().second;
}

// currentBytes, or nothing when there is no file: valid until the run reads or writes
// another file.
const std::string* currentIfThere(ApplyRun& run, const fs::path& file) {
    if (!knownBytes(run, file) && !somethingAt(file))
        return nullptr;
    return &currentBytes(run, file);
}

// Records that this run wrote bytes into file.
void wrote(ApplyRun& run, const fs::path& file, std::string_view bytes) {
    if (std::string* known = knownBytes(run, file))
        known->assign(bytes);
    else
        run.known.emplace_back(file, std::string(bytes));
}

bool findable(const ApplyRun& run, const std::string& bytes) {
    return std::find(run.findable.begin(), run.findable.end(), bytes) != run.findable.end();
}

// The bits of the owner's copy when it takes the IDE's bytes: never wider than either
// file's, and the copy keeps its owner's write bit.
fs::perms ownerCopyBits(fs::perms copy, fs::perms ide) {
    return (copy & ide) | (copy & fs::perms::owner_write);
}

// How a replaced file is named in the trace of its backup: the line when a backup is
// made, the line when the newest one holds its bytes already, and the arguments before
// the backup's path.
struct BackupTrace {
    Msg made;
    Msg already;
    std::vector<std::string> args;
};

// The IDE's file, kept beside itself.
const BackupTrace kIdeBackupTrace{Msg::TraceIdeBackedUp, Msg::TraceIdeAlreadyBackedUp, {}};

std::string backupTraceLine(const BackupTrace& named, bool already, const fs::path& backup) {
    Message line{already ? named.already : named.made, named.args};
    line.args.push_back(shownPath(fromFsPath(backup)));
    return render(line);
}

// Replaces file's bytes, keeping what it held beside it first (once).
void replaceKeeping(const fs::path& file, const std::string& bytes, ApplyRun& run,
                    const BackupTrace& named) {
    const std::string& earlier = currentBytes(run, file);
    const fs::perms earlierPerms = permissionsOf(file);
    if (earlier == bytes)
        return;
    const KeepOutcome kept = keepBesideOnce(file, earlier, earlierPerms, run.when, run.journal);
    trace(backupTraceLine(named, kept.kind == KeepOutcome::Kind::AlreadyBackedUp, kept.path));
    run.journal.replacing(file, earlier, earlierPerms, bytes);
    writeFileAtomic(file, bytes, earlierPerms);
    wrote(run, file, bytes);
}

// Why a file cannot be replaced in place, asked as the write will ask it.
struct ReplaceRefusal {
    bool readOnly = false; // the file lacks its owner's write bit
    std::string why;       // otherwise: what stands against the write
};

std::optional<ReplaceRefusal> replaceRefusal(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (fs::is_directory(status))
        return ReplaceRefusal{false, messageText(Msg::ReasonIsAFolder)};
    if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return ReplaceRefusal{true, {}};
    if (fs::exists(status))
        if (auto why = writeRefusal(file))
            return ReplaceRefusal{false, *why};
    if (auto why = writeRefusal(folderOf(file)))
        return ReplaceRefusal{false, *why};
    return std::nullopt;
}

std::optional<std::string> backupLengthProblem(const fs::path& file) {
    const std::string folder = fromFsPath(folderOf(file));
    const std::string backup =
        fromFsPath(folderOf(file) / toFsPath(longestBackupName(fromFsPath(file.filename()))));
    return lengthProblem({{backup, false}}, folder, nameLimitsFor(folder), hostRules());
}

// A place a folder or a new file is made at: its name, and every name above it still
// to make, must fit the file system that will hold it.
std::optional<std::string> madeLengthProblem(const fs::path& path, bool folder) {
    const std::string existing = nearestExistingFolder(fromFsPath(folderOf(path)));
    return lengthProblem({{fromFsPath(path), folder}}, existing, nameLimitsFor(existing),
                         hostRules());
}

std::string sameFileRefusal(const std::string& first, const std::string& second) {
    return messageText(Msg::SameFileTwice, quotedPath(first), quotedPath(second));
}

// How a Replace names its file in its refusals (each with the file's quoted path) and
// in its backup's trace.
struct ReplacedWords {
    Msg notAFile;
    Msg readOnly;
    Msg cannotReplace; // and why
    BackupTrace backup;
};

ReplacedWords replacedWords(const effect::Replace& e) {
    switch (e.role) {
    case effect::Replace::Role::ProgramCopy:
        break;
    case effect::Replace::Role::File:
        return {Msg::ReplacedFileNotAFile,
                Msg::ReplacedFileReadOnly,
                Msg::ReplacedFileCannotReplace,
                {Msg::TraceFileBackedUp, Msg::TraceFileAlreadyBackedUp, {quotedPath(e.shown)}}};
    }
    return {Msg::CopyNotAFile,
            Msg::CopyReadOnly,
            Msg::CopyCannotReplace,
            {Msg::TraceCopyBackedUp, Msg::TraceCopyAlreadyBackedUp, {}}};
}

} // namespace

namespace effect {

// MakeFolder

std::optional<std::string> MakeFolder::refusal() const {
    return madeLengthProblem(path, true);
}

void MakeFolder::apply(ApplyRun& run) const {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return;
    run.journal.makingFolder(path);
    makeFolder(path);
}

// WriteNew

std::optional<std::string> WriteNew::refusal() const {
    return madeLengthProblem(path, false);
}

std::vector<WrittenFile> WriteNew::writes(const Change&) const {
    return {{path, fromFsPath(path)}};
}

void WriteNew::apply(ApplyRun& run) const {
    // Something put at its name meanwhile makes the write fail: it is not this run's,
    // and nothing is recorded for it.
    if (!somethingAt(path))
        run.journal.makingFile(path, bytes);
    writeFileNew(path, bytes, perms);
}

// Replace

std::optional<std::string> Replace::refusal() const {
    const ReplacedWords words = replacedWords(*this);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return messageText(words.notAFile, quotedPath(shown));
    // Published as it stands: nothing is written into it. The bytes the plan read are
    // compared where they are, not copied (a configuration may be megabytes).
    std::string readNow;
    if (!read) {
        try {
            readNow = readFileBytes(path);
        } catch (const FileError& err) {
            return messageText(Msg::ErrorPrefixed, err.what());
        }
    }
    if ((read ? *read : readNow) == bytes)
        return std::nullopt;
    if (auto refused = replaceRefusal(path))
        return refused->readOnly
                   ? messageText(words.readOnly, quotedPath(shown))
                   : messageText(words.cannotReplace, quotedPath(shown), refused->why);
    return backupLengthProblem(path);
}

std::vector<WrittenFile> Replace::writes(const Change&) const {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return {};
    return {{path, shown}};
}

void Replace::apply(ApplyRun& run) const {
    std::string earlier = currentBytes(run, path);
    if (earlier != bytes)
        for (const std::string& line : traces)
            trace(line);
    run.findable.push_back(std::move(earlier));
    replaceKeeping(path, bytes, run, replacedWords(*this).backup);
    run.findable.push_back(bytes);
}

// KeepIdeFile

std::optional<std::string> KeepIdeFile::refusal() const {
    if (!keep.ideBytes || *keep.ideBytes == incoming)
        return std::nullopt;
    return backupLengthProblem(keep.owner ? *keep.owner : path);
}

std::vector<WrittenFile> KeepIdeFile::writes(const Change& change) const {
    if (!keep.ideBytes || *keep.ideBytes == incoming || !keep.owner)
        return {};
    // The owner's copy that this change replaces next is written twice on purpose: the
    // IDE's bytes first, then the program's.
    const bool replacedNext =
        std::any_of(change.effects.begin(), change.effects.end(), [&](const FileEffect& o) {
            const auto* replace = std::get_if<Replace>(&o);
            return replace && samePlace(fromFsPath(replace->path), fromFsPath(*keep.owner));
        });
    if (replacedNext)
        return {};
    return {{*keep.owner, ownerShown}};
}

void KeepIdeFile::apply(ApplyRun& run) const {
    KeepOutcome outcome;
    const std::string* const found = currentIfThere(run, path);
    if (!found) {
        run.kept = outcome;
        return;
    }
    // Kept whole below, whatever the run reads next (the owner's copy).
    const std::optional<std::string> current = *found;
    outcome.kind = KeepOutcome::Kind::Unchanged;
    // Published again, or already kept by this run (a copy's earlier bytes).
    if (*current == incoming || findable(run, *current)) {
        run.kept = outcome;
        run.findable.push_back(*current);
        return;
    }

    if (keep.owner && keep.ideBytes == current) {
        // The owner found when the change was planned, as long as the file is what was
        // read.
        const fs::path copy = *keep.owner;
        outcome.path = copy;
        outcome.earlierBytes = currentBytes(run, copy);
        outcome.earlierPerms = permissionsOf(copy);
        if (outcome.earlierBytes != *current) {
            const KeepOutcome earlier = keepBesideOnce(copy, outcome.earlierBytes,
                                                       outcome.earlierPerms, run.when, run.journal);
            outcome.earlierBackup = earlier.path;
            outcome.earlierBackupMade = earlier.kind == KeepOutcome::Kind::BackedUp;
            run.journal.replacing(copy, outcome.earlierBytes, outcome.earlierPerms, *current);
            writeFileAtomic(copy, *current,
                            ownerCopyBits(outcome.earlierPerms, permissionsOf(path)));
            wrote(run, copy, *current);
            outcome.kind = KeepOutcome::Kind::IntoProgram;
            trace(messageText(Msg::TraceOwnerCopyBackedUp, shownPath(fromFsPath(copy)),
                              shownPath(fromFsPath(earlier.path))));
            trace(messageText(Msg::TraceIdeIntoCopy, shownPath(fromFsPath(copy))));
        }
    } else {
        outcome = keepBesideOnce(path, *current, permissionsOf(path), run.when, run.journal);
        trace(backupTraceLine(kIdeBackupTrace, outcome.kind != KeepOutcome::Kind::BackedUp,
                              outcome.path));
    }
    run.kept = outcome;
    // Whatever the IDE's file holds is now also in its owner's copy, in a backup, or is
    // what is published.
    run.findable.push_back(*current);
}

// Publish

std::optional<std::string> Publish::refusal() const {
    if (auto refused = replaceRefusal(path))
        return refused->readOnly ? messageText(Msg::IdeConfigReadOnly, quotedPath(fromFsPath(path)))
                                 : messageText(Msg::IdeConfigCannotReplace,
                                               quotedPath(fromFsPath(path)), refused->why);
    return std::nullopt;
}

std::vector<WrittenFile> Publish::writes(const Change&) const {
    return {{path, shown}};
}

void Publish::apply(ApplyRun& run) const {
    const std::string* const current = currentIfThere(run, path);
    if (!current) {
        std::error_code ec;
        if (!fs::is_directory(folderOf(path), ec))
            throw FileError(
                messageText(Msg::PublishFolderMissing, quotedPath(fromFsPath(folderOf(path)))));
        run.journal.makingFile(path, bytes);
        writeFileNew(path, bytes, newPerms);
        wrote(run, path, bytes);
    } else if (*current != bytes) {
        if (!findable(run, *current)) {
            replaceKeeping(path, bytes, run, kIdeBackupTrace);
        } else {
            run.journal.replacing(path, *current, permissionsOf(path), bytes);
            writeFileAtomic(path, bytes);
            wrote(run, path, bytes);
        }
    }
}

// Decorate

void Decorate::apply(ApplyRun& run) const {
#ifdef _WIN32
    set_folder_icon_windows(folder, icon, &run.journal);
#else
    set_folder_icon_linux(folder, icon, &run.journal);
#endif
}

} // namespace effect

void Change::makeFolders(const std::string& folder) {
    std::vector<fs::path> missing;
    fs::path target = toFsPath(folder).lexically_normal();
    if (!target.has_filename() && target.has_parent_path() && target != target.root_path())
        target = target.parent_path();
    for (fs::path p = target; !p.empty();) {
        if (somethingAt(p))
            break;
        missing.push_back(p);
        const fs::path parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    // Already planned by an earlier effect of this change.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const bool planned = std::any_of(effects.begin(), effects.end(), [&](const FileEffect& e) {
            const auto* folder = std::get_if<effect::MakeFolder>(&e);
            return folder && folder->path == *it;
        });
        if (!planned)
            effects.push_back(effect::MakeFolder{*it});
    }
}

void Change::writeNew(const fs::path& file, std::string bytes, std::optional<fs::perms> perms) {
    effects.push_back(effect::WriteNew{file, std::move(bytes), perms});
}

void Change::replace(const fs::path& file, std::string bytes, std::vector<std::string> traces,
                     std::optional<std::string> read) {
    effects.push_back(effect::Replace{destination(file), fromFsPath(file), std::move(bytes),
                                      effect::Replace::Role::ProgramCopy, std::move(traces),
                                      std::move(read)});
}

void Change::replaceFile(const fs::path& file, std::string bytes) {
    effects.push_back(effect::Replace{
        destination(file), fromFsPath(file), std::move(bytes), effect::Replace::Role::File, {},
        std::nullopt});
}

void Change::keepIdeFile(const KeepPlan& keep, std::string incoming) {
    effect::KeepIdeFile k{destination(keep.ideFile), std::move(incoming), keep, {}};
    if (k.keep.owner) {
        // A copy that cannot take the IDE's bytes is not changed: they go beside the
        // IDE's file.
        const fs::path owner = destination(*k.keep.owner);
        k.ownerShown = fromFsPath(*k.keep.owner);
        if (ownerCopyWritable(owner))
            k.keep.owner = owner;
        else
            k.keep.owner.reset();
    }
    effects.push_back(std::move(k));
}

void Change::publish(const KeepPlan& keep, std::string bytes, fs::perms newPerms) {
    effects.push_back(effect::Publish{destination(keep.ideFile), fromFsPath(keep.ideFile),
                                      std::move(bytes), newPerms});
}

void Change::decorate(const std::string& folder, const std::string& icon) {
    effects.push_back(effect::Decorate{folder, icon});
}

std::optional<std::string> ownCopyRefusal(const fs::path& copy, const std::string& programFolder,
                                          const std::string& repertApplis,
                                          const fs::path& ideFile) {
    const std::string shown = fromFsPath(copy);
    const std::string cwd = currentFolder();
    const std::string resolved = resolvedPath(shown, cwd);
    const auto refusal = [&](const std::string& other) { return sameFileRefusal(shown, other); };
    if (samePlace(resolved, resolvedPath(fromFsPath(ideFile), cwd)))
        return refusal(fromFsPath(ideFile));
    const std::string own = fromFsPath(toFsPath(programFolder) / copy.filename());
    if (!repertApplis.empty() && placeInside(resolved, repertApplis) &&
        !samePlace(resolved, resolvedPath(own, cwd)))
        return refusal(nativeForm(resolved, hostRules()));
    return std::nullopt;
}

bool ownerCopyWritable(const fs::path& copy) {
    std::error_code ec;
    const auto status = fs::status(copy, ec);
    if (!fs::is_regular_file(status) ||
        (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return false;
    return !writeRefusal(copy) && !writeRefusal(folderOf(copy));
}

std::optional<std::string> twoWritesOfOneFile(const Change& change) {
    struct Claimed {
        std::string resolved;
        std::string shown;
    };
    std::vector<Claimed> claimed;
    const std::string cwd = currentFolder();
    for (const FileEffect& e : change.effects) {
        const auto written = std::visit([&](const auto& x) { return x.writes(change); }, e);
        for (const WrittenFile& w : written) {
            const std::string resolved = resolvedPath(fromFsPath(w.place), cwd);
            for (const Claimed& c : claimed)
                if (c.shown != w.shown && samePlace(c.resolved, resolved))
                    return sameFileRefusal(c.shown, w.shown);
            claimed.push_back({resolved, w.shown});
        }
    }
    return std::nullopt;
}

std::string checkChange(const Change& change) {
    for (const FileEffect& e : change.effects)
        if (auto refused = std::visit([](const auto& x) { return x.refusal(); }, e))
            return *refused;
    return twoWritesOfOneFile(change).value_or("");
}

KeepOutcome applyChange(const Change& change, Journal& journal, const std::tm& when) {
    ApplyRun run{journal, when, {}, {}, {}};
    for (const FileEffect& e : change.effects)
        std::visit([&](const auto& x) { x.apply(run); }, e);
    return run.kept;
}

ChangeRun runChange(const Change& change, const std::string& what) {
    ChangeRun run;
    const auto lock = ChangeLock::take(run.message);
    if (!lock) {
        run.result = ChangeRun::Result::Refused;
        return run;
    }
    std::unique_ptr<Journal> journal;
    try {
        journal = lock->journal(what);
        run.kept = applyChange(change, *journal, localTimeNow());
        journal->keep();
    } catch (const std::exception& e) {
        run.result = ChangeRun::Result::Undone;
        run.message = e.what();
        if (journal)
            run.left = journal->revert();
    }
    return run;
}

} // namespace orvelin
