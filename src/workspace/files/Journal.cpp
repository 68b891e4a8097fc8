#include "workspace/files/Journal.h"

#include "workspace/files/FaultInjection.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace orvelin {

// The journal's file: one header line, then one line per record, each ended by the hash
// of its text so that a line cut short or damaged by a power cut is known. Records are
// only appended, and each is flushed before the change it announces.
struct JournalFile {
    static constexpr std::string_view kHeader = "orvelin-journal-1";

    // Appends bytes in hexadecimal to out, in place: a replaced file's earlier bytes can
    // be a megabyte.
    static void appendHex(std::string& out, std::string_view bytes) {
        static const char digits[] = "0123456789abcdef";
        const std::size_t at = out.size();
        out.resize(at + bytes.size() * 2);
        char* p = out.data() + at;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            *p++ = digits[b >> 4];
            *p++ = digits[b & 15];
        }
    }

    static std::string hex(std::string_view bytes) {
        std::string out;
        appendHex(out, bytes);
        return out;
    }

    static std::optional<std::string> unhex(std::string_view text) {
        if (text.size() % 2 != 0)
            return std::nullopt;
        const auto value = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            return -1;
        };
        std::string out;
        out.reserve(text.size() / 2);
        for (std::size_t i = 0; i < text.size(); i += 2) {
            const int hi = value(text[i]), lo = value(text[i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
        }
        return out;
    }

    static std::optional<std::uint64_t> number(std::string_view text, int base) {
        if (text.empty() || text.size() > 20)
            return std::nullopt;
        std::uint64_t n = 0;
        for (const char c : text) {
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            if (d < 0 || d >= base)
                return std::nullopt;
            n = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        }
        return n;
    }

    static std::string sealed(std::string fields) {
        char seal[20];
        std::snprintf(seal, sizeof seal, "%016llx",
                      static_cast<unsigned long long>(bytesHash(fields)));
        fields += '\t';
        fields += seal;
        fields += '\n';
        return fields;
    }

    static std::string line(const Journal::Entry& e) {
        char numbers[64];
        switch (e.kind) {
        case Journal::Entry::Kind::Folder:
            return sealed("D\t" + hex(fromFsPath(e.path)));
        case Journal::Entry::Kind::File:
            std::snprintf(numbers, sizeof numbers, "%llu\t%016llx",
                          static_cast<unsigned long long>(e.size),
                          static_cast<unsigned long long>(e.hash));
            return sealed("F\t" + hex(fromFsPath(e.path)) + '\t' + numbers);
        case Journal::Entry::Kind::Replaced:
            std::snprintf(numbers, sizeof numbers, "%o\t%llu\t%016llx",
                          static_cast<unsigned>(e.earlierPerms),
                          static_cast<unsigned long long>(e.size),
                          static_cast<unsigned long long>(e.hash));
        {
            // Built in one string: the earlier bytes are copied once, as hexadecimal.
            const std::string_view earlier =
                e.earlierBytes ? std::string_view(*e.earlierBytes) : std::string_view();
            std::string fields = "R\t" + hex(fromFsPath(e.path)) + '\t' + numbers + '\t';
            fields.reserve(fields.size() + earlier.size() * 2 + 20);
            appendHex(fields, earlier);
            return sealed(std::move(fields));
        }
        case Journal::Entry::Kind::Moved:
            return sealed("M\t" + hex(fromFsPath(e.path)) + '\t' + hex(fromFsPath(e.to)));
        }
        return {};
    }

    // The fields of one line, its seal checked; nothing for a line cut short or damaged.
    static std::optional<std::vector<std::string_view>> fields(std::string_view line) {
        const auto tab = line.rfind('\t');
        if (tab == std::string_view::npos)
            return std::nullopt;
        const auto seal = number(line.substr(tab + 1), 16);
        if (!seal || *seal != bytesHash(line.substr(0, tab)))
            return std::nullopt;
        std::vector<std::string_view> out;
        std::string_view rest = line.substr(0, tab);
        for (;;) {
            const auto next = rest.find('\t');
            out.push_back(rest.substr(0, next));
            if (next == std::string_view::npos)
                break;
            rest.remove_prefix(next + 1);
        }
        return out;
    }

    static std::optional<Journal::Entry> entry(const std::vector<std::string_view>& f) {
        Journal::Entry e;
        const auto pathAt = [&](std::size_t i) -> std::optional<fs::path> {
            const auto text = i < f.size() ? unhex(f[i]) : std::nullopt;
            if (!text || text->empty())
                return std::nullopt;
            return toFsPath(*text);
        };
        const auto path = pathAt(1);
        if (f.empty() || !path)
            return std::nullopt;
        e.path = *path;
        if (f[0] == "D" && f.size() == 2) {
            e.kind = Journal::Entry::Kind::Folder;
        } else if (f[0] == "F" && f.size() == 4) {
            e.kind = Journal::Entry::Kind::File;
            const auto size = number(f[2], 10), hash = number(f[3], 16);
            if (!size || !hash)
                return std::nullopt;
            e.size = *size;
            e.hash = *hash;
        } else if (f[0] == "R" && f.size() == 6) {
            e.kind = Journal::Entry::Kind::Replaced;
            const auto perms = number(f[2], 8), size = number(f[3], 10), hash = number(f[4], 16);
            auto earlier = unhex(f[5]);
            if (!perms || !size || !hash || !earlier)
                return std::nullopt;
            e.earlierPerms = static_cast<fs::perms>(*perms);
            e.size = *size;
            e.hash = *hash;
            e.earlierBytes = std::move(*earlier);
        } else if (f[0] == "M" && f.size() == 3) {
            e.kind = Journal::Entry::Kind::Moved;
            const auto to = pathAt(2);
            if (!to)
                return std::nullopt;
            e.to = *to;
        } else {
            return std::nullopt;
        }
        return e;
    }

    [[noreturn]] static void fail(const fs::path& file, const std::string& why) {
        throw FileError(messageText(Msg::JournalCannotWrite, quotedPath(fromFsPath(file)), why),
                        why);
    }

    // Appends text to the journal and flushes it to the disk.
    static void append(Journal& j, std::string_view text) {
        faultinjection::beforeChange(Msg::JournalCannotWrite, *j.file_);
#ifdef _WIN32
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(j.handle_), text.data(),
                       static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size())
            fail(*j.file_, windowsErrorReason(GetLastError()));
        if (!FlushFileBuffers(static_cast<HANDLE>(j.handle_)))
            fail(*j.file_, windowsErrorReason(GetLastError()));
#else
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(j.fd_, text.data() + done, text.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(*j.file_, errnoReason(errno));
            }
            done += static_cast<std::size_t>(n);
        }
        if (::fdatasync(j.fd_) != 0)
            fail(*j.file_, errnoReason(errno));
#endif
    }

    static void close(Journal& j) {
#ifdef _WIN32
        if (j.handle_)
            CloseHandle(static_cast<HANDLE>(j.handle_));
        j.handle_ = nullptr;
#else
        if (j.fd_ >= 0)
            ::close(j.fd_);
        j.fd_ = -1;
#endif
    }

    // Closes and removes the journal's file, once what it records is settled.
    static void remove(Journal& j) {
        if (!j.file_)
            return;
        close(j);
        removeEntry(*j.file_);
        syncFolder(j.file_->parent_path());
        j.file_.reset();
    }
};

namespace {

bool somethingAt(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A read-only entry refuses to go on Windows: give the owner write access before a
// second try.
bool removeOwn(const fs::path& path, bool folder) {
    const auto attempt = [&] {
        std::error_code ec;
        if (folder)
            fs::remove(path, ec); // only when empty
        else
            try {
                removeEntry(path);
            } catch (const FileError&) {
            }
        return !somethingAt(path);
    };
    if (attempt())
        return true;
    try {
        setPermissions(path, fs::perms::owner_write, fs::perm_options::add);
    } catch (const FileError&) {
    }
    return attempt();
}

bool holdsWritten(const fs::path& path, std::uint64_t size, std::uint64_t hash,
                  std::string* bytes = nullptr) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || fs::file_size(path, ec) != size)
        return false;
    try {
        std::string now = readFileBytes(path);
        const bool same = bytesHash(now) == hash;
        if (bytes)
            *bytes = std::move(now);
        return same;
    } catch (const FileError&) {
        return false;
    }
}

// Puts the earlier bytes and bits of a replaced file back while it holds what this run
// wrote; true when it holds its earlier state afterwards.
bool restoreEntry(const Journal::Entry& e) {
    try {
        std::error_code ec;
        if (!fs::is_regular_file(fs::status(e.path, ec)))
            return false;
        const fs::perms now = permissionsOf(e.path);
        const std::string current = readFileBytes(e.path);
        if (current == *e.earlierBytes) {
            if (now != e.earlierPerms)
                setPermissions(e.path, e.earlierPerms);
            return true;
        }
        if (current.size() != e.size || bytesHash(current) != e.hash)
            return false; // changed by someone else since: theirs now
        // A file this run left read-only is made writable again to take it back; one
        // that was read-only before the run is never made writable.
        if ((now & fs::perms::owner_write) == fs::perms::none && now != e.earlierPerms)
            setPermissions(e.path, fs::perms::owner_write, fs::perm_options::add);
        writeFileAtomic(e.path, *e.earlierBytes, e.earlierPerms);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool moveBack(const Journal::Entry& e) {
    const bool atFrom = somethingAt(e.path), atTo = somethingAt(e.to);
    if (!atTo)
        return atFrom; // never moved (or gone since)
    if (atFrom)
        return false;
    try {
        renameEntry(e.to, e.path);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// The temporary files a killed run may have left beside the files it was writing.
void removeTemporaries(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (isTemporaryName(fromFsPath(it->path().filename())) && it->is_regular_file(kind) &&
            !it->is_symlink(kind))
            found.push_back(it->path());
    }
    for (const fs::path& p : found)
        try {
            removeEntry(p);
        } catch (const FileError&) {
        }
}

} // namespace

std::uint64_t bytesHash(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

Journal::Journal() = default;

Journal::~Journal() {
    JournalFile::close(*this);
}

std::unique_ptr<Journal> Journal::onDisk(const fs::path& file, std::string_view what) {
    auto journal = std::make_unique<Journal>();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    faultinjection::beforeChange(Msg::JournalCannotCreate, file);
#ifdef _WIN32
    const HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        JournalFile::fail(file, windowsErrorReason(GetLastError()));
    journal->handle_ = h;
#else
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        JournalFile::fail(file, errnoReason(errno));
    journal->fd_ = fd;
#endif
    journal->file_ = file;
    try {
        JournalFile::append(*journal, JournalFile::sealed(std::string(JournalFile::kHeader) +
                                                          '\t' + JournalFile::hex(what)));
        syncFolder(file.parent_path());
    } catch (const FileError&) {
        JournalFile::close(*journal);
        fs::remove(file, ec);
        throw;
    }
    return journal;
}

void Journal::record(Entry entry) {
    if (file_)
        JournalFile::append(*this, JournalFile::line(entry));
    entries_.push_back(std::move(entry));
}

void Journal::makingFolder(const fs::path& folder) {
    Entry e;
    e.kind = Entry::Kind::Folder;
    e.path = folder;
    record(std::move(e));
}

void Journal::makingFile(const fs::path& file, std::string_view bytes) {
    Entry e;
    e.kind = Entry::Kind::File;
    e.path = file;
    e.size = bytes.size();
    e.hash = bytesHash(bytes);
    record(std::move(e));
}

void Journal::replacing(const fs::path& file, std::string earlierBytes, fs::perms earlierPerms,
                        std::string_view newBytes) {
    Entry e;
    e.kind = Entry::Kind::Replaced;
    e.path = file;
    e.earlierBytes = std::move(earlierBytes);
    e.earlierPerms = earlierPerms;
    e.size = newBytes.size();
    e.hash = bytesHash(newBytes);
    record(std::move(e));
}

void Journal::moving(const fs::path& from, const fs::path& to) {
    Entry e;
    e.kind = Entry::Kind::Moved;
    e.path = from;
    e.to = to;
    record(std::move(e));
}

std::vector<std::string> Journal::revert() noexcept {
    std::vector<std::string> left;
    try {
        // Bytes that were to be put back and could not: a file this run made that holds
        // them (a backup of them) stays, so they are still somewhere.
        std::set<std::uint64_t> stillNeeded;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            bool done = true;
            switch (it->kind) {
            case Entry::Kind::Folder: {
                // Anything else at its name (a file, a link) is not the folder it made.
                std::error_code ec;
                done = !fs::is_directory(fs::symlink_status(it->path, ec)) ||
                       removeOwn(it->path, true);
                break;
            }
            case Entry::Kind::File: {
                // Only a regular file is what it made; a folder or a link at its name is
                // someone else's.
                std::error_code ec;
                if (!fs::is_regular_file(fs::symlink_status(it->path, ec)))
                    break;
                done = holdsWritten(it->path, it->size, it->hash) &&
                       !stillNeeded.count(it->hash) && removeOwn(it->path, false);
                break;
            }
            case Entry::Kind::Replaced:
                done = restoreEntry(*it);
                if (!done)
                    stillNeeded.insert(bytesHash(*it->earlierBytes));
                break;
            case Entry::Kind::Moved:
                done = moveBack(*it);
                break;
            }
            if (!done)
                left.push_back(fromFsPath(it->path));
        }
    } catch (...) {
        // Only an allocation can throw here; what is not taken back stays, as on a failure.
    }
    entries_.clear();
    try {
        JournalFile::remove(*this);
    } catch (...) {
        // Left on disk, the journal is taken back again at the next start: what it names
        // is found as it was left here.
    }
    return left;
}

void Journal::keep() {
    // Forgotten only once the file is gone: a failure leaves it all to take back.
    JournalFile::remove(*this);
    entries_.clear();
}

JournalRecovery recoverJournal(const fs::path& file) noexcept {
    JournalRecovery recovery;
    try {
        if (!somethingAt(file))
            return recovery;
        recovery.found = true;
        std::string text;
        try {
            text = readFileBytes(file);
        } catch (const FileError&) {
        }
        Journal journal;
        std::string_view rest = text;
        bool first = true;
        // Records up to the first one cut short: none after it was acted on.
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            if (end == std::string_view::npos)
                break;
            const auto fields = JournalFile::fields(rest.substr(0, end));
            rest.remove_prefix(end + 1);
            if (!fields)
                break;
            if (first) {
                first = false;
                if (fields->size() != 2 || (*fields)[0] != JournalFile::kHeader)
                    break;
                recovery.what = JournalFile::unhex((*fields)[1]).value_or("");
                continue;
            }
            auto entry = JournalFile::entry(*fields);
            if (!entry)
                break;
            journal.entries_.push_back(std::move(*entry));
        }
        recovery.changes = journal.entries_.size();
        std::set<fs::path> folders{file.parent_path()};
        for (const Journal::Entry& e : journal.entries_) {
            folders.insert(e.path.parent_path());
            if (e.kind == Journal::Entry::Kind::Folder)
                folders.insert(e.path);
            if (e.kind == Journal::Entry::Kind::Moved)
                folders.insert(e.to.parent_path());
        }
        for (const fs::path& folder : folders)
            removeTemporaries(folder);
        journal.file_ = file;
        recovery.left = journal.revert();
        if (somethingAt(file)) {
            removeEntry(file);
            syncFolder(file.parent_path());
        }
    } catch (...) {
    }
    return recovery;
}

} // namespace orvelin
