#pragma once
// The one way the core changes files. An operation (creating, reopening, moving a
// program) describes what it does as an ordered list of file effects, with every path
// resolved once; the plan checks each effect the way its write will meet it, so that a
// refusal changes nothing; apply runs the effects with one journal, and a late failure
// takes the journal back, newest first.
//
// One rule for replacing: bytes are never written over unless they can be found
// elsewhere afterwards. Before a file is replaced by other bytes, its bytes are kept:
// into the owner's copy (the IDE's file) or as a backup beside it, unless the newest
// backup beside it holds them already, so that the newest backup is always the state
// before the last change.

#include "workspace/files/Journal.h"
#include "workspace/operations/KeepIdeConfig.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvelin {

struct FileEffect {
    enum class Kind {
        MakeFolder,  // a folder that is not there yet (path)
        WriteNew,    // a new file (path, bytes, perms)
        Replace,     // a program's copy given new bytes (path, bytes); its bits kept
        KeepIdeFile, // what the IDE's file (path) holds, kept before it is published over
        Publish,     // a copy's bytes written over the IDE's file (path, bytes)
        Decorate,    // the program folder (path) marked with the icon
    };
    Kind kind = Kind::MakeFolder;
    std::filesystem::path path; // the place written, links followed
    std::string shown;          // the path as the user knows it, for messages
    std::string bytes;          // WriteNew, Replace, Publish; KeepIdeFile: what is published
    std::optional<std::filesystem::perms> perms; // WriteNew; Publish: a new IDE file's bits
    KeepPlan keep;                               // KeepIdeFile: the IDE's file and its owner
    std::string ownerShown;                      // KeepIdeFile: the owner's copy as named
    std::string icon;                            // Decorate
    std::vector<std::string> traces;             // lines traced once the effect is made
};

FileEffect fileEffect(FileEffect::Kind kind, std::filesystem::path path, std::string shown,
                      std::string bytes = {});

struct Change {
    std::vector<FileEffect> effects;

    // MakeFolder for folder and each missing folder above it, parents first.
    void makeFolders(const std::string& folder);
    void writeNew(const std::filesystem::path& file, std::string bytes,
                  std::optional<std::filesystem::perms> perms = std::nullopt);
    void replace(const std::filesystem::path& file, std::string bytes,
                 std::vector<std::string> traces = {});
    // What the IDE's file holds kept before it is published over with `incoming`: into
    // its owner's copy when that copy can be changed (its earlier bytes kept beside it
    // first), else beside the IDE's file.
    void keepIdeFile(const KeepPlan& keep, std::string incoming);
    // bytes published over the IDE's file; it keeps its bits, a new one takes newPerms.
    void publish(const KeepPlan& keep, std::string bytes, std::filesystem::perms newPerms);
    void decorate(const std::string& folder, const std::string& icon);
};

// Whether the owner's copy can take the IDE's bytes: a file, with its owner's write bit,
// writable by this process with its folder. A copy that cannot (the user froze it) is
// left as it is; the IDE's bytes are then kept beside the IDE's file.
bool ownerCopyWritable(const std::filesystem::path& copy);

// When a program's copy (links followed) is another program's copy or the IDE's file:
// the French refusal naming both paths. programFolder: the program's own folder.
std::optional<std::string> ownCopyRefusal(const std::filesystem::path& copy,
                                          const std::string& programFolder,
                                          const std::string& repertApplis,
                                          const std::filesystem::path& ideFile);

// The plan's checks of every effect, made as its write will meet it; writes nothing.
// The French refusal, or "" when the change can be applied.
std::string checkChange(const Change& change);

// Runs the effects in order, recording each change in journal. Throws (FileError,
// ConfigError) at the first failure; the journal then holds what was made. Returns what
// the keep step did (NoIdeFile when the change has none).
KeepOutcome applyChange(const Change& change, Journal& journal, const std::tm& when);

// What running a change whole did.
struct ChangeRun {
    enum class Result {
        Done,    // every effect made, the journal gone: the change is on the disk
        Refused, // nothing done: another window's change holds the lock (message says so)
        Undone,  // an effect failed (message: what failed); the run was taken back
    };
    Result result = Result::Done;
    std::string message;
    std::vector<std::string> left; // Undone: what could not be taken back (UTF-8 paths)
    KeepOutcome kept;              // Done: what the keep step did
};

// Runs a change whole: under the change lock (taken here, or held by the caller already),
// each effect recorded in a journal on disk before it is made (`what` names the operation
// in French for the line a recovery writes), the journal removed once all is made. A
// failure takes the whole run back from the journal.
ChangeRun runChange(const Change& change, const std::string& what);

// The path of the newest backup of file beside it (by the stamp and number of its
// name), if any.
std::optional<std::filesystem::path> newestBackup(const std::filesystem::path& file);

// Keeps bytes of file beside it under a new backup name with the bits perms, unless
// the newest backup already holds them (AlreadyBackedUp). Records what it makes.
KeepOutcome keepBesideOnce(const std::filesystem::path& file, const std::string& bytes,
                           std::filesystem::perms perms, const std::tm& when, Journal* journal);

// The longest backup name of a file named name: what the plan measures.
std::string longestBackupName(const std::string& name);

} // namespace orvelin
