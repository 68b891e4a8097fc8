/*
 * Decodes UTF-8 one character at a time, refusing malformed sequences; isUtf8 walks a text by the
 * lengths the decoder returns and stops at the first invalid one.
 */
#include "workspace/files/Utf8.h"

namespace orvelin {

// bytes must not be empty, since its first byte is read unchecked. Each failure returns U+FFFD
// with length 1, so a caller that goes on past it advances by one byte.
Utf8Char readUtf8Char(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < 0x80)
        return {lead, 1, true};

    // The lead byte gives the length and the range allowed for the byte after it, which
    // is where overlong forms, surrogates and values past U+10FFFF show.
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {U'\uFFFD', 1, false};
    }
    if (bytes.size() < length)
        return {U'\uFFFD', 1, false};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return {U'\uFFFD', 1, false};
        // Each following byte adds six bits: for C3 A9 the lead leaves 3, and 3 * 64 + 41 gives
        // 233, U+00E9.
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length, true};
}

bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char c = readUtf8Char(text);
        if (!c.valid)
            return false;
        text.remove_prefix(c.length);
    }
    return true;
}

} // namespace orvelin
