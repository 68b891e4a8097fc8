#pragma once
// Zip archives, written and read without any outside library (the Windows build has
// none). Written: entries stored as they are (no compression), CRC-32, names in UTF-8
// (flag set) with "/" between their parts, in name order, so that the same files give
// the same bytes. Read: stored and deflate entries, every name checked before anything
// is done with it (an archive can name any path: a name that leaves the folder it is
// unpacked into, or a link, is refused), every size and CRC-32 checked, and the whole
// unpacked size bounded. A refusal is an ArchiveError whose text says why, in the
// catalogue's words.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// CRC-32 as zip (and PNG, gzip) uses it: polynomial 0xEDB88320, reflected, inverted.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

// A time as zip stores it (MS-DOS form, local time, two-second steps, 1980 to 2107).
struct ZipTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    friend bool operator==(const ZipTime&, const ZipTime&) = default;
};

struct ZipEntry {
    std::string name; // "/" between parts; a folder's ends with "/"
    std::string bytes;
    ZipTime time;
    bool executable = false; // a file with its execute bit (kept on Unix)

    bool isFolder() const { return !name.empty() && name.back() == '/'; }
};

// The archive's bytes: every entry stored, sorted by name as bytes. Throws ArchiveError
// for a name refused by entryNameProblem (written archives are read back by the same
// rules), a name given twice, or an entry or archive past zip's 4 GiB without zip64.
std::string writeZip(std::vector<ZipEntry> entries);

// Why a name read from an archive may not be unpacked, in the catalogue's words: empty,
// absolute ("/…"), a drive ("C:"), a backslash, a colon, a NUL or control character, an
// empty part, a part "." or "..", not UTF-8. Nothing when it names a place inside the
// folder it is unpacked into.
std::optional<std::string> entryNameProblem(std::string_view name);

struct ZipLimits {
    std::uint64_t totalBytes = 1024ull * 1024 * 1024; // every entry unpacked, together
    std::size_t entries = 100000;
};

// Every entry of an archive, in the archive's order, each name checked, its data
// decoded and checked against its size and CRC-32. A folder entry has no bytes. Throws
// ArchiveError for anything else: not a zip, cut short, damaged, encrypted, another
// compression, several parts or zip64, a link, a refused or repeated name (also a file
// named as the folder of another), past the limits.
std::vector<ZipEntry> readZip(std::string_view bytes, const ZipLimits& limits = {});

} // namespace orvelin
