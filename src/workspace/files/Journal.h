#pragma once
// What one operation changes on disk, in order, so that a failure part-way can take it
// all back: the one record of every change an operation makes.
//
// Each change is recorded before it is made (write-ahead). A journal opened on a file
// writes each record there and flushes it to the disk before the change it announces,
// so that a run killed at any point leaves a record of everything it may have changed;
// the next run takes it back from that file (recoverJournal). A record whose change never
// happened costs nothing: taking it back finds the place as it was.
//
// Taking back touches only this run's own work: a replaced file gets its earlier bytes
// only while it still holds the bytes this run wrote, a made file goes only while it holds
// this run's bytes, a made folder goes only once it is empty. Whatever is found otherwise
// was changed by someone else since, and is left as it is and named.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

struct JournalRecovery;

class Journal {
public:
    // A journal held in memory only.
    Journal();
    // A journal written to `file` as it goes (the file must not exist; it is made, with
    // its folder). `what` names the operation in French for the line that says what was
    // taken back after a kill ("création du programme « Test1 »"). Throws FileError.
    static std::unique_ptr<Journal> onDisk(const std::filesystem::path& file,
                                           std::string_view what);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Before a folder that is not there is made.
    void makingFolder(const std::filesystem::path& folder);
    // Before a new file is made with bytes.
    void makingFile(const std::filesystem::path& file, std::string_view bytes);
    // Before a file is replaced with newBytes: what it holds now and its bits.
    void replacing(const std::filesystem::path& file, std::string earlierBytes,
                   std::filesystem::perms earlierPerms, std::string_view newBytes);
    // Before the entry at `from` is renamed to `to` (a free name).
    void moving(const std::filesystem::path& from, const std::filesystem::path& to);

    bool empty() const { return entries_.empty(); }

    // Takes everything recorded back, newest first (see above), then forgets it and, for
    // a journal on disk, removes its file. Returns what could not be taken back (UTF-8
    // paths). Never throws.
    std::vector<std::string> revert() noexcept;

    // The operation is complete: what was recorded stays as it is, and a journal on disk
    // removes its file. Throws FileError when that file cannot be removed (a later start
    // would take the operation back).
    void keep();

    // What the records name: one per change, for the recovery and the tests.
    struct Entry {
        enum class Kind { Folder, File, Replaced, Moved } kind = Kind::File;
        std::filesystem::path path;
        std::filesystem::path to;                // Moved: the new name
        std::optional<std::string> earlierBytes; // Replaced
        std::filesystem::perms earlierPerms = std::filesystem::perms::none;
        std::uint64_t size = 0; // File, Replaced: the size of the bytes this run writes
        std::uint64_t hash = 0; // and their hash
    };

private:
    void record(Entry entry);

    std::vector<Entry> entries_;
    std::optional<std::filesystem::path> file_; // on disk: the journal's file
#ifdef _WIN32
    void* handle_ = nullptr; // its handle
#else
    int fd_ = -1; // its open descriptor
#endif

    friend struct JournalFile;
    friend JournalRecovery recoverJournal(const std::filesystem::path& file) noexcept;
};

// What a journal left on disk by a killed run held, and what taking it back did.
struct JournalRecovery {
    bool found = false;            // a journal was there
    std::string what;              // the operation it names ("" when unreadable)
    std::size_t changes = 0;       // the changes it recorded
    std::vector<std::string> left; // what could not be taken back
};

// Takes back the journal at `file` left by a run that did not end (killed, or the power
// cut), removes the temporary files such a run leaves beside the files it was writing,
// then removes the journal. Nothing found when there is none. Call it only while holding
// the change lock: it assumes no other run is writing. Never throws.
JournalRecovery recoverJournal(const std::filesystem::path& file) noexcept;

// The hash the journal keeps of bytes (FNV-1a, 64 bits).
std::uint64_t bytesHash(std::string_view bytes);

} // namespace orvelin
