#pragma once
// A program's history: the states its configuration had, read from the backups the
// change engine kept (change/Keep.h), what each differs from now, putting one back,
// and putting the backups that are no longer needed in the trash.
//
// A program's states are its copy's backups (beside the copy) and the IDE's file's
// backups (beside the IDE's file) whose `directories` -> `user` names the program's
// folder: what the IDE's file held while it was this program's configuration. Each
// backup is read as the rewrite reads a configuration; one that cannot be is listed,
// said unreadable, and cannot be put back.
//
// Putting a state back is a change of the engine like any other: under the change lock,
// refused while the IDE runs, the copy's current bytes kept first by the one rule for
// replacing, so that putting back the newest backup twice returns to where one
// started. When the copy is the IDE's configuration now (the IDE's file is that
// program's), the state is published too, the IDE's own changes kept first.
//
// The clean-up ("Faire le ménage") moves backups into the desktop's trash (never
// deletes them), under the change lock: a backup whose bytes are in a newer backup of
// the same file that stays, or in that file itself; and, when asked, every backup of a
// file past its newest N distinct states. The newest backup of a file always stays: it
// is that file before its last change.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

// What the history of one program is read from; the settings as the window has them.
struct HistoryRequest {
    std::string programFolder; // the program's folder
    std::string YamlName;      // the file name of the IDE's configuration and of the copy
    std::string YamlFile;      // the IDE's configuration file
    std::string CartesPath;    // board-versions folder
    std::string RepertApplis;  // applications folder
    std::string PathExe;       // the IDE's executable (for the running-IDE check)
};

// One state of a program's configuration.
struct HistoryState {
    enum class Source {
        Now,         // the copy as it is now
        ProgramCopy, // a backup beside the copy
        IdeFile,     // a backup beside the IDE's file
    };
    Source source = Source::Now;
    std::filesystem::path file; // the backup (Now: the copy)
    std::string stamp;          // its name's "AAAAMMJJ-HHMMSS" ("" for Now)
    long number = 1;            // its name's "-n" (1 without)
    std::uint64_t size = 0;     // its size in bytes

    // What the window shows, from the catalogue.
    std::string date;          // the stamp as a local date and time, or "maintenant"
    std::string sourceText;    // which file it was kept beside
    std::string boardVersion;  // the last name of `directories` -> `data`
    std::string programFolder; // `directories` -> `user`, as shown
    std::vector<std::string> differences; // what putting it back changes, one line each
    bool usable = false;                  // read as the rewrite reads a configuration
};

struct History {
    std::vector<HistoryState> states; // Now first, then the backups, newest first
    std::string error;                // the copy could not be read (from the catalogue)
};

// Reads the program's states. Writes nothing.
History readHistory(const HistoryRequest& request);

// What putting the configuration `state` back over `now` changes, in the language of
// this run, one line per difference: the board version (the last names of
// `directories` -> `data`), the program folder (`user`), then every other setting
// added, removed or changed, by its YAML path ("locale : fr → de"), lists compared as
// lists (items added and removed counted, "ordre changé" when only their order
// differs). Comments and layout are not settings. Empty when both hold the same
// settings. Throws ConfigError when either text is not one YAML document.
std::vector<std::string> configDifferences(std::string_view now, std::string_view state);

struct HistoryOutcome {
    bool done = false;
    std::string message;           // from the catalogue: what happened or why not
    std::size_t files = 0;         // clean-up: the backups put in the trash
    std::uint64_t bytes = 0;       // and their size
    std::vector<std::string> left; // restore undone: what could not be taken back
};

// Puts the state kept in `backup` (one of the program's states, read again under the
// lock) back into the program's copy, and publishes it when the copy is the IDE's
// configuration now. Refused, changing nothing, while the IDE runs, when the backup is
// no state of this program any more or cannot be read as a configuration, and for
// whatever the engine's plan refuses.
HistoryOutcome restoreState(const HistoryRequest& request, const std::filesystem::path& backup);

// One backup of a file as the clean-up weighs it: its bytes (nothing when it cannot be
// read: it then stays) and whether this clean-up may take it (an IDE's file's backup of
// another program stays, but its bytes count as kept).
struct BackupToWeigh {
    std::optional<std::string> bytes;
    bool mayGo = true;
};

// The backups of one file (oldest first, as their names order them) that a clean-up
// puts in the trash, as indexes, oldest first. Going from the newest: the newest always
// stays; a backup whose bytes are in the file itself (current) or in a newer backup
// that stays goes; with keepNewest, a backup that would otherwise stay goes once
// keepNewest of the file's backups that may go stay already (the newest counted).
std::vector<std::size_t> backupsToTrash(const std::optional<std::string>& current,
                                        const std::vector<BackupToWeigh>& oldestFirst,
                                        std::optional<std::size_t> keepNewest);

// The clean-up of the program's backups (its copy's, and the IDE's file's that are its
// states), as backupsToTrash chooses them, read under the change lock. On Linux every
// move is recorded in the journal and a failure takes them all back; on Windows the
// Recycle Bin takes each in a step of its own, and the message says how many went
// before the failure.
HistoryOutcome cleanUpHistory(const HistoryRequest& request, std::optional<std::size_t> keepNewest);

} // namespace orvelin
