#include "workspace/change/Change.h"

#include "workspace/change/ChangeLock.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/files/Trace.h"
#include "workspace/messages/Message.h"
#include "workspace/platform/Decoration.h"
#include "workspace/program/NameLength.h"
#include "workspace/program/Sketch.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

bool somethingAt(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The place a write to p lands on; p itself when its links cannot be read (the write
// then fails, and the plan says so).
fs::path destination(const fs::path& p) {
    try {
        return writeDestination(p);
    } catch (const FileError&) {
        return p;
    }
}

// The stamp and number of a backup name of `name`, to order them; nothing for another
// name.
std::optional<std::pair<std::string, long>> backupOrder(const std::string& entry,
                                                        const std::string& name) {
    const std::string prefix = name + ".sauvegarde-";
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
        if (rest[15] != '-' || rest.size() == 16 || rest.size() > 22)
            return std::nullopt;
        n = 0;
        for (std::size_t i = 16; i < rest.size(); ++i) {
            if (rest[i] < '0' || rest[i] > '9')
                return std::nullopt;
            n = n * 10 + (rest[i] - '0');
        }
    }
    return std::make_pair(stamp, n);
}

// A stamp's text, "AAAAMMJJ-HHMMSS", as backupName writes it.
std::string stampText(const std::tm& t) {
    const std::string name = backupName("", t);
    return name.substr(name.size() - 15);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

std::tm civilFromDays(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    std::tm t{};
    t.tm_year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2)) - 1900;
    t.tm_mon = static_cast<int>(m) - 1;
    t.tm_mday = static_cast<int>(d);
    return t;
}

// The stamp one second later, on the calendar alone (no time zone, no clock change).
std::tm secondAfter(const std::tm& t) {
    long long seconds =
        (daysFromCivil(t.tm_year + 1900LL, static_cast<unsigned>(t.tm_mon + 1),
                       static_cast<unsigned>(t.tm_mday)) *
         86400) +
        t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec + 1;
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
    const auto n = [&](std::size_t at, std::size_t len) { return std::stoi(stamp.substr(at, len)); };
    std::tm t{};
    t.tm_year = n(0, 4) - 1900;
    t.tm_mon = n(4, 2) - 1;
    t.tm_mday = n(6, 2);
    t.tm_hour = n(9, 2);
    t.tm_min = n(11, 2);
    t.tm_sec = n(13, 2);
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 ||
        t.tm_min > 59 || t.tm_sec > 60)
        return std::nullopt;
    return t;
}

std::optional<std::string> readIfThere(const fs::path& file) {
    if (!somethingAt(file))
        return std::nullopt;
    return readFileBytes(file);
}

// The bits of the owner's copy when it takes the IDE's bytes: never wider than either
// file's, and the copy keeps its owner's write bit.
fs::perms ownerCopyBits(fs::perms copy, fs::perms ide) {
    return (copy & ide) | (copy & fs::perms::owner_write);
}

// Replaces file's bytes, keeping what it held beside it first (once).
void replaceKeeping(const fs::path& file, const std::string& bytes, std::optional<fs::perms> perms,
                    const std::tm& when, Journal& journal, const std::string& what) {
    const std::string earlier = readFileBytes(file);
    const fs::perms earlierPerms = permissionsOf(file);
    const fs::perms finalPerms = perms.value_or(earlierPerms);
    if (earlier == bytes && finalPerms == earlierPerms)
        return;
    if (earlier != bytes) {
        const KeepOutcome kept = keepBesideOnce(file, earlier, earlierPerms, when, &journal);
        trace((kept.kind == KeepOutcome::Kind::AlreadyBackedUp ? what + " déjà sauvegardée dans "
                                                               : what + " sauvegardée dans ") +
              shownPath(fromFsPath(kept.path)));
    }
    journal.replacing(file, earlier, earlierPerms, bytes);
    writeFileAtomic(file, bytes, finalPerms);
}

KeepOutcome keepIdeFile(const FileEffect& e, const std::tm& when, Journal& journal,
                        const std::vector<std::string>& findable) {
    KeepOutcome outcome;
    const std::optional<std::string> current = readIfThere(e.path);
    if (!current)
        return outcome;
    outcome.kind = KeepOutcome::Kind::Unchanged;
    // Published again, or already kept by this run (a copy's earlier bytes).
    if (*current == e.bytes ||
        std::find(findable.begin(), findable.end(), *current) != findable.end())
        return outcome;

    // The owner found when the change was planned, as long as the file is what was read.
    if (e.keep.owner && e.keep.ideBytes == current) {
        const fs::path copy = *e.keep.owner;
        outcome.path = copy;
        outcome.earlierBytes = readFileBytes(copy);
        outcome.earlierPerms = permissionsOf(copy);
        if (outcome.earlierBytes == *current)
            return outcome;
        const KeepOutcome earlier =
            keepBesideOnce(copy, outcome.earlierBytes, outcome.earlierPerms, when, &journal);
        outcome.earlierBackup = earlier.path;
        outcome.earlierBackupMade = earlier.kind == KeepOutcome::Kind::BackedUp;
        journal.replacing(copy, outcome.earlierBytes, outcome.earlierPerms, *current);
        writeFileAtomic(copy, *current, ownerCopyBits(outcome.earlierPerms, permissionsOf(e.path)));
        outcome.kind = KeepOutcome::Kind::IntoProgram;
        trace("Configuration de " + shownPath(fromFsPath(copy)) + " sauvegardée dans " +
              shownPath(fromFsPath(earlier.path)));
        trace("Configuration de l'IDE reportée dans " + shownPath(fromFsPath(copy)));
        return outcome;
    }

    outcome = keepBesideOnce(e.path, *current, permissionsOf(e.path), when, &journal);
    trace((outcome.kind == KeepOutcome::Kind::BackedUp
               ? "Configuration de l'IDE sauvegardée dans "
               : "Configuration de l'IDE déjà sauvegardée dans ") +
          shownPath(fromFsPath(outcome.path)));
    return outcome;
}

// Why a file cannot be replaced in place, asked as the write will ask it; a read-only
// file told apart, which the refusal words its own way.
std::optional<WriteRefusal> replaceRefusal(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (fs::is_directory(status))
        return WriteRefusal{false, messageText(Msg::ReasonIsAFolder)};
    if (fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return WriteRefusal{true, messageText(Msg::ReasonReadOnlyFile)};
    if (fs::exists(status))
        if (auto why = writeRefusalOf(file))
            return why;
    if (auto why = writeRefusalOf(folderOf(file)))
        return why;
    return std::nullopt;
}

std::optional<std::string> backupLengthProblem(const fs::path& file) {
    const std::string folder = fromFsPath(folderOf(file));
    const std::string backup =
        fromFsPath(folderOf(file) / toFsPath(longestBackupName(fromFsPath(file.filename()))));
    return lengthProblem({{backup, false}}, folder, nameLimitsFor(folder), hostRules());
}

} // namespace

void Change::makeFolders(const std::string& folder) {
    std::vector<fs::path> missing;
    fs::path target = toFsPath(folder).lexically_normal();
    if (!target.has_filename() && target.has_parent_path() && target != target.root_path())
        target = target.parent_path();
    for (fs::path p = target; !p.empty();) {
        if (somethingAt(p))
            break;
        missing.push_back(p);
        const fs::path parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    // Already planned by an earlier effect of this change.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const bool planned = std::any_of(effects.begin(), effects.end(), [&](const FileEffect& e) {
            return e.kind == FileEffect::Kind::MakeFolder && e.path == *it;
        });
        if (!planned)
            effects.push_back(fileEffect(FileEffect::Kind::MakeFolder, *it, fromFsPath(*it)));
    }
}

void Change::writeNew(const fs::path& file, std::string bytes, std::optional<fs::perms> perms) {
    FileEffect e = fileEffect(FileEffect::Kind::WriteNew, file, fromFsPath(file), std::move(bytes));
    e.perms = perms;
    effects.push_back(std::move(e));
}

void Change::replace(const fs::path& file, std::string bytes, std::vector<std::string> traces) {
    FileEffect e = fileEffect(FileEffect::Kind::Replace, destination(file), fromFsPath(file),
                              std::move(bytes));
    e.traces = std::move(traces);
    effects.push_back(std::move(e));
}

void Change::keepIdeFile(const KeepPlan& keep, std::string incoming) {
    FileEffect k = fileEffect(FileEffect::Kind::KeepIdeFile, destination(keep.ideFile),
                              fromFsPath(keep.ideFile), std::move(incoming));
    k.keep = keep;
    if (k.keep.owner) {
        // A copy that cannot take the IDE's bytes is not changed: they go beside the
        // IDE's file.
        const fs::path owner = destination(*k.keep.owner);
        k.ownerShown = fromFsPath(*k.keep.owner);
        if (ownerCopyWritable(owner))
            k.keep.owner = owner;
        else
            k.keep.owner.reset();
    }
    effects.push_back(std::move(k));
}

void Change::publish(const KeepPlan& keep, std::string bytes, fs::perms newPerms) {
    FileEffect p = fileEffect(FileEffect::Kind::Publish, destination(keep.ideFile),
                              fromFsPath(keep.ideFile), std::move(bytes));
    p.perms = newPerms;
    effects.push_back(std::move(p));
}

void Change::decorate(const std::string& folder, const std::string& icon) {
    FileEffect e = fileEffect(FileEffect::Kind::Decorate, toFsPath(folder), folder);
    e.icon = icon;
    effects.push_back(std::move(e));
}

std::optional<std::string> ownCopyRefusal(const fs::path& copy, const std::string& programFolder,
                                          const std::string& repertApplis,
                                          const fs::path& ideFile) {
    const std::string shown = fromFsPath(copy);
    const std::string cwd = currentFolder();
    const std::string resolved = resolvedPath(shown, cwd);
    const auto refusal = [&](const std::string& other) {
        return "Erreur : " + quotedPath(shown) + " et " + quotedPath(other) +
               " sont le même fichier (l'un est un lien vers l'autre) : chaque programme et "
               "l'IDE ont besoin d'un fichier de configuration à eux, remplacer le lien par "
               "une copie";
    };
    if (samePlace(resolved, resolvedPath(fromFsPath(ideFile), cwd)))
        return refusal(fromFsPath(ideFile));
    const std::string own = fromFsPath(toFsPath(programFolder) / copy.filename());
    if (!repertApplis.empty() && placeInside(resolved, repertApplis) &&
        !samePlace(resolved, resolvedPath(own, cwd)))
        return refusal(nativeForm(resolved, hostRules()));
    return std::nullopt;
}

FileEffect fileEffect(FileEffect::Kind kind, fs::path path, std::string shown, std::string bytes) {
    FileEffect e;
    e.kind = kind;
    e.path = std::move(path);
    e.shown = std::move(shown);
    e.bytes = std::move(bytes);
    return e;
}

bool ownerCopyWritable(const fs::path& copy) {
    std::error_code ec;
    const auto status = fs::status(copy, ec);
    if (!fs::is_regular_file(status) ||
        (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return false;
    return !writeRefusal(copy) && !writeRefusal(folderOf(copy));
}

std::string checkChange(const Change& change) {
    const PathRules rules = hostRules();
    // Two effects that write one file through a link: one of them would lose the other's
    // bytes (a program's copy that is the IDE's file, or another program's copy).
    struct Written {
        std::string resolved;
        std::string shown;
    };
    std::vector<Written> written;
    const std::string cwd = currentFolder();
    auto claim = [&](const fs::path& place, const std::string& shown) -> std::string {
        const std::string resolved = resolvedPath(fromFsPath(place), cwd);
        for (const Written& w : written)
            if (w.shown != shown && samePlace(w.resolved, resolved))
                return "Erreur : " + quotedPath(w.shown) + " et " + quotedPath(shown) +
                       " sont le même fichier (l'un est un lien vers l'autre) : chaque "
                       "programme et l'IDE ont besoin d'un fichier de configuration à eux, "
                       "remplacer le lien par une copie";
        written.push_back({resolved, shown});
        return {};
    };

    for (const FileEffect& e : change.effects) {
        switch (e.kind) {
        case FileEffect::Kind::MakeFolder:
        case FileEffect::Kind::WriteNew: {
            const std::string place = fromFsPath(e.path);
            const std::string existing = nearestExistingFolder(fromFsPath(folderOf(e.path)));
            if (auto problem = lengthProblem({{place, e.kind == FileEffect::Kind::MakeFolder}},
                                             existing, nameLimitsFor(existing), rules))
                return *problem;
            if (e.kind == FileEffect::Kind::WriteNew)
                if (auto refused = claim(e.path, e.shown); !refused.empty())
                    return refused;
            break;
        }
        case FileEffect::Kind::Replace: {
            std::error_code ec;
            if (!fs::is_regular_file(e.path, ec))
                return "Erreur : la configuration du programme " + quotedPath(e.shown) +
                       " n'est pas un fichier";
            if (auto refused = claim(e.path, e.shown); !refused.empty())
                return refused;
            // Published as it stands: nothing is written into it.
            std::string now;
            try {
                now = readFileBytes(e.path);
            } catch (const FileError& err) {
                return std::string("Erreur : ") + err.what();
            }
            if (now == e.bytes)
                break;
            if (auto why = replaceRefusal(e.path))
                return "Erreur : la configuration du programme " + quotedPath(e.shown) +
                       (why->readOnlyFile ? std::string(" est en lecture seule")
                                          : " ne peut pas être remplacée : " + why->reason);
            if (auto problem = backupLengthProblem(e.path))
                return *problem;
            break;
        }
        case FileEffect::Kind::KeepIdeFile: {
            if (!e.keep.ideBytes || *e.keep.ideBytes == e.bytes)
                break;
            if (e.keep.owner) {
                const bool ownCopy = std::any_of(
                    change.effects.begin(), change.effects.end(), [&](const FileEffect& o) {
                        return o.kind == FileEffect::Kind::Replace &&
                               samePlace(fromFsPath(o.path), fromFsPath(*e.keep.owner));
                    });
                if (!ownCopy)
                    if (auto refused = claim(*e.keep.owner, e.ownerShown); !refused.empty())
                        return refused;
                if (auto problem = backupLengthProblem(*e.keep.owner))
                    return *problem;
            } else if (auto problem = backupLengthProblem(e.path)) {
                return *problem;
            }
            break;
        }
        case FileEffect::Kind::Publish: {
            if (auto why = replaceRefusal(e.path))
                return "Erreur : la configuration de l'IDE " + quotedPath(fromFsPath(e.path)) +
                       (why->readOnlyFile ? std::string(" est en lecture seule")
                                          : " ne peut pas être remplacée : " + why->reason);
            if (auto refused = claim(e.path, e.shown); !refused.empty())
                return refused;
            break;
        }
        case FileEffect::Kind::Decorate:
            break;
        }
    }
    return {};
}

KeepOutcome applyChange(const Change& change, Journal& journal, const std::tm& when) {
    KeepOutcome kept;
    // Bytes this run has put where they can be found afterwards: the IDE's bytes kept
    // by the keep step, a copy's new bytes.
    std::vector<std::string> findable;
    for (const FileEffect& e : change.effects) {
        switch (e.kind) {
        case FileEffect::Kind::MakeFolder: {
            std::error_code ec;
            if (fs::is_directory(e.path, ec))
                break;
            journal.makingFolder(e.path);
            makeFolder(e.path);
            break;
        }
        case FileEffect::Kind::WriteNew:
            // Something put at its name meanwhile makes the write fail: it is not this
            // run's, and nothing is recorded for it.
            if (!somethingAt(e.path))
                journal.makingFile(e.path, e.bytes);
            writeFileNew(e.path, e.bytes, e.perms);
            break;
        case FileEffect::Kind::Replace:
            if (readFileBytes(e.path) != e.bytes)
                for (const std::string& line : e.traces)
                    trace(line);
            findable.push_back(readFileBytes(e.path));
            replaceKeeping(e.path, e.bytes, std::nullopt, when, journal,
                           "Configuration du programme");
            findable.push_back(e.bytes);
            break;
        case FileEffect::Kind::KeepIdeFile:
            kept = keepIdeFile(e, when, journal, findable);
            // Whatever the IDE's file holds is now also in its owner's copy, in a backup,
            // or is what is published.
            if (kept.kind != KeepOutcome::Kind::NoIdeFile)
                findable.push_back(readFileBytes(e.path));
            break;
        case FileEffect::Kind::Publish: {
            const std::optional<std::string> current = readIfThere(e.path);
            if (!current) {
                std::error_code ec;
                if (!fs::is_directory(folderOf(e.path), ec))
                    throw FileError("publication impossible : le dossier " +
                                    quotedPath(fromFsPath(folderOf(e.path))) + " n'existe pas");
                journal.makingFile(e.path, e.bytes);
                writeFileNew(e.path, e.bytes, e.perms);
            } else if (*current != e.bytes) {
                if (std::find(findable.begin(), findable.end(), *current) == findable.end())
                    replaceKeeping(e.path, e.bytes, std::nullopt, when, journal,
                                   "Configuration de l'IDE");
                else {
                    journal.replacing(e.path, *current, permissionsOf(e.path), e.bytes);
                    writeFileAtomic(e.path, e.bytes);
                }
            }
            break;
        }
        case FileEffect::Kind::Decorate:
#ifdef _WIN32
            set_folder_icon_windows(fromFsPath(e.path), e.icon, &journal);
#else
            set_folder_icon_linux(fromFsPath(e.path), e.icon, &journal);
#endif
            break;
        }
    }
    return kept;
}

ChangeRun runChange(const Change& change, const std::string& what) {
    ChangeRun run;
    const auto lock = ChangeLock::take(run.message);
    if (!lock) {
        run.result = ChangeRun::Result::Refused;
        return run;
    }
    std::unique_ptr<Journal> journal;
    try {
        journal = lock->journal(what);
        run.kept = applyChange(change, *journal, localTimeNow());
        journal->keep();
    } catch (const std::exception& e) {
        run.result = ChangeRun::Result::Undone;
        run.message = e.what();
        if (journal)
            run.left = journal->revert();
    }
    return run;
}

std::optional<fs::path> newestBackup(const fs::path& file) {
    const std::string name = fromFsPath(file.filename());
    std::optional<fs::path> newest;
    std::pair<std::string, long> best;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderOf(file), ec)) {
        const auto order = backupOrder(fromFsPath(entry.path().filename()), name);
        std::error_code typeError;
        if (!order || !entry.is_regular_file(typeError))
            continue;
        if (!newest || best < *order) {
            newest = entry.path();
            best = *order;
        }
    }
    return newest;
}

KeepOutcome keepBesideOnce(const fs::path& file, const std::string& bytes, fs::perms perms,
                           const std::tm& when, Journal* journal) {
    KeepOutcome outcome;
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
    if (const auto newest = newestBackup(file))
        if (const auto order = backupOrder(fromFsPath(newest->filename()), name))
            if (const auto newestStamp = stampTime(order->first);
                newestStamp && stampText(stamp) <= order->first)
                stamp = secondAfter(*newestStamp);
    for (int attempt = 0; attempt < 1000; ++attempt, stamp = secondAfter(stamp)) {
        const fs::path candidate = folder / toFsPath(backupName(name, stamp));
        if (somethingAt(candidate))
            continue;
        if (journal)
            journal->makingFile(candidate, bytes);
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
    throw FileError("impossible de créer " +
                    quotedPath(fromFsPath(folder / toFsPath(backupName(name, when)))) +
                    " : trop de sauvegardes portent déjà ce nom");
}

std::string longestBackupName(const std::string& name) {
    return name + ".sauvegarde-AAAAMMJJ-HHMMSS-1000";
}

} // namespace orvelin
