// All or nothing, hunted for at every write: for each operation (a creation, on an
// existing or a new board version; "Oui", as it is or with a repair; a move, to an
// existing or a new board version) and each owner of the IDE's file (another program,
// the same program, none), the N-th change the file layer makes is made to fail, for
// N = 1, 2, … until the operation completes without reaching it. Each time the tree must
// be byte for byte as before (names, bytes, permission bits), or the message must name
// every entry that stayed changed.

#include "GuaranteeWorld.h"

#include "workspace/files/FaultInjection.h"
#include "workspace/operations/BoardChoice.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Moving.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using namespace orvelin;
using namespace orvelin::guarantee;

namespace {

const char* const kYaml = "arduino-cli.yaml";

enum class Operation { Create, CreateNewBoard, Reopen, ReopenRepair, Move, MoveNewBoard };
enum class Owner { Other, Same, None };

struct Case {
    Operation operation;
    Owner owner;
    const char* name;
};

// What an operation gave back.
struct Outcome {
    bool done = false;
    std::string message;
};

// A configuration as the IDE or the rewrite leaves it.
std::string config(const std::string& data, const std::string& user, const std::string& fontSize) {
    return "directories:\n  data: " + data + "\n  user: " + user +
           "\neditor:\n  font_size: " + fontSize + "\nlocale: fr\n";
}

// The world of one run, made the same way each time:
//   Cartes/V1, Cartes/V2          board versions ("Cartes déplacées" after a repair case's
//                                 move of the folder: the copies still name "Cartes")
//   Applis/Prog A, Applis/Prog B  two programs on V1, each with its copy and a sketch
//   ide/arduino-cli.yaml          the IDE's file: Prog A's or Prog B's state with a
//                                 preference saved since, or the IDE's own from before
// The operation works on Prog B, or creates Prog C.
class Scenario {
public:
    explicit Scenario(const Case& c) : case_(c) {
        for (const char* f : {"Cartes/V1", "Cartes/V2", "ide", "Applis/Prog A/Docs/Prog A_v1",
                              "Applis/Prog B/Docs/Prog B_v1"})
            fs::create_directories(w_.at(f));
        writeBytes(w_.at("Applis/Prog A/Docs/Prog A_v1/Prog A_v1.ino"), "//Prog A_v1.ino\n");
        writeBytes(w_.at("Applis/Prog B/Docs/Prog B_v1/Prog B_v1.ino"), "//Prog B_v1.ino\n");
        const std::string v1 = w_.text("Cartes/V1");
        for (const char* prog : {"Prog A", "Prog B"})
            writeBytes(w_.at(std::string("Applis/") + prog + "/" + kYaml),
                       config(v1, w_.text(std::string("Applis/") + prog), "12"));
        std::string ide;
        switch (c.owner) {
        case Owner::Other:
            ide = config(v1, w_.text("Applis/Prog A"), "20");
            break;
        case Owner::Same:
            ide = config(v1, w_.text("Applis/Prog B"), "20");
            break;
        case Owner::None:
            ide = config(w_.text("Arduino15"), w_.text("Arduino"), "20");
            break;
        }
        writeBytes(w_.at(std::string("ide/") + kYaml), ide);
        w_.ideReads(w_.at(std::string("ide/") + kYaml));
        if (c.operation == Operation::ReopenRepair) {
            // The copies and the IDE's file name a board-versions folder that was moved.
            fs::rename(w_.at("Cartes"), w_.at("Cartes d\u00e9plac\u00e9es"));
            cartes_ = "Cartes d\u00e9plac\u00e9es";
        }
    }

    Tree tree() const { return snapshot(w_.root(), World::ownEntries()); }
    // The program the operation publishes: its copy, below the root.
    std::string published() const {
        const bool creation =
            case_.operation == Operation::Create || case_.operation == Operation::CreateNewBoard;
        return std::string(creation ? "Applis/Prog C/" : "Applis/Prog B/") + kYaml;
    }
    const World& world() const { return w_; }

    Outcome run() const {
        switch (case_.operation) {
        case Operation::Create:
            return create("Prog C", "V2", "");
        case Operation::CreateNewBoard:
            return create("Prog C", std::string(kAutreCarte), "V 3");
        case Operation::Reopen:
        case Operation::ReopenRepair:
            return reopen();
        case Operation::Move:
            return move(false);
        case Operation::MoveNewBoard:
            return move(true);
        }
        return {};
    }

private:
    CreationRequest request(const std::string& name, const std::string& selection,
                            const std::string& typed) const {
        CreationRequest r;
        r.selection = selection;
        r.typedBoardName = typed;
        r.CartesPath = w_.text(cartes_);
        r.RepertApplis = w_.text("Applis");
        r.NomProg = name;
        r.YamlFile = w_.text(std::string("ide/") + kYaml);
        r.YamlPath = w_.text("ide");
        r.YamlName = kYaml;
        r.PathExe = w_.ideExecutable();
        r.Datjour = "16/12/2026";
        r.iconFile = w_.iconFile();
        return r;
    }

    static Outcome fromCreation(const CreationOutcome& o) {
        return {o.result != CreationOutcome::Result::Undone, o.message};
    }

    Outcome create(const std::string& name, const std::string& selection,
                   const std::string& typed) const {
        const CreationPlan plan = planCreation(request(name, selection, typed));
        if (!plan.holds())
            return {false, "refused by the plan: " + plan.ErrMsg};
        return fromCreation(applyCreation(plan));
    }

    Outcome move(bool newBoard) const {
        const MovePlan plan = planMove(newBoard ? request("Prog B", std::string(kAutreCarte), "V 3")
                                                : request("Prog B", "V2", ""));
        if (!plan.holds())
            return {false, "refused by the plan: " + plan.ErrMsg};
        return fromCreation(applyMove(plan));
    }

    Outcome reopen() const {
        ReopenRequest r;
        r.YamlLocal = w_.text(std::string("Applis/Prog B/") + kYaml);
        r.YamlPath = w_.text("ide");
        r.ProgPath = w_.text("Applis/Prog B/Docs");
        r.AppliPath = w_.text("Applis/Prog B");
        r.RepertApplis = w_.text("Applis");
        r.CartesPath = w_.text(cartes_);
        r.PathExe = w_.ideExecutable();
        const ReopenOutcome o = reopenProgram(r);
        return {o.done, o.message};
    }

    Case case_;
    World w_;
    std::string cartes_ = "Cartes";
};

// Every entry that differs is named in the message (its path as the tool writes it).
std::string unnamedDifferences(const Tree& before, const Tree& after, const World& world,
                               const std::string& message) {
    std::string unnamed;
    const auto named = [&](const std::string& relative) {
        const std::string full = textOf(world.at(relative));
        return slashed(message).find(slashed(full)) != std::string::npos;
    };
    for (const auto& [path, e] : before)
        if ((!after.count(path) || !(after.at(path) == e)) && !named(path))
            unnamed +=
                "  " + std::string(after.count(path) ? "changed" : "removed") + ": " + path + "\n";
    for (const auto& [path, e] : after)
        if (!before.count(path) && !named(path))
            unnamed += "  added: " + path + "\n";
    return unnamed;
}

const Case kCases[] = {
    {Operation::Create, Owner::Other, "creation, the IDE's file another program's"},
    {Operation::Create, Owner::None, "creation, the IDE's file no program's"},
    {Operation::CreateNewBoard, Owner::Other,
     "creation on a new board version, the IDE's file another program's"},
    {Operation::CreateNewBoard, Owner::None,
     "creation on a new board version, the IDE's file no program's"},
    {Operation::Reopen, Owner::Other, "Oui, the IDE's file another program's"},
    {Operation::Reopen, Owner::Same, "Oui, the IDE's file the same program's"},
    {Operation::Reopen, Owner::None, "Oui, the IDE's file no program's"},
    {Operation::ReopenRepair, Owner::Other, "Oui with a repair, the IDE's file another program's"},
    {Operation::ReopenRepair, Owner::Same, "Oui with a repair, the IDE's file the same program's"},
    {Operation::ReopenRepair, Owner::None, "Oui with a repair, the IDE's file no program's"},
    {Operation::Move, Owner::Other, "move, the IDE's file another program's"},
    {Operation::Move, Owner::Same, "move, the IDE's file the same program's"},
    {Operation::Move, Owner::None, "move, the IDE's file no program's"},
    {Operation::MoveNewBoard, Owner::Other,
     "move to a new board version, the IDE's file another program's"},
    {Operation::MoveNewBoard, Owner::Same,
     "move to a new board version, the IDE's file the same program's"},
    {Operation::MoveNewBoard, Owner::None,
     "move to a new board version, the IDE's file no program's"},
};

// Switches the injected failure off whatever happens.
struct FailureOff {
    ~FailureOff() { faultinjection::failChange(0); }
};

} // namespace

TEST(FailureAtEveryWrite, LeavesTheTreeAsItWasOrNamesWhatStayed) {
    const auto began = std::chrono::steady_clock::now();
    int injected = 0, passedOver = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto caseBegan = std::chrono::steady_clock::now();
        for (int n = 1; n <= 100; ++n) {
            Scenario scenario(c);
            const Tree before = scenario.tree();
            Outcome outcome;
            int counted = 0;
            {
                FailureOff off;
                faultinjection::failChange(n);
                outcome = scenario.run();
                counted = faultinjection::changesCounted();
            }
            // Only a completed operation starts the IDE (looking for it is slow under Wine).
            if (outcome.done) {
                ASSERT_TRUE(scenario.world().ideEnded()) << "the IDE's stand-in still runs";
            }
            const Tree after = scenario.tree();
            if (counted < n) {
                // The operation made fewer changes than n: it ran whole, nothing failed.
                EXPECT_TRUE(outcome.done) << c.name << ": without a failure: " << outcome.message;
                const std::string ideRel = std::string("ide/") + kYaml;
                EXPECT_TRUE(after.count(scenario.published()) && after.count(ideRel) &&
                            after.at(scenario.published()).bytes == after.at(ideRel).bytes)
                    << c.name << ": the IDE's file is not the copy published";
                std::printf(
                    "%s: %d changes, %.2f s\n", c.name, counted,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - caseBegan)
                        .count());
                break;
            }
            ++injected;
            const std::string ideRel = std::string("ide/") + kYaml;
            const bool published = after.count(scenario.published()) && after.count(ideRel) &&
                                   after.at(scenario.published()).bytes == after.at(ideRel).bytes;
#ifdef _WIN32
            // On Windows a folder whose icon cannot be set keeps its usual one: a failed
            // change of the decoration (the icon's copy, desktop.ini, the attributes) does
            // not stop a creation, which goes on whole.
            if (outcome.done && published &&
                (c.operation == Operation::Create || c.operation == Operation::CreateNewBoard)) {
                ++passedOver;
                continue;
            }
#endif
            if (outcome.done) {
                ADD_FAILURE() << c.name << ", change " << n << " of " << counted
                              << " failed, yet the operation says it was done"
                              << (published ? "" : " (the IDE's file is not the copy)")
                              << "; changed:\n"
                              << difference(before, after);
                continue;
            }
            const std::string unnamed =
                unnamedDifferences(before, after, scenario.world(), outcome.message);
            EXPECT_EQ(unnamed, "") << c.name << ", change " << n << " failed: the tree differs and "
                                   << "the message does not name it.\nmessage: " << outcome.message
                                   << "\nall differences:\n"
                                   << difference(before, after);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%zu cases: %d injected failures (%d passed over by a creation that went on "
                "whole) in %.1f s\n",
                std::size(kCases), injected, passedOver, seconds);
}
