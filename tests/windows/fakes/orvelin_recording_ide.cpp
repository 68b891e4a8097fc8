// Stands in for the Arduino IDE in the Windows tests that start it. At start it appends
// one record of what it was given (ide_record.h, as the Linux stand-in) to the file named
// by ORVELIN_FAKE_IDE_RECORD: each argument as the program sees it (its command line
// split by CommandLineToArgvW, in UTF-8), and the bytes of the configuration file named
// by ORVELIN_FAKE_IDE_CONFIG as it found them. With ORVELIN_FAKE_IDE_STAY=N it then
// stays running for N seconds, like an IDE left open. A reader takes a run as complete
// once its "end" line is there.

#include "ide_record.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
    out.pop_back(); // the terminating null
    return out;
}

std::wstring environmentValue(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(n < size ? n : 0);
    return value;
}

bool readWhole(const std::wstring& file, std::string& bytes) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr)) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return ok;
}

} // namespace

using orvelin::fake::appendField;

int main() {
    std::string record = "run\n";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i)
        appendField(record, "arg", utf8(argv[i]));
    LocalFree(argv);

    const std::wstring config = environmentValue(L"ORVELIN_FAKE_IDE_CONFIG");
    std::string text;
    if (!config.empty() && readWhole(config, text))
        appendField(record, "config", text);
    else
        appendField(record, "noconfig", "");
    record += "end\n";

    const std::wstring path = environmentValue(L"ORVELIN_FAKE_IDE_RECORD");
    if (path.empty())
        return 0;
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(h);
    if (!ok || written != record.size())
        return 2;

    // Like an IDE left open.
    const std::wstring stay = environmentValue(L"ORVELIN_FAKE_IDE_STAY");
    if (const long seconds = stay.empty() ? 0 : std::wcstol(stay.c_str(), nullptr, 10); seconds > 0)
        Sleep(static_cast<DWORD>(seconds) * 1000);
    return 0;
}
