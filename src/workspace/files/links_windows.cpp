#include "workspace/files/Links.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/NameCase.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/files/WinText.h"
#include "workspace/messages/Message.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace orvelin {

FinalPath finalPathOf(const std::wstring& path) {
    // Backup semantics: folders open too. No access is asked beyond the attributes.
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {std::nullopt, GetLastError()};
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = 0;
    for (;;) {
        n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n < buffer.size())
            break;
        buffer.resize(n + 1); // the size needed, with the terminating null
    }
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (n == 0)
        return {std::nullopt, error};
    buffer.resize(n);
    return {widen(withoutVerbatimPrefix(narrow(buffer))), 0};
}

std::string resolveLinks(std::string_view absolutePath) {
    const std::string lexical = nativeForm(absolutePath, PathRules::Windows);
    // The longest leading part that opens; the names after it are kept as written.
    std::string head = lexical;
    std::vector<std::string> rest;
    for (;;) {
        if (const FinalPath f = finalPathOf(widen(head)); f.path) {
            std::string out = narrow(*f.path);
            for (auto it = rest.rbegin(); it != rest.rend(); ++it)
                out = joinPath(out, *it, PathRules::Windows);
            return nativeForm(out, PathRules::Windows);
        }
        const std::string parent = folderPart(head, PathRules::Windows);
        if (parent.empty() || parent == head)
            return lexical;
        rest.push_back(lastComponent(head, PathRules::Windows));
        head = parent;
    }
}

fs::path writeTarget(const fs::path& file) {
    const FinalPath whole = finalPathOf(file.wstring());
    if (!whole.path) {
        // Nothing there (a file to make), or a link that cannot be followed.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return file;
        if (whole.error == ERROR_CANT_RESOLVE_FILENAME)
            throw FileError(messageText(Msg::LinkLoop, quotedPath(fromFsPath(file)),
                                        messageText(Msg::ReasonLinkLoop)),
                            messageText(Msg::ReasonLinkLoop));
        throw FileError(messageText(Msg::LinkUnreadable, quotedPath(fromFsPath(file)),
                                    windowsErrorReason(whole.error)),
                        windowsErrorReason(whole.error));
    }
    // The file is itself a link when the system reaches it elsewhere than under its own
    // name in its folder (links of the folders above lead to the same folder, and the
    // write goes there anyway). Its attributes cannot tell: under Wine a link to a file
    // shows as a plain file.
    const fs::path folder = file.parent_path().empty() ? fs::path(L".") : file.parent_path();
    const FinalPath there = finalPathOf(folder.wstring());
    if (!there.path || sameIgnoringCase(joinPath(narrow(*there.path), fromFsPath(file.filename()),
                                                 PathRules::Windows),
                                        narrow(*whole.path)))
        return file;
    return fs::path(*whole.path);
}

} // namespace orvelin
