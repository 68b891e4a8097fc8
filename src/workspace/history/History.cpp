/*
 * Lists the earlier configurations a program can return to, tells how each differs from the
 * present one, puts one back, and moves surplus backups to the trash. Reading gathers the backups
 * beside the program's copy and those of the IDE's file that name its folder, then compares each
 * usable one with the copy. Restoring and cleaning up first take the change lock and read the disk
 * again under it, so neither relies on a list read earlier. Both report through a HistoryOutcome,
 * whose message is filled on refusal as on success.
 */
#include "workspace/history/History.h"

#include "workspace/change/Change.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/change/Keep.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Resolve.h"
#include "workspace/messages/Message.h"
#include "workspace/overview/DiskUsage.h"
#include "workspace/overview/Trash.h"
#include "workspace/platform/RunningIde.h"
#include "workspace/yaml/ConfigError.h"
#include "workspace/yaml/Reader.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

using yaml::Document;
using yaml::Kind;
using yaml::NodeId;

// A walk through two documents stops after this many nodes: aliases can make a small
// text stand for a very large tree.
constexpr std::size_t kWalkBudget = 200000;
// Values longer than this are shown cut.
constexpr std::size_t kShownValue = 80;

bool present(const std::optional<std::string>& s) {
    return s && !s->empty();
}

// A scalar's value as the differences show it: its text on one line, cut when long.
std::string shownValue(const Document& doc, NodeId id) {
    const yaml::Node& node = doc[id];
    if (node.kind == Kind::Map)
        return messageText(Msg::HistoryValueMap);
    if (node.kind == Kind::Seq)
        return messageText(Msg::HistoryValueList);
    if (node.kind == Kind::Null)
        return messageText(Msg::HistoryValueNull);
    std::string text(node.text);
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    if (characterCount(text) > kShownValue) {
        // Cut on a character's first byte.
        std::size_t at = 0;
        // Each byte that is not of the form 10xxxxxx starts a character, so this stops just after
        // the first byte of the 80th. When that one is é, two bytes long, `at` stands on its
        // second byte; the loop below steps over it, and the cut falls between characters.
        for (std::size_t count = 0; at < text.size() && count < kShownValue; ++at)
            if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
                ++count;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
        text = text.substr(0, at) + "…";
    }
    return text;
}

// The differences of two documents, found by walking both at once.
class Differ {
public:
    Differ(const Document& now, const Document& state) : now_(now), state_(state) {}

    // `a` belongs to the current copy and `b` to the state, so a line tells what going back would
    // change. Two maps or two lists are taken apart; another pair gives one line when kinds or
    // texts differ, so a scalar that became a map is one change and not a row of additions.
    void walk(const std::string& path, NodeId a, NodeId b) {
        if (!spend())
            return;
        const yaml::Node& x = now_[a];
        const yaml::Node& y = state_[b];
        if (x.kind == Kind::Map && y.kind == Kind::Map)
            return maps(path, a, b);
        if (x.kind == Kind::Seq && y.kind == Kind::Seq)
            return lists(path, a, b);
        if (x.kind != y.kind || x.isCollection() || y.isCollection() || x.text != y.text)
            lines.push_back(messageText(Msg::HistoryDiffChanged, path, shownValue(now_, a),
                                        shownValue(state_, b)));
    }

    // Settings left out of the walk: said on lines of their own.
    std::set<std::string> skipped;
    std::vector<std::string> lines;
    bool cut = false;

private:
    // One budget covers walk and canonical together. The 200001st node sets `cut`, which is never
    // cleared, so each later call fails too and neither method descends any further.
    bool spend() {
        if (++spent_ > kWalkBudget)
            cut = true;
        return !cut;
    }

    // The root's path is empty, so its keys come without a leading dot: "directories", then
    // "directories.data".
    static std::string joined(const std::string& path, std::string_view key) {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }

    // Items alternate key and value, hence the steps of two and the `i + 1` test. The first pass
    // handles the current copy's keys, matched or removed; the second speaks only of those the
    // state has alone, so a shared key is walked once. Keys merely written in another order give
    // no line.
    void maps(const std::string& path, NodeId a, NodeId b) {
        const yaml::Node& x = now_[a];
        const yaml::Node& y = state_[b];
        // Keys in the order they are written: the current copy's, then the state's own.
        for (std::size_t i = 0; i + 1 < x.items.size(); i += 2) {
            const yaml::Node& key = now_[x.items[i]];
            const std::string at = joined(path, key.text);
            if (skipped.count(at))
                continue;
            std::optional<NodeId> other;
            for (std::size_t j = 0; j + 1 < y.items.size(); j += 2)
                if (yaml::sameKey(key, state_[y.items[j]]))
                    other = y.items[j + 1];
            if (other)
                walk(at, x.items[i + 1], *other);
            else
                lines.push_back(
                    messageText(Msg::HistoryDiffRemoved, at, shownValue(now_, x.items[i + 1])));
        }
        for (std::size_t j = 0; j + 1 < y.items.size(); j += 2) {
            const yaml::Node& key = state_[y.items[j]];
            const std::string at = joined(path, key.text);
            if (skipped.count(at))
                continue;
            bool found = false;
            for (std::size_t i = 0; i + 1 < x.items.size() && !found; i += 2)
                found = yaml::sameKey(key, now_[x.items[i]]);
            if (!found)
                lines.push_back(
                    messageText(Msg::HistoryDiffAdded, at, shownValue(state_, y.items[j + 1])));
        }
    }

    // A node's whole value as one text, so that list items are compared as values.
    bool canonical(const Document& doc, NodeId id, std::string& out) {
        // A scalar is written as a character for its kind, its length and its text: ab ends in
        // 2:ab. The length keeps a text that itself holds colons or brackets from passing for
        // other nodes. Maps keep their written key order, so two items with the same keys in
        // another order count as different. False means the budget ran out and `out` is
        // incomplete.
        if (!spend())
            return false;
        const yaml::Node& node = doc[id];
        out += static_cast<char>('0' + static_cast<int>(node.kind));
        if (node.isScalar()) {
            out += std::to_string(node.text.size()) + ":";
            out += node.text;
            return true;
        }
        out += std::to_string(node.items.size()) + "[";
        for (NodeId item : node.items)
            if (!canonical(doc, item, out))
                return false;
        out += "]";
        return true;
    }

    // Lists are compared as bags of values, not place by place, so an item inserted at the top is
    // one addition and not a change of all those after it.
    void lists(const std::string& path, NodeId a, NodeId b) {
        std::vector<std::string> xs, ys;
        for (NodeId item : now_[a].items)
            if (!canonical(now_, item, xs.emplace_back()))
                return;
        for (NodeId item : state_[b].items)
            if (!canonical(state_, item, ys.emplace_back()))
                return;
        std::map<std::string, long> count;
        for (const auto& x : xs)
            ++count[x];
        for (const auto& y : ys)
            --count[y];
        // A count above zero is a surplus in the current copy, below zero one in the state. From
        // [a, b, b] to [b, c] the counts are a 1, b 1 and c -1: two removed, one added.
        long added = 0, removed = 0;
        for (const auto& [item, n] : count)
            (n < 0 ? added : removed) += n < 0 ? -n : n;
        const bool addresses = path == "additional_urls" || path.ends_with(".additional_urls");
        std::vector<std::string> parts;
        if (added > 0)
            parts.push_back(
                added == 1 ? messageText(addresses ? Msg::HistoryAddressAddedOne
                                                   : Msg::HistoryItemAddedOne)
                           : messageText(addresses ? Msg::HistoryAddressAddedMany
                                                   : Msg::HistoryItemAddedMany,
                                         std::to_string(added)));
        if (removed > 0)
            parts.push_back(
                removed == 1 ? messageText(addresses ? Msg::HistoryAddressRemovedOne
                                                     : Msg::HistoryItemRemovedOne)
                             : messageText(addresses ? Msg::HistoryAddressRemovedMany
                                                     : Msg::HistoryItemRemovedMany,
                                           std::to_string(removed)));
        // Equal counts with unequal sequences leave only the order: [a, b] against [b, a].
        if (parts.empty() && xs != ys)
            parts.push_back(messageText(Msg::HistoryListReordered));
        if (parts.empty())
            return;
        std::string said = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i)
            said += ", " + parts[i];
        lines.push_back(messageText(Msg::HistoryDiffList, path, said));
    }

    const Document& now_;
    const Document& state_;
    std::size_t spent_ = 0;
};

// The last name of a board version's folder as a configuration writes it.
std::string boardName(const std::optional<std::string>& data) {
    if (!present(data))
        return messageText(Msg::HistoryNoBoard);
    const PathRules rules = hostRules();
    const std::string last = lastComponent(nativeForm(*data, rules), rules);
    return last.empty() ? shownPath(*data) : last;
}

std::string folderShown(const std::optional<std::string>& user) {
    return present(user) ? shownPath(*user) : messageText(Msg::HistoryNoFolder);
}

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.value_or("") == b.value_or("");
}

// The state's date, from its name's stamp: the local time it was kept at.
std::string dateOf(const std::string& stamp, long number) {
    // Cuts by position: four characters of year, two each of month and day, one separator skipped
    // at index 8, then hour, minute and second. A stamp under 13 characters would make substr
    // throw, so pass only what backupNameOrder gave.
    const std::string y = stamp.substr(0, 4), mo = stamp.substr(4, 2), d = stamp.substr(6, 2),
                      h = stamp.substr(9, 2), mi = stamp.substr(11, 2), s = stamp.substr(13, 2);
    if (number > 1)
        return messageText(Msg::HistoryDateNumbered, y, mo, d, h, mi, s, std::to_string(number));
    return messageText(Msg::HistoryDate, y, mo, d, h, mi, s);
}

std::optional<std::string> readIfThere(const fs::path& file) {
    std::error_code ec;
    // The link itself is tested, not its target, so a dangling link gets as far as the read and
    // fails there. Missing and unreadable files both end as nullopt, which callers must not take
    // for an empty file.
    if (!fs::exists(fs::symlink_status(file, ec)))
        return std::nullopt;
    try {
        return readFileBytes(file);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

fs::path copyOf(const HistoryRequest& r) {
    return toFsPath(r.programFolder) / toFsPath(r.YamlName);
}

// Whether a configuration's `user` names the program's folder.
bool namesProgram(const std::string& bytes, const std::string& programFolder) {
    // Bytes that cannot be read as a configuration belong to no program: in doubt, a backup of the
    // IDE's file is neither listed nor cleaned up.
    try {
        const ConfigDirectories dirs = readConfigDirectories(bytes);
        return present(dirs.user) && samePlace(*dirs.user, programFolder);
    } catch (const std::exception&) {
        return false;
    }
}

// A backup of the program with its bytes, as read.
struct Found {
    HistoryState::Source source;
    fs::path file;
    std::string stamp;
    long number = 1;
    std::optional<std::string> bytes;
};

// The program's backups: its copy's, and the IDE's file's that name its folder.
std::vector<Found> programBackups(const HistoryRequest& r) {
    // The bytes are read once and travel with each entry, so what is described, compared or put
    // back comes from one reading. The copy's backups are taken whatever they hold, even
    // unreadable; those of the IDE's file only when their bytes name this program's folder, since
    // others there may belong to another program.
    std::vector<Found> found;
    const auto add = [&](HistoryState::Source source, const fs::path& file, bool onlyOwn) {
        const std::string name = fromFsPath(file.filename());
        for (const fs::path& backup : backupsOf(file)) {
            const auto order = backupNameOrder(fromFsPath(backup.filename()), name);
            if (!order)
                continue;
            std::optional<std::string> bytes = readIfThere(backup);
            if (onlyOwn && (!bytes || !namesProgram(*bytes, r.programFolder)))
                continue;
            found.push_back({source, backup, order->first, order->second, std::move(bytes)});
        }
    };
    add(HistoryState::Source::ProgramCopy, copyOf(r), false);
    if (!r.YamlFile.empty()) {
        const fs::path ide = toFsPath(r.YamlFile);
        // The IDE's file beside the copy is the copy's own backups' folder: not twice.
        std::error_code ec;
        if (!fs::equivalent(ide.parent_path().empty() ? fs::path(".") : ide.parent_path(),
                            toFsPath(r.programFolder), ec) ||
            ide.filename() != toFsPath(r.YamlName))
            add(HistoryState::Source::IdeFile, ide, true);
    }
    return found;
}

} // namespace

// Board and folder are compared first, in words of their own, then left out of the general walk so
// that they are not said twice. What the readers throw passes to the caller; readHistory turns it
// into the reason shown for that state. An empty result means the walk reached its end and found
// nothing.
std::vector<std::string> configDifferences(std::string_view now, std::string_view state) {
    const Document a = yaml::readDocument(now);
    const Document b = yaml::readDocument(state);
    std::vector<std::string> lines;
    Differ differ(a, b);
    if (a[a.root()].kind == Kind::Map && b[b.root()].kind == Kind::Map) {
        // The two folders a program owns, by name first.
        const ConfigDirectories x = readConfigDirectories(now);
        const ConfigDirectories y = readConfigDirectories(state);
        if (!sameText(x.data, y.data)) {
            std::string from = boardName(x.data), to = boardName(y.data);
            // Two board folders can end in the same name: /a/1.0 and /b/1.0 would read as a change
            // from 1.0 to 1.0, so the whole paths are shown instead.
            if (from == to) {
                from = x.data ? shownPath(*x.data) : from;
                to = y.data ? shownPath(*y.data) : to;
            }
            lines.push_back(messageText(Msg::HistoryDiffBoard, from, to));
        }
        if (!sameText(x.user, y.user))
            lines.push_back(
                messageText(Msg::HistoryDiffFolder, folderShown(x.user), folderShown(y.user)));
        differ.skipped = {"directories.data", "directories.user"};
    }
    differ.walk("", a.root(), b.root());
    lines.insert(lines.end(), differ.lines.begin(), differ.lines.end());
    if (differ.cut)
        lines.push_back(messageText(Msg::HistoryTooManyDifferences));
    return lines;
}

History readHistory(const HistoryRequest& r) {
    History history;
    const fs::path copy = copyOf(r);
    const std::optional<std::string> now = readIfThere(copy);

    // `usable` is set last, after both folders are read, so a throw on the way does not mark the
    // state as usable. Without bytes no reason is given here; the loop over the backups fills one
    // in.
    const auto describe = [&](HistoryState& state, const std::optional<std::string>& bytes) {
        if (!bytes) {
            state.boardVersion = messageText(Msg::HistoryUnreadable);
            state.programFolder = messageText(Msg::HistoryUnreadable);
            return;
        }
        state.size = bytes->size();
        try {
            const ConfigDirectories dirs = readConfigDirectories(*bytes);
            state.boardVersion = boardName(dirs.data);
            state.programFolder = folderShown(dirs.user);
            state.usable = true;
        } catch (const std::exception& e) {
            state.boardVersion = messageText(Msg::HistoryUnreadable);
            state.programFolder = messageText(Msg::HistoryUnreadable);
            state.differences = {messageText(Msg::HistoryUnreadableWhy, e.what())};
        }
    };

    HistoryState current;
    current.source = HistoryState::Source::Now;
    current.file = copy;
    current.date = messageText(Msg::HistoryNow);
    current.sourceText = messageText(Msg::HistorySourceNow);
    describe(current, now);
    if (!now)
        history.error = messageText(Msg::HistoryNoCopy, quotedPath(fromFsPath(copy)));
    // Taken before `usable` is cleared: whether the copy can be compared with is another question
    // than whether it can be put back.
    const bool comparable = current.usable;
    current.usable = false; // the current state is not put back over itself
    history.states.push_back(std::move(current));

    std::vector<Found> found = programBackups(r);
    // Newest first, over both files: stamps are local times of one clock.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number);
    });
    for (Found& f : found) {
        HistoryState state;
        state.source = f.source;
        state.file = f.file;
        state.stamp = f.stamp;
        state.number = f.number;
        state.date = dateOf(f.stamp, f.number);
        state.sourceText = messageText(f.source == HistoryState::Source::IdeFile
                                           ? Msg::HistorySourceIde
                                           : Msg::HistorySourceCopy);
        describe(state, f.bytes);
        if (state.usable) {
            if (!comparable) {
                state.differences = {messageText(Msg::HistoryNowUnreadable)};
            } else {
                try {
                    state.differences = configDifferences(*now, *f.bytes);
                } catch (const std::exception& e) {
                    state.differences = {messageText(Msg::HistoryUnreadableWhy, e.what())};
                }
                if (state.differences.empty())
                    state.differences = {messageText(Msg::HistoryNoDifference)};
            }
        } else if (state.differences.empty()) {
            state.differences = {messageText(Msg::HistoryUnreadable)};
        }
        history.states.push_back(std::move(state));
    }
    return history;
}

// The change is only assembled here and carried out by runChange near the end, so each return
// before that call leaves the copy as it was. `lock` is held until the function returns.
HistoryOutcome restoreState(const HistoryRequest& r, const fs::path& backup) {
    HistoryOutcome outcome;
    // Fills the message alone: `done` and `left` keep what was set before the call, so this can
    // still report success when the state is already in place.
    const auto refused = [&outcome](std::string message) {
        outcome.message = std::move(message);
        return outcome;
    };
    // The plan is made from what is on disk while no other window changes it.
    std::string busy;
    const auto lock = ChangeLock::take(busy);
    if (!lock)
        return refused(busy);
    // A running IDE would keep the configuration it loaded, and write its own over it.
    if (isIdeRunning(r.PathExe))
        return refused(messageText(Msg::IdeRunning));

    const fs::path copy = copyOf(r);
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec))
        return refused(messageText(Msg::HistoryNoCopy, quotedPath(fromFsPath(copy))));
    // Only one of the program's states, as read now.
    const std::vector<Found> states = programBackups(r);
    // Paths are compared as written, so the caller passes a state's `file` as readHistory gave it.
    // An arbitrary file, or a backup deleted since, is not found and is refused.
    const auto state = std::find_if(states.begin(), states.end(), [&](const Found& f) {
        return f.file == backup;
    });
    if (state == states.end() || !state->bytes)
        return refused(messageText(Msg::HistoryNotAState, quotedPath(fromFsPath(backup))));
    const std::string& bytes = *state->bytes;
    try {
        // Called for its throw alone: a state that does not read as a configuration must not
        // replace the copy.
        readConfigDirectories(bytes);
    } catch (const std::exception& e) {
        return refused(
            messageText(Msg::HistoryStateUnusable, quotedPath(fromFsPath(backup)), e.what()));
    }

    Change change;
    bool published = false;
    try {
        const fs::path ideFile = toFsPath(r.YamlFile);
        if (auto refusal = ownCopyRefusal(copy, r.programFolder, r.RepertApplis, ideFile))
            return refused(*refusal);
        const KeepPlan keep =
            r.YamlFile.empty() ? KeepPlan{} : planKeep(ideFile, r.RepertApplis, r.YamlName);
        // The copy is the IDE's configuration now: the state is published too, what the
        // IDE changed since kept first (into the copy, whose bytes are then kept beside it).
        published = keep.owner && samePlace(fromFsPath(*keep.owner), fromFsPath(copy));
        if (published) {
            if (auto refusal = ideFileIntoWorkspace(ideFile, r.RepertApplis, r.CartesPath))
                return refused(*refusal);
            change.keepIdeFile(keep, bytes);
        }
        // This has to follow keepIdeFile: when published, that step brings the IDE's later changes
        // into this same copy, and in the other order they would land over the state just put
        // back.
        change.replace(copy, bytes);
        if (published)
            change.publish(keep, bytes, permissionsOf(copy));
        if (std::string refusal = checkChange(change); !refusal.empty())
            return refused(refusal);
        // Equal bytes end it only when nothing is published. Otherwise the copy may match while
        // the IDE's file has moved on, so the change still runs.
        if (!published && readFileBytes(copy) == bytes) {
            outcome.done = true; // nothing to change
            return refused(messageText(Msg::HistoryRestoreSame));
        }
    } catch (const std::exception& e) {
        return refused(messageText(Msg::ErrorPrefixed, e.what()));
    }

    const ChangeRun run = runChange(
        change, messageText(Msg::HistoryRestoreJournal, quotedPath(r.programFolder)));
    if (run.result == ChangeRun::Result::Refused)
        return refused(run.message);
    if (run.result == ChangeRun::Result::Undone) {
        std::string message = messageText(Msg::HistoryRestoreUndone, run.message);
        if (!run.left.empty()) {
            std::string left;
            for (const std::string& path : run.left)
                left += (left.empty() ? "" : " ") + quotedPath(path);
            message = messageText(Msg::HistoryRestoreLeft, message, left);
        }
        outcome.left = run.left;
        return refused(message);
    }
    outcome.done = true;
    const std::string date = dateOf(state->stamp, state->number);
    outcome.message = messageText(
        published ? Msg::HistoryRestoreDonePublished : Msg::HistoryRestoreDone, date);
    return outcome;
}

// Walks from the newest backup to the oldest, so that of several with the same bytes the newest
// stays. The newest of all, those that may not go and those that cannot be read stay in every
// case. Bytes equal to some already staying go, whatever `keepNewest` says; without a `keepNewest`
// nothing else goes.
std::vector<std::size_t> backupsToTrash(const std::optional<std::string>& current,
                                        const std::vector<BackupToWeigh>& oldestFirst,
                                        std::optional<std::size_t> keepNewest) {
    std::vector<std::size_t> going;
    // Bytes that stay on disk: the file's own, and those of every backup that stays.
    std::set<std::string> kept;
    if (current)
        kept.insert(*current);
    std::size_t staying = 0; // backups that may go and stay
    // Testing before the decrement lets the unsigned index reach 0, and an empty list does
    // nothing. Take [A, B, A, C], all free to go, `keepNewest` 2 and no current file: C stays as
    // the newest, the later A fills the second place, B is one too many, and the first A is a
    // duplicate. `going` is [1, 0], turned to [0, 1] below.
    for (std::size_t k = oldestFirst.size(); k-- > 0;) {
        const BackupToWeigh& b = oldestFirst[k];
        const bool newest = k + 1 == oldestFirst.size();
        if (newest || !b.mayGo || !b.bytes) {
            if (b.bytes)
                kept.insert(*b.bytes);
            // Backups that may not go or cannot be read take none of the `keepNewest` places. The
            // newest takes one if it may go, and stays even when `keepNewest` is 0.
            if (b.mayGo && b.bytes)
                ++staying;
            continue;
        }
        if (kept.count(*b.bytes)) {
            going.push_back(k);
            continue;
        }
        if (keepNewest && staying >= *keepNewest) {
            going.push_back(k);
            continue;
        }
        kept.insert(*b.bytes);
        ++staying;
    }
    std::reverse(going.begin(), going.end());
    return going;
}

HistoryOutcome cleanUpHistory(const HistoryRequest& r, std::optional<std::size_t> keepNewest) {
    HistoryOutcome outcome;
    std::string busy;
    const auto lock = ChangeLock::take(busy);
    if (!lock) {
        outcome.message = busy;
        return outcome;
    }

    // What goes, file by file, chosen from what is on disk now.
    struct Going {
        fs::path file;
        std::uint64_t size = 0;
    };
    std::vector<Going> going;
    // Each file is weighed on its own, so the same bytes beside the copy and beside the IDE's file
    // are no duplicates, and `keepNewest` counts for each. backupsToTrash needs its list oldest
    // first, and its results index `backups` and `weighed` alike, so the two must stay in step.
    const auto weigh = [&](const fs::path& file, bool onlyOwn) {
        const std::vector<fs::path> backups = backupsOf(file);
        std::vector<BackupToWeigh> weighed;
        for (const fs::path& backup : backups) {
            BackupToWeigh b{readIfThere(backup), true};
            // A backup that is unreadable or names another folder stays, yet is still weighed, so
            // the newest is sought among all the backups of this file and not only this program's.
            if (onlyOwn)
                b.mayGo = b.bytes && namesProgram(*b.bytes, r.programFolder);
            weighed.push_back(std::move(b));
        }
        for (std::size_t k : backupsToTrash(readIfThere(file), weighed, keepNewest))
            going.push_back({backups[k], weighed[k].bytes ? weighed[k].bytes->size() : 0});
    };
    weigh(copyOf(r), false);
    if (!r.YamlFile.empty()) {
        const fs::path ide = toFsPath(r.YamlFile);
        std::error_code ec;
        // The same test as in programBackups: without it, the same backups could be queued for the
        // trash twice.
        if (!fs::equivalent(ide.parent_path().empty() ? fs::path(".") : ide.parent_path(),
                            toFsPath(r.programFolder), ec) ||
            ide.filename() != toFsPath(r.YamlName))
            weigh(ide, true);
    }
    if (going.empty()) {
        outcome.done = true;
        outcome.message = messageText(Msg::HistoryCleanupNone);
        return outcome;
    }

    std::unique_ptr<Journal> journal;
    std::size_t moved = 0;
    std::uint64_t bytes = 0;
    std::string failure;
    try {
        if (trashIsJournaled())
            journal = lock->journal(
                messageText(Msg::HistoryCleanupJournal, quotedPath(r.programFolder)));
        for (const Going& g : going) {
            const TrashOutcome trashed = moveToTrash(fromFsPath(g.file), journal.get());
            if (!trashed.done) {
                failure = trashed.message;
                break;
            }
            ++moved;
            bytes += g.size;
        }
        // Comes only after the last move. If it throws, the catch below makes that a failure, and
        // the moves are reverted like after any other.
        if (journal && failure.empty())
            journal->keep();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        // Linux: every move is taken back from the journal; Windows: what went stays in
        // the Recycle Bin, and is said.
        if (trashIsJournaled()) {
            // Null when opening the journal itself threw; nothing had been moved then.
            if (journal)
                journal->revert();
            outcome.message = messageText(Msg::HistoryCleanupFailed, failure);
        } else {
            // `done` is not set although files may have gone, so these counts are what tells the
            // caller how much did.
            outcome.files = moved;
            outcome.bytes = bytes;
            outcome.message = messageText(Msg::HistoryCleanupStopped, std::to_string(moved),
                                          sizeText(bytes), failure);
        }
        return outcome;
    }
    outcome.done = true;
    outcome.files = moved;
    outcome.bytes = bytes;
    outcome.message = moved == 1 ? messageText(Msg::HistoryCleanupDoneOne, sizeText(bytes))
                                 : messageText(Msg::HistoryCleanupDoneMany, std::to_string(moved),
                                               sizeText(bytes));
    return outcome;
}

} // namespace orvelin
