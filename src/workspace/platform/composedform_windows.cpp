#include "workspace/platform/ComposedForm.h"

#include "workspace/files/Utf8.h"
#include "workspace/files/WinText.h"

#include <windows.h>

namespace orvelin {

std::string composedForm(std::string_view utf8) {
    if (utf8.empty() || !isUtf8(utf8))
        return std::string(utf8);
    const std::wstring wide = widen(utf8);
    const int length = static_cast<int>(wide.size());
    // The size asked first is an estimate: a second try gets the size the first one
    // reports as needed.
    int size = NormalizeString(NormalizationC, wide.c_str(), length, nullptr, 0);
    for (int tries = 0; size > 0 && tries < 4; ++tries) {
        std::wstring out(static_cast<std::size_t>(size), L'\0');
        const int n = NormalizeString(NormalizationC, wide.c_str(), length, out.data(), size);
        if (n > 0) {
            out.resize(static_cast<std::size_t>(n));
            return narrow(out);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        size = n < 0 && -n > size ? -n : size * 2;
    }
    return std::string(utf8);
}

} // namespace orvelin
