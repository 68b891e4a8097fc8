/*
 * Compares two names for equality with only the letters A to Z folded, so the bytes of accented
 * letters must match exactly.
 */
#include "workspace/files/NameCase.h"

#include <algorithm>

namespace orvelin {
namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace orvelin
