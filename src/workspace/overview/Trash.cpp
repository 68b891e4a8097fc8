/*
 * Builds the texts and names a freedesktop.org trash entry needs, from the arguments alone and
 * without touching the disk.
 */
#include "workspace/overview/Trash.h"

#include <cstdio>

namespace orvelin {

std::string trashPathEscape(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        // As unsigned, a byte above 127 stays positive and both halves index kHex from 0 to 15:
        // 0xE9 becomes "%E9".
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '_' || b == '.' || b == '~' || b == '/') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string trashInfoText(std::string_view path, const std::tm& when) {
    char date[96];
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return "[Trash Info]\nPath=" + trashPathEscape(path) + "\nDeletionDate=" + date + "\n";
}

std::string trashEntryName(std::string_view name, int attempt) {
    return attempt == 0 ? std::string(name) : std::string(name) + "." + std::to_string(attempt + 1);
}

} // namespace orvelin
