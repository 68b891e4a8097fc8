// Sharing a program: taken in from a sketch folder or a zip archive as a new program
// whose copy names the board version that holds every platform version its profile
// pins (whatever that folder is called), or a new board version with what to install in
// it; exported as a zip holding the program; all or nothing, a refusal leaving no file,
// a failure at any write leaving nothing.

#include "app/CommandLine.h"
#include "support/ProgramsWorld.h"
#include "workspace/archive/Zip.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/operations/Export.h"
#include "workspace/operations/Import.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace orvelin;
using namespace orvelin::test;

namespace {

// The tests build the expected profile, copy and reminder from this one constant, so the address
// has to come out of an import or an export letter for letter.
const std::string kEspIndex = "https://espressif.github.io/arduino-esp32/package_esp32_index.json";
const std::string kOtherIndex = "https://example.org/package_other_index.json";

// Both folders point outside the test's tree, so a copy that still shows either was not rewritten.
// The locale line is there to show that keys the import has no reason to touch are carried over.
const std::string kIde = "board_manager:\n"
                         "  additional_urls:\n"
                         "    - https://example.org/package_other_index.json\n"
                         "directories:\n"
                         "  data: /ailleurs/donnees\n"
                         "  user: /ailleurs/croquis\n"
                         "locale: fr\n";

// A profile pinning esp32:esp32 2.0.14 and arduino:avr 1.8.6, a library by name and
// version and one by dir:.
std::string profileYaml(const std::string& dir) {
    // Only the `dir:` value varies. The source is made with "../libs/MaLib" and the result
    // compared with "../../libraries/MaLib", so comparing whole files also proves that the import
    // changes nothing else in the profile.
    return "profiles:\n"
           "  Esp_Stable-2.0:\n"
           "    fqbn: esp32:esp32:esp32\n"
           "    platforms:\n"
           "      - platform: esp32:esp32 (2.0.14)\n"
           "        platform_index_url: " + kEspIndex + "\n"
           "      - platform: arduino:avr (1.8.6)\n"
           "    libraries:\n"
           "      - ArduinoJson (6.21.3)\n"
           "      - dir: " + dir + "\n"
           "default_profile: Esp_Stable-2.0\n";
}

// Gives each import test two board versions to choose from, a sketch folder to take in and the
// IDE's file to copy. The tests change this tree before calling importProgram, for example by
// removing "Tout" to leave no board version that matches.
class Import : public ProgramsWorld {
protected:
    void SetUp() override {
        build({}, kIde);
        // Two board versions: only the one named "Tout" holds both pinned versions.
        world.makeDir("Cartes/Vieille/packages/esp32/hardware/esp32/2.0.11");
        // This folder meets one pin of the two: arduino:avr 1.8.6 is here, but esp32:esp32 is at
        // 2.0.11 where the profile wants 2.0.14. A choice that stopped at the first match would
        // wrongly take it.
        world.makeDir("Cartes/Vieille/packages/arduino/hardware/avr/1.8.6");
        world.makeDir("Cartes/Tout/packages/esp32/hardware/esp32/2.0.14");
        // A second version beside the pinned one must not spoil the match: holding 2.0.14 is
        // enough, whatever else is installed.
        world.makeDir("Cartes/Tout/packages/esp32/hardware/esp32/2.0.11");
        world.makeDir("Cartes/Tout/packages/arduino/hardware/avr/1.8.6");
        // A sketch folder of another machine, its library beside it.
        world.makeFile("Partage/Robot/Robot.ino", "void setup() {}\nvoid loop() {}\n");
        // This file and the page below have names unrelated to the sketch, so they must arrive
        // under the same names while Robot.ino is renamed.
        world.makeFile("Partage/Robot/moteur.h", "#pragma once\n");
        world.makeFile("Partage/Robot/data/page.html", "<p>é</p>\n");
        // The path is relative to the sketch folder: from Partage/Robot, "../libs/MaLib" leads to
        // Partage/libs/MaLib, made just below.
        world.makeFile("Partage/Robot/sketch.yaml", profileYaml("../libs/MaLib"));
        world.makeFile("Partage/libs/MaLib/MaLib.h", "int f();\n");
        world.makeFile("Partage/libs/MaLib/library.properties", "name=MaLib\nversion=0.1\n");
        // The lock's file, made by the first change of the world: there before snapshots.
        std::string why;
        // A fatal assertion in SetUp keeps the test body from running, so a lock that cannot be
        // taken is reported here and not as a puzzling import failure.
        ASSERT_TRUE(ChangeLock::take(why)) << why;
    }
    // The failure tests reset this themselves after each call. Doing it again here covers a test
    // that leaves between the two calls, by an exception for instance, and would otherwise pass
    // its planned failure on to the next test.
    void TearDown() override { faultinjection::failChange(0); }

    // The destination is the same for all requests: boards in Cartes, programs in Applis, the
    // IDE's file as the model of the copy. Source and name are what the tests vary.
    ImportRequest request(const std::string& source, const std::string& name) const {
        ImportRequest r;
        r.source = source;
        r.NomProg = name;
        r.CartesPath = cartes;
        r.RepertApplis = applis;
        r.YamlFile = ideFile;
        r.YamlName = "arduino-cli.yaml";
        return r;
    }
    // A missing file reads as "<absent>", so a test can state that something is not there with the
    // same comparison it uses for contents.
    std::string at(const std::string& relative) const { return fileBytes(world.at(relative)); }
};

// The copy as the rewrite writes it: keys sorted, the list of indexes with the pinned
// platform's added after the one the IDE had; both folders (given in "/"-form) written
// as the system writes them, the lines ended as the system ends them.
std::string expectedCopy(const std::string& data, const std::string& user) {
    // `data` is the board version's folder and `user` the program's own, for example Cartes/Tout
    // and Applis/Robot2. The existing index is indented by four spaces in kIde and by two here,
    // because the rewrite lays the list out afresh; the locale line comes through as it was.
    return withSystemLineEnds("board_manager:\n"
                              "  additional_urls:\n"
                              "  - https://example.org/package_other_index.json\n"
                              "  - " + kEspIndex + "\n"
                              "directories:\n"
                              "  data: " + systemForm(data) + "\n"
                              "  user: " + systemForm(user) + "\n"
                              "locale: fr\n");
}

} // namespace

// The sketch folder Robot becomes version 1 of the new program, Docs/Robot2_v1, and the library
// that lay beside it goes into the program's libraries folder.
TEST_F(Import, FromASketchFolderPicksTheBoardVersionHoldingEveryPinnedVersion) {
    const ImportOutcome out = importProgram(request(world.text("Partage/Robot"), "Robot2"));
    // Fatal, because the checks below read files that exist only after a completed import; the
    // message says why it was not completed.
    ASSERT_EQ(out.result, ImportOutcome::Result::Done) << out.message;
    EXPECT_EQ(out.message, "Programme « Robot2 » importé dans « " + systemForm(applis + "/Robot2") +
                               " », sur la version de carte « Tout ».");
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/Robot2_v1.ino"), "void setup() {}\nvoid loop() {}\n");
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/moteur.h"), "#pragma once\n");
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/data/page.html"), "<p>é</p>\n");
    // Arduino wants the main .ino to bear its folder's name and compiles the folder's other .ino
    // files with it. A Robot.ino left beside Robot2_v1.ino would define setup and loop twice.
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/Robot.ino"), "<absent>");
    EXPECT_EQ(at("Applis/Robot2/libraries/MaLib/MaLib.h"), "int f();\n");
    // The library now lies in the program's own libraries folder, and its profile says so.
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/sketch.yaml"), profileYaml("../../libraries/MaLib"));
    EXPECT_EQ(at("Applis/Robot2/arduino-cli.yaml"),
              expectedCopy(cartes + "/Tout", applis + "/Robot2"));
    // When a board version matches, none may be added.
    EXPECT_EQ(namesIn(world.at("Cartes")), (std::vector<std::string>{"Tout", "Vieille"}));
    EXPECT_EQ(at("ide/arduino-cli.yaml"), kIde) << "the IDE's own file is left alone";
}

TEST_F(Import, WithoutAMatchingBoardVersionANewOneIsMadeAndWhatToInstallIsSaid) {
    // Only "Vieille" is left, and its esp32:esp32 2.0.11 does not satisfy the pinned 2.0.14, so no
    // folder matches.
    fs::remove_all(world.at("Cartes/Tout"));
    const ImportOutcome out = importProgram(request(world.text("Partage/Robot"), "Robot2"));
    ASSERT_EQ(out.result, ImportOutcome::Result::Done) << out.message;
    EXPECT_TRUE(out.plan.newBoard);
    // The new folder takes the profile's name. The import makes the folder but does not install
    // the platforms, which is why the reminder below has to list them.
    EXPECT_TRUE(fs::is_directory(world.at("Cartes/Esp_Stable-2.0")));
    EXPECT_EQ(out.message,
              "Programme « Robot2 » importé dans « " + systemForm(applis + "/Robot2") +
                  " », sur la nouvelle version de carte « Esp_Stable-2.0 ».");
    // One line for each pinned platform, in the profile's order. A platform with a
    // platform_index_url is given with that address; one without, like arduino:avr, is said to
    // come from Arduino's index.
    EXPECT_EQ(installReminder(out.plan),
              "Installer dans la version de carte « Esp_Stable-2.0 », avec le gestionnaire "
                  "de cartes de l'IDE :\n"
                  "esp32:esp32 version 2.0.14, depuis l'index " + kEspIndex + "\n"
                  "arduino:avr version 1.8.6 (index d'Arduino)");
    EXPECT_EQ(at("Applis/Robot2/arduino-cli.yaml"),
              expectedCopy(cartes + "/Esp_Stable-2.0", applis + "/Robot2"));
}

TEST_F(Import, ANewBoardVersionNeverTakesAFolderOfTheSameName) {
    fs::remove_all(world.at("Cartes/Tout"));
    // The folder is empty, so it holds none of the pinned versions and cannot be chosen as a
    // match; yet its name is taken.
    world.makeDir("Cartes/Esp_Stable-2.0");
    const ImportOutcome out = importProgram(request(world.text("Partage/Robot"), "Robot2"));
    ASSERT_EQ(out.result, ImportOutcome::Result::Done) << out.message;
    // The number is added to the whole name, even though that name already ends in digits:
    // "Esp_Stable-2.0" gives "Esp_Stable-2.0-2", not "Esp_Stable-2.1".
    EXPECT_EQ(out.plan.boardName, "Esp_Stable-2.0-2");
    EXPECT_TRUE(fs::is_directory(world.at("Cartes/Esp_Stable-2.0-2")));
}

TEST_F(Import, ARefusalLeavesNoFile) {
    world.makeDir("Applis/Pris");
    TempFolder zips;
    // The sound archive from which the two damaged ones are made. It is not imported itself, and
    // each damaged copy differs from it in one respect, so the refusal can have only that cause.
    const std::string good = writeZip({{"P/Docs/P_v1/P_v1.ino", "x", {}, false},
                                       {"P/Docs/P_v1/sketch.yaml", profileYaml("../../libraries/L"), {}, false},
                                       {"P/libraries/L/L.h", "", {}, false}});
    // A zip is read from its end, where a closing record of at least 22 bytes locates the list of
    // entries. Taking off the last 10 bytes cuts into that record.
    writeBytes(zips.path() / "coupe.zip", good.substr(0, good.size() - 10));
    {
        std::string evil = good;
        // A zip writes each entry's name twice, in the header before its data and in the list at
        // the end. The first search finds the header's copy; the next line searches from one
        // character further and changes the one in the list.
        const std::size_t name = evil.find("P/libraries/L/L.h");
        // Both names are 17 characters long, so the lengths and offsets stored in the archive stay
        // right and the path itself is the only thing left to refuse.
        evil.replace(evil.find("P/libraries/L/L.h", name + 1), 17, "../../../evil.txt");
        writeBytes(zips.path() / "mechant.zip", evil);
    }
    writeBytes(zips.path() / "sans-profil.zip",
               writeZip({{"P/Docs/P_v1/P_v1.ino", "x", {}, false}}));
    world.makeFile("Cassé/Cassé.ino", "");
    // The bracket is never closed, so the YAML cannot be parsed. The parser's own words end up in
    // the message, which is why this source is checked apart from the table, by the start of its
    // message.
    world.makeFile("Cassé/sketch.yaml", "profiles: [\n");
    world.makeFile("SansLib/SansLib.ino", "");
    // The profile can be read, but it names a library folder that was never made.
    world.makeFile("SansLib/sketch.yaml", profileYaml("../nulle-part/L"));
    // Kept in "/"-form so that the cases can add a file name with "/"; systemForm then gives the
    // form shown in the messages.
    const std::string zipsText = slashed(textOf(zips.path()));

    struct Case {
        std::string source;
        std::string name;
        std::string message;
    };
    // Each case has a single cause: the bad names go with a sound source and the bad sources with
    // a sound name. "Rob" sits on the limit, as its 3 characters are refused where more than 3 are
    // asked for, while "Pris" with 4 gets as far as the check for an existing program.
    const Case cases[] = {
        {world.text("Partage/Robot"), "Pris",
         "Erreur : le programme « Pris » existe déjà : choisir un autre nom"},
        {world.text("Partage/Robot"), "Rob", "Le nom du programme doit avoir plus de 3 caractères"},
        {world.text("Partage/Robot"), "../Dehors", "Nom de programme invalide : dossier « .. » interdit"},
        {world.text("Partage/Robot"), "", "Erreur : saisir un nom de programme"},
        {world.text("Partage/Rien"), "Robot2",
         "Erreur : programme partagé « " + systemForm(world.text("Partage/Rien")) + " » introuvable"},
        {zipsText + "/coupe.zip", "Robot2",
         "Erreur : archive « " + systemForm(zipsText + "/coupe.zip") +
             " » refusée : ce n'est pas une archive zip, ou elle est tronquée"},
        // The name inside the archive is the archive's own, in "/"-form everywhere.
        {zipsText + "/mechant.zip", "Robot2",
         "Erreur : archive « " + systemForm(zipsText + "/mechant.zip") +
             " » refusée : nom refusé dans l'archive « ../../../evil.txt » : dossier « .. » interdit"},
        {zipsText + "/sans-profil.zip", "Robot2",
         "Erreur : aucun croquis avec un fichier sketch.yaml dans « " +
             systemForm(zipsText + "/sans-profil.zip") + " »"},
        // The profile's `dir:` is shown as the folder it names on this system.
        {world.text("SansLib"), "Robot2",
         "Erreur : la librairie « " + systemForm("../nulle-part/L") +
             " » du profil est introuvable dans « " + systemForm(world.text("SansLib")) + " »"},
    };
    // Taken once all the sources are in place. One snapshot serves all the cases, since each must
    // leave the tree as it found it; a file left by one case would show in the later ones too.
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " as " + c.name);
        const ImportOutcome out = importProgram(request(c.source, c.name));
        EXPECT_EQ(out.result, ImportOutcome::Result::Refused);
        EXPECT_EQ(out.message, c.message);
        const auto after = snapshot();
        EXPECT_EQ(after, before) << snapshotDifference(before, after);
    }
    const ImportOutcome broken = importProgram(request(world.text("Cassé"), "Robot2"));
    EXPECT_EQ(broken.result, ImportOutcome::Result::Refused);
    EXPECT_TRUE(broken.message.starts_with("Erreur : fichier sketch.yaml illisible dans « " +
                                           systemForm(world.text("Cassé")) + " » : "))
        << broken.message;
    EXPECT_EQ(snapshot(), before);
}

// Every write of the import made to fail in turn: nothing is left, not even the new
// board version's folder; one more and the program is there whole.
TEST_F(Import, AFailureAtAnyWriteLeavesNothingOrEverything) {
    // Without "Tout" the import has to make a board folder as well, which adds one more thing to
    // take back.
    fs::remove_all(world.at("Cartes/Tout"));
    const auto before = snapshot();
    const ImportRequest r = request(world.text("Partage/Robot"), "Robot2");
    // Declared outside the loop because the checks after it need the last value. The limit of 200
    // only keeps the loop from running forever; if no import ever succeeded, the library read
    // after the loop would be "<absent>" and the test would fail.
    int n = 1;
    for (; n < 200; ++n) {
        // Makes the n-th write fail. While n is within the number of writes the import is undone;
        // once n is past it the failure is never reached and the import completes. With 20 writes,
        // runs 1 to 20 would be undone and run 21 done.
        faultinjection::failChange(n);
        const ImportOutcome out = importProgram(r);
        // Switched off before anything else runs, so that the planned failure cannot strike
        // outside the import under test.
        faultinjection::failChange(0);
        if (out.result == ImportOutcome::Result::Done)
            break;
        ASSERT_EQ(out.result, ImportOutcome::Result::Undone) << "write " << n << ": " << out.message;
        EXPECT_TRUE(out.message.starts_with("Erreur : ")) << out.message;
        EXPECT_TRUE(out.message.ends_with(" ; import annulé")) << out.message;
        const auto after = snapshot();
        // Fatal, because the next round starts from this tree. A Robot2 folder left behind would
        // turn the following imports into refusals and hide which write was at fault.
        ASSERT_EQ(after, before) << "write " << n << "\n" << snapshotDifference(before, after);
    }
    // n ends one past the last write, so a value above 12 means that at least twelve different
    // writes were made to fail.
    EXPECT_GT(n, 12) << "every folder and file is a write of its own";
    EXPECT_EQ(at("Applis/Robot2/libraries/MaLib/MaLib.h"), "int f();\n");
    EXPECT_TRUE(fs::is_directory(world.at("Cartes/Esp_Stable-2.0")));
}

TEST_F(Import, FromAZipOfAnotherToolWithDeflate) {
#ifdef _WIN32
    GTEST_SKIP() << "made with Info-ZIP's zip, a Linux tool here";
#else
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    // A program folder as another machine has it, zipped whole.
    world.makeFile("Ailleurs/Robot/Docs/Robot_v1/Robot_v1.ino", "// v1\n");
    // A long run of one letter compresses very well, so zip stores this entry deflated and reading
    // it back exercises the decompression. It is also the only one of the two sketches with a
    // profile, which makes it the one to import.
    world.makeFile("Ailleurs/Robot/Docs/Robot_v2/Robot_v2.ino", std::string(5000, 'a') + "\n");
    world.makeFile("Ailleurs/Robot/Docs/Robot_v2/sketch.yaml", profileYaml("../../libraries/MaLib"));
    world.makeFile("Ailleurs/Robot/libraries/MaLib/MaLib.h", "int f();\n");
    // The profile does not mention this library. It must still arrive, since the program's
    // libraries are taken in along with the sketch.
    world.makeFile("Ailleurs/Robot/libraries/Autre/Autre.h", "int g();\n");
    // Changing folder first makes the entry names start at "Robot/" and not at the full path of
    // the temporary tree.
    const std::string line =
        "cd '" + world.text("Ailleurs") + "' && zip -q -r -9 robot.zip Robot";
    ASSERT_EQ(std::system(line.c_str()), 0);
    const ImportOutcome out = importProgram(request(world.text("Ailleurs/robot.zip"), "Robot2"));
    ASSERT_EQ(out.result, ImportOutcome::Result::Done) << out.message;
    // Version 2 of the shared program becomes version 1 of the new one: the numbering starts
    // again, and Robot_v1, which has no profile, is left behind.
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/Robot2_v1.ino"), std::string(5000, 'a') + "\n");
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/sketch.yaml"), profileYaml("../../libraries/MaLib"));
    EXPECT_EQ(at("Applis/Robot2/libraries/Autre/Autre.h"), "int g();\n");
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v2/Robot2_v2.ino"), "<absent>");
    EXPECT_EQ(out.plan.boardName, "Tout");
#endif
}

namespace {

// A machine of its own under A/: a board version "EspStable" holding esp32:esp32 2.0.14
// installed from Espressif's index, and the program Robot in its applications folder,
// with two sketches, a library, a backup of its copy and a temporary file of the tool.
class Export : public Import {
protected:
    void SetUp() override {
        // The base tree comes first. It stays the receiving side of the round trips, with its own
        // Cartes and Applis, while everything added below lies under A/.
        Import::SetUp();
        const std::string platform = "A/Cartes/EspStable/packages/esp32/hardware/esp32/2.0.14/";
        // The board asked for is esp32:esp32:esp32, whose third part must be an identifier
        // declared in this file, here by "esp32.name".
        world.makeFile(platform + "boards.txt",
                       "esp32.name=ESP32 Dev Module\nesp32.build.core=esp32\n");
        world.makeFile(platform + "platform.txt", "name=ESP32 Arduino\nversion=2.0.14\n");
        // The copy written below lists no additional index, so this is the one place under A/ that
        // gives the address the exported profile must carry.
        world.makeFile(platform + "installed.json",
                       "{\"packages\":[{\"name\":\"esp32\",\"url\":\"" + kEspIndex + "\"}]}\n");
        world.makeDir("A/Applis");
        // The `data` line ties the program to its board version, and the last folder of that path,
        // EspStable, is also the name the exported profile takes.
        copyA = world.makeFile("A/Applis/Robot/arduino-cli.yaml",
                               "directories:\n  data: " + world.text("A/Cartes/EspStable") +
                                   "\n  user: " + world.text("A/Applis/Robot") + "\n");
        // This backup, the ".orv-" file and the personal notes below must stay out of the archive.
        // schema.txt must go in although it belongs to no sketch, because it lies in Docs.
        world.makeFile("A/Applis/Robot/arduino-cli.yaml.sauvegarde-20260101-120000", "ancienne\n");
        world.makeFile("A/Applis/Robot/Docs/Robot_v1/Robot_v1.ino", "// v1\n");
        world.makeFile("A/Applis/Robot/Docs/Robot_v2/Robot_v2.ino", "// v2\n");
        world.makeFile("A/Applis/Robot/Docs/Robot_v2/.orv-0123456789ab", "temporaire");
        world.makeFile("A/Applis/Robot/Docs/schema.txt", "schéma\n");
        world.makeFile("A/Applis/Robot/libraries/MaLib/library.properties",
                       "name=MaLib\nversion=0.1\n");
        world.makeFile("A/Applis/Robot/libraries/MaLib/src/MaLib.h", "int f();\n");
        world.makeFile("A/Applis/Robot/notes-perso.txt", "pas dans l'archive\n");
    }

    // The request does not name a board version; it comes from the program's own copy, found
    // through RepertApplis, NomProg and YamlName.
    ProgramExportRequest exportRequest(const std::string& target) const {
        ProgramExportRequest r;
        r.RepertApplis = world.text("A/Applis");
        r.YamlName = "arduino-cli.yaml";
        r.NomProg = "Robot";
        r.target = target;
        r.fqbn = "esp32:esp32:esp32";
        return r;
    }

    std::string copyA;
};

// The profile the export writes, a new file: its lines ended as the system ends them, the
// `dir:` in "/"-form everywhere.
const std::string kExportedProfile = withSystemLineEnds("profiles:\n"
                                                        "  EspStable:\n"
                                                        "    fqbn: esp32:esp32:esp32\n"
                                                        "    platforms:\n"
                                                        "      - platform: esp32:esp32 (2.0.14)\n"
                                                        "        platform_index_url: " + kEspIndex + "\n"
                                                        "    libraries:\n"
                                                        "      - dir: ../../libraries/MaLib\n"
                                                        "\n"
                                                        "default_profile: EspStable\n");

} // namespace

TEST_F(Export, TheArchiveHoldsTheProgramAndItsProfileWithoutBackupsOrTemporaryFiles) {
    const std::string target = world.text("robot.zip");
    const ProgramExportOutcome out = exportProgram(exportRequest(target));
    ASSERT_TRUE(out.done) << out.message;
    EXPECT_EQ(out.message, "Programme « Robot » partagé dans « " + systemForm(target) + " »");
    const std::vector<ZipEntry> entries = readZip(readBytes(world.at("robot.zip")));
    // The map sorts the names byte by byte, so the expected list does not depend on the order of
    // entries in the archive. Capitals sort before small letters, which puts "Docs/" before
    // "arduino-cli.yaml".
    std::map<std::string, std::string> names;
    for (const ZipEntry& e : entries)
        names[e.name] = e.bytes;
    std::vector<std::string> listed;
    for (const auto& [name, bytes] : names)
        listed.push_back(name);
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "Robot/",
                          "Robot/Docs/",
                          "Robot/Docs/Robot_v1/",
                          "Robot/Docs/Robot_v1/Robot_v1.ino",
                          "Robot/Docs/Robot_v2/",
                          "Robot/Docs/Robot_v2/Robot_v2.ino",
                          "Robot/Docs/Robot_v2/sketch.yaml",
                          "Robot/Docs/schema.txt",
                          "Robot/arduino-cli.yaml",
                          "Robot/libraries/",
                          "Robot/libraries/MaLib/",
                          "Robot/libraries/MaLib/library.properties",
                          "Robot/libraries/MaLib/src/",
                          "Robot/libraries/MaLib/src/MaLib.h",
                      }));
    // SetUp made no sketch.yaml. The export writes one, in the latest version Robot_v2 only, and
    // the next check shows that the program's folder and the archive hold the same bytes.
    EXPECT_EQ(names["Robot/Docs/Robot_v2/sketch.yaml"], kExportedProfile);
    EXPECT_EQ(names["Robot/Docs/Robot_v2/sketch.yaml"],
              fileBytes(world.at("A/Applis/Robot/Docs/Robot_v2/sketch.yaml")));
    EXPECT_EQ(names["Robot/arduino-cli.yaml"], fileBytes(world.at("A/Applis/Robot/arduino-cli.yaml")));
    EXPECT_EQ(names["Robot/Docs/schema.txt"], "schéma\n");

    // The same program gives the same bytes.
    const std::string again = world.text("encore.zip");
    // The second export finds the profile written by the first, so this also shows that an
    // existing profile leads to the same archive as a new one.
    ASSERT_TRUE(exportProgram(exportRequest(again)).done);
    EXPECT_EQ(readBytes(world.at("encore.zip")), readBytes(world.at("robot.zip")));
}

TEST_F(Export, ARefusalWritesNoArchive) {
    world.makeFile("deja.zip", "à garder");
    // Taken with deja.zip already there, so overwriting it would show as a difference just like a
    // new file.
    const auto before = snapshot();
    ProgramExportOutcome out = exportProgram(exportRequest(world.text("deja.zip")));
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "Erreur : « " + systemForm(world.text("deja.zip")) +
                               " » existe déjà : choisir un autre nom de fichier");
    // The target is free this time, which leaves the unknown program as the only reason to refuse.
    ProgramExportRequest missing = exportRequest(world.text("x.zip"));
    missing.NomProg = "Absent";
    out = exportProgram(missing);
    EXPECT_EQ(out.message, "Erreur : programme « Absent » introuvable dans « " +
                               systemForm(world.text("A/Applis")) + " »");
    const auto after = snapshot();
    EXPECT_EQ(after, before) << snapshotDifference(before, after);
}

// A failure at any write: the profile is taken back by the engine, and the archive is
// there whole or not at all, with no temporary file beside it.
TEST_F(Export, AFailureAtAnyWriteLeavesNoArchive) {
    const std::string target = world.text("sortie/robot.zip");
    // An empty folder for the archive alone, so that any name listed there after a failure is a
    // leftover.
    world.makeDir("sortie");
    int n = 1;
    for (; n < 100; ++n) {
        // Same method as for the import, but the tree is not compared as a whole: a profile
        // written before the archive failed may stay, and the next run then starts with it in
        // place. That is why two states of the profile are accepted below.
        faultinjection::failChange(n);
        const ProgramExportOutcome out = exportProgram(exportRequest(target));
        faultinjection::failChange(0);
        if (out.done)
            break;
        EXPECT_NE(out.message, "") << "write " << n;
        EXPECT_EQ(namesIn(world.at("sortie")), std::vector<std::string>{}) << "write " << n;
        // The profile is a change of its own: taken back whole, or written whole.
        const std::string profile = fileBytes(world.at("A/Applis/Robot/Docs/Robot_v2/sketch.yaml"));
        EXPECT_TRUE(profile == "<absent>" || profile == kExportedProfile)
            << "write " << n << ": " << profile;
    }
    EXPECT_GT(n, 1);
    EXPECT_EQ(namesIn(world.at("sortie")), std::vector<std::string>{"robot.zip"});
    // The name alone does not prove a whole archive; reading it back checks its contents too.
    EXPECT_NO_THROW(readZip(readBytes(world.at("sortie/robot.zip"))));
}

TEST_F(Export, RoundTripIntoAnotherTreePicksTheMatchingBoardVersionUnderAnotherName) {
    ASSERT_TRUE(exportProgram(exportRequest(world.text("robot.zip"))).done);
    const ImportOutcome out = importProgram(request(world.text("robot.zip"), "Robot2"));
    ASSERT_EQ(out.result, ImportOutcome::Result::Done) << out.message;
    // The program left a board version called "EspStable" and arrives on "Tout". The match rests
    // on the pinned esp32:esp32 2.0.14 that both hold, not on the folder's name.
    EXPECT_EQ(out.plan.boardName, "Tout");
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/Robot2_v1.ino"), "// v2\n");
    // Unchanged by the trip: "../../libraries/MaLib" already fits the layout of the receiving
    // program.
    EXPECT_EQ(at("Applis/Robot2/Docs/Robot2_v1/sketch.yaml"), kExportedProfile);
    EXPECT_EQ(at("Applis/Robot2/libraries/MaLib/src/MaLib.h"), "int f();\n");
    EXPECT_EQ(at("Applis/Robot2/arduino-cli.yaml"),
              expectedCopy(cartes + "/Tout", applis + "/Robot2"));
}

TEST_F(Export, RoundTripWithoutAMatchingFolderMakesOneAndNamesWhatToInstall) {
    fs::remove_all(world.at("Cartes/Tout"));
    ASSERT_TRUE(exportProgram(exportRequest(world.text("robot.zip"))).done);
    const ImportOutcome out = importProgram(request(world.text("robot.zip"), "Robot2"));
    ASSERT_EQ(out.result, ImportOutcome::Result::Done) << out.message;
    EXPECT_TRUE(out.plan.newBoard);
    // With no match, the profile's name is used for the new folder, so the sender's folder name
    // reappears here.
    EXPECT_EQ(out.plan.boardName, "EspStable");
    EXPECT_TRUE(fs::is_directory(world.at("Cartes/EspStable")));
    // This profile pins a single platform, so the reminder has one line and does not mention
    // arduino:avr.
    EXPECT_EQ(installReminder(out.plan),
              "Installer dans la version de carte « EspStable », avec le gestionnaire de cartes "
              "de l'IDE :\n"
              "esp32:esp32 version 2.0.14, depuis l'index " + kEspIndex);
}

// The command line's forms, run where Fiparam.json is: French answers, 0 when done, 2
// when nothing is, 2 for a command written wrong.
TEST_F(Export, TheCommandLineSharesAndTakesInWhereFiparamIs) {
    const std::string here = world.text("A");
    // Boards and programs are those under A/, while the IDE's file is the one of the base tree.
    // Both commands therefore work inside A, where a board version already matches the exported
    // profile.
    world.makeFile("A/Fiparam.json", "{\"PathExe\": \"arduino-ide\", \"CartesPath\": \"" +
                                         world.text("A/Cartes") + "\", \"YamlPath\": \"" +
                                         world.text("ide") + "\", \"YamlFile\": \"" + ideFile +
                                         "\", \"RepertApplis\": \"" + world.text("A/Applis") +
                                         "\"}\n");
    world.makeDir("A/vide");
    // The current folder belongs to the whole process. It is put back right after each command,
    // before the checks, so that neither a failed check nor a later test runs from inside A.
    const fs::path before = fs::current_path();
    struct Case {
        std::string folder; // where it runs, below A
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // This ending goes with commands written wrong. A well-written command that is refused, like
    // the last two cases, gets its message without it.
    const std::string more = "\nPour en savoir plus : orvelin --help\n";
    // The order matters. The first seven cases make nothing; the eighth writes robot.zip, the
    // ninth imports it as Robot2, and the last two are refused because those two results now
    // exist.
    const Case cases[] = {
        {"", {"--exporter-programme=Robot", "--exporter-profil=Robot"}, 2, "",
         "orvelin : l'option « --exporter-programme » ne va pas avec « --exporter-profil »" + more},
        {"", {"--importer=robot.zip", "--nom=Robot3", "--fqbn=esp32:esp32:esp32"}, 2, "",
         "orvelin : l'option « --fqbn » ne va pas avec « --importer »" + more},
        {"", {"--exporter-programme=Robot"}, 2, "",
         "orvelin : l'option « --exporter-programme » demande aussi « --vers »" + more},
        {"", {"--vers=robot.zip"}, 2, "",
         "orvelin : l'option « --vers » demande aussi « --exporter-programme »" + more},
        {"", {"--importer=robot.zip", "--vers=b.zip"}, 2, "",
         "orvelin : l'option « --importer » ne va pas avec « --vers »" + more},
        {"", {"--importer"}, 2, "",
         "orvelin : l'option « --importer » s'écrit « --importer=FICHIER.zip|DOSSIER »" + more},
        {"vide", {"--importer=robot.zip", "--nom=Robot2"}, 2, "",
         "orvelin : Fiparam.json introuvable dans « " + systemForm(here + "/vide") +
             " » : lancer la commande dans "
         "le dossier où Orvelin garde ses paramètres\n"},
        {"", {"--exporter-programme=Robot", "--vers=robot.zip", "--fqbn=esp32:esp32:esp32"}, 0,
         "Programme « Robot » partagé dans « " + systemForm(here + "/robot.zip") + " »\n", ""},
        {"", {"--importer=robot.zip", "--nom=Robot2"}, 0,
         "Programme « Robot2 » importé dans « " + systemForm(here + "/Applis/Robot2") +
             " », sur la version de carte « EspStable ».\n", ""},
        {"", {"--importer=robot.zip", "--nom=Robot2"}, 2, "",
         "orvelin : Erreur : le programme « Robot2 » existe déjà : choisir un autre nom\n"},
        {"", {"--exporter-programme=Robot", "--vers=robot.zip", "--fqbn=esp32:esp32:esp32"}, 2, "",
         "orvelin : Erreur : « " + systemForm(here + "/robot.zip") +
             " » existe déjà : choisir un autre nom de fichier\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " in A/" + c.folder);
        // An empty folder stands for A itself, where Fiparam.json lies. Relative names such as
        // robot.zip are resolved from there, as the full paths in the answers show.
        fs::current_path(world.at("A/" + c.folder));
        std::ostringstream out, err;
        const std::optional<int> status = answerCommandLine(c.args, out, err);
        fs::current_path(before);
        // Comparing the optional with a plain number also fails when it is empty, that is, when
        // the command line gave no status at all.
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
    EXPECT_EQ(at("A/Applis/Robot2/Docs/Robot2_v1/Robot2_v1.ino"), "// v2\n");
}
