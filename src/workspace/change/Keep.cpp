/*
 * Finds which program owns the IDE's configuration and keeps bytes beside a file under dated names
 * before they are overwritten. readIdeFile reads and parses once, planKeep adds the owner found by
 * ownerOf, and neither writes anything. keepBesideOnce does the writing: it compares with the
 * newest backup, picks a free later stamp, records the file in the journal and creates it. Backup
 * order rests on names alone, so backupName and backupNameOrder must agree on the format, and the
 * calendar helpers keep new stamps increasing.
 */
#include "workspace/change/Keep.h"

#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/messages/Message.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// What follows a file's name in the names of its backups.
constexpr std::string_view kBackupMark = ".sauvegarde-";

// An empty folder name counts as missing, so it can never match another empty one.
bool present(const std::optional<std::string>& s) {
    return s && !s->empty();
}

// symlink_status does not follow links, so a dangling link still counts as occupying the name.
bool somethingAt(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A bare file name has an empty parent path, which cannot be listed as a folder; "." stands for
// it.
fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// Nothing means that no entry exists, which differs from an empty file's "". A dangling link goes
// on to readFileBytes rather than being reported as missing.
std::optional<std::string> readIfThere(const fs::path& file) {
    if (!somethingAt(file))
        return std::nullopt;
    return readFileBytes(file);
}

// A stamp's text, "AAAAMMJJ-HHMMSS", as backupName writes it.
std::string stampText(const std::tm& t) {
    const std::string name = backupName("", t);
    // The stamp is the last 15 characters: 8 digits, a hyphen, 6 digits. This holds because
    // backupName adds no "-n" when n is 1.
    return name.substr(name.size() - 15);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before. 2024-02-29 is thus handled as month 2 of year 2023.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. For 29 February the month index is 11, so (153 * 11 +
    // 2) / 5 = 337 days come before it, and 337 + 29 - 1 = 365.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 is the day number of 1970-01-01 counted from
    // 0000-03-01. For 2024-02-29: 5 * 146097 + 8765 - 719468 = 19782.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

std::tm civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365, so that the last day of a leap year stays in
    // its year. Day 8765 of the era gives (8765 - 6) / 365 = 23, where a plain division would give
    // 24.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    std::tm t{};
    // January and February go back to the following calendar year, undoing the shift in
    // daysFromCivil: 23 + 5 * 400 + 1 = 2024, stored less 1900 as tm_year requires.
    t.tm_year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2)) - 1900;
    t.tm_mon = static_cast<int>(m) - 1;
    t.tm_mday = static_cast<int>(d);
    return t;
}

// The stamp one second later, on the calendar alone (no time zone, no clock change).
std::tm secondAfter(const std::tm& t) {
    // Working in seconds since 1970 lets one addition carry through minute, day, month and year:
    // 20241231-235959 becomes 20250101-000000.
    long long seconds = (daysFromCivil(t.tm_year + 1900LL, static_cast<unsigned>(t.tm_mon + 1),
                                       static_cast<unsigned>(t.tm_mday)) *
                         86400) +
                        t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec + 1;
    // Rounds down for times before 1970 as well. -1 second gives day -1 and leaves 86399, or
    // 23:59:59; plain division would give day 0 and a negative time.
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    seconds -= days * 86400;
    std::tm next = civilFromDays(days);
    next.tm_hour = static_cast<int>(seconds / 3600);
    next.tm_min = static_cast<int>(seconds / 60 % 60);
    next.tm_sec = static_cast<int>(seconds % 60);
    return next;
}

// The calendar time a stamp's text names; nothing for one that names no valid time.
std::optional<std::tm> stampTime(const std::string& stamp) {
    // The stamp must have passed backupNameOrder's digit checks first: stoi throws on text that is
    // not a number. Those checks also rule out a minus sign, so hours, minutes and seconds need no
    // lower bound.
    const auto n = [&](std::size_t at, std::size_t len) {
        return std::stoi(stamp.substr(at, len));
    };
    std::tm t{};
    t.tm_year = n(0, 4) - 1900;
    t.tm_mon = n(4, 2) - 1;
    t.tm_mday = n(6, 2);
    t.tm_hour = n(9, 2);
    t.tm_min = n(11, 2);
    t.tm_sec = n(13, 2);
    // Second 60 is accepted as a leap second. secondAfter carries it over: 20240101-101160 is
    // followed by 20240101-101201.
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 ||
        t.tm_min > 59 || t.tm_sec > 60)
        return std::nullopt;
    return t;
}

} // namespace

namespace {

// owningProgramCopy of the IDE's directories, and its bytes when the step has them.
std::optional<fs::path> ownerOf(const ConfigDirectories& ide, const std::string* ideBytes,
                                const std::string& repertApplis, const std::string& yamlName,
                                const std::string& cwd, const ReadCopy& known) {
    // Both folders are needed, since ownership is decided by comparing both with the copy's.
    if (!present(ide.user) || !present(ide.data) || repertApplis.empty() || yamlName.empty())
        return std::nullopt;
    const PathRules rules = hostRules();
    const std::string user = absoluteNormalised(*ide.user, cwd, rules);
    if (!placeInside(user, absoluteNormalised(repertApplis, cwd, rules), true))
        return std::nullopt;
    const fs::path copy = toFsPath(user) / toFsPath(yamlName);
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec))
        return std::nullopt;
    // Only a copy naming the same two folders: another board version (a copy edited
    // since, a program made again under an old name) or a sketchbook moved in the IDE's
    // Preferences is not that program's state.
    ConfigDirectories own;
    // The caller's parsed directories are used only when they come from this very copy; the
    // pointer must stay valid during the call.
    if (known.directories && samePlace(fromFsPath(known.path), fromFsPath(copy))) {
        own = *known.directories;
    } else {
        try {
            const std::string bytes = readFileBytes(copy);
            own = ideBytes && bytes == *ideBytes ? ide : readConfigDirectories(bytes);
        } catch (const std::exception&) {
            // A copy that cannot be read or parsed proves no ownership, so the IDE's file is then
            // treated as having no owner.
            return std::nullopt;
        }
    }
    // Both sides are made absolute from the same cwd, so a relative and an absolute spelling of
    // one folder can match.
    const auto same = [&](const std::string& x, const std::string& y) {
        return samePlace(absoluteNormalised(x, cwd, rules), absoluteNormalised(y, cwd, rules));
    };
    if (!present(own.user) || !present(own.data) || !same(*own.user, *ide.user) ||
        !same(*own.data, *ide.data))
        return std::nullopt;
    return copy;
}

} // namespace

std::optional<fs::path> owningProgramCopy(std::string_view ideBytes,
                                          const std::string& repertApplis,
                                          const std::string& yamlName, const std::string& cwd) {
    ConfigDirectories ide;
    try {
        ide = readConfigDirectories(ideBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Without the IDE's bytes ownerOf cannot take its equal-bytes shortcut, so the copy is parsed.
    return ownerOf(ide, nullptr, repertApplis, yamlName, cwd, {});
}

std::optional<fs::path> owningProgramCopy(const ParsedConfig& ide, const std::string& repertApplis,
                                          const std::string& yamlName, const std::string& cwd,
                                          const ReadCopy& known) {
    return ownerOf(ide.directories(), &ide.bytes(), repertApplis, yamlName, cwd, known);
}

// The zero-padded fixed widths make text order equal to time order, which backupNameOrder's
// callers rely on. For 5 March 2024 at 09:07:02, the stamp is 20240305-090702, and n = 2 adds
// "-2".
std::string backupName(const std::string& yamlName, const std::tm& when, int n) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    std::string name = yamlName + std::string(kBackupMark) + stamp;
    if (n > 1)
        name += "-" + std::to_string(n);
    return name;
}

std::optional<std::pair<std::string, long>> backupNameOrder(const std::string& entry,
                                                            const std::string& name) {
    const std::string prefix = name + std::string(kBackupMark);
    if (!entry.starts_with(prefix))
        return std::nullopt;
    const std::string rest = entry.substr(prefix.size());
    // AAAAMMJJ-HHMMSS, then "-n" for the n-th of the same stamp.
    if (rest.size() < 15 || rest[8] != '-')
        return std::nullopt;
    const std::string stamp = rest.substr(0, 15);
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i != 8 && (stamp[i] < '0' || stamp[i] > '9'))
            return std::nullopt;
    long n = 1;
    if (rest.size() > 15) {
        // A lone hyphen is refused, and so are more than six digits after it: size 22 is 15 + 1 +
        // 6. The number is therefore at most 999999 and cannot overflow a long.
        if (rest[15] != '-' || rest.size() == 16 || rest.size() > 22)
            return std::nullopt;
        n = 0;
        for (std::size_t i = 16; i < rest.size(); ++i) {
            if (rest[i] < '0' || rest[i] > '9')
                return std::nullopt;
            // Builds the number digit by digit: "-12" gives 1, then 1 * 10 + 2 = 12. As a number
            // it sorts after 2, which text order would not do.
            n = n * 10 + (rest[i] - '0');
        }
    }
    return std::make_pair(stamp, n);
}

std::string longestBackupName(const std::string& name) {
    return name + std::string(kBackupMark) + "AAAAMMJJ-HHMMSS-1000";
}

std::optional<fs::path> newestBackup(const fs::path& file) {
    const std::string name = fromFsPath(file.filename());
    std::optional<fs::path> newest;
    std::pair<std::string, long> best;
    std::error_code ec;
    // A folder that cannot be opened gives an empty iteration through ec, hence no backup rather
    // than an exception.
    for (const auto& entry : fs::directory_iterator(folderOf(file), ec)) {
        const auto order = backupNameOrder(fromFsPath(entry.path().filename()), name);
        std::error_code typeError;
        if (!order || !entry.is_regular_file(typeError))
            continue;
        // Pairs compare by stamp, then by number, so "-2" of a stamp beats the name without a
        // number, which counts as 1.
        if (!newest || best < *order) {
            newest = entry.path();
            best = *order;
        }
    }
    return newest;
}

std::vector<fs::path> backupsOf(const fs::path& file) {
    const std::string name = fromFsPath(file.filename());
    std::vector<std::pair<std::pair<std::string, long>, fs::path>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderOf(file), ec)) {
        const auto order = backupNameOrder(fromFsPath(entry.path().filename()), name);
        std::error_code typeError;
        if (order && entry.is_regular_file(typeError))
            found.emplace_back(*order, entry.path());
    }
    // Uses the same stamp and number order as newestBackup; the path only separates equal pairs,
    // such as "-2" and "-02".
    std::sort(found.begin(), found.end());
    std::vector<fs::path> backups;
    for (auto& [order, path] : found)
        backups.push_back(std::move(path));
    return backups;
}

KeepOutcome keepBesideOnce(const fs::path& file, const std::string& bytes, fs::perms perms,
                           const std::tm& when, Journal& journal) {
    KeepOutcome outcome;
    // Only the newest backup is compared. Bytes that match an older one are kept again, so the
    // last backup is the latest state kept.
    if (const auto newest = newestBackup(file)) {
        // An unreadable backup (another user's) is simply not the same.
        try {
            if (readFileBytes(*newest) == bytes) {
                outcome.kind = KeepOutcome::Kind::AlreadyBackedUp;
                outcome.path = *newest;
                return outcome;
            }
        } catch (const FileError&) {
        }
    }
    const fs::path folder = folderOf(file);
    const std::string name = fromFsPath(file.filename());
    // The new backup comes last in name order, whatever the clock says: its stamp is the
    // local time, or one second after the newest backup's stamp when that is not later
    // (the clock set back, another time zone, the hour that repeats in autumn).
    std::tm stamp = when;
    // An equal stamp also moves on. With a newest backup at 20241027-023000 and a clock at
    // 02:05:00 the same day, the new stamp is 20241027-023001.
    if (const auto newest = newestBackup(file))
        if (const auto order = backupNameOrder(fromFsPath(newest->filename()), name))
            if (const auto newestStamp = stampTime(order->first);
                newestStamp && stampText(stamp) <= order->first)
                stamp = secondAfter(*newestStamp);
    // Each retry moves the stamp one second on, so the name still sorts after the newest backup.
    // The limit ends the search when 1000 names in a row are taken.
    for (int attempt = 0; attempt < 1000; ++attempt, stamp = secondAfter(stamp)) {
        const fs::path candidate = folder / toFsPath(backupName(name, stamp));
        // Catches entries that newestBackup passes over, such as a folder bearing a backup's name.
        if (somethingAt(candidate))
            continue;
        // Recorded before the write, so that a run killed in between leaves a trace of the file it
        // was making.
        journal.makingFile(candidate, bytes);
        try {
            writeFileNew(candidate, bytes, perms);
        } catch (const FileError&) {
            // Taken meanwhile: the next name. Any other failure is the caller's.
            if (!somethingAt(candidate))
                throw;
            continue;
        }
        outcome.kind = KeepOutcome::Kind::BackedUp;
        outcome.path = candidate;
        return outcome;
    }
    throw FileError(messageText(Msg::FileCannotCreate,
                                quotedPath(fromFsPath(folder / toFsPath(backupName(name, when)))),
                                messageText(Msg::ReasonTooManyBackups)));
}

std::optional<std::string> ideFileIntoWorkspace(const fs::path& ideFile,
                                                const std::string& repertApplis,
                                                const std::string& cartesPath) {
    const PathRules rules = hostRules();
    const std::string file = fromFsPath(ideFile);
    const struct {
        const std::string& folder;
        Msg refusal;
    } roots[] = {{repertApplis, Msg::IdeFileIntoApplications},
                 {cartesPath, Msg::IdeFileIntoBoardVersions}};
    for (const auto& root : roots) {
        // An empty root means that the folder is not set, so it is skipped. The applications
        // folder is tested first and gives the refusal if both contain the file.
        if (root.folder.empty() || !placeInside(file, root.folder))
            continue;
        return messageText(root.refusal, quotedPath(file),
                           quotedPath(nativeForm(resolvedPath(file, currentFolder()), rules)));
    }
    return std::nullopt;
}

KeepPlan planKeep(const fs::path& ideFile, const std::string& repertApplis,
                  const std::string& yamlName) {
    return planKeep(ideFile, readIdeFile(ideFile), repertApplis, yamlName);
}

IdeFileRead readIdeFile(const fs::path& ideFile) {
    IdeFileRead read;
    // Set before parsing, so bytes that are no configuration still reach the plan and can be kept.
    read.bytes = readIfThere(ideFile);
    if (read.bytes) {
        try {
            read.config.emplace(*read.bytes);
        } catch (const std::exception&) {
            // Not a configuration: kept as it is, owned by no program.
        }
    }
    return read;
}

KeepPlan planKeep(const fs::path& ideFile, const IdeFileRead& read, const std::string& repertApplis,
                  const std::string& yamlName, const ReadCopy& known) {
    KeepPlan plan;
    plan.ideFile = ideFile;
    plan.ideBytes = read.bytes;
    // Without a parsed configuration the owner stays empty, while ideBytes still tells whether a
    // file was there.
    if (read.config)
        plan.owner = owningProgramCopy(*read.config, repertApplis, yamlName, currentFolder(),
                                       known);
    return plan;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The two calls take their arguments in opposite orders. Both fill the caller's tm rather than
    // a shared static one.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

} // namespace orvelin
