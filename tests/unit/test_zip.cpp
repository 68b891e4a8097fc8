// The zip archives: what the tool writes is read back the same, by itself and by
// Info-ZIP's unzip; archives made by Info-ZIP's zip (deflate, stored, streamed with data
// descriptors) are read; every name that would leave the folder it is unpacked into,
// every link, every cut or damaged archive and every archive past the limits is refused
// with a French reason, and never read as other content.

#include "support/CoreSupport.h"
#include "workspace/archive/Inflate.h"
#include "workspace/archive/Zip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace orvelin;
using namespace orvelin::test;

namespace {

// An archive written by hand, field by field, independently of writeZip: one stored
// entry per name, with the external attributes and the made-by system given.
struct RawEntry {
    // Written out exactly as given, with no check at all, so a test can put in an archive a name
    // that writeZip itself would throw on.
    std::string name;
    std::string bytes;
    // With a Unix made-by system the file mode sits in the upper 16 bits, hence the shifts by 16
    // below; the low bits hold the DOS attributes.
    std::uint32_t external = 0;
    std::uint16_t madeBy = 0x0314; // Unix, 2.0
    // Bit 11, which marks the name as UTF-8. The encryption test adds bit 0 and passes 0x0801.
    std::uint16_t flags = 0x0800;
};

// Low byte first, as zip stores its numbers; bits above the sixteenth are dropped. 0x0314 becomes
// the bytes 14 03.
void le16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
// The low half goes first, so the signature 0x04034b50 comes out as 50 4b 03 04, which is "PK"
// followed by 3 and 4.
void le32(std::string& s, std::uint32_t v) {
    le16(s, v & 0xffff);
    le16(s, v >> 16);
}

// CRC-32 bit by bit, as the definition reads (no table), for the hand-written archives.
std::uint32_t slowCrc(std::string_view bytes) {
    // Starting from all ones and inverting at the end is part of the definition. With no bytes the
    // two cancel out and the result is 0, the value an empty entry carries.
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        // The byte must be unsigned: a signed 0xff would be widened to 0xffffffff and would
        // disturb the upper 24 bits of the sum.
        crc ^= c;
        // 0u - 1u is all ones and 0u - 0u is zero, so the polynomial is mixed in only when the bit
        // about to be shifted out is 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One pass fills two strings: the local headers with their data go to out, the matching directory
// records to central, which is appended once all the data is in place. Each value that appears in
// both is written from the same variable, so a refusal comes from the name, flag or attribute
// under test and not from the two headers disagreeing.
std::string rawZip(const std::vector<RawEntry>& entries) {
    std::string out, central;
    for (const RawEntry& e : entries) {
        // Taken before anything of this entry is appended, because the directory must point at the
        // start of its local header. After "bon.txt" holding "x", the next entry starts at 30 + 7
        // + 1 = 38.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = slowCrc(e.bytes);
        le32(out, 0x04034b50);
        le16(out, 10);
        le16(out, e.flags);
        le16(out, 0);
        le16(out, 0);
        // The DOS date packs the years since 1980, the month and the day in 7, 4 and 5 bits: 0x21
        // is year 0, month 1, day 1. A plain 0 would be month 0, day 0, which is no date.
        le16(out, 0x21);
        le32(out, crc);
        // Compressed and uncompressed size are the same number because the method written above is
        // 0, stored.
        le32(out, static_cast<std::uint32_t>(e.bytes.size()));
        le32(out, static_cast<std::uint32_t>(e.bytes.size()));
        le16(out, static_cast<unsigned>(e.name.size()));
        le16(out, 0);
        out += e.name + e.bytes;
        le32(central, 0x02014b50);
        le16(central, e.madeBy);
        le16(central, 10);
        le16(central, e.flags);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0x21);
        le32(central, crc);
        le32(central, static_cast<std::uint32_t>(e.bytes.size()));
        le32(central, static_cast<std::uint32_t>(e.bytes.size()));
        le16(central, static_cast<unsigned>(e.name.size()));
        // Four empty fields: extra data length, comment length, disk number and internal
        // attributes. They have to be there even at zero, since the fields are found by position:
        // the external attributes start at byte 38 of the record.
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le32(central, e.external);
        le32(central, offset);
        central += e.name;
    }
    // Read before the directory is appended; afterwards out.size() would give the end of the
    // directory instead of its start.
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    // The count is stored twice, for this disk and for the whole archive; with a single disk both
    // are the number of entries.
    le16(out, static_cast<unsigned>(entries.size()));
    le16(out, static_cast<unsigned>(entries.size()));
    le32(out, static_cast<std::uint32_t>(central.size()));
    le32(out, centralOffset);
    le16(out, 0);
    return out;
}

// Turns the outcome of readZip into one string, so a test can compare the exact reason. Only
// ArchiveError is caught: any other exception goes up and fails the test that called.
std::string refusal(std::string_view bytes, const ZipLimits& limits = {}) {
    try {
        readZip(bytes, limits);
    } catch (const ArchiveError& e) {
        return e.what();
    }
    // No reason expected in these tests looks like this, so an archive read by mistake shows up
    // plainly in the failed comparison.
    return "<read>";
}

std::vector<ZipEntry> sampleEntries() {
    std::string binary;
    // The seed is fixed and the standard defines what mt19937 yields, so two calls give identical
    // entries. InfoZipUnpacksWhatIsWritten counts on it: it writes one list and compares against a
    // second.
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>(random() & 0xff);
    // The cases that tend to go wrong: a folder with no bytes, names outside ASCII, an executable,
    // an empty file, the earliest date zip can hold, and bytes of every kind. The list is
    // deliberately not in name order, and the folder of library.properties has no entry of its
    // own.
    return {
        {"Prog/", "", {2026, 12, 18, 7, 30, 42}, false},
        {"Prog/Docs/Prog_v1/Prog_v1.ino", "void setup() {}\nvoid loop() {}\n", {2025, 2, 24, 23, 59, 58}, false},
        {"Prog/libraries/Écran ☃/library.properties", "name=Écran\nversion=1.0\n", {1999, 1, 2, 3, 4, 6}, false},
        {"Prog/outil.sh", "#!/bin/sh\n", {2030, 6, 1, 12, 0, 0}, true},
        {"Prog/vide.txt", "", {1980, 1, 1, 0, 0, 0}, false},
        {"Prog/data.bin", binary, {2026, 1, 1, 0, 0, 0}, false},
    };
}

#ifndef _WIN32
// Runs a shell command line in folder; its exit status.
int run(const fs::path& folder, const std::string& command) {
    // The single quotes keep spaces in the folder's path. The parentheses let a command have its
    // own redirection, such as "> a.zip", while the rest of its output is still thrown away; with
    // && nothing runs when the folder cannot be entered.
    const std::string line = "cd '" + textOf(folder) + "' && (" + command + ") >/dev/null 2>&1";
    // What system() returns is the raw status of the shell, so callers only compare it with 0.
    return std::system(line.c_str());
}
#endif

} // namespace

TEST(Zip, Crc32MatchesTheStandardCheckValues) {
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    // In two steps as in one.
    EXPECT_EQ(crc32("56789", crc32("1234")), 0xCBF43926u);
}

TEST(Zip, InflateDecodesKnownStreams) {
    struct Case {
        const char* name;
        std::string data;
        std::string expected;
    };
    // Lengths are given because the streams hold null bytes, at which a plain literal would stop.
    // Bits are read from the low end: 03 00 is 1 (last block), 1 0 (fixed codes), then seven zeros
    // for the end of the block. The last case holds the letter a twice, then a copy of length 8 at
    // distance 1, which reads bytes it has itself just made: 2 + 8 = 10 letters.
    const Case cases[] = {
        {"empty fixed block", std::string("\x03\x00", 2), ""},
        {"one letter, fixed codes", std::string("\x4b\x04\x00", 3), "a"},
        {"stored block", std::string("\x01\x05\x00\xfa\xff" "hello", 10), "hello"},
        {"fixed codes with a back reference", std::string("\x4b\x4c\x84\x01\x00", 5), "aaaaaaaaaa"},
    };
    for (const Case& c : cases) {
        const InflateResult r = inflateRaw(c.data, 1000);
        EXPECT_FALSE(r.failure) << c.name;
        EXPECT_EQ(r.bytes, c.expected) << c.name;
        // The whole stream must be used up, no more and no less: this count is how a caller knows
        // where the compressed data ended.
        EXPECT_EQ(r.consumed, c.data.size()) << c.name;
    }
    // The limit is on the bytes produced: the stream that gives ten letters is refused when only
    // nine are allowed.
    EXPECT_EQ(inflateRaw(std::string("\x4b\x4c\x84\x01\x00", 5), 9).failure, InflateFailure::TooLarge);
    EXPECT_EQ(inflateRaw(std::string("\x4b\x4c", 2), 100).failure, InflateFailure::Truncated);
    // The byte 07 is three one bits: last block, then block type 3, which deflate does not define.
    EXPECT_EQ(inflateRaw(std::string("\x07", 1), 100).failure, InflateFailure::BadData); // type 3
    // A stored block whose length and its complement disagree.
    EXPECT_EQ(inflateRaw(std::string("\x01\x05\x00\xfa\xfe" "hello", 10), 100).failure,
              InflateFailure::BadData);
    // A back reference before the start of the output.
    EXPECT_EQ(inflateRaw(std::string("\x03\x82\x00", 3), 100).failure, InflateFailure::BadData);
}

TEST(Zip, WhatIsWrittenReadsBackTheSameInAnyOrder) {
    std::vector<ZipEntry> entries = sampleEntries();
    const std::string bytes = writeZip(entries);
    // If the order given leaked into the archive, the same project could produce two different
    // files.
    std::vector<ZipEntry> reversed(entries.rbegin(), entries.rend());
    EXPECT_EQ(writeZip(reversed), bytes) << "the order given changes nothing";

    const std::vector<ZipEntry> read = readZip(bytes);
    // An assertion that stops the test, because the loop below indexes both lists with the same i.
    ASSERT_EQ(read.size(), entries.size());
    // The archive comes back in name order while the samples are not in it, so they are sorted
    // before being compared one by one.
    std::sort(entries.begin(), entries.end(),
              [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(read[i].name, entries[i].name);
        EXPECT_EQ(read[i].bytes, entries[i].bytes);
        EXPECT_EQ(read[i].executable, entries[i].executable);
        ZipTime time = entries[i].time;
        // A second of 59 would come back as 58. The samples all have even seconds, so this leaves
        // them as they are.
        time.second -= time.second % 2; // zip keeps two-second steps
        EXPECT_EQ(read[i].time, time);
    }
    // The first header: stored, the UTF-8 names flag, the first name in "/" form.
    EXPECT_EQ(bytes.substr(0, 10), std::string("PK\x03\x04\x0a\x00\x00\x08\x00\x00", 10));
    // The fixed part of a local header is 30 bytes and the name follows at once. "Prog/" comes
    // first because it is the beginning of all the other names.
    EXPECT_EQ(bytes.substr(30, 5), "Prog/");
}

TEST(Zip, WritingRefusesWhatReadingWouldRefuse) {
    for (const char* name : {"../x", "/x", "a//b", "a\\b", "C:x", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(writeZip({{name, "x", {}, false}}), ArchiveError);
    }
    // The contents differ but the name is the same: unpacked, one would overwrite the other.
    EXPECT_THROW(writeZip({{"a", "1", {}, false}, {"a", "2", {}, false}}), ArchiveError);
}

TEST(Zip, EveryNameThatLeavesTheFolderOrIsALinkIsRefused) {
    struct Case {
        std::string name;
        std::string reason;
    };
    // One reason is expected per name even where several fit: "..\\x" is refused for its
    // backslash, not for its "..". A single letter before a colon is reported as a drive, a longer
    // name as a forbidden colon.
    const Case names[] = {
        {"/etc/passwd", "chemin absolu"},
        {"../x.ino", "dossier « .. » interdit"},
        {"a/../../x", "dossier « .. » interdit"},
        {"a/..", "dossier « .. » interdit"},
        {"./a", "dossier « . » interdit"},
        {"C:/Windows/x", "lecteur « C: »"},
        {"c:x", "lecteur « c: »"},
        {"..\\x", "barre oblique inverse « \\ » interdite"},
        {"a\\..\\..\\x", "barre oblique inverse « \\ » interdite"},
        {"\\\\serveur\\x", "barre oblique inverse « \\ » interdite"},
        {"croquis.ino:flux", "deux-points « : » interdit"},
        {"a//b", "séparateur doublé ou en fin de nom"},
        {"a/\x01", "caractère de contrôle interdit"},
        {std::string("a\0b", 3), "caractère nul interdit"},
        {"nom\xff.ino", "nom illisible (UTF-8 invalide)"},
        {"", "nom vide"},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.name);
        // A control character is shown as "?".
        std::string shown = c.name;
        // The cast matters for "nom\xff.ino": as a signed char 0xff is negative and would count as
        // below 0x20, while the message shows that byte unchanged. The null byte does become "?",
        // giving "a?b".
        for (char& ch : shown)
            if (static_cast<unsigned char>(ch) < 0x20)
                ch = '?';
        // An ordinary entry comes first, so the refusal has to name the second one, and one bad
        // name is enough to refuse the whole archive.
        EXPECT_EQ(refusal(rawZip({{"bon.txt", "x"}, {c.name, "x"}})),
                  "nom refusé dans l'archive « " + shown + " » : " + c.reason);
    }

    // A link, as Info-ZIP stores one (Unix mode 0120777), and a Windows reparse point.
    EXPECT_EQ(refusal(rawZip({{"lien", "/etc", 0120777u << 16}})),
              "« lien » est un lien dans l'archive");
    // 0x410 is the folder attribute 0x10 plus the reparse point attribute 0x400. The made-by value
    // 0x0014 has 0 in its upper byte, meaning DOS and Windows attributes instead of a Unix mode.
    EXPECT_EQ(refusal(rawZip({{"jonction/", "", 0x410, 0x0014}})),
              "« jonction/ » est un lien dans l'archive");
    // The same mode bits from a system that has no such modes mean nothing.
    EXPECT_EQ(readZip(rawZip({{"f", "x", 0120777u << 16, 0x0014}})).size(), 1u);

    // Two entries for one place.
    EXPECT_EQ(refusal(rawZip({{"a", "1"}, {"a", "2"}})), "nom en double dans l'archive « a »");
    // The final slash does not make another place: "a" cannot be a folder and a file at once.
    EXPECT_EQ(refusal(rawZip({{"a/", ""}, {"a", "2"}})), "nom en double dans l'archive « a »");
    // Here no name is repeated, but "a/b" needs "a" to be a folder and the first entry has made it
    // a file.
    EXPECT_EQ(refusal(rawZip({{"a", "1"}, {"a/b", "2"}})), "nom en double dans l'archive « a »");
    // Encrypted.
    EXPECT_EQ(refusal(rawZip({{"secret", "x", 0, 0x0314, 0x0801}})),
              "« secret » est chiffré dans l'archive");
}

TEST(Zip, ACutOrDamagedArchiveIsRefusedNeverReadAsOtherContent) {
    const std::vector<ZipEntry> entries = sampleEntries();
    const std::string bytes = writeZip(entries);
    const std::vector<ZipEntry> good = readZip(bytes);

    // Each shorter length is tried, from nothing up to one byte short. The end record comes last
    // in the file, so even the loss of its final byte must be noticed.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        ASSERT_NE(refusal(bytes.substr(0, size)), "<read>") << "cut to " << size;
    EXPECT_EQ(refusal(bytes.substr(0, bytes.size() / 2)),
              "ce n'est pas une archive zip, ou elle est tronquée");
    EXPECT_EQ(refusal("PK"), "ce n'est pas une archive zip, ou elle est tronquée");

    // Each byte changed in turn: refused, or the same names and contents (a time, an
    // attribute that changes nothing else).
    for (std::size_t at = 0; at < bytes.size(); at += (at < 200 || at > bytes.size() - 400) ? 1 : 37) {
        // The first 200 bytes and nearly the last 400, where headers and directory fields are
        // dense, are changed one by one; between them one byte in 37 is enough. A xor with 0x5a
        // alters the byte whatever it was.
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        std::vector<ZipEntry> read;
        try {
            read = readZip(damaged);
        } catch (const ArchiveError& e) {
            EXPECT_STRNE(e.what(), "") << at;
            continue;
        }
        ASSERT_EQ(read.size(), good.size()) << "byte " << at;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].name, good[i].name) << "byte " << at;
            EXPECT_EQ(read[i].bytes, good[i].bytes) << "byte " << at;
        }
    }
    // A changed byte of data: its checksum says so, naming the entry.
    std::string damaged = bytes;
    // The text can be found as it is because writeZip stores data without compressing it.
    const std::size_t data = damaged.find("void setup");
    damaged[data] = 'V';
    EXPECT_EQ(refusal(damaged),
              "archive abîmée : somme de contrôle fausse pour « Prog/Docs/Prog_v1/Prog_v1.ino »");
}

TEST(Zip, TheLimitsHold) {
    const std::string bytes = writeZip(sampleEntries());
    ZipLimits small;
    // The random file alone has exactly 3000 bytes, so no single entry passes the limit; the three
    // small texts add 31 + 24 + 10 and bring the total to 3065. This checks that sizes are added
    // up over the archive.
    small.totalBytes = 3000;
    EXPECT_EQ(refusal(bytes, small), "archive trop grande une fois décompressée (plus de 3000 octets)");
    ZipLimits few;
    // The samples are six entries, and the folder counts as one.
    few.entries = 5;
    EXPECT_EQ(refusal(bytes, few), "archive de plus de 5 entrées");
}

#ifndef _WIN32
TEST(Zip, InfoZipUnpacksWhatIsWritten) {
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip is not installed";
    TempFolder folder;
    writeBytes(folder.path() / "a.zip", writeZip(sampleEntries()));
    // unzip checks each checksum before anything is unpacked, so a bad archive fails here and not
    // in the comparisons below.
    ASSERT_EQ(run(folder.path(), "unzip -t a.zip"), 0);
    ASSERT_EQ(run(folder.path(), "unzip -q a.zip -d out"), 0);
    for (const ZipEntry& e : sampleEntries()) {
        if (!e.isFolder()) {
            EXPECT_EQ(readBytes(folder.path() / "out" / pathOf(e.name)), e.bytes) << e.name;
        }
    }
    // The samples hold no entry for this folder: unzip creates it from the path of the file
    // inside.
    EXPECT_TRUE(fs::is_directory(folder.path() / "out/Prog/libraries/Écran ☃"));
    const auto perms = fs::status(folder.path() / "out/Prog/outil.sh").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
}

TEST(Zip, ArchivesMadeByInfoZipAreRead) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    TempFolder folder;
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "digitalWrite(LED_BUILTIN, " + std::to_string(i % 7) + "); // é\n";
    std::string binary;
    std::mt19937 random(11);
    // About one byte in five is random and the others are "x", so the file shrinks but stays
    // varied. At 70000 bytes it is longer than deflate's 32 KiB window and than the 65535 bytes
    // one stored block can hold.
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>(random() % 5 == 0 ? random() & 0xff : 'x');
    const std::vector<std::pair<std::string, std::string>> files = {
        {"P/croquis.ino", text},     {"P/court.h", "#pragma once\n"}, {"P/vide.txt", ""},
        {"P/données/é.bin", binary}, {"P/z.txt", std::string(100000, 'z')},
    };
    for (const auto& [name, bytes] : files) {
        fs::create_directories((folder.path() / pathOf(name)).parent_path());
        writeBytes(folder.path() / pathOf(name), bytes);
    }

    struct Case {
        const char* command;
        bool deflated;
    };
    const Case cases[] = {
        {"zip -q -r -9 a.zip P", true},
        {"zip -q -r -1 a.zip P", true},
        {"zip -q -r -0 a.zip P", false},
        {"zip -q -r -9 - P > a.zip", true}, // streamed: sizes in data descriptors
        {"zip -q -r -9 -fd a.zip P", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // zip adds to an archive that already exists, so without this each case would start from
        // the output of the one before.
        fs::remove(folder.path() / "a.zip");
        ASSERT_EQ(run(folder.path(), c.command), 0);
        const std::string archive = readBytes(folder.path() / "a.zip");
        // Text that is merely stored can be found in the archive, compressed text cannot: this
        // shows that zip really used the method the case is meant to cover.
        EXPECT_EQ(archive.find("digitalWrite") == std::string::npos, c.deflated);
        const std::vector<ZipEntry> read = readZip(archive);
        std::map<std::string, std::string> got;
        // zip -r also writes entries for the folders P and P/données, which are not in the list of
        // files.
        for (const ZipEntry& e : read)
            if (!e.isFolder())
                got[e.name] = e.bytes;
        // Compared before the loop, because got[name] would quietly add an empty entry for a
        // missing file.
        ASSERT_EQ(got.size(), files.size());
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(got[name], bytes) << name;
    }
}

TEST(Zip, InfoZipLinksPasswordsAndBombsAreRefused) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    TempFolder folder;
    fs::create_directories(folder.path() / "P");
    writeBytes(folder.path() / "P/a.txt", "a");
    fs::create_symlink("/etc/passwd", folder.path() / "P/lien");
    // With -y zip stores the link itself; without it, it would follow the link and store the file
    // it leads to.
    ASSERT_EQ(run(folder.path(), "zip -q -r -y liens.zip P"), 0);
    EXPECT_EQ(refusal(readBytes(folder.path() / "liens.zip")), "« P/lien » est un lien dans l'archive");

    // Removed first, otherwise the link could be what the next archive is refused for.
    fs::remove(folder.path() / "P/lien");
    ASSERT_EQ(run(folder.path(), "zip -q -r -P secret chiffre.zip P"), 0);
    EXPECT_EQ(refusal(readBytes(folder.path() / "chiffre.zip")),
              "« P/a.txt » est chiffré dans l'archive");

    writeBytes(folder.path() / "zeros", std::string(20 * 1024 * 1024, '\0'));
    ASSERT_EQ(run(folder.path(), "zip -q -9 bombe.zip zeros"), 0);
    const std::string bomb = readBytes(folder.path() / "bombe.zip");
    EXPECT_LT(bomb.size(), 100000u);
    ZipLimits limits;
    // 1 MiB against the 20 MiB the data expands to. The archive itself stays under 100000 bytes,
    // so its size on disk gives no warning.
    limits.totalBytes = 1024 * 1024;
    EXPECT_EQ(refusal(bomb, limits), "archive trop grande une fois décompressée (plus de 1048576 octets)");
    // A size in the directory that understates what the data holds: never more is made.
    std::string lying = bomb;
    const std::size_t central = lying.find("PK\x01\x02");
    // Byte 24 of a directory record starts the uncompressed size, low byte first. 20 MiB is 00 00
    // 40 01; the four writes make it 10 00 00 00, that is 16 bytes. The default limits are used
    // below, so it is the false size that gets reported.
    lying[central + 24] = 0x10; // uncompressed size, low byte
    lying[central + 25] = 0;
    lying[central + 26] = 0;
    lying[central + 27] = 0;
    EXPECT_EQ(refusal(lying), "archive abîmée : taille fausse pour « zeros »");
}
#endif
