#pragma once
// What one operation made on disk, so that a failure part-way can take it back.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvelin {

class UndoLog {
public:
    UndoLog() = default;
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;

    // Records a folder or a file that did not exist before the operation made it.
    void madeFolder(const std::filesystem::path& folder);
    void madeFile(const std::filesystem::path& file);
    // Records a file about to be replaced, with the bytes it held before: undo writes
    // them back (in one step) when the file no longer holds them.
    void replacedFile(const std::filesystem::path& file, std::string earlierBytes);

    bool empty() const { return entries_.empty(); }

    // Removes everything recorded, newest first; a folder goes with all it holds, since
    // all of it came after; a replaced file gets its earlier bytes back. Returns what
    // could not be removed or restored (UTF-8), and forgets the rest.
    std::vector<std::string> undo() noexcept;

private:
    struct Entry {
        std::filesystem::path path;
        bool folder = false;
        std::optional<std::string> earlierBytes; // a replaced file
    };
    std::vector<Entry> entries_;
};

} // namespace orvelin
