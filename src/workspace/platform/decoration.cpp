#include "workspace/platform/Decoration.h"
#include "workspace/files/Utf8.h"

#include <cstdint>

namespace orvelin {
namespace {

// Decodes UTF-8; a malformed sequence gives U+FFFD for its first byte.
template <typename Out> void forEachCodePoint(std::string_view s, Out out) {
    while (!s.empty()) {
        const Utf8Char c = readUtf8Char(s);
        out(c.code);
        s.remove_prefix(c.length);
    }
}

void putUnit(std::string& bytes, std::uint16_t unit) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
}

void appendUtf16le(std::string& bytes, std::string_view utf8) {
    forEachCodePoint(utf8, [&](char32_t cp) {
        if (cp < 0x10000) {
            putUnit(bytes, static_cast<std::uint16_t>(cp));
        } else {
            cp -= 0x10000;
            putUnit(bytes, static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            putUnit(bytes, static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        }
    });
}

} // namespace

std::string desktopIniBytes(std::string_view iconPath) {
    // The byte-order mark is what makes Windows' INI reader (the profile functions, which
    // Explorer uses for this file) read it as UTF-16; without it the file is taken as ANSI
    // and IconResource reads back empty.
    std::string bytes("\xFF\xFE", 2);
    appendUtf16le(bytes, "[.ShellClassInfo]\r\nIconResource=");
    appendUtf16le(bytes, iconPath);
    appendUtf16le(bytes, ",0\r\n");
    return bytes;
}

} // namespace orvelin
