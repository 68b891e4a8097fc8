#pragma once
// What one operation made on disk, so that a failure part-way can take it back.

#include <filesystem>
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

    bool empty() const { return entries_.empty(); }

    // Removes everything recorded, newest first; a folder goes with all it holds, since
    // all of it came after. Returns what could not be removed (UTF-8), and forgets the
    // rest.
    std::vector<std::string> undo() noexcept;

private:
    struct Entry {
        std::filesystem::path path;
        bool folder = false;
    };
    std::vector<Entry> entries_;
};

} // namespace orvelin
