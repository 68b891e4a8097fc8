#include "workspace/files/Undo.h"

#include "workspace/files/FileOps.h"

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// A read-only entry refuses to go on Windows: give the owner write access everywhere
// below path before a second try.
void allowRemoval(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || fs::is_symlink(status))
        return;
    try {
        setPermissions(path, fs::perms::owner_write, fs::perm_options::add);
    } catch (const FileError&) {
    }
    if (fs::is_directory(status))
        for (const auto& entry : fs::directory_iterator(path, ec))
            allowRemoval(entry.path());
}

bool tryRemove(const fs::path& path) {
    try {
        orvelin::removeEntry(path);
    } catch (const FileError&) {
    }
    std::error_code ec;
    return !fs::exists(fs::symlink_status(path, ec));
}

bool removeMade(const fs::path& path) {
    if (tryRemove(path))
        return true;
    allowRemoval(path);
    return tryRemove(path);
}

// Puts the earlier bytes of a replaced file back, unless it holds them already.
bool restoreEntry(const fs::path& path, const std::string& earlierBytes) {
    try {
        if (readFileBytes(path) != earlierBytes)
            writeFileAtomic(path, earlierBytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void UndoLog::madeFolder(const fs::path& folder) {
    entries_.push_back({folder, true, std::nullopt});
}

void UndoLog::madeFile(const fs::path& file) {
    entries_.push_back({file, false, std::nullopt});
}

void UndoLog::replacedFile(const fs::path& file, std::string earlierBytes) {
    entries_.push_back({file, false, std::move(earlierBytes)});
}

std::vector<std::string> UndoLog::undo() noexcept {
    std::vector<std::string> left;
    try {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->earlierBytes ? !restoreEntry(it->path, *it->earlierBytes)
                                 : !removeMade(it->path))
                left.push_back(fromFsPath(it->path));
    } catch (...) {
        // Only an allocation can throw here; what is not removed stays, as on a failure.
    }
    entries_.clear();
    return left;
}

} // namespace orvelin
