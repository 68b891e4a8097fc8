#include "workspace/overview/Trash.h"

#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/files/WinText.h"
#include "workspace/messages/Message.h"

#include <string>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace orvelin {

bool trashIsJournaled() {
    return false;
}

TrashOutcome moveToTrash(std::string_view given, Journal*) {
    TrashOutcome outcome;
    // The shell wants a full path, without the long-path prefix.
    const std::wstring path = widen(nativeForm(given, PathRules::Windows));
    std::wstring full(32768, L'\0');
    const DWORD n =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) {
        outcome.message = messageText(Msg::PathAndReason, quotedPath(given),
                                      windowsErrorReason(::GetLastError()));
        return outcome;
    }
    full.resize(n);
    if (::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        outcome.message = quotedPath(given) + " : " + windowsErrorReason(::GetLastError());
        return outcome;
    }
    // A drive without a Recycle Bin (a network share, some removable drives) answers
    // with an error: the shell would delete for good there.
    SHQUERYRBINFO bin{};
    bin.cbSize = sizeof bin;
    if (FAILED(::SHQueryRecycleBinW(full.c_str(), &bin))) {
        outcome.message = messageText(Msg::TrashNoneOnDrive, quotedPath(given));
        return outcome;
    }

    // The list of paths ends with an extra null character.
    std::wstring from = full;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // Into the Recycle Bin, without the shell's own questions, but with its warning when
    // an entry could only be deleted for good (too large for the Recycle Bin): the user
    // can still refuse there.
    op.fFlags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
    const int result = ::SHFileOperationW(&op);
    if (result != 0 || op.fAnyOperationsAborted) {
        outcome.message = result != 0 ? messageText(Msg::TrashRefused, std::to_string(result))
                                      : messageText(Msg::TrashCancelled);
        return outcome;
    }
    if (::GetFileAttributesW(full.c_str()) != INVALID_FILE_ATTRIBUTES) {
        outcome.message = messageText(Msg::TrashStillThere, quotedPath(given));
        return outcome;
    }
    outcome.done = true;
    return outcome;
}

} // namespace orvelin
