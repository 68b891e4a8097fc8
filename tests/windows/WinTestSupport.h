#pragma once
// Helpers for the tests that run on Windows (or under Wine): a fresh temporary folder
// per test, and direct looks at what the file system holds, through the Win32 calls
// rather than the code under test.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin::wintest {

namespace fs = std::filesystem;

// A new empty folder under the system's temporary folder, removed with everything in it
// (read-only, hidden and system entries included) when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(std::wstring_view name) const { return path_ / name; }

private:
    fs::path path_;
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

// UTF-16 text -> UTF-8, through WideCharToMultiByte.
std::string utf8(std::wstring_view wide);

} // namespace orvelin::wintest
