#pragma once
// Helpers for the tests that run on Windows (or under Wine): a fresh temporary folder
// per test, and direct looks at what the file system holds, through the Win32 calls
// rather than the code under test.

#include "support/CoreSupport.h"
#include "workspace/files/WinText.h"

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin::wintest {

namespace fs = std::filesystem;

// The core tests' temporary folder (support/CoreSupport.h), removed with everything in it
// when the object goes: the links made by makeLink first, and hidden and system entries
// too.
class TempFolder : public test::TempFolder {
public:
    TempFolder() : test::TempFolder("orvelin") {}
    ~TempFolder();

    fs::path operator/(std::wstring_view name) const { return path() / name; }
};

// GetFileAttributesW; INVALID_FILE_ATTRIBUTES when the entry is missing.
DWORD attributes(const fs::path& p);
void addAttributes(const fs::path& p, DWORD extra);

// The whole file as bytes, read with ReadFile. Fails the current test when it cannot.
std::string rawBytes(const fs::path& file);

// Writes bytes with WriteFile, replacing the file.
void putRawBytes(const fs::path& file, std::string_view bytes);

// The names in a folder as the file system spells them, sorted ("." and ".." left out).
std::vector<std::wstring> listNames(const fs::path& folder);

// The full path of a path as Windows resolves it (GetFullPathNameW).
std::wstring fullPathOf(const std::wstring& path);

// The long, absolute form of an existing path (the temporary folder may be given in
// 8.3 short form on Windows).
std::wstring longPath(const fs::path& p);

// "desktop.ini" as Explorer reads it for an icon at iconPath: the byte-order mark
// FF FE, then two lines each ended by CR LF, in UTF-16 little-endian.
std::string expectedDesktopIni(const std::wstring& iconPath);

// A key of an INI file read as Explorer reads "desktop.ini": through
// GetPrivateProfileStringW, which takes the file as UTF-16 only after its byte-order
// mark. "" when the key reads back empty or is missing.
std::wstring profileString(const fs::path& ini, const wchar_t* section, const wchar_t* key);

// How a test made a link, or why it could not.
struct MadeLink {
    bool made = false;
    std::string how; // what made it, and what failed before (for the test's output)
};

// Makes `link` lead to `target`, an existing file or folder given by its absolute path:
// a symbolic link (CreateSymbolicLinkW, unprivileged where Windows allows it), else for
// a folder a junction (FSCTL_SET_REPARSE_POINT), else under Wine a Unix symbolic link
// made by /bin/ln, which Wine shows as a reparse point and follows as Windows follows a
// link. Wine 8 can make neither of the first two: its CreateSymbolicLinkW reports
// success and makes nothing, and it refuses FSCTL_SET_REPARSE_POINT; it shows a Unix
// link to a folder as a reparse point, one to a file as a plain file. The temporary
// folder that holds a link made here removes it first.
MadeLink makeLink(const fs::path& link, const fs::path& target);

// A file built beside the test program (the stand-ins of tests/windows/fakes).
fs::path besideThisProgram(const wchar_t* name);

// Sets an environment variable of this process (and so of the programs it starts) for
// the object's life; the earlier value, or its absence, comes back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::wstring name_;
    std::wstring before_;
    bool existed_ = false;
};

// Everything under a folder: each entry's path below it ("\"-separated) with "<folder>"
// for a folder and "file " followed by the bytes for a file. Two snapshots are equal
// when the same names hold the same bytes.
std::map<std::wstring, std::string> snapshot(const fs::path& folder);

// One start of the recording stand-in IDE (fakes/orvelin_recording_ide.cpp): the
// arguments it saw, and the configuration file's bytes when it could read them.
struct IdeRun {
    std::vector<std::string> args;
    bool sawConfig = false;
    std::string config;
};

// The complete runs in a record file, in start order; none when there is no file.
std::vector<IdeRun> readIdeRuns(const fs::path& record);

// readIdeRuns once it holds at least `count` runs, or after timeoutMs.
std::vector<IdeRun> waitForIdeRuns(const fs::path& record, std::size_t count,
                                   DWORD timeoutMs = 30000);

} // namespace orvelin::wintest
