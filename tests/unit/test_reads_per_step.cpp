// How often each step of the window reads and parses the IDE's file and a program's
// copy, counted by the file layer and the configuration's parser: a step reads each
// file once to plan and parses it once; the change engine reads it once more, right
// before it writes over it, to compare its bytes with what the plan read (never parsed
// again). And that comparison still catches a file changed in between.

#include "support/ProgramsWorld.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/program/Boards.h"
#include "workspace/operations/Validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace orvelin;
using test::fileBytes;
using test::pathOf;

namespace {

std::string configOn(const std::string& data, const std::string& user) {
    return "board_manager:\n"
           "  additional_urls:\n"
           "  - https://example.com/package_a_index.json\n"
           "directories:\n"
           "  data: " +
           data + "\n  user: " + user + "\nlocale: fr\n";
}

// Board versions V1 and V2; the program Prog1 on V1, with its copy and a sketch.
class ReadsPerStep : public test::ProgramsWorld {
public:
    std::string prog, copy;

    void SetUp() override {
        prog = world.text("Applis/Prog1");
        build({"V1", "V2"}, configOn("/ailleurs/arduino15", "/ailleurs/Arduino"));
        world.makeFile("Applis/Prog1/Docs/Prog1_v1/Prog1_v1.ino", "//v1");
        copy = world.makeFile("Applis/Prog1/arduino-cli.yaml", configOn(cartes + "/V1", prog));
    }

    void TearDown() override {
        faultinjection::countReads(false);
        EXPECT_TRUE(world.ideEnded());
    }

    // The IDE's file as the last publication of Prog1 left it: Prog1's own.
    void ideFileIsProg1s() { test::writeBytes(pathOf(ideFile), fileBytes(pathOf(copy))); }

    void valider(const CreationRequest& r) {
        const ValidationOutcome out = validateProgram(r);
        ASSERT_TRUE(out.holds()) << out.ErrMsg;
        ASSERT_EQ(out.outcome.result, CreationOutcome::Result::Started) << out.outcome.message;
    }
    void oui() {
        const ReopenOutcome out = reopenProgram(reopenRequest(prog));
        ASSERT_TRUE(out.done) << out.message;
    }
};

struct StepCase {
    const char* description;
    bool ideFileIsProg1s; // else the IDE's file from before the tool, owned by no program
    std::function<void(ReadsPerStep&)> step;
    int ideReads;  // reads of the IDE's file: one to plan, one before it is written over
    int copyReads; // reads of Prog1's copy, the same way; none when the step leaves it
    int parses;    // configurations parsed: at most one per file read
};

const StepCase kSteps[] = {
    {"Valider on a new name", false, [](ReadsPerStep& t) { t.valider(t.request("Neuf", "V1")); },
     2, 0, 1},
    {"Valider on a new name and a new board version", false,
     [](ReadsPerStep& t) { t.valider(t.request("Neuf", std::string(kAutreCarte), "V3")); }, 2, 0, 1},
    // Prog1's copy is read to see that it owns the IDE's file (holding the IDE's very
    // bytes, it is not parsed), and again when the IDE's bytes go into it.
    {"Valider on a new name, the IDE's file Prog1's", true,
     [](ReadsPerStep& t) { t.valider(t.request("Neuf", "V1")); }, 2, 2, 1},
    {"Valider on a new name, the IDE's file Prog1's with a preference saved since", true,
     [](ReadsPerStep& t) {
         test::writeBytes(pathOf(t.ideFile),
                          test::replaced(fileBytes(pathOf(t.ideFile)), "locale: fr", "locale: de"));
         t.valider(t.request("Neuf", "V1"));
     },
     2, 2, 2},
    {"Valider on an existing program: moved to another board version", false,
     [](ReadsPerStep& t) { t.valider(t.request("Prog1", "V2")); }, 2, 2, 2},
    {"Valider on an existing program whose state the IDE's file holds: moved", true,
     [](ReadsPerStep& t) { t.valider(t.request("Prog1", "V2")); }, 2, 2, 2},
    {"Valider on an existing program: its own board version again", true,
     [](ReadsPerStep& t) { t.valider(t.request("Prog1", "V1")); }, 2, 2, 2},
    {"Oui", false, [](ReadsPerStep& t) { t.oui(); }, 2, 2, 2},
    {"Oui, the IDE's file Prog1's", true, [](ReadsPerStep& t) { t.oui(); }, 2, 2, 2},
};

class EachStep : public ReadsPerStep, public ::testing::WithParamInterface<StepCase> {};

TEST_P(EachStep, ReadsAndParsesEachFileOnce) {
    const StepCase& c = GetParam();
    if (c.ideFileIsProg1s)
        ideFileIsProg1s();
    faultinjection::countReads(true);
    countConfigParses();
    c.step(*this);
    const int parses = configParsesCounted();
    const int ideReads = faultinjection::readsCounted(pathOf(ideFile));
    const int copyReads = faultinjection::readsCounted(pathOf(copy));
    faultinjection::countReads(false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ideReads, c.ideReads) << "reads of the IDE's file";
    EXPECT_EQ(copyReads, c.copyReads) << "reads of Prog1's copy";
    EXPECT_EQ(parses, c.parses) << "configurations parsed";
}

INSTANTIATE_TEST_SUITE_P(Steps, EachStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return test::caseName(info.param.description); });

// The engine writes over the IDE's file only after comparing what is there with what
// the plan read: bytes saved by the IDE in between are kept beside it, never lost, and
// never taken for the owner's state.
TEST_F(ReadsPerStep, BytesChangedSincePlanningAreKeptBesideTheIdeFile) {
    ideFileIsProg1s();
    const std::string copyBefore = fileBytes(pathOf(copy));
    const CreationPlan plan = planCreation(request("Neuf", "V1"));
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const std::string saved = test::replaced(copyBefore, "locale: fr", "locale: de");
    test::writeBytes(pathOf(ideFile), saved);

    const CreationOutcome outcome = applyCreation(plan);
    ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
    const auto backups = test::namesIn(pathOf(ideDir), "arduino-cli.yaml.sauvegarde-");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fileBytes(pathOf(ideDir + "/" + backups[0])), saved);
    EXPECT_EQ(fileBytes(pathOf(copy)), copyBefore) << "not Prog1's state any more";
    EXPECT_EQ(fileBytes(pathOf(ideFile)), fileBytes(pathOf(applis + "/Neuf/arduino-cli.yaml")));
}

} // namespace
