/*
 * Lets the Windows tests set up and inspect files, links and environment variables through direct
 * Win32 calls, on Windows and under Wine. A link is tried in up to three ways and entered in a
 * shared list once it is seen on disk; the destructor of TempFolder takes its own links off that
 * list before the folder is deleted. A tree is compared as a map from relative path to content,
 * built from the sorted listing and the raw bytes. The record of the IDE's runs may still be
 * growing while it is read, so it is parsed from the start at each poll and only runs that are
 * complete count.
 */
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <winioctl.h>

#include <algorithm>
#include <optional>

namespace orvelin::wintest {

namespace {

// A read-only file cannot be deleted, so the attributes are reset before the folder goes. The walk
// would follow a link to a folder and change files outside, which is why the destructor removes
// the links first.
void clearAttributesBelow(const fs::path& p) {
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ec;
    if (!fs::is_directory(p, ec))
        return;
    for (const auto& entry : fs::directory_iterator(p, ec))
        clearAttributesBelow(entry.path());
}

bool isReparsePoint(const fs::path& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    // A missing path gives INVALID_FILE_ATTRIBUTES, which is all ones: without the first test it
    // would pass for a reparse point.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Under Wine: the Unix path of a Windows path, through Wine's own export.
std::optional<std::wstring> unixPathUnderWine(const fs::path& p) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    // On Windows the export does not exist and the pointer is null. The empty result is also how
    // callers learn that they are not under Wine.
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return std::nullopt;
    char* name = unixName(p.c_str());
    if (!name)
        return std::nullopt;
    std::wstring out = widen(name);
    // Wine allocates the name on the process heap and leaves it to the caller to free, once it has
    // been widened into out.
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Starts a Unix program under Wine, which runs a file that is no Windows program as a
// Unix process. Wine gives no handle to wait on or exit status of such a process: the
// caller looks for its result.
bool startUnix(std::wstring commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line it is given, so the string is taken by value
    // and passed as a buffer that can be changed.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return false;
    // Closing the handles does not end the process; they are only released, since nobody waits on
    // them.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// The links made by makeLink, which the temporary folders remove before the rest.
std::vector<fs::path>& madeLinks() {
    // Shared by makeLink, which adds to it, and by each TempFolder, which takes out its own links.
    static std::vector<fs::path> links;
    return links;
}

// Removes a link (not what it leads to). Under Wine a Unix link is neither an empty
// folder nor a file for Windows' calls, and std::filesystem never ends on it: /bin/rm
// removes it.
void removeLink(const fs::path& link) {
    if (const auto unixLink = unixPathUnderWine(link)) {
        // "--" keeps a path that starts with a dash from being read as an option. rm runs on its
        // own, so the link is polled until it is gone, 100 times 50 ms at most, about five
        // seconds.
        if (startUnix(L"/bin/rm -f -- \"" + *unixLink + L"\""))
            for (int i = 0; i < 100 && attributes(link) != INVALID_FILE_ATTRIBUTES; ++i)
                Sleep(50);
        return;
    }
    // A link to a folder and a junction are removed as folders, without touching what they lead
    // to. The call fails on a link to a file, which is then deleted as a file.
    if (!RemoveDirectoryW(link.c_str()))
        DeleteFileW(link.c_str());
}

} // namespace

TempFolder::~TempFolder() {
    auto& links = madeLinks();
    for (auto it = links.begin(); it != links.end();) {
        // Compared part by part, not as text: "C:\t\ab" is not inside "C:\t\a" although it starts
        // with the same letters. When all the parts of the folder have matched, the link lies
        // below it.
        const auto [end, inside] =
            std::mismatch(path().begin(), path().end(), it->begin(), it->end());
        if (end == path().end()) {
            removeLink(*it);
            // erase gives the next element, so the iterator moves on only in the other branch.
            // Links of other temporary folders stay listed for their own destructor.
            it = links.erase(it);
        } else {
            ++it;
        }
    }
    // The rest goes with the folder itself (test::TempFolder).
    clearAttributesBelow(path());
}

DWORD attributes(const fs::path& p) {
    return GetFileAttributesW(p.c_str());
}

// Added to the attributes already there, which SetFileAttributesW alone would replace. A failed
// ASSERT leaves only this function: the test is marked as failed but its next lines still run.
void addAttributes(const fs::path& p, DWORD extra) {
    const DWORD now = attributes(p);
    ASSERT_NE(now, INVALID_FILE_ATTRIBUTES) << p.string();
    ASSERT_TRUE(SetFileAttributesW(p.c_str(), now | extra)) << p.string();
}

namespace {

// The whole file, read through a handle that lets another program go on writing it;
// nothing when it cannot be opened (GetLastError tells why).
std::optional<std::string> readShared(const fs::path& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so both conditions are needed:
    // success alone would loop forever. A read error also ends the loop, with the bytes obtained
    // so far.
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

} // namespace

std::string rawBytes(const fs::path& file) {
    // For files that must exist: one that cannot be opened fails the test, and an empty string
    // lets it go on. readIdeRuns calls readShared itself, because there a missing file is normal.
    std::optional<std::string> bytes = readShared(file);
    if (!bytes) {
        ADD_FAILURE() << "cannot open " << file.string() << " (error " << GetLastError() << ")";
        return {};
    }
    return std::move(*bytes);
}

void putRawBytes(const fs::path& file, std::string_view bytes) {
    // CREATE_ALWAYS empties a file that exists, so nothing of a longer old content remains. No
    // sharing is allowed while it is written.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << file.string() << " (error " << GetLastError() << ")";
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the check, because a failed ASSERT returns at once and would leave the file
    // open.
    CloseHandle(h);
    ASSERT_TRUE(ok && written == bytes.size()) << file.string();
}

std::vector<std::wstring> listNames(const fs::path& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((folder / L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = found.cFileName;
        // These two have to go: addEntries walks down into each folder listed, and "." would lead
        // it back into the same one without end.
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    // The order of FindNextFileW depends on the file system; sorted, two listings can be compared
    // directly. A folder that cannot be read gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring fullPathOf(const std::wstring& path) {
    std::wstring out(32768, L'\0');
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
    // When the buffer is large enough the call returns the length without the final null,
    // otherwise the size it needs, which is not below out.size(). Both that case and a failure, 0,
    // give an empty string.
    out.resize(n < out.size() ? n : 0);
    return out;
}

std::wstring longPath(const fs::path& p) {
    std::wstring out(32768, L'\0');
    // The path must exist, as its short names are looked up on the disk; a failure returns 0 and
    // so gives an empty string.
    out.resize(GetLongPathNameW(p.c_str(), out.data(), static_cast<DWORD>(out.size())));
    return out;
}

std::string expectedDesktopIni(const std::wstring& iconPath) {
    const std::wstring text = L"[.ShellClassInfo]\r\nIconResource=" + iconPath + L",0\r\n";
    // UTF-16 with the low byte first, announced by its byte order mark. "[" becomes 5B 00. A
    // wchar_t has 16 bits here, so characters outside the first plane pass as their two halves.
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

std::wstring profileString(const fs::path& ini, const wchar_t* section, const wchar_t* key) {
    std::wstring value(32768, L'\0');
    // Read through Windows' own INI parser, so a test sees the value as Windows understands it. A
    // missing file, section or key gives the empty default.
    const DWORD n = GetPrivateProfileStringW(section, key, L"", value.data(),
                                             static_cast<DWORD>(value.size()), ini.c_str());
    value.resize(n);
    return value;
}

namespace {

// A junction: a folder whose reparse data names the target's NT path ("\??\C:\...").
DWORD makeJunction(const fs::path& link, const fs::path& target) {
    // The link starts as an empty folder, which then receives the reparse data. If something
    // already has that name the call fails and its error is returned with nothing changed.
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return GetLastError();
    // A folder can only be opened with FILE_FLAG_BACKUP_SEMANTICS; the other flag opens the link
    // itself and not its target.
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Kept before the cleanup, since RemoveDirectoryW may replace the last error.
        const DWORD error = GetLastError();
        RemoveDirectoryW(link.c_str());
        return error;
    }
    const std::wstring print = target.wstring();
    // The system follows the substitute name, the other is for display. With this prefix nothing
    // is resolved against a current folder, so the target must be an absolute path.
    const std::wstring substitute = L"\\??\\" + print;
    // REPARSE_DATA_BUFFER for a mount point: tag, data length, reserved, then four
    // offsets and lengths (bytes) and the two names, each ended by a null.
    std::vector<BYTE> data;
    auto put16 = [&](WORD v) { data.insert(data.end(), {BYTE(v & 0xFF), BYTE(v >> 8)}); };
    auto putText = [&](const std::wstring& t) {
        for (wchar_t c : t + L'\0')
            put16(static_cast<WORD>(c));
    };
    const WORD subBytes = static_cast<WORD>(substitute.size() * 2);
    const WORD printBytes = static_cast<WORD>(print.size() * 2);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    put16(static_cast<WORD>(tag & 0xFFFF));
    put16(static_cast<WORD>(tag >> 16));
    // Counts what follows the first 8 bytes: four 16-bit fields, then both names with their nulls.
    // For "C:\t" the names take 16 and 8 bytes, giving 8 + 16 + 2 + 8 + 2 = 36 here and 44 bytes
    // in all.
    put16(static_cast<WORD>(8 + subBytes + 2 + printBytes + 2));
    put16(0);
    put16(0);
    put16(subBytes);
    // Offsets count from the start of the names, so the second begins just past the first and its
    // null, at 18 in the same example. The lengths leave the nulls out.
    put16(static_cast<WORD>(subBytes + 2));
    put16(printBytes);
    putText(substitute);
    putText(print);
    DWORD returned = 0;
    const BOOL ok =
        DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                        nullptr, 0, &returned, nullptr);
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(h);
    // Otherwise a plain empty folder would stay where the link should be and get in the way of the
    // next attempt.
    if (!ok)
        RemoveDirectoryW(link.c_str());
    return error;
}

} // namespace

// Tries a symbolic link, then a junction when the target is a folder, then ln under Wine. Each
// failure is added to how, so a test that has to give up can tell why.
MadeLink makeLink(const fs::path& link, const fs::path& target) {
    MadeLink m;
    // Windows has separate links for folders and files, so the target should exist already: a
    // missing one is treated as a file.
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    const bool folder = targetAttributes != INVALID_FILE_ATTRIBUTES &&
                        (targetAttributes & FILE_ATTRIBUTE_DIRECTORY);
    constexpr DWORD unprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const BOOL reported = CreateSymbolicLinkW(
        link.c_str(), target.c_str(), (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | unprivileged);
    // The disk is asked, not the return value, because the call can report success without making
    // anything.
    if (isReparsePoint(link)) {
        m.made = true;
        m.how = "symbolic link (CreateSymbolicLinkW)";
        madeLinks().push_back(link);
        return m;
    }
    m.how = reported ? "CreateSymbolicLinkW reported success and made nothing"
                     : "CreateSymbolicLinkW failed (error " + std::to_string(GetLastError()) + ")";
    if (folder) {
        const DWORD error = makeJunction(link, target);
        if (error == 0 && isReparsePoint(link)) {
            m.made = true;
            m.how += "; junction (FSCTL_SET_REPARSE_POINT)";
            madeLinks().push_back(link);
            return m;
        }
        m.how +=
            "; FSCTL_SET_REPARSE_POINT refused a junction (error " + std::to_string(error) + ")";
    }
    const auto unixTarget = unixPathUnderWine(target);
    const auto unixLink = unixPathUnderWine(link);
    // Outside Wine both are empty, and the result goes back with the reasons gathered so far.
    if (unixTarget && unixLink) {
        if (!startUnix(L"/bin/ln -s -- \"" + *unixTarget + L"\" \"" + *unixLink + L"\"")) {
            m.how += "; /bin/ln could not be started";
            return m;
        }
        // Wine shows a link to a folder as a reparse point, a link to a file as a plain
        // file: it is there once it leads to the target.
        for (int i = 0; i < 100 && attributes(link) == INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(50);
        if (attributes(link) != INVALID_FILE_ATTRIBUTES) {
            m.made = true;
            m.how += "; Unix symbolic link made by /bin/ln, which Wine follows (a folder's "
                     "shows as a reparse point, a file's as a plain file)";
            // Entered only once the link can be seen, so the cleanup is not sent after one that
            // was never made.
            madeLinks().push_back(link);
            return m;
        }
        m.how += "; /bin/ln made no link Wine shows";
    }
    return m;
}

fs::path besideThisProgram(const wchar_t* name) {
    std::wstring self(32768, L'\0');
    // The path of the running program itself, so the file is found whatever the current folder is.
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / name;
}

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
    // With no buffer the call returns the size needed, the null included: 0 when the variable is
    // not set, 1 when it is set but empty. The two are told apart so that each can be restored as
    // it was.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size > 0) {
        before_.assign(size, L'\0');
        const DWORD n = GetEnvironmentVariableW(name, before_.data(), size);
        before_.resize(n < size ? n : 0);
        existed_ = true;
    }
    EXPECT_TRUE(SetEnvironmentVariableW(name, value.c_str())) << narrow(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    // A null value deletes the variable, which puts back the state where it did not exist.
    SetEnvironmentVariableW(name_.c_str(), existed_ ? before_.c_str() : nullptr);
}

namespace {

void addEntries(const fs::path& folder, const std::wstring& prefix,
                std::map<std::wstring, std::string>& out) {
    for (const std::wstring& name : listNames(folder)) {
        const fs::path p = folder / name;
        const DWORD attrs = attributes(p);
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            // Folders get a line of their own, so an empty one shows too. Files start with "file
            // ", so one that contains "<folder>" is not taken for a folder.
            out[prefix + name] = "<folder>";
            addEntries(p, prefix + name + L"\\", out);
        } else {
            out[prefix + name] = "file " + rawBytes(p);
        }
    }
}

// One "name count\n" header, then count bytes and a line end ("run" and "end" have no
// count); false when the text stops before the field is whole.
bool nextField(std::string_view data, std::size_t& pos, std::string& name, std::string& bytes) {
    const std::size_t eol = data.find('\n', pos);
    if (eol == std::string_view::npos)
        return false;
    const std::string_view header = data.substr(pos, eol - pos);
    const std::size_t space = header.find(' ');
    name = std::string(header.substr(0, space));
    bytes.clear();
    if (space == std::string_view::npos) {
        pos = eol + 1;
        return true;
    }
    const std::size_t count = std::stoul(std::string(header.substr(space + 1)));
    // The count and the final line end must both have arrived. In "arg 5\nhello\n" eol is 5, the
    // bytes start at 6 and the field ends at 5 + 1 + 5 + 1 = 12, the size of the text; one
    // character less and it is not whole. As bytes are counted, they may contain line ends, and
    // pos stays put on failure.
    if (eol + 1 + count + 1 > data.size())
        return false;
    bytes = std::string(data.substr(eol + 1, count));
    pos = eol + 1 + count + 1;
    return true;
}

} // namespace

std::map<std::wstring, std::string> snapshot(const fs::path& folder) {
    std::map<std::wstring, std::string> out;
    addEntries(folder, L"", out);
    return out;
}

std::vector<IdeRun> readIdeRuns(const fs::path& record) {
    std::vector<IdeRun> runs;
    // No file yet means no run yet, which is what waitForIdeRuns sees until the program has
    // started.
    const std::string data = readShared(record).value_or("");
    std::size_t pos = 0;
    std::string name, bytes;
    while (nextField(data, pos, name, bytes) && name == "run") {
        IdeRun run;
        bool complete = false;
        while (!complete && nextField(data, pos, name, bytes)) {
            if (name == "arg") {
                run.args.push_back(bytes);
            } else if (name == "config") {
                // Tells a config that was there but empty from none at all; both leave config
                // empty.
                run.sawConfig = true;
                run.config = bytes;
            } else if (name == "end") {
                complete = true;
            }
        }
        // A run still being written is left out whole and not returned with half its arguments;
        // the next read starts over and finds it complete.
        if (!complete)
            break;
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<IdeRun> waitForIdeRuns(const fs::path& record, std::size_t count, DWORD timeoutMs) {
    // The 64-bit counter does not wrap round after 49 days as the 32-bit one does, so the
    // comparison holds.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    std::vector<IdeRun> runs = readIdeRuns(record);
    // Stops as soon as enough runs are there. After the timeout it returns what it has, possibly
    // fewer than count, so the caller checks the size. The record is read once even with a timeout
    // of 0.
    while (runs.size() < count && GetTickCount64() < end) {
        Sleep(50);
        runs = readIdeRuns(record);
    }
    return runs;
}

} // namespace orvelin::wintest
