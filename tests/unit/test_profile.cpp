// Build profiles (sketch.yaml for `arduino-cli compile --profile`): the profile made from
// a board version's folders and a program's libraries, written into the program's
// newest sketch folder through the change engine, other profiles of an existing file
// kept byte for byte, its earlier bytes kept as a backup; what the writer does with the
// layouts a hand-written file may have; the drift between a profile and the folders.
// The written text is read back with libyaml and compared with the expected profile
// written out here.

#include "app/CommandLine.h"
#include "support/CoreSupport.h"
#include "support/ProfileFixture.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/operations/ProfileExport.h"
#include "workspace/program/Profile.h"
#include "workspace/yaml/ConfigError.h"
#include "workspace/yaml/Reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace orvelin;
using namespace orvelin::test;

namespace {

// The same data, as libyaml reads both texts.
::testing::AssertionResult sameYaml(const std::string& written, const std::string& expected) {
    // Both texts go through the same reader, so quoting, blank lines and comments do not count.
    // Tests that care about the bytes compare the strings directly instead.
    const yaml::Document a = yaml::readDocument(written);
    const yaml::Document b = yaml::readDocument(expected);
    // Filled in by sameData with the place where the two documents part, for the failure message.
    std::string where;
    if (yaml::sameData(a, b, &where))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs at " << where << "\nwritten:\n"
                                         << written << "\nexpected:\n"
                                         << expected;
}

// Each test gets a fresh object, hence a tree of its own to write in. The tests share the program
// Robot, whose newest sketch folder is Robot_v2.
class ProfileExport : public ::testing::Test {
protected:
    void SetUp() override { makeWorld("avr-1.8.6"); }
    // The injected failure is global state and outlives the test object. Cleared here, it cannot
    // reach the next test when a test ends early between arming and clearing it.
    void TearDown() override { faultinjection::failChange(0); }

    // makeProfileWorld knows nothing of World and builds the tree through the three callbacks:
    // make a file, make a folder, give a path as text. They capture this object, so they are good
    // only while it lives. The version is the board version the program is set to use.
    void makeWorld(std::string_view version) {
        makeProfileWorld({[&](std::string_view r, std::string_view b) { return world.makeFile(r, b); },
                          [&](std::string_view r) { return world.makeDir(r); },
                          [&](std::string_view r) { return world.text(r); }},
                         version);
    }
    // The values fill the request in the order of its members: the programs' folder, the name of
    // the arduino-cli file, the program, the board. An empty board means that none was chosen.
    ProfileExportRequest request(const std::string& fqbn) const {
        return {world.text("Applis"), "arduino-cli.yaml", "Robot", fqbn};
    }
    // The file goes into the newest sketch folder, Robot_v2; Robot_v1 stands beside it so that a
    // wrong choice can be noticed.
    fs::path sketchYaml() const { return world.at("Applis/Robot/Docs/Robot_v2/sketch.yaml"); }
    // Finds backups by the start of their name, since the rest differs from one backup to the
    // next. Names come back without their folder, so a caller must join them to it before reading.
    std::vector<std::string> backups() const {
        return namesIn(world.at("Applis/Robot/Docs/Robot_v2"), "sketch.yaml.sauvegarde-");
    }

    World world;
};

struct BoardCase {
    // Passed through caseName to become part of the test's name, so it must differ from row to
    // row.
    const char* name;
    // Also the name the written profile gets, and the value of default_profile.
    const char* version; // the program's board version
    // Vendor, architecture and board. The first two pick the platform: "arduino:avr:uno" needs
    // arduino:avr.
    const char* fqbn;
    // Compared as data through sameYaml, so the layout here need not be the writer's.
    const char* expected; // sketch.yaml as it must read
};

// Other tests use the row at index 1 as the expected file for the Uno, so a row put before it
// would change what they check. The library folder is relative to the sketch folder: from
// Applis/Robot/Docs/Robot_v2, "../../libraries/MaLib" leads to Applis/Robot/libraries/MaLib. A
// library given by its folder carries no version, while the other is pinned by name and version.
const BoardCase kBoards[] = {
    {"Espressif board, its index named", "esp32-2.0.14", "esp32:esp32:esp32",
     "profiles:\n"
     "  esp32-2.0.14:\n"
     "    fqbn: esp32:esp32:esp32\n"
     "    platforms:\n"
     "      - platform: esp32:esp32 (2.0.14)\n"
     "        platform_index_url: https://espressif.github.io/arduino-esp32/package_esp32_index.json\n"
     "    libraries:\n"
     "      - dir: ../../libraries/MaLib\n"
     "      - Servo (1.2.1)\n"
     "default_profile: esp32-2.0.14\n"},
    {"Arduino board from the default index, no index named", "avr-1.8.6", "arduino:avr:uno",
     "profiles:\n"
     "  avr-1.8.6:\n"
     "    fqbn: arduino:avr:uno\n"
     "    platforms:\n"
     "      - platform: arduino:avr (1.8.6)\n"
     "    libraries:\n"
     "      - dir: ../../libraries/MaLib\n"
     "      - Servo (1.2.1)\n"
     "default_profile: avr-1.8.6\n"},
    {"a board built with another vendor's core: both platforms", "avr-1.8.6",
     "SparkFun:avr:promicro",
     "profiles:\n"
     "  avr-1.8.6:\n"
     "    fqbn: SparkFun:avr:promicro\n"
     "    platforms:\n"
     "      - platform: SparkFun:avr (1.1.13)\n"
     "        platform_index_url: https://raw.githubusercontent.com/sparkfun/Arduino_Boards/main/IDE_Board_Manager/package_sparkfun_index.json\n"
     "      - platform: arduino:avr (1.8.6)\n"
     "    libraries:\n"
     "      - dir: ../../libraries/MaLib\n"
     "      - Servo (1.2.1)\n"
     "default_profile: avr-1.8.6\n"},
};

class ProfileForBoard : public ProfileExport, public ::testing::WithParamInterface<BoardCase> {
    // Replaces the base SetUp instead of adding to it, so the tree is built once, with the row's
    // version. TearDown is still the base's.
    void SetUp() override { makeWorld(GetParam().version); }
};

TEST_P(ProfileForBoard, WritesTheProfileInTheNewestSketchFolder) {
    const ProfileExportOutcome out = exportProfile(request(GetParam().fqbn));
    ASSERT_TRUE(out.done) << out.message;
    // Both sides are brought to slashes first, so that a mere difference of separator between two
    // spellings of one path does not fail the test.
    EXPECT_EQ(slashed(out.file), slashed(textOf(sketchYaml())));
    // The message, unlike the comparison above, must show the path with the system's own
    // separator.
    EXPECT_EQ(out.message, "Profil écrit : « " + systemForm(slashed(textOf(sketchYaml()))) + " »");
    EXPECT_TRUE(sameYaml(readBytes(sketchYaml()), GetParam().expected));
    EXPECT_TRUE(backups().empty()) << "a new file has nothing to keep";
    // The older sketch folder must get nothing, or one program would hold two profile files.
    EXPECT_FALSE(fs::exists(world.at("Applis/Robot/Docs/Robot_v1/sketch.yaml")));
}

// The row names hold spaces and commas, which a test name may not, hence caseName. Two rows must
// not come out with the same name.
INSTANTIATE_TEST_SUITE_P(Boards, ProfileForBoard, ::testing::ValuesIn(kBoards),
                         [](const auto& info) { return caseName(info.param.name); });

TEST_F(ProfileExport, ExistingFileKeepsItsOtherProfileByteForByteAndIsBackedUp) {
    // A hand-written file: a comment, another profile with its own layout and quoting,
    // a key arduino-cli does not know, default_profile naming the other one.
    const std::string other = "# Profils du robot\n"
                              "profiles:\n"
                              "  nano_every:\n"
                              "    notes: \"écrit à la main\"   # gardé\n"
                              "    fqbn: arduino:megaavr:nona4809\n"
                              "    platforms:\n"
                              "      - platform: arduino:megaavr (1.8.8)\n"
                              "\n";
    // The part to be kept is held apart from the default_profile line, because that line is the
    // one existing line the export may change.
    const std::string before = other + "default_profile: nano_every\n";
    writeBytes(sketchYaml(), before);

    const ProfileExportOutcome out = exportProfile(request("arduino:avr:uno"));
    ASSERT_TRUE(out.done) << out.message;
    const std::string written = readBytes(sketchYaml());
    // The text ends with a blank line, and dropping its last character takes that line away. The
    // new profile then follows the last existing one directly, and the blank line comes back after
    // it, before default_profile.
    const std::string expected = other.substr(0, other.size() - 1) + // the blank line follows
                                 "  avr-1.8.6:\n"
                                 "    fqbn: arduino:avr:uno\n"
                                 "    platforms:\n"
                                 "      - platform: arduino:avr (1.8.6)\n"
                                 "    libraries:\n"
                                 "      - dir: ../../libraries/MaLib\n"
                                 "      - Servo (1.2.1)\n"
                                 "\n"
                                 "default_profile: avr-1.8.6\n";
    // Compared as bytes, not as data: the comments, the quotes and the spacing that sameYaml
    // passes over are what this test protects.
    EXPECT_EQ(written, expected);
    const auto kept = backups();
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readBytes(sketchYaml().parent_path() / kept[0]), before);

    // Written again for another board: the profile is replaced where it stands, the
    // other one still byte for byte, the previous state backed up.
    const ProfileExportOutcome again = exportProfile(request("arduino:avr:mega"));
    ASSERT_TRUE(again.done) << again.message;
    // Only the board may differ from the first result. A second avr-1.8.6 profile, or one moved to
    // another place, would fail here.
    EXPECT_EQ(readBytes(sketchYaml()), replaced(expected, "arduino:avr:uno", "arduino:avr:mega"));
    // The second backup must not take the first one's name, even when the two exports run within
    // the same moment, or the hand-written state would be lost.
    EXPECT_EQ(backups().size(), 2u);
}

TEST_F(ProfileExport, WithoutABoardTheProfilesOwnIsUsedElseTheBoardsAreListedAndNothingWritten) {
    // The folder "maison" is left out of the comparison, here and in the later snapshots.
    const auto before = treeSnapshot(world.root(), {"maison"});
    const ProfileExportOutcome none = exportProfile(request(""));
    EXPECT_FALSE(none.done);
    // The choices come from the boards of the program's own version, each with the exact text that
    // --fqbn takes followed by its readable name. The order is part of the expectation.
    EXPECT_EQ(none.message,
              "Aucune carte choisie pour le programme « Robot ». Choisissez-en une (--fqbn=…) "
              "parmi les cartes de la version « avr-1.8.6 » :\n"
              "SparkFun:avr:promicro  (SparkFun Pro Micro)\n"
              "arduino:avr:uno  (Arduino Uno)\n"
              "arduino:avr:mega  (Arduino Mega or Mega 2560)");
    // An empty difference means that the two snapshots agree, so the refusal left no file behind,
    // temporary ones included.
    EXPECT_EQ(snapshotDifference(before, treeSnapshot(world.root(), {"maison"})), "");

    // Writes a profile that names the Mega, so that the next call has a board to find.
    ASSERT_TRUE(exportProfile(request("arduino:avr:mega")).done);
    // With no board given, the one in the existing profile of the current version is taken, and
    // the export succeeds where the first call was refused.
    const ProfileExportOutcome same = exportProfile(request(""));
    ASSERT_TRUE(same.done) << same.message;
    // A new file gets the system's line ends, so the text looked for needs them too: with a bare
    // line feed the search would fail under Windows.
    EXPECT_NE(readBytes(sketchYaml()).find(withSystemLineEnds("    fqbn: arduino:avr:mega\n")),
              std::string::npos);
}

TEST_F(ProfileExport, RefusalsWriteNothing) {
    // Strings rather than character pointers, since one of the messages is built at run time from
    // the path of the test's tree.
    struct Refusal {
        const char* name;
        std::string nomProg;
        std::string fqbn;
        std::string message;
    };
    const std::vector<Refusal> refusals = {
        {"a board of no installed platform", "Robot", "esp32:esp32:esp32",
         "La carte esp32:esp32:esp32 n'est pas installée dans la version de cartes avr-1.8.6."},
        {"a board its platform does not have", "Robot", "arduino:avr:leonardo",
         "La carte arduino:avr:leonardo n'est pas installée dans la version de cartes avr-1.8.6."},
        {"no such program", "Absent", "arduino:avr:uno",
         "Le programme « Absent » n'existe pas dans « " + systemForm(world.text("Applis")) + " »."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        // Taken anew for each case, so a stray write is charged to the refusal that made it.
        const auto before = treeSnapshot(world.root(), {"maison"});
        // The request is spelled out because the fixture's helper fixes the program to Robot, and
        // one case needs a program that does not exist.
        const ProfileExportOutcome out =
            exportProfile({world.text("Applis"), "arduino-cli.yaml", r.nomProg, r.fqbn});
        EXPECT_FALSE(out.done);
        EXPECT_EQ(out.message, r.message);
        EXPECT_EQ(snapshotDifference(before, treeSnapshot(world.root(), {"maison"})), "");
    }
    // A sketch.yaml that is not a profile file is left alone.
    writeBytes(sketchYaml(), "profiles: [a, b]\n");
    // Valid YAML, but profiles is a list where a mapping from name to profile is needed. The
    // export refuses and gives the line instead of replacing what it does not understand.
    const ProfileExportOutcome out = exportProfile(request("arduino:avr:uno"));
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message,
              "sketch.yaml : « profiles » n'a pas la forme d'un profil d'arduino-cli (ligne 1)");
    // The bytes are compared to show that the refusal came before any write to the file.
    EXPECT_EQ(readBytes(sketchYaml()), "profiles: [a, b]\n");
}

// All or nothing, at every write: the N-th change the file layer makes fails, for N = 1,
// 2, … until the export completes. The file is then either its old bytes, with nothing
// else left in the tree, or the new one whole with the old bytes in a backup.
TEST_F(ProfileExport, AFailureAtEveryWriteLeavesTheOldFileOrTheNewOneWhole) {
    // Both starts are tried because they take different steps: only a replacement has old bytes to
    // back up.
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "replacing a file" : "a new file");
        const std::string old = "profiles:\n  autre:\n    fqbn: a:b:c\ndefault_profile: autre\n";
        std::string newBytes;
        bool completed = false;
        // Each round lets the export get one change further before it fails. The bound stops the
        // loop if the export never completes, and the check after the loop then fails the test.
        for (int n = 1; n <= 50 && !completed; ++n) {
            SCOPED_TRACE("failure at change " + std::to_string(n));
            // Each round starts from the same folder, so nothing an earlier one wrote, backups
            // included, can upset the snapshot or the count of backups.
            fs::remove_all(sketchYaml().parent_path());
            fs::create_directories(sketchYaml().parent_path());
            // The removal above took the sketch as well, so it is put back for the folder to look
            // like a program's again.
            writeBytes(sketchYaml().parent_path() / "Robot_v2.ino", "//Robot_v2.ino\n");
            if (existing)
                writeBytes(sketchYaml(), old);
            // Taken after the folder is set up and before the failure is armed, so it holds just
            // the state that a failed export must leave.
            const auto before = treeSnapshot(world.root(), {"maison"});
            // Armed right before the call and cleared right after it, so that the failure can
            // strike only the export and not the test's own file work.
            faultinjection::failChange(n);
            const ProfileExportOutcome out = exportProfile(request("arduino:avr:uno"));
            faultinjection::failChange(0);
            if (!out.done) {
                // The whole tree is compared, not just the profile file: a temporary file or an
                // orphan backup counts as a difference too.
                EXPECT_EQ(snapshotDifference(before, treeSnapshot(world.root(), {"maison"})), "");
                EXPECT_NE(out.message, "");
                continue;
            }
            completed = true;
            newBytes = readBytes(sketchYaml());
            // The first 10 characters of the expected text are "profiles:" and its line break.
            // They are cut off so that the existing profile can go between that heading and the
            // new one.
            EXPECT_TRUE(sameYaml(newBytes, (existing ? "profiles:\n  autre:\n    fqbn: a:b:c\n"
                                                     : std::string("profiles:\n")) +
                                               std::string(kBoards[1].expected).substr(10)));
            if (existing) {
                // Comparing as data would accept a rewritten layout, so the other profile's bytes
                // are checked on their own.
                EXPECT_TRUE(newBytes.starts_with("profiles:\n  autre:\n    fqbn: a:b:c\n"));
                ASSERT_EQ(backups().size(), 1u);
                EXPECT_EQ(readBytes(sketchYaml().parent_path() / backups()[0]), old);
            }
            // Success at n = 1 would mean that the armed failure was never met, so the loop would
            // have proved nothing about failures.
            EXPECT_GT(n, 1) << "the export made no change at all";
        }
        EXPECT_TRUE(completed);
    }
}

// The writer on the layouts a file may have: the expected text whole, byte for byte.
struct WriteCase {
    const char* name;
    // An empty text stands for a file that does not exist yet.
    const char* existing;
    const char* expected;
};

// The smallest profile with one platform and one library. In a platform the last field is the
// index address, in a library the folder; left empty, neither is written.
const Profile kSmall{"v1", "a:b:c", {{"a:b", "1.0.0", ""}}, {{"Lib One", "2.0", ""}}};

// A known profile is replaced in place, a new one goes after the last, and default_profile is
// changed where it stands or added at the end. The profile's name takes the indentation of its
// neighbours, and its content goes two spaces deeper: beside a profile at 4 spaces, v1 stands at 4
// and its fqbn at 6. A last line without a break gets one only when something must follow it:
// "other: 1" does, "default_profile: x" at the end does not.
const WriteCase kWrites[] = {
    {"a new file", "",
     "profiles:\n  v1:\n    fqbn: a:b:c\n    platforms:\n      - platform: a:b (1.0.0)\n"
     "    libraries:\n      - Lib One (2.0)\n\ndefault_profile: v1\n"},
    {"comments only: kept at the top", "# mon croquis\n",
     "# mon croquis\nprofiles:\n  v1:\n    fqbn: a:b:c\n    platforms:\n"
     "      - platform: a:b (1.0.0)\n    libraries:\n      - Lib One (2.0)\n\ndefault_profile: v1\n"},
    {"the profile replaced in the middle, the others as they were, no final break kept",
     "profiles:\n    x:\n        fqbn: x:y:z\n    v1:\n        fqbn: old:old:old\n"
     "    # fin de v1\n    z:\n        fqbn: z:z:z\ndefault_profile: x",
     "profiles:\n    x:\n        fqbn: x:y:z\n    v1:\n      fqbn: a:b:c\n      platforms:\n"
     "        - platform: a:b (1.0.0)\n      libraries:\n        - Lib One (2.0)\n"
     "    # fin de v1\n    z:\n        fqbn: z:z:z\ndefault_profile: v1"},
    {"CR LF line ends followed", "default_profile: x\r\nprofiles:\r\n  x:\r\n    fqbn: x:y:z\r\n",
     "default_profile: v1\r\nprofiles:\r\n  x:\r\n    fqbn: x:y:z\r\n  v1:\r\n    fqbn: a:b:c\r\n"
     "    platforms:\r\n      - platform: a:b (1.0.0)\r\n    libraries:\r\n      - Lib One (2.0)\r\n"},
    {"profiles empty", "profiles:\nother: 1\n",
     "profiles:\n  v1:\n    fqbn: a:b:c\n    platforms:\n      - platform: a:b (1.0.0)\n"
     "    libraries:\n      - Lib One (2.0)\nother: 1\ndefault_profile: v1\n"},
    {"no profiles at all, no final break", "other: 1",
     "other: 1\nprofiles:\n  v1:\n    fqbn: a:b:c\n    platforms:\n      - platform: a:b (1.0.0)\n"
     "    libraries:\n      - Lib One (2.0)\ndefault_profile: v1\n"},
};

// Not built on the ProfileExport fixture: the writer takes text and returns text, so no tree of
// files is needed.
class WriteLayout : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteLayout, KeepsEveryOtherByte) {
    // The last argument is the line end for a text that has none of its own. The CR LF row gets
    // the same "\n" and must still come out with CR LF throughout, so the existing file's line
    // ends win.
    const std::string out = writeProfileText(GetParam().existing, kSmall, "\n");
    EXPECT_EQ(out, GetParam().expected);
    // The result must also parse, which guards against an expected text that was itself written
    // down wrong.
    EXPECT_NO_THROW(yaml::readDocument(out));
}

INSTANTIATE_TEST_SUITE_P(Layouts, WriteLayout, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return caseName(info.param.name); });

// The working folder changed for a test, and set back after it.
class InFolder {
public:
    // The old folder is saved in the initialiser, before the change. If the change throws, no
    // object exists, the destructor does not run, and the working folder is still the old one.
    explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    // The working folder belongs to the whole process, so it has to be put back however the test
    // ends. As a local of the test body the object goes before the fixture's tree does, which
    // matters under Windows, where a current folder cannot be deleted.
    ~InFolder() { fs::current_path(before_); }
    // A copy would set the folder back a second time, at a moment nobody expects.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path before_;
};

struct Answer {
    // Compared directly with a number in the tests; an empty value equals no number, so a missing
    // status fails the comparison.
    std::optional<int> status;
    std::string out, err;
};

// Runs the command inside the test process and catches both streams, so it sees the working folder
// that InFolder sets. The arguments start after the program's name.
Answer answer(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const auto status = answerCommandLine(args, out, err);
    return {status, out.str(), err.str()};
}

// Run where Fiparam.json is, with its settings, as the window would write the file.
TEST_F(ProfileExport, CommandLineWritesWhereTheParameterFileIs) {
    // The paths in the settings are relative to the folder that holds them: "../Applis" from
    // travail is the Applis folder of the test's tree.
    world.makeFile("travail/Fiparam.json",
                   "{\n  \"PathExe\": \"arduino-ide\",\n  \"CartesPath\": \"../Cartes\",\n"
                   "  \"YamlPath\": \"../ide\",\n  \"YamlFile\": \"../ide/arduino-cli.yaml\",\n"
                   "  \"RepertApplis\": \"../Applis\"\n}");
    world.makeDir("ailleurs");
    {
        // Ends with the inner block, so the original folder is back before the second change is
        // made.
        InFolder here(world.at("ailleurs"));
        const Answer none = answer({"--exporter-profil=Robot", "--fqbn=arduino:avr:uno"});
        // A refusal gives status 2, leaves the standard output empty and puts its text on the
        // error stream, so a script can tell the two apart.
        EXPECT_EQ(none.status, 2);
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err,
                  "orvelin : aucun fichier de paramètres « " +
                      systemForm(slashed(textOf(fs::current_path() / "Fiparam.json"))) +
                      " » : lancez la commande dans le dossier où Orvelin garde Fiparam.json\n");
    }
    InFolder here(world.at("travail"));
    const Answer noBoard = answer({"--exporter-profil=Robot"});
    EXPECT_EQ(noBoard.status, 2);
    // Only the start is compared, because the list of boards follows; one line of that list is
    // looked for next.
    EXPECT_TRUE(noBoard.err.starts_with("orvelin : Aucune carte choisie pour le programme « Robot »."))
        << noBoard.err;
    EXPECT_NE(noBoard.err.find("\narduino:avr:uno  (Arduino Uno)\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(sketchYaml()));

    // Arguments meant for Qt may stand before the command. They must be passed over, neither
    // refused nor allowed to hide the export.
    const Answer done = answer({"-platform", "offscreen", "--exporter-profil=Robot",
                                "--fqbn=arduino:avr:uno"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    // The export's own message with a line break added, on the standard output this time.
    EXPECT_EQ(done.out, "Profil écrit : « " + systemForm(slashed(textOf(sketchYaml()))) + " »\n");
    EXPECT_TRUE(sameYaml(readBytes(sketchYaml()), kBoards[1].expected));

    // Ends the messages about a badly written command, but not those about an export that was
    // refused.
    const std::string help = "\nPour en savoir plus : orvelin --help\n";
    EXPECT_EQ(answer({"--fqbn=arduino:avr:uno"}).err,
              "orvelin : l'option « --fqbn » ne s'emploie qu'avec « --exporter-profil »" + help);
    EXPECT_EQ(answer({"--exporter-profil"}).err,
              "orvelin : l'option « --exporter-profil » s'écrit « --exporter-profil=NOM »" + help);
    // An empty program name is refused like a missing one, even though the equals sign is there.
    EXPECT_EQ(answer({"--exporter-profil=", "--fqbn=x"}).status, 2);
    EXPECT_NE(answer({"--help"}).out.find("\n      --exporter-profil=NOM  écrire le profil de construction du programme\n"),
              std::string::npos);
}

TEST(ProfileText, QuotesWhatWouldNotReadBackAndRefusesWhatItCannotRewrite) {
    // Unquoted, the colon and space in "Lib: deux" would turn the entry into a mapping, and " #"
    // would start a comment and cut "lib #1" down to "lib". The empty platform list must leave the
    // platforms key out altogether.
    const Profile odd{"p", "a:b:c", {}, {{"Lib: deux", "1.0", ""}, {"", "", "lib #1"}}};
    const std::string out = writeProfileText("", odd, "\n");
    EXPECT_TRUE(sameYaml(out, "profiles:\n  p:\n    fqbn: a:b:c\n    libraries:\n"
                              "      - 'Lib: deux (1.0)'\n      - dir: 'lib #1'\n"
                              "default_profile: p\n"));

    struct Refused {
        const char* existing;
        Msg code;
    };
    // The first text is valid YAML, but its braces leave no lines where a profile could be
    // inserted. The next two have a list or a plain word where a profile or a list of libraries
    // belongs, and the last does not parse. Each gets its own code or shares that of its kind.
    for (const Refused& r : {Refused{"profiles: {x: {fqbn: a:b:c}}\n", Msg::ProfileNotBlock},
                             Refused{"profiles:\n  x: [1]\n", Msg::ProfileBadShape},
                             Refused{"profiles:\n  x:\n    libraries: a\n", Msg::ProfileBadShape},
                             Refused{"profiles: [\n", Msg::ProfileUnreadable}}) {
        SCOPED_TRACE(r.existing);
        try {
            writeProfileText(r.existing, kSmall, "\n");
            // Reached only when nothing was thrown; without it, a writer that accepted the text
            // would pass unnoticed.
            ADD_FAILURE() << "written";
        } catch (const ProfileError& e) {
            // The codes are compared by name so that a failure shows which message came instead of
            // a bare number. An exception of another type is not caught here and fails the test.
            EXPECT_EQ(codeName(e.message().code), codeName(r.code));
        }
    }
    try {
        // The space makes the name unusable, and it is refused even with no existing text to
        // conflict with.
        writeProfileText("", Profile{"avr 1.8", "a:b:c", {}, {}}, "\n");
        ADD_FAILURE() << "written";
    } catch (const ProfileError& e) {
        EXPECT_EQ(e.message().code, Msg::ProfileBadName);
    }
}

TEST(ProfileRead, ReadsArduinoCliLayout) {
    const SketchProfiles read = readSketchProfiles(
        "profiles:\n"
        "  nanorp:\n"
        "    fqbn: arduino:mbed_nano:nanorp2040connect\n"
        "    platforms:\n"
        "      - platform: arduino:mbed_nano (2.1.0)\n"
        "    libraries:\n"
        "      - ArduinoIoTCloud (1.0.2)\n"
        "      - Arduino_ConnectionHandler (0.6.4)\n"
        "      - dir: libraries/MaLib\n"
        "  esp:\n"
        "    fqbn: esp32:esp32:esp32\n"
        "    platforms:\n"
        "      - platform: esp32:esp32 (2.0.14)\n"
        "        platform_index_url: https://espressif.github.io/arduino-esp32/package_esp32_index.json\n"
        "default_profile: esp\n");
    // Profiles and libraries keep the order of the file. "arduino:mbed_nano (2.1.0)" is split into
    // name and version, a library given by its folder leaves both of those empty, and a missing
    // index address or library list reads as empty.
    const SketchProfiles expected{
        {{"nanorp",
          "arduino:mbed_nano:nanorp2040connect",
          {{"arduino:mbed_nano", "2.1.0", ""}},
          {{"ArduinoIoTCloud", "1.0.2", ""},
           {"Arduino_ConnectionHandler", "0.6.4", ""},
           {"", "", "libraries/MaLib"}}},
         {"esp",
          "esp32:esp32:esp32",
          {{"esp32:esp32", "2.0.14",
            "https://espressif.github.io/arduino-esp32/package_esp32_index.json"}},
          {}}},
        "esp"};
    EXPECT_EQ(read, expected);
    // A file with nothing but comments reads as no profiles rather than as an error, which lets
    // the writer add the first one to it.
    EXPECT_EQ(readSketchProfiles("# rien\n\n"), SketchProfiles{});
}

TEST_F(ProfileExport, BoardsAndPlatformsOfABoardVersion) {
    // The full board name is put together from vendor, architecture and the board's own
    // identifier: esp32:esp32 and "esp32s3" give "esp32:esp32:esp32s3".
    const auto boards = boardsOf(world.text("Cartes/esp32-2.0.14"));
    const std::vector<BoardEntry> expected = {
        {"esp32", "esp32:esp32:esp32", "ESP32 Dev Module"},
        {"esp32s3", "esp32:esp32:esp32s3", "ESP32S3 Dev Module"}};
    EXPECT_EQ(boards, expected);
    const auto platforms = indexedPlatforms(world.text("Cartes/avr-1.8.6"));
    // ASSERT, because the lines below index the result. The order is part of what is checked,
    // SparkFun before arduino.
    ASSERT_EQ(platforms.size(), 2u);
    EXPECT_EQ(platforms[0].vendorArch(), "SparkFun:avr");
    EXPECT_EQ(platforms[0].indexUrl, kSparkFunIndexUrl);
    EXPECT_EQ(platforms[1].vendorArch(), "arduino:avr");
    EXPECT_EQ(platforms[1].indexUrl, "") << "Arduino's default index is not named";
    // A version folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(boardsOf(world.text("Cartes/absent")).empty());
}

TEST_F(ProfileExport, DriftNamesBothVersions) {
    // Each list mixes the cases: an older version, one that needs no report, and an entry the
    // folders do not hold.
    const Profile pinned{"avr-1.8.6",
                         "arduino:avr:uno",
                         {{"arduino:avr", "1.8.5", ""}, {"SparkFun:avr", "1.1.13", ""},
                          {"esp32:esp32", "2.0.14", ""}},
                         {{"Servo", "1.2.0", ""}, {"MaLib", "", "../../libraries/MaLib"},
                          {"Absente", "3.0", ""}}};
    const auto drift =
        profileDrift(pinned, world.text("Cartes/avr-1.8.6"), world.text("Applis/Robot"));
    // Of the six pinned entries four are reported. SparkFun:avr has the version that is installed,
    // and MaLib is pinned by its folder, so there is no version to compare.
    ASSERT_EQ(drift.size(), 4u);
    // Platforms come first and libraries after them, each in the profile's order; this flag tells
    // them apart.
    EXPECT_TRUE(drift[0].platform);
    EXPECT_EQ(drift[0].what + " " + drift[0].pinned + " " + drift[0].held, "arduino:avr 1.8.5 1.8.6");
    // An entry that is not installed has an empty held version. The brackets make that visible in
    // the compared text.
    EXPECT_EQ(drift[1].what + " " + drift[1].pinned + " [" + drift[1].held + "]", "esp32:esp32 2.0.14 []");
    EXPECT_FALSE(drift[2].platform);
    EXPECT_EQ(drift[2].what + " " + drift[2].pinned + " " + drift[2].held, "Servo 1.2.0 1.2.1");
    EXPECT_EQ(drift[3].what + " " + drift[3].pinned + " [" + drift[3].held + "]", "Absente 3.0 []");
}

} // namespace
