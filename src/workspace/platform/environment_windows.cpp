#include "workspace/platform/Environment.h"

#include "workspace/files/WinText.h"

#include <windows.h>

#include <string_view>

namespace orvelin {

EnvironmentEntries processEnvironment() {
    EnvironmentEntries out;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return out;
    // "NAME=VALUE\0NAME=VALUE\0\0". The entries that start with "=" ("=C:=C:\work",
    // the folder cmd.exe keeps for a drive) are no variables a program looks up.
    for (const wchar_t* entry = block; *entry;) {
        const std::wstring_view text(entry);
        entry += text.size() + 1;
        const std::size_t equals = text.find(L'=');
        if (equals == 0 || equals == std::wstring_view::npos)
            continue;
        out.emplace_back(narrow(text.substr(0, equals)), narrow(text.substr(equals + 1)));
    }
    FreeEnvironmentStringsW(block);
    return out;
}

} // namespace orvelin
