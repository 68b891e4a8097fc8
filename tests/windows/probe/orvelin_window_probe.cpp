// Looks at the top-level windows of a Windows session from outside, for the check of the
// installed tool (tests/windows/check_installer.sh):
//   orvelin_window_probe wait <title start> <seconds>
//       waits for a shown top-level window whose title starts with <title start>, and
//       writes its whole title (UTF-8) on the standard output; status 1 when none came
//   orvelin_window_probe click <title start> <x> <y>
//       a left click at (x, y) of that window's client area
// Qt's widgets are drawn inside their top-level window, so a click goes to that window.

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
    std::wstring start;
    HWND found = nullptr;
    std::wstring title;
};

BOOL CALLBACK lookAt(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t text[512];
    const int n = GetWindowTextW(window, text, 512);
    const std::wstring title(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    if (title.compare(0, search->start.size(), search->start) != 0)
        return TRUE;
    search->found = window;
    search->title = title;
    return FALSE;
}

Search find(const std::wstring& start) {
    Search search;
    search.start = start;
    EnumWindows(lookAt, reinterpret_cast<LPARAM>(&search));
    return search;
}

void writeUtf8(const std::wstring& text) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), n, nullptr,
                            nullptr);
    bytes += '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 2;
    const std::wstring action = argv[1];
    const std::wstring start = argv[2];
    if (action == L"wait") {
        const long seconds = std::wcstol(argv[3], nullptr, 10);
        for (long tenths = 0; tenths <= seconds * 10; ++tenths) {
            const Search search = find(start);
            if (search.found) {
                writeUtf8(search.title);
                return 0;
            }
            Sleep(100);
        }
        return 1;
    }
    if (action == L"click" && argc >= 5) {
        const Search search = find(start);
        if (!search.found)
            return 1;
        const LPARAM at = MAKELPARAM(std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10));
        PostMessageW(search.found, WM_MOUSEMOVE, 0, at);
        PostMessageW(search.found, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(search.found, WM_LBUTTONUP, 0, at);
        return 0;
    }
    return 2;
}
