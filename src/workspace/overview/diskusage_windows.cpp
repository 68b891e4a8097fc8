/*
 * Adds up the disk space allocated to a file or a folder tree, with progress reports and a way to
 * stop early. The path is put in its long form, the starting entry is opened and added, and a
 * folder that is not a reparse point is then walked depth first. Each walk adds entries straight
 * from the folder listing and goes into subfolders once its handle is closed. A single set of file
 * identities, shared by the entire count, keeps the same bytes from being added twice. Entries
 * that cannot be opened or listed are tallied as unreadable and the rest is still counted.
 */
#include "workspace/overview/DiskUsage.h"
#include "workspace/overview/ProgressThrottle.h"

#include "workspace/files/Paths.h"
#include "workspace/files/WinText.h"

#include <unordered_set>
#include <vector>

#include <windows.h>

namespace orvelin {
namespace {

struct FileId {
    unsigned long volume;
    long long index;
    bool operator==(const FileId&) const = default;
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<long long>()(id.index * 31 + static_cast<long long>(id.volume));
    }
};

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and
// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not its target. The caller must close the
// handle.
HANDLE openEntry(const std::wstring& path, DWORD access) {
    return ::CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Totals and seen identities are not reset between calls, so an instance serves for one call of
// count.
class Counter {
public:
    Counter(std::stop_token stop, const DiskUsageProgress& progress)
        : m_stop(std::move(stop)), m_throttle(progress) {}

    DiskUsage count(const std::wstring& path) {
        HANDLE h = openEntry(path, FILE_READ_ATTRIBUTES);
        if (h == INVALID_HANDLE_VALUE) {
            ++m_usage.unreadable;
            return m_usage;
        }
        BY_HANDLE_FILE_INFORMATION info;
        FILE_STANDARD_INFO standard;
        // The first query gives the volume, index and attributes, the second the allocation size.
        // The handle is closed before the result is tested, so the failure return does not leak
        // it.
        const bool known =
            ::GetFileInformationByHandle(h, &info) &&
            ::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
        ::CloseHandle(h);
        if (!known) {
            ++m_usage.unreadable;
            return m_usage;
        }
        // Must be set before the first add, which pairs it with the index. Listings give no
        // volume, so the walk keeps this one, which fits because reparse points, mounted volumes
        // among them, are not entered.
        m_volume = info.dwVolumeSerialNumber;
        // High half 1 and low half 5 give 4294967301. The cast comes before the shift because
        // shifting a 32-bit value by 32 is undefined.
        const long long index =
            (static_cast<long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        add(index, standard.AllocationSize.QuadPart, info.dwFileAttributes);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            walk(path);
        m_usage.stopped = m_stop.stop_requested();
        return m_usage;
    }

private:
    // True only on the first meeting, which walk needs before it enters a folder. The entry tally
    // rises before that test: two names of one 4096-byte file add 2 entries but 4096 bytes.
    bool add(long long index, long long allocation, DWORD attributes) {
        ++m_usage.entries;
        // A folder met twice (Wine shows a Unix link to a folder as the folder) is
        // entered once; a file with several names counts once.
        if (!m_seen.insert({m_volume, index}).second)
            return false;
        (void)attributes;
        m_usage.bytes += static_cast<std::uint64_t>(allocation < 0 ? 0 : allocation);
        return true;
    }

    // Lists the folder through its handle, which gives each entry's file index and
    // allocation size without opening it.
    void walk(const std::wstring& path) {
        HANDLE h = openEntry(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
        if (h == INVALID_HANDLE_VALUE) {
            ++m_usage.unreadable;
            return;
        }
        // Subfolders wait here until the listing is finished, because the nested walks reuse the
        // buffer below and would overwrite the entries still being read.
        std::vector<std::wstring> folders;
        // One buffer per thread keeps 64 KB out of each recursive stack frame. The alignment suits
        // the 64-bit fields of the entries read from it.
        alignas(8) static thread_local char buffer[64 * 1024];
        // The restart class begins the listing and the plain class continues it; staying with the
        // first would return the same batch again and again.
        FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
        while (!m_stop.stop_requested()) {
            if (!::GetFileInformationByHandleEx(h, kind, buffer, sizeof buffer)) {
                if (::GetLastError() != ERROR_NO_MORE_FILES)
                    ++m_usage.unreadable;
                break;
            }
            kind = FileIdBothDirectoryInfo;
            auto* entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(buffer);
            for (;;) {
                // The name has no terminating null and its length is in bytes: 10 bytes make 5
                // characters.
                const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
                if (name != L"." && name != L"..") {
                    const bool counted = add(entry->FileId.QuadPart, entry->AllocationSize.QuadPart,
                                             entry->FileAttributes);
                    if (counted && (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                        !(entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                        folders.push_back(name);
                    m_throttle.tick(m_usage);
                }
                // The offset is in bytes from the start of this entry, and 0 marks the last one in
                // the batch.
                if (entry->NextEntryOffset == 0)
                    break;
                entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(reinterpret_cast<char*>(entry) +
                                                                 entry->NextEntryOffset);
            }
        }
        ::CloseHandle(h);
        for (const auto& name : folders) {
            if (m_stop.stop_requested())
                break;
            walk(path + L"\\" + name);
        }
    }

    std::stop_token m_stop;
    ProgressThrottle m_throttle;
    DiskUsage m_usage;
    unsigned long m_volume = 0;
    std::unordered_set<FileId, FileIdHash> m_seen;
};

// The path in the form that lifts the 260-character limit (board versions hold deep
// tool-chain folders): absolute, then "\\?\" before a drive, "\\?\UNC\" for a share.
std::wstring longForm(std::string_view path) {
    const std::wstring given = widen(nativeForm(path, PathRules::Windows));
    std::wstring full(32768, L'\0');
    const DWORD n =
        ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success n excludes the terminating null; when the buffer is too small it is the size
    // needed, hence the second test.
    if (n == 0 || n >= full.size())
        return given;
    full.resize(n);
    // This test comes first because a path already in long form also begins with two backslashes
    // and would be taken for a share.
    if (full.starts_with(L"\\\\?\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace

DiskUsage diskUsage(std::string_view path, std::stop_token stop,
                    const DiskUsageProgress& progress) {
    return Counter(std::move(stop), progress).count(longForm(path));
}

} // namespace orvelin
