#pragma once
// What the change engine keeps before it writes over a file, and the names it keeps it
// under.
//
// Before a program's configuration replaces the IDE's own file, whatever that file
// holds and no program keeps is kept: the IDE writes every change of its Preferences
// into its own file, not into the copy of the program it works on.
//
// The IDE's file belongs to a program only when that program's copy names the same
// `directories` -> `data` and `user` as the IDE's file: only then are the IDE's changes
// that program's own, and written into its copy (whose earlier bytes are kept beside it
// first). Any other IDE file, or one whose owner's copy is read-only, is kept beside
// itself. A backup is not made again when the newest backup beside the file holds the
// same bytes, and no backup name is ever refused for being taken. The engine
// (Change.h) makes these writes, each recorded in its journal.
//
// Backup names are written and read here only: "<name>.sauvegarde-AAAAMMJJ-HHMMSS",
// then "-n" for the n-th made under the same stamp.

#include "workspace/config/IdeConfig.h"
#include "workspace/files/Journal.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// A program's copy that the step has read and parsed already: the owner's check takes
// its directories from here rather than reading the file again.
struct ReadCopy {
    std::filesystem::path path;
    const ConfigDirectories* directories = nullptr;
};

// The same from the IDE's file as the step read and parsed it; known: a copy the step
// read already, when the owner is that copy. A copy that holds the IDE's very bytes (as
// a publication leaves it) names the IDE's folders, and is not parsed again.
std::optional<std::filesystem::path> owningProgramCopy(const ParsedConfig& ide,
                                                       const std::string& repertApplis,
                                                       const std::string& yamlName,
                                                       const std::string& cwd,
                                                       const ReadCopy& known = {});

// The name of a backup of the file yamlName made at local time `when`:
// "<yamlName>.sauvegarde-AAAAMMJJ-HHMMSS", and for the n-th backup made under the same
// stamp (n >= 2, the same second or a local time that repeats) "…-HHMMSS-n".
std::string backupName(const std::string& yamlName, const std::tm& when, int n = 1);

// What a backup name of a file named `name` says: its stamp's text ("AAAAMMJJ-HHMMSS")
// and its number (1 without "-n"), which order the backups; nothing for any other name.
std::optional<std::pair<std::string, long>> backupNameOrder(const std::string& entry,
                                                            const std::string& name);

// The longest backup name of a file named name: what the plan measures.
std::string longestBackupName(const std::string& name);

// The path of the newest backup of file beside it (by the stamp and number of its
// name), if any.
std::optional<std::filesystem::path> newestBackup(const std::filesystem::path& file);

// Every backup of file beside it (regular files named as its backups), oldest first by
// the stamp and number of their names: the last is newestBackup.
std::vector<std::filesystem::path> backupsOf(const std::filesystem::path& file);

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

// What the step read of the IDE's file, once: its bytes (nothing: there is no file) and
// their document when they could be read as a configuration.
struct IdeFileRead {
    std::optional<std::string> bytes;
    std::optional<ParsedConfig> config;
};

// Reads the IDE's file once and parses it once (a file that cannot be parsed is read
// all the same: it is kept as it is). Throws FileError when it is there but cannot be
// read.
IdeFileRead readIdeFile(const std::filesystem::path& ideFile);

// planKeep from the IDE's file as the step read it; known: a copy the step read already.
KeepPlan planKeep(const std::filesystem::path& ideFile, const IdeFileRead& read,
                  const std::string& repertApplis, const std::string& yamlName,
                  const ReadCopy& known = {});

// What a keep step did.
struct KeepOutcome {
    enum class Kind {
        NoIdeFile,       // nothing to keep
        Unchanged,       // the IDE's file equals what is published, or its owner's copy
        IntoProgram,     // written over the copy of the program that owns it (path)
        BackedUp,        // kept beside the file (path)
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
};

// Keeps bytes of file beside it under a new backup name (backupName of its file name,
// `when` or, when the newest backup's stamp is not earlier, one second after it) with
// the bits perms, unless the newest backup already holds them: BackedUp with the new
// backup's path, or AlreadyBackedUp with the newest one's. Records what it makes in
// journal. Throws FileError when it cannot be written.
KeepOutcome keepBesideOnce(const std::filesystem::path& file, const std::string& bytes,
                           std::filesystem::perms perms, const std::tm& when, Journal& journal);

// The local time now, which backups are stamped with.
std::tm localTimeNow();

} // namespace orvelin
