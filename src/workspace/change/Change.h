#pragma once
// The one way the core changes files. An operation (creating, reopening, moving a
// program) describes what it does as an ordered list of file effects, with every path
// resolved once; the plan checks each effect the way its write will meet it, so that a
// refusal changes nothing; apply runs the effects with one journal, and a late failure
// takes the journal back, newest first.
//
// Each kind of effect is a type of its own with its own fields, its own check and its
// own apply; what they share is one pass over the whole change, which refuses two
// effects that write one file.
//
// One rule for replacing: bytes are never written over unless they can be found
// elsewhere afterwards. Before a file is replaced by other bytes, its bytes are kept:
// into the owner's copy (the IDE's file) or as a backup beside it, unless the newest
// backup beside it holds them already, so that the newest backup is always the state
// before the last change (Keep.h).

#include "workspace/change/Keep.h"
#include "workspace/files/Journal.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvelin {

struct Change;

// What an applying run shares between its effects.
struct ApplyRun {
    Journal& journal;
    std::tm when;
    // Bytes this run has put where they can be found afterwards: the IDE's bytes kept by
    // the keep step, a copy's earlier and new bytes.
    std::vector<std::string> findable;
    KeepOutcome kept; // what the keep step did
    // The bytes of each file this run read or wrote, links followed: each file is read
    // once by a run, and compared with what its plan read before it is written over.
    std::vector<std::pair<std::filesystem::path, std::string>> known;
};

// A file an effect writes, for the pass that refuses two effects writing one file.
struct WrittenFile {
    std::filesystem::path place; // links followed
    std::string shown;           // as the user names it
};

namespace effect {

// A folder that is not there yet.
struct MakeFolder {
    std::filesystem::path path;

    std::optional<std::string> refusal() const;
    std::vector<WrittenFile> writes(const Change&) const { return {}; }
    void apply(ApplyRun& run) const;
};

// A new file with its bytes, and its bits when given.
struct WriteNew {
    std::filesystem::path path;
    std::string bytes;
    std::optional<std::filesystem::perms> perms;

    std::optional<std::string> refusal() const;
    std::vector<WrittenFile> writes(const Change&) const;
    void apply(ApplyRun& run) const;
};

// A file given new bytes, its bits kept, its earlier bytes kept beside it first.
struct Replace {
    // What the file is, for the messages that name it.
    enum class Role {
        ProgramCopy, // "la configuration du programme"
        File,        // any other file, named by its path
    };
    std::filesystem::path path; // the place written, links followed
    std::string shown;          // the path as the user knows it
    std::string bytes;
    Role role = Role::ProgramCopy;
    std::vector<std::string> traces; // lines traced once the bytes change
    // The file's bytes as the plan read them, when it did: the check compares with them
    // rather than reading the file again.
    std::optional<std::string> read;

    std::optional<std::string> refusal() const;
    std::vector<WrittenFile> writes(const Change&) const;
    void apply(ApplyRun& run) const;
};

// What the IDE's file (path) holds, kept before `incoming` is published over it: into
// its owner's copy when that copy can be changed (its earlier bytes kept beside it
// first), else beside the IDE's file.
struct KeepIdeFile {
    std::filesystem::path path; // the IDE's file, links followed
    std::string incoming;
    KeepPlan keep;          // owner: the copy's place, links followed; none when frozen
    std::string ownerShown; // the owner's copy as named

    std::optional<std::string> refusal() const;
    std::vector<WrittenFile> writes(const Change& change) const;
    void apply(ApplyRun& run) const;
};

// Bytes written over the IDE's file: it keeps its bits, a new one takes newPerms.
struct Publish {
    std::filesystem::path path; // links followed
    std::string shown;          // the IDE's file as named
    std::string bytes;
    std::filesystem::perms newPerms = std::filesystem::perms::none;

    std::optional<std::string> refusal() const;
    std::vector<WrittenFile> writes(const Change&) const;
    void apply(ApplyRun& run) const;
};

// The program folder marked with the icon.
struct Decorate {
    std::string folder;
    std::string icon;

    std::optional<std::string> refusal() const { return std::nullopt; }
    std::vector<WrittenFile> writes(const Change&) const { return {}; }
    void apply(ApplyRun& run) const;
};

} // namespace effect

using FileEffect = std::variant<effect::MakeFolder, effect::WriteNew, effect::Replace,
                                effect::KeepIdeFile, effect::Publish, effect::Decorate>;

struct Change {
    std::vector<FileEffect> effects;

    // MakeFolder for folder and each missing folder above it, parents first.
    void makeFolders(const std::string& folder);
    void writeNew(const std::filesystem::path& file, std::string bytes,
                  std::optional<std::filesystem::perms> perms = std::nullopt);
    // A program's copy given new bytes; traces: lines traced when its bytes change.
    // read: the file's bytes as the plan read them, if it did.
    void replace(const std::filesystem::path& file, std::string bytes,
                 std::vector<std::string> traces = {},
                 std::optional<std::string> read = std::nullopt);
    // Any other file given new bytes, named by its path in messages.
    void replaceFile(const std::filesystem::path& file, std::string bytes);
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
// the refusal naming both paths. programFolder: the program's own folder.
std::optional<std::string> ownCopyRefusal(const std::filesystem::path& copy,
                                          const std::string& programFolder,
                                          const std::string& repertApplis,
                                          const std::filesystem::path& ideFile);

// When two effects of the change write one file (through a link, or named twice): the
// refusal naming both, since one would lose the other's bytes. A program's copy
// that the keep step writes and the change then replaces is written on purpose, in
// that order.
std::optional<std::string> twoWritesOfOneFile(const Change& change);

// The plan's checks of every effect, made as its write will meet it, then
// twoWritesOfOneFile; writes nothing. The refusal, or "" when the change can be
// applied.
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
// each effect recorded in a journal on disk before it is made (`what` names the operation,
// in the run's language, for the line a recovery writes), the journal removed once all is
// made. A failure takes the whole run back from the journal.
ChangeRun runChange(const Change& change, const std::string& what);

} // namespace orvelin
