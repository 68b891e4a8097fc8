/*
 * Converts between UTF-8 and UTF-16 with paired Win32 calls, one to measure and one to fill;
 * environment values are read the same way, then pass through narrow.
 */
#include "workspace/files/WinText.h"

#include <windows.h>

namespace orvelin {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    // The explicit length means n counts no terminating null; a length of 0 would make the call
    // fail, hence the early return.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string environmentValue(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
    // size counts the terminating null, n does not: "fr" gives 3, then 2. If the value grew
    // between the calls, n is not below size and the result is empty.
    value.resize(n < size ? n : 0);
    return narrow(value);
}

} // namespace orvelin
