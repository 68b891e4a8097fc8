// Nothing half-done, hunted for with a kill at every write: for each operation (a
// creation, on an existing or a new board version; "Oui", as it is or with a repair; a
// move; the trash of an unused board version) the driver program runs it in a process
// of its own and is killed outright (SIGKILL, TerminateProcess) just before the N-th
// change of the file layer, journal writes included, for N = 1, 2, … until it completes
// without reaching N. After each kill the driver starts as the tool starts (it takes
// back what the killed run left), and then:
//   (a) every byte-set that was on a file before is still on a file of the world;
//   (b) no temporary ".orv-" file and no journal is left anywhere in the world;
//   (c) the tree is as it was, byte for byte and bit for bit (the lock file aside);
//   (d) the same operation, run again without a kill, completes, and for "Valider" and
//       "Oui" leaves the IDE's file holding the program's copy.
// The run that completes is held to (d) as well.

#include "DriverProcess.h"
#include "OperationArguments.h"
#include "Scenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace orvelin;
using namespace orvelin::guarantee;

namespace {

// The owner of the IDE's file that gives each operation the most to write: another
// program's state with a preference saved since, which the keep step brings into that
// program's copy first; for the repair, the same program's.
const Case kCases[] = {
    {Operation::Create, Owner::Other, "creation"},
    {Operation::CreateNewBoard, Owner::Other, "creation on a new board version"},
    {Operation::Reopen, Owner::Other, "Oui"},
    {Operation::ReopenRepair, Owner::Same, "Oui with a repair"},
    {Operation::Move, Owner::Other, "move"},
    {Operation::TrashVersion, Owner::Other, "trash of an unused board version"},
};

#ifdef _WIN32
// Wine's own page of the process: under it the Recycle Bin is the Unix user's trash.
bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
// The tool's state folder and its lock file, as %LOCALAPPDATA%\Orvelin.
const char* const kLockFile = "maison/Orvelin/verrou";
// Each start of a process costs about 100 ms under Wine, and a kill point starts three:
// every third one is killed there (and the last), every one on Linux.
const int kStep = 3;
#else
// As $HOME/.local/state/orvelin.
const char* const kLockFile = "maison/.local/state/orvelin/verrou";
const int kStep = 1;
#endif

bool isValidation(Operation op) {
    return op == Operation::Create || op == Operation::CreateNewBoard || op == Operation::Move ||
           op == Operation::MoveNewBoard;
}

std::vector<std::string> argumentsFor(const Scenario& s) {
    const Operation op = s.scenarioCase().operation;
    if (isValidation(op))
        return validationArguments(s.creationRequest());
    if (op == Operation::TrashVersion)
        return trashArguments(s.overviewRequest(), Scenario::kTrashedVersion);
    return reopeningArguments(s.reopenRequest());
}

// The world as the checks see it: everything but the stand-in's and the icon's folders,
// and the lock file, which stays once made.
Tree wholeTree(const Scenario& s) {
    Tree tree = snapshot(s.world().root(), {"outils", "icone"});
    tree.erase(kLockFile);
    return tree;
}

// (a) and (b): what a run may not leave.
std::string lostOrLeft(const Tree& before, const Scenario& s) {
    std::string out;
    const Tree after = wholeTree(s);
    std::set<std::string> held;
    for (const auto& [path, e] : after)
        if (e.kind == Entry::Kind::File)
            held.insert(e.bytes);
    for (const auto& [path, e] : before)
        if (e.kind == Entry::Kind::File && !held.count(e.bytes))
            out += "  the bytes of " + path + " are on no file any more\n";
    std::error_code ec;
    const fs::path root = s.world().root();
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = textOf(it->path().filename());
        if (name.rfind(".orv-", 0) == 0 || name == "journal")
            out += "  left: " + slashed(textOf(it->path().lexically_relative(root))) + "\n";
    }
    return out;
}

// The changes the driver counted, from its line "… (N changements)"; -1 without one.
int changesIn(const std::string& line) {
    const auto open = line.rfind(" (");
    if (open == std::string::npos || line.find(" changements)", open) == std::string::npos)
        return -1;
    return std::atoi(line.c_str() + open + 2);
}

// (d): a run without a kill completed, from the world `before`.
void expectCompleted(const Scenario& s, const Tree& before, const DriverResult& run,
                     const std::string& what) {
    EXPECT_TRUE(!run.killed && run.exitCode == 0) << what << ": " << run.output;
    const Operation op = s.scenarioCase().operation;
    if (isValidation(op)) {
        EXPECT_TRUE(s.world().ideEnded()) << what << ": the IDE's stand-in still runs";
    }
    if (op == Operation::TrashVersion) {
        const std::string version = std::string("Cartes/") + Scenario::kTrashedVersion;
        EXPECT_FALSE(fs::exists(s.world().at(version))) << what << ": the version is still there";
#ifndef _WIN32
        const fs::path trashed = s.world().at(std::string(Scenario::kTrashFolder) + "/files/" +
                                              Scenario::kTrashedVersion) /
                                 pathOf(Scenario::kTrashedFile);
        EXPECT_EQ(readBytes(trashed), before.at(version + "/" + Scenario::kTrashedFile).bytes)
            << what << ": the version is not in the trash";
#else
        // Its bytes are in the Recycle Bin, outside the world.
        return;
#endif
    } else {
        const std::string ide = readBytes(s.world().at(std::string("ide/") + kYaml));
        EXPECT_EQ(ide, readBytes(s.world().at(s.published())))
            << what << ": the IDE's file is not the program's copy";
    }
    const std::string bad = lostOrLeft(before, s);
    EXPECT_EQ(bad, "") << what << ":\n" << bad;
}

// The failures the running test has recorded so far.
int failures() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

struct KillPoint {
    bool completed = false; // the driver ran whole: n is beyond its changes
    int changes = -1;       // then: how many it made
};

KillPoint killAt(const Case& c, int n) {
    const std::string what = std::string(c.name) + ", killed at change " + std::to_string(n);
    Scenario s(c);
    const fs::path output = s.world().at("outils/pilote.txt");
    const std::vector<std::string> args = argumentsFor(s);
    const Tree before = wholeTree(s);

    std::vector<std::string> killed = {"--tuer-a", std::to_string(n)};
    killed.insert(killed.end(), args.begin(), args.end());
    const DriverResult run = runDriver(killed, output);
    if (!run.killed) {
        KillPoint done{true, changesIn(run.line())};
        EXPECT_GE(done.changes, 0) << what << ": no count of changes: " << run.output;
        EXPECT_LT(done.changes, n)
            << what << ": not killed, yet it made " << done.changes << " changes: " << run.output;
        if (done.changes < 0 || done.changes >= n)
            return {true, -1};
        expectCompleted(s, before, run, std::string(c.name) + ", run whole");
        return done;
    }

    const DriverResult start = runDriver({"demarrer"}, output);
    EXPECT_EQ(start.exitCode, 0) << what << ", then the start: " << start.output;
    // A journal is there once its first change (making it) went through; all it names is
    // taken back.
    const std::string expected = n == 1 ? "démarrage : rien à reprendre"
                                        : "démarrage : Opération interrompue d'Orvelin défaite";
    EXPECT_EQ(start.line().substr(0, expected.size()), expected) << what;
    EXPECT_EQ(start.line().find("laissés tels quels"), std::string::npos) << what;

    const std::string bad = lostOrLeft(before, s);
    EXPECT_EQ(bad, "") << what << ", then taken back:\n" << bad;
    EXPECT_EQ(difference(before, wholeTree(s)), "") << what << ", then taken back: not whole";

    const DriverResult again = runDriver(args, output);
    expectCompleted(s, before, again, what + ", then run again");
    return {};
}

} // namespace

TEST(KillAtEveryWrite, TheNextStartTakesBackWhatAKilledRunLeft) {
    const auto began = std::chrono::steady_clock::now();
    int points = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.operation == Operation::TrashVersion && underWine() && !_wgetenv(L"XDG_DATA_HOME")) {
            std::printf("%s: passed over (under Wine the Recycle Bin is the Unix user's trash: "
                        "tests/windows/run.sh gives a scratch XDG_DATA_HOME)\n",
                        c.name);
            continue;
        }
#endif
        const auto caseBegan = std::chrono::steady_clock::now();
        int casePoints = 0, last = 0;
        const int failed = failures();
        for (int n = 1; n <= 200; n += kStep) {
            const KillPoint point = killAt(c, n);
            if (!point.completed) {
                ++casePoints;
                last = n;
                // The first kill point that fails is enough to show the fault.
                if (failures() > failed)
                    break;
                continue;
            }
            // The spread passed over the last change: it is killed there too.
            if (point.changes > last) {
                EXPECT_FALSE(killAt(c, point.changes).completed)
                    << c.name << ": not killed at its last change " << point.changes;
                ++casePoints;
            }
            std::printf("%s: %d changes, %d kill points, %.2f s\n", c.name, point.changes,
                        casePoints,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - caseBegan)
                            .count());
            break;
        }
        points += casePoints;
    }
    std::printf("%zu operations: %d kill points in %.1f s\n", std::size(kCases), points,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}
