/*
 * Builds the UTF-16 text of a settings file that gives a folder its icon in Windows Explorer, and
 * turns verbatim Windows paths back into their ordinary spelling. UTF-8 text passes through
 * forEachCodePoint, which hands each decoded character to a callback; appendUtf16le uses that
 * callback to add one or two 16-bit units to a byte string. Malformed input never stops the
 * conversion. No state is kept between calls.
 */
#include "workspace/Decoration.h"

#include <cstdint>

namespace orvelin {
namespace {

// Decodes UTF-8; a malformed sequence gives U+FFFD for its first byte.
template <typename Out> void forEachCodePoint(std::string_view s, Out out) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        // The first byte alone fixes the length. Continuation bytes, C0 and C1 (which could only
        // begin overlong forms) and F5 to FF match no range, so len stays 0 and the byte is
        // refused below.
        if (b0 < 0x80) {
            len = 1;
            cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07;
        }
        // The size test comes before the loop reads s[i + k], so a sequence cut off by the end of
        // the text is refused without reading past it.
        bool ok = len > 0 && i + len <= s.size();
        // Each further byte adds six bits: E2 82 AC starts at 0x02, becomes 0x82, then 0x20AC, the
        // euro sign.
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out(U'\uFFFD');
            // Only one byte is passed over, so a good character right after a broken start
            // survives: E2 82 41 gives U+FFFD twice, then "A".
            ++i;
        } else {
            out(cp);
            i += len;
        }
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
            // Past the 16-bit range a character takes a surrogate pair: U+1F600 leaves 0xF600,
            // whose upper ten bits give D83D and lower ten DE00, stored as 3D D8 00 DE.
            cp -= 0x10000;
            putUnit(bytes, static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            putUnit(bytes, static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        }
    });
}

} // namespace

std::string desktopIniBytes(std::string_view iconPath) {
    std::string bytes;
    appendUtf16le(bytes, "[.ShellClassInfo]\r\nIconResource=");
    appendUtf16le(bytes, iconPath);
    appendUtf16le(bytes, ",0\r\n");
    return bytes;
}

std::string withoutVerbatimPrefix(std::string_view path) {
    constexpr std::string_view unc = "\\\\?\\UNC\\";
    constexpr std::string_view plain = "\\\\?\\";
    // The longer prefix is tested first because it also begins with the plain one.
    // \\?\UNC\server\share becomes \\server\share, while \\?\C:\dir becomes C:\dir.
    if (path.substr(0, unc.size()) == unc)
        return "\\\\" + std::string(path.substr(unc.size()));
    if (path.substr(0, plain.size()) == plain)
        return std::string(path.substr(plain.size()));
    return std::string(path);
}

} // namespace orvelin
