// All or nothing, hunted for at every write: for each operation (a creation, on an
// existing or a new board version; "Oui", as it is or with a repair; a move, to an
// existing or a new board version) and each owner of the IDE's file (another program,
// the same program, none), the N-th change the file layer makes is made to fail, for
// N = 1, 2, … until the operation completes without reaching it. Each time the tree must
// be byte for byte as before (names, bytes, permission bits), or the message must name
// every entry that stayed changed.

#include "Scenario.h"

#include "workspace/files/FaultInjection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using namespace orvelin;
using namespace orvelin::guarantee;

namespace {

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
