#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace orvelin::wintest {

TempFolder::TempFolder() {
    static std::mt19937_64 rng{std::random_device{}()};
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / (L"orvelin-" + std::to_wstring(rng() % 100000000u));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
    ADD_FAILURE() << "no temporary folder could be made under " << base.string();
}

namespace {

void clearAttributesBelow(const fs::path& p) {
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ec;
    if (!fs::is_directory(p, ec))
        return;
    for (const auto& entry : fs::directory_iterator(p, ec))
        clearAttributesBelow(entry.path());
}

} // namespace

TempFolder::~TempFolder() {
    if (path_.empty())
        return;
    clearAttributesBelow(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

DWORD attributes(const fs::path& p) { return GetFileAttributesW(p.c_str()); }

void addAttributes(const fs::path& p, DWORD extra) {
    const DWORD now = attributes(p);
    ASSERT_NE(now, INVALID_FILE_ATTRIBUTES) << p.string();
    ASSERT_TRUE(SetFileAttributesW(p.c_str(), now | extra)) << p.string();
}

std::string rawBytes(const fs::path& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open " << file.string() << " (error " << GetLastError() << ")";
        return {};
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

void putRawBytes(const fs::path& file, std::string_view bytes) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << file.string() << " (error " << GetLastError() << ")";
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring fullPathOf(const std::wstring& path) {
    std::wstring out(32768, L'\0');
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(out.size()), out.data(), nullptr);
    out.resize(n < out.size() ? n : 0);
    return out;
}

std::string utf8(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

} // namespace orvelin::wintest
