/*
 * Compares two UTF-8 names by widening both and letting Windows compare them ordinally, without
 * regard to case or to any language.
 */
#include "workspace/files/NameCase.h"

#include "workspace/files/WinText.h"

#include <windows.h>

namespace orvelin {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    const std::wstring wa = widen(a);
    const std::wstring wb = widen(b);
    return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                                static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

} // namespace orvelin
