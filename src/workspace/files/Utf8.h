#pragma once
// Strict UTF-8: the one reading of UTF-8 bytes shared by the parameter file, the YAML
// texts and the Windows folder decoration. Overlong forms, surrogates (U+D800 to
// U+DFFF) and values past U+10FFFF are not characters.

#include <cstddef>
#include <string_view>

namespace orvelin {

// One character read at the start of some bytes.
struct Utf8Char {
    char32_t code = 0;      // the character; U+FFFD when the bytes are not one
    std::size_t length = 0; // bytes read: the character's, or 1 when malformed
    bool valid = false;
};

// The character that begins `bytes` (which must not be empty).
Utf8Char readUtf8Char(std::string_view bytes);

// True when every byte of `text` belongs to a well-formed character.
bool isUtf8(std::string_view text);

} // namespace orvelin
