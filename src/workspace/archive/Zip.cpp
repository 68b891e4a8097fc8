/*
 * Writes zip archives with stored entries and reads archives whose entries are stored or deflated.
 * writeZip builds the local records and the central directory side by side in one pass, then
 * appends the directory and the end record. readZip goes the other way: it finds the end record,
 * checks the whole directory, and only then unpacks each entry, using inflateRaw for deflated data
 * and crc32 as the last check. Both put names through entryNameProblem, and a refusal throws
 * ArchiveError, so no partial archive or list is returned.
 */
#include "workspace/archive/Zip.h"

#include "workspace/archive/Inflate.h"
#include "workspace/files/Utf8.h"
#include "workspace/messages/Message.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

namespace orvelin {
namespace {

// Signatures are written low byte first, so this one appears in the archive as 50 4b 03 04.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentral = 0x06054b50;
constexpr std::uint32_t kZip64EndLocator = 0x07064b50;
constexpr std::uint16_t kUtf8Flag = 0x0800;
constexpr std::uint16_t kEncryptedFlags = 0x0001 | 0x0040; // traditional, strong
constexpr std::uint16_t kMadeByUnix = 3;
// One less than 4 GiB: zip reserves this value in a 32-bit field to say that the real one is in a
// zip64 record. writeZip therefore stops short of it and readZip refuses it.
constexpr std::uint32_t kFourGiB = 0xffffffffu;

const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Hours take 5 bits, minutes 6 and seconds 5, in steps of two: 13:45:31 is stored as 0x6daf and
// reads back as 13:45:30.
std::uint16_t dosTime(const ZipTime& t) {
    return static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

std::uint16_t dosDate(const ZipTime& t) {
    // Seven bits hold the years since 1980, hence the upper bound of 2107.
    const int year = std::clamp(t.year, 1980, 2107);
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (t.month << 5) | t.day);
}

ZipTime fromDos(std::uint16_t time, std::uint16_t date) {
    ZipTime t;
    t.year = 1980 + (date >> 9);
    t.month = (date >> 5) & 0x0f;
    t.day = date & 0x1f;
    t.hour = time >> 11;
    t.minute = (time >> 5) & 0x3f;
    t.second = (time & 0x1f) * 2;
    return t;
}

// A time that zip can hold as given: out of range fields become the earliest time.
ZipTime storable(const ZipTime& t) {
    const bool fits = t.year >= 1980 && t.year <= 2107 && t.month >= 1 && t.month <= 12 &&
                      t.day >= 1 && t.day <= 31 && t.hour >= 0 && t.hour <= 23 &&
                      t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
    return fits ? t : ZipTime{};
}

// A name as a message shows it: control characters (a NUL would end the text) as "?".
std::string shownName(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return name;
}

[[noreturn]] void refuse(Msg code, std::vector<std::string> args = {}) {
    throw ArchiveError(render(Message{code, std::move(args)}));
}

// Little-endian reads within the archive's bytes; past the end is a cut-short archive.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::uint32_t u16(std::size_t at) const {
        need(at, 2);
        return byte(at) | (byte(at + 1) << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        need(at, 4);
        return u16(at) | (u16(at + 2) << 16);
    }
    std::string_view slice(std::size_t at, std::size_t size) const {
        need(at, size);
        return bytes_.substr(at, size);
    }
    std::size_t size() const { return bytes_.size(); }

private:
    std::uint32_t byte(std::size_t at) const {
        return static_cast<unsigned char>(bytes_[at]);
    }
    void need(std::size_t at, std::size_t size) const {
        // Testing at first keeps the subtraction from wrapping, and no sum is formed that could
        // overflow.
        if (at > bytes_.size() || bytes_.size() - at < size)
            refuse(Msg::ArchiveTruncated);
    }
    std::string_view bytes_;
};

struct CentralEntry {
    std::string name;
    std::uint16_t flags = 0, method = 0, time = 0, date = 0, madeBy = 0;
    std::uint32_t crc = 0, packedSize = 0, size = 0, external = 0, localOffset = 0;
};

// The high byte of madeBy tells which system wrote the attributes, and the upper half of external
// is read as a Unix mode only when that system is Unix. A mode of 0120777 is a link, 0100644 a
// plain file.
bool isLink(const CentralEntry& e) {
    const bool unixLink = (e.madeBy >> 8) == kMadeByUnix && ((e.external >> 16) & 0170000) == 0120000;
    const bool windowsReparse = (e.external & 0x400) != 0; // FILE_ATTRIBUTE_REPARSE_POINT
    return unixLink || windowsReparse;
}

// The end-of-central-directory record: the last one whose comment ends the archive.
std::size_t findEnd(const Reader& in, std::string_view bytes) {
    if (bytes.size() < 22)
        refuse(Msg::ArchiveNotZip);
    const std::size_t lowest = bytes.size() >= 22 + 0xffff ? bytes.size() - 22 - 0xffff : 0;
    // The end record takes 22 bytes and its comment at most 65535, which bounds the search.
    // Decrementing inside the test starts the body at size - 22 and still reaches lowest without
    // wrapping: an archive of 22 bytes gets one pass, at 0.
    for (std::size_t at = bytes.size() - 22 + 1; at-- > lowest;) {
        if (in.u32(at) == kEndOfCentral && at + 22 + in.u16(at + 20) == bytes.size())
            return at;
    }
    refuse(Msg::ArchiveNotZip);
}

} // namespace

// Inverting on entry and exit lets an earlier result be passed as crc to continue over more bytes;
// empty input returns crc unchanged.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
    const auto& table = crcTable();
    crc = ~crc;
    for (const char ch : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Returns the reason a name is refused, or nothing if it passes. The order matters: emptiness is
// tested before front and back are used, and a drive such as C: before the general colon test, so
// that it gets its own message.
std::optional<std::string> entryNameProblem(std::string_view name) {
    if (name.empty())
        return messageText(Msg::NameEmpty);
    if (!isUtf8(name))
        return messageText(Msg::ArchiveNameNotUtf8);
    if (name.front() == '/')
        return messageText(Msg::NameAbsolute);
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return messageText(Msg::NameDrive, std::string(name.substr(0, 2)));
    for (const char c : name) {
        if (c == '\0')
            return messageText(Msg::NameNulCharacter);
        // Windows takes a backslash as a separator, while the split below knows only "/" and would
        // see a name such as ..\x as one ordinary part.
        if (c == '\\')
            return messageText(Msg::ArchiveNameBackslash);
        if (c == ':')
            return messageText(Msg::ArchiveNameColon);
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return messageText(Msg::NameControlCharacter);
    }
    // A folder's name ends with "/": its last part is the one before.
    const std::string_view parts =
        name.back() == '/' ? name.substr(0, name.size() - 1) : name;
    // a/b gives the parts a and b, while a//b gives an empty one and is refused. After the last
    // separator find returns npos, which min turns into the end.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(parts.find('/', start), parts.size());
        const std::string_view part = parts.substr(start, end - start);
        if (part.empty())
            return messageText(Msg::NameDoubledSeparator);
        if (part == "." || part == "..")
            return messageText(Msg::NameDotFolder, std::string(part));
        if (end == parts.size())
            break;
        start = end + 1;
    }
    return std::nullopt;
}

std::string writeZip(std::vector<ZipEntry> entries) {
    // Sorting makes the archive independent of the order in which the caller lists the entries.
    std::sort(entries.begin(), entries.end(),
              [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    std::string out;
    std::string central;
    // Holds views into entries, whose names must not change or move from here on.
    std::set<std::string_view> names;
    for (const ZipEntry& e : entries) {
        if (const auto problem = entryNameProblem(e.name))
            refuse(Msg::ArchiveNameRefused, {shownName(e.name), *problem});
        if (!names.insert(e.name).second)
            refuse(Msg::ArchiveNameTwice, {e.name});
        // This comes before the casts below, which would otherwise cut off the high bits of a
        // size, an offset or a name length.
        if (e.bytes.size() >= kFourGiB || e.name.size() > 0xffff || out.size() >= kFourGiB)
            refuse(Msg::ArchiveEntryTooLarge, {e.name});
        const bool folder = e.isFolder();
        const std::string_view bytes = folder ? std::string_view() : std::string_view(e.bytes);
        const ZipTime time = storable(e.time);
        const std::uint32_t crc = crc32(bytes);
        // Taken before the local header is added, because the directory must point at that
        // header's first byte.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const auto nameSize = static_cast<std::uint32_t>(e.name.size());

        put32(out, kLocalHeader);
        put16(out, 10); // version needed: stored entries
        put16(out, kUtf8Flag);
        put16(out, 0); // stored
        put16(out, dosTime(time));
        put16(out, dosDate(time));
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, nameSize);
        put16(out, 0); // no extra field
        out += e.name;
        out += bytes;

        // Unix mode in the high half of the external attributes, the MS-DOS folder bit in
        // the low one, so that both kinds of unpacker make folders and keep execute bits.
        const std::uint32_t mode = folder ? 040755u : (e.executable ? 0100755u : 0100644u);
        put32(central, kCentralHeader);
        put16(central, (kMadeByUnix << 8) | 20);
        put16(central, 10);
        put16(central, kUtf8Flag);
        put16(central, 0);
        put16(central, dosTime(time));
        put16(central, dosDate(time));
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, nameSize);
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, (mode << 16) | (folder ? 0x10u : 0u));
        put32(central, offset);
        central += e.name;
    }
    // A count of 65535 is the zip64 marker in a 16-bit field, so 65534 entries are the most that
    // fit. The size test also covers the last entry's data, which the test in the loop never sees.
    if (entries.size() >= 0xffff || out.size() + central.size() >= kFourGiB)
        refuse(Msg::ArchiveEntryTooLarge, {std::to_string(entries.size())});
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, kEndOfCentral);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

std::vector<ZipEntry> readZip(std::string_view bytes, const ZipLimits& limits) {
    const Reader in(bytes);
    const std::size_t end = findEnd(in, bytes);
    // A zip64 locator is 20 bytes long and stands directly before the end record.
    if (end >= 20 && in.u32(end - 20) == kZip64EndLocator)
        refuse(Msg::ArchiveZip64);
    const std::uint32_t disk = in.u16(end + 4), centralDisk = in.u16(end + 6);
    const std::uint32_t here = in.u16(end + 8), count = in.u16(end + 10);
    const std::uint32_t centralSize = in.u32(end + 12), centralOffset = in.u32(end + 16);
    if (disk != 0 || centralDisk != 0 || here != count)
        refuse(Msg::ArchiveSeveralParts);
    if (count == 0xffff || centralSize == kFourGiB || centralOffset == kFourGiB)
        refuse(Msg::ArchiveZip64);
    // The directory must fill the gap up to the end record exactly: offset 100 with size 80
    // requires end to be 180. The first test keeps the subtraction from wrapping.
    if (centralOffset > end || end - centralOffset != centralSize)
        refuse(Msg::ArchiveDamagedDirectory);
    if (count > limits.entries)
        refuse(Msg::ArchiveTooManyEntries, {std::to_string(limits.entries)});

    // The central directory first, whole: every name and size is checked before any data
    // is decoded.
    std::vector<CentralEntry> central;
    central.reserve(count);
    std::size_t at = centralOffset;
    std::uint64_t total = 0;
    std::set<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i) {
        // 46 bytes is the fixed part of a directory record; name, extra field and comment follow
        // it. The bounds use end rather than the archive's size, so that no record reaches into
        // the end record.
        if (at + 46 > end || in.u32(at) != kCentralHeader)
            refuse(Msg::ArchiveDamagedDirectory);
        CentralEntry e;
        e.madeBy = static_cast<std::uint16_t>(in.u16(at + 4));
        e.flags = static_cast<std::uint16_t>(in.u16(at + 8));
        e.method = static_cast<std::uint16_t>(in.u16(at + 10));
        e.time = static_cast<std::uint16_t>(in.u16(at + 12));
        e.date = static_cast<std::uint16_t>(in.u16(at + 14));
        e.crc = in.u32(at + 16);
        e.packedSize = in.u32(at + 20);
        e.size = in.u32(at + 24);
        const std::uint32_t nameSize = in.u16(at + 28), extraSize = in.u16(at + 30),
                            commentSize = in.u16(at + 32);
        e.external = in.u32(at + 38);
        e.localOffset = in.u32(at + 42);
        if (at + 46 + nameSize + extraSize + commentSize > end)
            refuse(Msg::ArchiveDamagedDirectory);
        e.name = std::string(in.slice(at + 46, nameSize));
        at += 46 + nameSize + extraSize + commentSize;

        if (const auto problem = entryNameProblem(e.name))
            refuse(Msg::ArchiveNameRefused, {shownName(e.name), *problem});
        if (e.packedSize == kFourGiB || e.size == kFourGiB || e.localOffset == kFourGiB)
            refuse(Msg::ArchiveZip64);
        if (isLink(e))
            refuse(Msg::ArchiveLink, {e.name});
        if (e.flags & kEncryptedFlags)
            refuse(Msg::ArchiveEncrypted, {e.name});
        if (e.method != 0 && e.method != 8)
            refuse(Msg::ArchiveMethod, {e.name, std::to_string(e.method)});
        const bool folder = e.name.back() == '/';
        // Only the unpacked size must be zero, since even empty data takes a few packed bytes when
        // deflated.
        if (folder && e.size != 0)
            refuse(Msg::ArchiveDamagedSize, {e.name});
        // Without its slash a folder has the same key as a file of that name, so a and a/ clash.
        const std::string key = folder ? e.name.substr(0, e.name.size() - 1) : e.name;
        if (!names.insert(key).second)
            refuse(Msg::ArchiveNameTwice, {e.name});
        total += e.size;
        // These are declared sizes, yet they bind: each entry must later unpack to exactly its
        // own, or the archive is refused.
        if (total > limits.totalBytes)
            refuse(Msg::ArchiveTooLarge, {std::to_string(limits.totalBytes)});
        central.push_back(std::move(e));
    }
    if (at != end)
        refuse(Msg::ArchiveDamagedDirectory);
    // A file may not stand where another entry needs a folder ("a" and "a/b").
    std::set<std::string_view> files;
    for (const CentralEntry& e : central)
        if (e.name.back() != '/')
            files.insert(e.name);
    // a/b/c looks up a and a/b; the slash that ends a folder's own name is skipped.
    for (const CentralEntry& e : central)
        for (std::size_t slash = e.name.find('/'); slash != std::string::npos && slash + 1 < e.name.size();
             slash = e.name.find('/', slash + 1))
            if (files.count(std::string_view(e.name).substr(0, slash)))
                refuse(Msg::ArchiveNameTwice, {e.name.substr(0, slash)});

    std::vector<ZipEntry> entries;
    entries.reserve(central.size());
    for (const CentralEntry& e : central) {
        const std::size_t local = e.localOffset;
        if (local >= centralOffset || in.u32(local) != kLocalHeader)
            refuse(Msg::ArchiveDamagedHeader, {e.name});
        // Only method and name are compared with the directory. Archives written as a stream may
        // leave the local CRC and sizes at zero, so the directory's values are used.
        const std::uint32_t localMethod = in.u16(local + 8);
        const std::uint32_t nameSize = in.u16(local + 26), extraSize = in.u16(local + 28);
        if (localMethod != e.method || in.slice(local + 30, nameSize) != e.name)
            refuse(Msg::ArchiveDamagedHeader, {e.name});
        // The local lengths decide where the data starts, as the local extra field may differ from
        // the directory's. A header at 100 with a 5-byte name and no extra field puts the data at
        // 135.
        const std::size_t data = local + 30 + nameSize + extraSize;
        // The data must end before the directory begins; slice alone would accept any range inside
        // the archive.
        if (data > centralOffset || centralOffset - data < e.packedSize)
            refuse(Msg::ArchiveTruncated);
        const std::string_view packed = in.slice(data, e.packedSize);

        ZipEntry out;
        out.name = e.name;
        out.time = fromDos(e.time, e.date);
        out.executable = (e.madeBy >> 8) == kMadeByUnix && ((e.external >> 16) & 0111) != 0 &&
                         !out.isFolder();
        if (e.method == 0) {
            if (e.packedSize != e.size)
                refuse(Msg::ArchiveDamagedSize, {e.name});
            out.bytes = std::string(packed);
        } else {
            // With the declared size as the limit, TooLarge means more data than declared; too
            // little is caught by the size comparison further down.
            InflateResult inflated = inflateRaw(packed, e.size);
            if (inflated.failure == InflateFailure::TooLarge)
                refuse(Msg::ArchiveDamagedSize, {e.name});
            if (inflated.failure)
                refuse(Msg::ArchiveDamagedData, {e.name});
            if (inflated.bytes.size() != e.size)
                refuse(Msg::ArchiveDamagedSize, {e.name});
            out.bytes = std::move(inflated.bytes);
        }
        // Computed over the unpacked bytes, for folders too: theirs are empty, so the recorded CRC
        // must be 0.
        if (crc32(out.bytes) != e.crc)
            refuse(Msg::ArchiveDamagedCrc, {e.name});
        entries.push_back(std::move(out));
    }
    return entries;
}

} // namespace orvelin
