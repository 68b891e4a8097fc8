#pragma once
// Before a program's configuration replaces the IDE's own file, whatever that file
// holds and no program keeps is kept: the IDE writes every change of its Preferences
// into its own file, not into the copy of the program it works on.
//
// The IDE's file belongs to a program only when that program's copy names the same
// `directories` -> `data` and `user` as the IDE's file: only then are the IDE's changes
// that program's own, and written into its copy (whose earlier bytes are kept beside it
// first). Any other IDE file, or one whose owner's copy is read-only, is kept beside
// itself. A backup is not made again when the newest backup beside the file holds the
// same bytes, and no backup name is ever refused for being taken. The writes go through
// the change engine (change/Change.h), whose journal undoKeep takes back.

#include "workspace/files/Journal.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

// The copy of the program that owns a configuration: its `directories` -> `user`, in
// absolute normalised form (relative to cwd), names a folder inside repertApplis (at
// any depth) that holds a file named yamlName, and that file names the same `data` and
// the same `user` as the configuration (absolute normalised, links resolved, without
// case on Windows). Nothing when the text cannot be read as a configuration, names no
// such folder, or the copy there names other folders.
std::optional<std::filesystem::path> owningProgramCopy(std::string_view ideBytes,
                                                       const std::string& repertApplis,
                                                       const std::string& yamlName,
                                                       const std::string& cwd);

// The name of a backup of the file yamlName made at local time `when`:
// "<yamlName>.sauvegarde-AAAAMMJJ-HHMMSS", and for the n-th backup made under the same
// stamp (n >= 2, the same second or a local time that repeats) "…-HHMMSS-n".
std::string backupName(const std::string& yamlName, const std::tm& when, int n = 1);

// When the IDE's file, links resolved, lies inside the applications folder or the
// board-versions folder (publishing would go through it into a program's or a board's
// files): the French refusal naming the file and where it leads. Nothing otherwise.
std::optional<std::string> ideFileIntoWorkspace(const std::filesystem::path& ideFile,
                                                const std::string& repertApplis,
                                                const std::string& cartesPath);

// What the keep step found, read before anything of the program to publish is made or
// changed: so the program being created is never taken for the owner.
struct KeepPlan {
    std::filesystem::path ideFile;
    std::optional<std::string> ideBytes;        // nothing: there is no IDE file
    std::optional<std::filesystem::path> owner; // owningProgramCopy of ideBytes
};

// Reads the IDE's file and its owner; writes nothing. Throws FileError when the file
// is there but cannot be read.
KeepPlan planKeep(const std::filesystem::path& ideFile, const std::string& repertApplis,
                  const std::string& yamlName);

struct KeepOutcome {
    enum class Kind {
        NoIdeFile,       // nothing to keep
        Unchanged,       // the IDE's file equals what is published, or its owner's copy
        IntoProgram,     // written over the copy of the program that owns it (path)
        BackedUp,        // kept beside the IDE's file (path)
        AlreadyBackedUp, // a backup with the same bytes was already there (path)
    };
    Kind kind = Kind::NoIdeFile;
    std::filesystem::path path;

    // IntoProgram: the copy's earlier bytes and bits, and their backup beside the copy
    // (made by this run, or one with the same bytes found there).
    std::string earlierBytes;
    std::filesystem::perms earlierPerms = std::filesystem::perms::none;
    std::filesystem::path earlierBackup;
    bool earlierBackupMade = false;

    // What the keep step changed, to take it back (undoKeep).
    std::shared_ptr<Journal> journal;
};

// Keeps what publishing `incoming` over the IDE's file would lose. When the file is
// the planned owner's (its bytes are still those planned), the owner's copy can be
// written and differs, the copy's bytes are kept beside it (backupName of its file
// name, its bits), then the IDE's bytes are written over the copy with the bits both
// files share, the copy's owner write bit kept. Otherwise it is kept beside itself
// under backupName (its own bits). A backup is not made when the newest one there holds
// the same bytes. Each write is made in
// one step, and a trace line names it. Throws FileError when what must be kept cannot
// be written: then nothing was changed, and nothing may be published.
KeepOutcome keepIdeConfig(const KeepPlan& plan, std::string_view incoming, const std::tm& when);

// planKeep then keepIdeConfig, for a publication that makes nothing first.
KeepOutcome keepIdeConfig(const std::filesystem::path& ideFile, std::string_view incoming,
                          const std::string& repertApplis, const std::string& yamlName,
                          const std::tm& when);

// Takes back what keepIdeConfig did (when what followed failed): the owner's copy gets
// its earlier bytes and bits again, and the backups made by it are removed. Returns
// what could not be put back (UTF-8 paths).
std::vector<std::string> undoKeep(const KeepOutcome& outcome) noexcept;

// Keeps bytes beside file, under backupName(its file name, when) with the permission
// bits perms, unless the newest backup of file holds the same bytes already: BackedUp
// with the new backup's path, or AlreadyBackedUp with the newest one's. Throws
// FileError when it cannot be written.
KeepOutcome keepBeside(const std::filesystem::path& file, std::string_view bytes,
                       std::filesystem::perms perms, const std::tm& when);

// The local time now, for keepIdeConfig.
std::tm localTimeNow();

} // namespace orvelin
