// One change at a time, hunted for with two processes at once: two drivers
// (tests/guarantee/driver/orvelin_operation.cpp, mode "suite") run seeded random
// sequences of "Valider" (a new program, or a program moved to another board version),
// "Oui" and the IDE saving a preference, on one world at the same time. One of them has
// a failure injected late in one of its operations, which is undone. Each logs every
// operation under the change lock, with the hashes of the IDE's file and of every copy
// before and after; the lock puts the lines in one order, which the test replays against
// a model of its own:
//   - each operation starts from the state the one before it left (nothing changed
//     files outside the lock, a refused or undone operation left them as they were);
//   - a completed Valider or "Oui" left the IDE's file holding that program's copy, and
//     the copy names the program's folder and the board version asked for (or, for
//     "Oui", the one its last Valider gave it): no plan made from a stale state applied;
//   - the one undone operation changed nothing; a wait for the lock that ran out is
//     refused with the lock's message;
//   - every byte-set logged is still on a file of the world at the end, whose files are
//     the last line's state, with no temporary file or journal left.
// A second test holds the lock in one process while the others' Valider, "Oui" and
// trash wait for it, run out of time and are refused, changing nothing.
//
// ORVELIN_RANDOM_SEEDS runs other seeds ("200": seeds 1 to 200; "17,42,": those).

#include "DriverProcess.h"
#include "GuaranteeWorld.h"
#include "OperationArguments.h"
#include "Scenario.h"

#include "workspace/change/ChangeLock.h"
#include "workspace/files/Journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

using namespace orvelin;
using namespace orvelin::guarantee;

namespace {

const std::string kLockRefusal = "Erreur : une autre fenêtre d'Orvelin est en train de modifier "
                                 "des fichiers ; attendre qu'elle ait fini, puis recommencer";

#ifdef _WIN32
// Each operation starts processes and goes through the Wine server: fewer there.
const std::vector<unsigned> kSeeds = {1};
const int kOperations = 6;
#else
const std::vector<unsigned> kSeeds = {1, 2, 3};
const int kOperations = 15;
#endif

std::string hashText(std::string_view bytes) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bytesHash(bytes)));
    return text;
}

std::optional<std::string> unhex(const std::string& text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    const auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// "ide=<hash>|<program>=<hash>|…" as a map.
using State = std::map<std::string, std::string>;
std::optional<State> stateOf(const std::string& text) {
    State state;
    for (const std::string& item : split(text, '|')) {
        const auto equal = item.find('=');
        if (equal == std::string::npos)
            return std::nullopt;
        state[item.substr(0, equal)] = item.substr(equal + 1);
    }
    return state;
}

std::string stateText(const State& state) {
    std::string out;
    for (const auto& [name, hash] : state)
        out += (out.empty() ? "" : "|") + name + "=" + hash;
    return out;
}

// The shared world: board versions V1, V2, V3, the applications folder, the IDE's own
// file from before the tool; then two programs made through the driver.
class SharedWorld {
public:
    SharedWorld() {
        for (const char* f : {"Cartes/V1", "Cartes/V2", "Cartes/V3", "Applis", "ide", "Arduino15"})
            fs::create_directories(w_.at(f));
        writeBytes(ideFile(), config(w_.text("Arduino15"), w_.text("Arduino"), "12"));
        w_.ideReads(ideFile());
        versions = {{"Prog 1", "V1"}, {"Prog 2", "V2"}};
    }

    World& world() { return w_; }
    fs::path ideFile() const { return w_.at(std::string("ide/") + kYaml); }
    fs::path output(const std::string& name) const { return w_.at("outils/" + name + ".txt"); }

    CreationRequest request(const std::string& name, const std::string& version) const {
        return w_.creationRequest(w_.text("Cartes"), w_.text("Applis"), w_.text("ide"),
                                  textOf(ideFile()), name, version);
    }

    // Makes the first programs; the changes the last creation made (the fewest a
    // creation on an existing version makes: the IDE's file holds the copy before it).
    int makePrograms() {
        int changes = -1;
        for (const auto& [name, version] : versions) {
            const DriverResult made =
                runDriver(validationArguments(request(name, version)), output("pilote"));
            EXPECT_EQ(made.exitCode, 0) << name << ": " << made.output;
            EXPECT_TRUE(w_.ideEnded());
            const std::string line = made.line();
            const auto open = line.rfind(" (");
            changes = open == std::string::npos ? -1 : std::atoi(line.c_str() + open + 2);
        }
        return changes;
    }

    // The hashes of the IDE's file and of every program's copy, read here.
    State stateOnDisk() const {
        State state;
        state["ide"] = hashText(readBytes(ideFile()));
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(w_.at("Applis"), ec))
            if (fs::is_regular_file(entry.path() / kYaml))
                state[textOf(entry.path().filename())] = hashText(readBytes(entry.path() / kYaml));
        return state;
    }

    // The board version each program's copy must name, as the model has it.
    std::map<std::string, std::string> versions;

private:
    World w_;
};

// One line of the log (the fields the driver writes, in its order).
struct Line {
    std::string name, index, kind, program, version, outcome, message, before, after, copy, same;
};

std::optional<Line> lineOf(const std::string& text) {
    const std::vector<std::string> f = split(text, '\t');
    if (f.size() != 11)
        return std::nullopt;
    return Line{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
}

// Replays the log against the model; the first violation, or nothing.
struct Replay {
    int done = 0, refused = 0, undone = 0, lockRefusals = 0;
    int turns = 0; // lines whose process is not the one of the line before

    void add(const Replay& r) {
        done += r.done;
        refused += r.refused;
        undone += r.undone;
        lockRefusals += r.lockRefusals;
        turns += r.turns;
    }
};

std::optional<std::string> replay(SharedWorld& shared, const std::string& log, State state,
                                  const std::string& failingName, int failingIndex,
                                  Replay& counts) {
    World& w = shared.world();
    std::set<std::string> logged;
    std::map<std::string, int> next = {{"A", 1}, {"B", 1}};
    int number = 0;
    std::string previous;
    for (const std::string& text : split(log, '\n')) {
        if (text.empty())
            continue;
        const std::string where =
            "line " + std::to_string(++number) + " (" + text.substr(0, 40) + "…)";
        const std::optional<Line> l = lineOf(text);
        if (!l)
            return where + ": not a line of the log";
        if (!next.count(l->name) || l->index != std::to_string(next[l->name]))
            return where + ": out of its process's order";
        ++next[l->name];
        if (!previous.empty() && previous != l->name)
            ++counts.turns;
        previous = l->name;
        if (l->outcome == "verrou") {
            ++counts.lockRefusals;
            if (l->message != kLockRefusal)
                return where + ": a wait for the lock ran out with another message: " + l->message;
            continue;
        }
        const std::optional<State> before = stateOf(l->before), after = stateOf(l->after);
        if (!before || !after)
            return where + ": unreadable hashes";
        if (*before != state)
            return where + ": it started from another state than the last one left:\n  " +
                   stateText(*before) + "\nexpected:\n  " + stateText(state);
        const bool failing = l->name == failingName && l->index == std::to_string(failingIndex);
        if (failing != (l->outcome == "défait"))
            return where +
                   (failing ? ": the operation whose write failed was not undone: "
                            : ": undone though no write of it failed: ") +
                   l->outcome + " " + l->message;
        std::optional<std::string> overwritten; // by the IDE itself
        if (l->outcome != "fait") {
            if (l->outcome == "défait")
                ++counts.undone;
            else
                ++counts.refused;
            if (*after != *before)
                return where + ": " + l->outcome + ", yet it changed files:\n  " +
                       stateText(*after);
        } else if (l->kind == "preference") {
            ++counts.done;
            State without = *after;
            without["ide"] = (*before).at("ide");
            if (without != *before)
                return where + ": the IDE's save changed a copy";
            // What the IDE's file held alone, the IDE itself wrote over.
            bool elsewhere = false;
            for (const auto& [name, hash] : *before)
                elsewhere = elsewhere || (name != "ide" && hash == before->at("ide"));
            if (!elsewhere) {
                overwritten = before->at("ide");
                logged.erase(*overwritten);
            }
        } else {
            ++counts.done;
            const auto copy = after->find(l->program);
            if (copy == after->end())
                return where + ": the program's copy is not there";
            if (copy->second != after->at("ide") || l->same != "oui")
                return where + ": the IDE's file is not the program's copy right after";
            const std::optional<std::string> bytes = unhex(l->copy);
            if (!bytes || hashText(*bytes) != copy->second)
                return where + ": the copy logged is not the one hashed";
            const std::optional<Settings> settings = readSettings(*bytes);
            if (!settings)
                return where + ": the copy cannot be read:\n" + *bytes;
            if (l->kind == "valider")
                shared.versions[l->program] = l->version;
            if (!shared.versions.count(l->program))
                return where + ": \"Oui\" on a program the model does not know";
            const std::string data = w.text("Cartes/" + shared.versions[l->program]);
            const auto value = [&](const char* key) {
                const auto it = settings->find(key);
                return it == settings->end() ? std::string() : slashed(it->second);
            };
            if (value("directories.data") != data ||
                value("directories.user") != w.text("Applis/" + l->program))
                return where + ": the copy names data " + value("directories.data") + " and user " +
                       value("directories.user") + ", not " + data + " and the program's folder";
        }
        for (const State* s : {&*before, &*after})
            for (const auto& [name, hash] : *s)
                if (hash != overwritten)
                    logged.insert(hash);
        state = *after;
    }
    for (const auto& [name, n] : next)
        if (n != kOperations + 1)
            return "process " + name + " logged " + std::to_string(n - 1) + " operations";
    if (counts.undone != 1)
        return "no operation was undone: the failure injected in " + failingName + "'s operation " +
               std::to_string(failingIndex) + " never came";

    if (shared.stateOnDisk() != state)
        return "the files are not the last line's state:\n  " + stateText(shared.stateOnDisk()) +
               "\nexpected:\n  " + stateText(state);
    std::set<std::string> held;
    const Tree tree = snapshot(w.root(), {"outils", "icone"});
    for (const auto& [path, e] : tree)
        if (e.kind == Entry::Kind::File)
            held.insert(hashText(e.bytes));
    for (const std::string& hash : logged)
        if (!held.count(hash))
            return "the bytes of hash " + hash + " are on no file any more";
    for (const auto& [path, e] : tree) {
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.rfind(".orv-", 0) == 0 || name == "journal")
            return "left: " + path;
    }
    return std::nullopt;
}

} // namespace

TEST(TwoProcesses, EachOperationSeesTheOtherOnesWholeAndNothingIsLost) {
    const std::vector<unsigned> seeds = seedsFrom("ORVELIN_RANDOM_SEEDS", kSeeds);
    const auto began = std::chrono::steady_clock::now();
    Replay counts;
    for (const unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed) +
                     " (ORVELIN_RANDOM_SEEDS=" + std::to_string(seed) + ",)");
        SharedWorld shared;
        const int creation = shared.makePrograms();
        ASSERT_GT(creation, 3) << "the creations before the two processes";
        const State start = shared.stateOnDisk();

        // One process's operation, a new program, fails at one of its last changes.
        const std::string failingName = seed % 2 ? "A" : "B";
        const int failingIndex = 2 + static_cast<int>(seed % (kOperations - 2));
        const int failingChange = creation - static_cast<int>(seed % 3);
        const fs::path log = shared.world().at("outils/registre.txt");
        std::vector<std::string> common = validationArguments(shared.request("", "V1"));
        common.erase(common.begin()); // "valider"
        common.push_back("journal=" + textOf(log));
        std::vector<std::unique_ptr<DriverProcess>> drivers;
        for (const std::string& name : {std::string("A"), std::string("B")}) {
            std::vector<std::string> args = {"suite",
                                             std::to_string(seed * 1000 + (name == "A" ? 1 : 2)),
                                             std::to_string(kOperations)};
            args.insert(args.end(), common.begin(), common.end());
            args.push_back("nom=" + name);
            if (name == failingName) {
                args.push_back("echec=" + std::to_string(failingIndex));
                args.push_back("echec-a=" + std::to_string(failingChange));
            }
            drivers.push_back(
                std::make_unique<DriverProcess>(args, shared.output("suite-" + name)));
        }
        for (const auto& driver : drivers) {
            const DriverResult r = driver->wait();
            EXPECT_EQ(r.exitCode, 0) << r.output;
        }
        ASSERT_TRUE(shared.world().ideEnded());
        const std::string text = readBytes(log);
        Replay seedCounts;
        if (const auto broken = replay(shared, text, start, failingName, failingIndex, seedCounts))
            ADD_FAILURE() << *broken << "\nthe log:\n"
                          << text << "world: " << textOf(shared.world().root());
        counts.add(seedCounts);
    }
    std::printf("%zu seeds x 2 processes x %d operations: %d done, %d refused, %d undone, %d "
                "waits for the lock ran out, %d turns from one process to the other, in %.1f s\n",
                seeds.size(), kOperations, counts.done, counts.refused, counts.undone,
                counts.lockRefusals, counts.turns,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

// While another process holds the lock, "Valider", "Oui" and the trash of a version
// each wait for it, give up after kLockWait with the lock's message, and change nothing;
// the holder killed, the lock is free again at once.
TEST(TwoProcesses, AWaitForTheLockThatRunsOutIsRefusedAndChangesNothing) {
    SharedWorld shared;
    shared.versions = {{"Prog 1", "V1"}};
    ASSERT_GT(shared.makePrograms(), 0);
    World& w = shared.world();
    const Tree before = snapshot(w.root(), World::ownEntries());

    auto holder = std::make_unique<DriverProcess>(std::vector<std::string>{"tenir", "120"},
                                                  shared.output("tenir"));
    for (int i = 0; i < 2000 && holder->output().find("tenu") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(holder->output().find("tenu"), std::string::npos) << holder->output();

    ReopenRequest reopen;
    reopen.YamlLocal = w.text(std::string("Applis/Prog 1/") + kYaml);
    reopen.YamlPath = w.text("ide");
    reopen.ProgPath = w.text("Applis/Prog 1/Docs");
    reopen.AppliPath = w.text("Applis/Prog 1");
    reopen.RepertApplis = w.text("Applis");
    reopen.CartesPath = w.text("Cartes");
    reopen.PathExe = w.ideExecutable();
    OverviewRequest overview{w.text("Cartes"), w.text("Applis"), kYaml, textOf(shared.ideFile())};
    const std::pair<const char*, std::vector<std::string>> waiting[] = {
        {"a creation", validationArguments(shared.request("Prog 2", "V2"))},
        {"a move", validationArguments(shared.request("Prog 1", "V2"))},
        {"Oui", reopeningArguments(reopen)},
        {"the trash of V3", trashArguments(overview, "V3")},
    };
    // All at once: each waits the whole kLockWait.
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<DriverProcess>> drivers;
    for (const auto& [what, args] : waiting)
        drivers.push_back(std::make_unique<DriverProcess>(
            args, shared.output("attente-" + std::to_string(drivers.size()))));
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const DriverResult r = drivers[i]->wait();
        EXPECT_EQ(r.exitCode, 1) << waiting[i].first << ": " << r.output;
        EXPECT_EQ(r.line(), "refusé : " + kLockRefusal + " (0 changements)") << waiting[i].first;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - began, kLockWait);
    EXPECT_EQ(difference(before, snapshot(w.root(), World::ownEntries())), "");

    holder.reset(); // killed while it holds the lock
    const DriverResult after = runDriver(waiting[0].second, shared.output("apres"));
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_TRUE(w.ideEnded());
}
