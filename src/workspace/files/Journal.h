#pragma once
// What one operation changed on disk, in order, so that a failure part-way can take it
// all back: the one record of every change an operation makes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvelin {

class Journal {
public:
    Journal() = default;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // A folder or a file that did not exist before the operation made it.
    void madeFolder(const std::filesystem::path& folder);
    void madeFile(const std::filesystem::path& file);
    // A file about to be replaced, with the bytes and permission bits it held before.
    void replacedFile(const std::filesystem::path& file, std::string earlierBytes,
                      std::filesystem::perms earlierPerms);

    bool empty() const { return entries_.empty(); }

    // Takes everything recorded back, newest first: a made folder goes with all it holds
    // (all of it came after), a made file goes, a replaced file gets its earlier bytes
    // and bits back (made writable for that only when the run changed its bits). Returns
    // what could not be taken back (UTF-8 paths), and forgets the rest.
    std::vector<std::string> revert() noexcept;

    // Forgets everything: what was recorded stays as it is.
    void keep() { entries_.clear(); }

private:
    struct Entry {
        std::filesystem::path path;
        bool folder = false;
        std::optional<std::string> earlierBytes; // a replaced file
        std::filesystem::perms earlierPerms = std::filesystem::perms::none;
    };
    std::vector<Entry> entries_;
};

} // namespace orvelin
