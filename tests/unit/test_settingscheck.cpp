// The start-up check of the saved settings and the updated IDE found beside the old one,
// on small trees of real files; the ARDUINO_* variables that the IDE would read over its
// configuration, on environments given as tables.

#include "settings/SettingsCheck.h"
#include "support/CoreSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// Ends each message about a saved setting with the menu path where it can be changed. The tables
// below leave it out and the comparison adds it; messages about environment variables do not carry
// it, as their remedy lies outside the program.
const std::string kTail = " : Param → Modifier les paramètres";

// Holds one set of settings that all pass, backed by real files and folders. A test copies good
// and spoils one field, or removes what good points to, so that the problems found come from that
// change alone.
class SettingsCheckTest : public ::testing::Test {
protected:
    test::World world;
    Param good;

    void SetUp() override {
        good.PathExe = executable("ide/arduino-ide_2.3.6_Linux_64bit.AppImage");
        good.YamlPath = world.makeDir("arduinoIDE");
        good.YamlFile = world.makeFile("arduinoIDE/arduino-cli.yaml", "directories: {}\n");
        good.CartesPath = world.makeDir("Cartes");
        good.RepertApplis = world.makeDir("Applis");
    }

    // makeFile alone does not settle the permissions, so they are replaced here by read, write and
    // execute for the owner. The path comes back as text, in the form that the settings hold.
    std::string executable(const std::string& relative) {
        const std::string p = world.makeFile(relative, "#!/bin/sh\nexit 0\n");
        fs::permissions(test::pathOf(p),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
        return p;
    }

    // Keeps the order in which the problems were found, so comparing the result checks the order
    // and the number of messages as well as their wording.
    static std::vector<std::string> messages(const std::vector<SettingProblem>& found) {
        std::vector<std::string> out;
        for (const SettingProblem& p : found)
            out.push_back(p.message);
        return out;
    }
};

TEST_F(SettingsCheckTest, SettingsThatHoldGiveNothing) {
    EXPECT_EQ(messages(checkSettings(good)), std::vector<std::string>{});
    // A bare name is looked up on PATH, as starting it would.
    executable("outils/arduino-ide");
    Param bare = good;
    bare.PathExe = "arduino-ide";
    EXPECT_EQ(messages(checkSettings(bare)), std::vector<std::string>{});
}

// Each row spoils a single field and expects a single problem, which shows that one bad setting
// neither hides nor triggers a report on another.
TEST_F(SettingsCheckTest, EachSettingThatNoLongerHoldsIsNamedAlone) {
    const std::string text = world.makeFile("notes.txt", "texte");
    // Read and write without execute: the file exists and is no folder, so the missing execute
    // right is the one thing left to report.
    fs::permissions(world.at("notes.txt"), fs::perms::owner_read | fs::perms::owner_write);
    const std::string folder = world.makeDir("un dossier");
    const std::string gone = world.text("parti");
    // The last row puts a regular file where a parent folder should be. The system reports that
    // differently from a missing entry ("not a directory" rather than "no such file"), but the
    // user must read the same message, that the folder no longer exists.
    const struct {
        const char* what;
        // A pointer to member, so that one loop can write to whichever field of Param the row
        // names.
        std::string Param::*field;
        std::string value;
        Setting setting;
        std::string message;
    } cases[] = {
        {"executable gone", &Param::PathExe, gone, Setting::Executable,
         "L'exécutable de l'IDE Arduino n'existe plus"},
        {"executable not set", &Param::PathExe, "", Setting::Executable,
         "L'exécutable de l'IDE Arduino n'est pas renseigné"},
        {"executable a folder", &Param::PathExe, folder, Setting::Executable,
         "L'exécutable de l'IDE Arduino est un dossier"},
        {"executable not executable", &Param::PathExe, text, Setting::Executable,
         "L'exécutable de l'IDE Arduino n'est pas exécutable"},
        {"bare name not on PATH", &Param::PathExe, "ide-absent-du-path", Setting::Executable,
         "L'exécutable de l'IDE Arduino est introuvable dans les dossiers du PATH"},
        {"configuration gone", &Param::YamlFile, gone, Setting::IdeConfig,
         "Le fichier pref. de l'IDE Arduino n'existe plus"},
        {"configuration a folder", &Param::YamlFile, folder, Setting::IdeConfig,
         "Le fichier pref. de l'IDE Arduino est un dossier"},
        {"configuration not set", &Param::YamlFile, "", Setting::IdeConfig,
         "Le fichier pref. de l'IDE Arduino n'est pas renseigné"},
        {"board versions gone", &Param::CartesPath, gone, Setting::BoardVersions,
         "Le répertoire des versions de cartes n'existe plus"},
        {"board versions a file", &Param::CartesPath, text, Setting::BoardVersions,
         "Le répertoire des versions de cartes n'est pas un dossier"},
        {"applications gone", &Param::RepertApplis, gone, Setting::Applications,
         "Le répertoire des applications n'existe plus"},
        {"applications a file", &Param::RepertApplis, text, Setting::Applications,
         "Le répertoire des applications n'est pas un dossier"},
        {"applications under a file", &Param::RepertApplis, text + "/Applis", Setting::Applications,
         "Le répertoire des applications n'existe plus"},
    };
    for (const auto& c : cases) {
        Param p = good;
        // The dot binds tighter than .*, so this reads as p.*(c.field): the row's field, within
        // the copy p. Working on a copy keeps good intact for the next row.
        p.*c.field = c.value;
        const std::vector<SettingProblem> found = checkSettings(p);
        // Must stop the test when it fails, since the lines after it read found[0].
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0].setting, c.setting) << c.what;
        EXPECT_EQ(found[0].message, c.message + kTail) << c.what;
    }
}

// Removing the arduinoIDE folder takes away both YamlPath and the YamlFile inside it, yet four
// messages are expected, not five: the folder gets none of its own. The order is executable,
// configuration file, board versions, applications.
TEST_F(SettingsCheckTest, AllFourAreNamedInTheWindowsOrder) {
    fs::remove_all(world.at("arduinoIDE"));
    fs::remove_all(world.at("Cartes"));
    fs::remove_all(world.at("Applis"));
    fs::remove(test::pathOf(good.PathExe));
    const std::vector<std::string> expected{
        "L'exécutable de l'IDE Arduino n'existe plus" + kTail,
        "Le fichier pref. de l'IDE Arduino n'existe plus" + kTail,
        "Le répertoire des versions de cartes n'existe plus" + kTail,
        "Le répertoire des applications n'existe plus" + kTail};
    EXPECT_EQ(messages(checkSettings(good)), expected);
}

// A number is a whole run of digits, not one digit: 2.3.6 against 2.10.12 matches because 3 may
// become 10 and 6 may become 12. The count of numbers must agree, so 2.3 against 2.3.6 does not
// match, nor does a number added where there was none. Identical names give false, because the
// question is whether the other file is a different version. Letter case matters under Posix rules
// and not under Windows rules.
TEST(SameNameUpToNumbers, OnlyTheNumbersMayDiffer) {
    const struct {
        const char* a;
        const char* b;
        PathRules rules;
        bool same;
    } cases[] = {
        {"arduino-ide_2.3.6_Linux_64bit.AppImage", "arduino-ide_2.3.7_Linux_64bit.AppImage",
         PathRules::Posix, true},
        {"arduino-ide_2.3.6_Linux_64bit.AppImage", "arduino-ide_2.10.12_Linux_64bit.AppImage",
         PathRules::Posix, true},
        {"arduino-ide_2.3.6_Linux_64bit.AppImage", "arduino-ide_2.3.6_Linux_64bit.AppImage",
         PathRules::Posix, false}, // the same file
        {"arduino-ide_2.3.6_Linux_64bit.AppImage", "arduino-ide_2.3.6_Linux_64bit.AppImage.part",
         PathRules::Posix, false},
        {"arduino-ide_2.3.6_Linux_64bit.AppImage", "arduino-ide_2.3_Linux_64bit.AppImage",
         PathRules::Posix, false}, // fewer numbers
        {"arduino-ide_2.3.6_Linux_64bit.AppImage", "arduino-cli_2.3.7_Linux_64bit.AppImage",
         PathRules::Posix, false},
        {"arduino-ide_2.3.6_Linux_64bit.AppImage", "Arduino-IDE_2.3.7_Linux_64bit.AppImage",
         PathRules::Posix, false},
        {"arduino-ide_2.3.6_Windows_64bit.exe", "Arduino-IDE_2.3.7_Windows_64bit.EXE",
         PathRules::Windows, true},
        {"Arduino IDE.exe", "Arduino IDE.exe", PathRules::Windows, false},
        {"arduino-ide", "arduino-ide2", PathRules::Posix, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameNameUpToNumbers(c.a, c.b, c.rules), c.same) << c.a << " / " << c.b;
}

// Every settings key of the IDE's back end, as its configuration file writes them; the
// variable it reads for one is "ARDUINO_" and the key in upper case, "." as "_".
const char* const kBackEndKeys[] = {"board_manager.additional_urls",
                                    "board_manager.enable_unsafe_install",
                                    "build_cache.compilations_before_purge",
                                    "build_cache.ttl",
                                    "build_cache.path",
                                    "daemon.port",
                                    "directories.builtin.libraries",
                                    "directories.builtin.tools",
                                    "directories.data",
                                    "directories.downloads",
                                    "directories.user",
                                    "library.enable_unsafe_install",
                                    "locale",
                                    "logging.file",
                                    "logging.format",
                                    "logging.level",
                                    "metrics.addr",
                                    "metrics.enabled",
                                    "network.proxy",
                                    "network.user_agent_ext",
                                    "output.no_color",
                                    "sketch.always_export_binaries",
                                    "updater.enable_notification"};

// Takes the key by value and edits that copy. For example "build_cache.ttl" becomes
// "build_cache_ttl", then "BUILD_CACHE_TTL", and is returned as "ARDUINO_BUILD_CACHE_TTL".
// Underscores already in the key stay, so the change cannot be reversed without the list of keys.
std::string variableOf(std::string key) {
    std::replace(key.begin(), key.end(), '.', '_');
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char may hold.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return "ARDUINO_" + key;
}

// Each variable the back end reads, in its order: its settings, then the configuration
// file and the older names of three folders.
std::vector<std::string> everyVariable() {
    // The result has 27 names, 23 made from the keys and 4 added by hand. Its order is part of
    // what the tests compare, so a new key must go in at the place the checked code gives it.
    std::vector<std::string> names;
    for (const char* key : kBackEndKeys)
        names.push_back(variableOf(key));
    // These four cannot be made from a key in the table by variableOf, so they are spelled out,
    // and they come after the settings.
    for (const char* other : {"ARDUINO_CONFIG_FILE", "ARDUINO_DATA_DIR", "ARDUINO_DOWNLOADS_DIR",
                              "ARDUINO_SKETCHBOOK_DIR"})
        names.push_back(other);
    return names;
}

using Names = std::vector<std::string>;

// A variable counts when its whole name is one of the known ones and its value is not empty. The
// names come back in the back end's order: in the row with several, the environment starts with
// ARDUINO_SKETCHBOOK_DIR, which ends up last, while the board manager's addresses, the first key
// of the table, come first.
TEST(OverridingVariables, OnlyTheVariablesTheIdeReadsCountWhenSet) {
    const struct {
        const char* what;
        EnvironmentEntries env;
        PathRules rules;
        // Spelled as in the environment, not as in the list of known names; under Windows rules
        // the two can differ in case.
        Names expected;
    } cases[] = {
        {"none set", {{"PATH", "/usr/bin"}, {"HOME", "/home/éric"}}, PathRules::Posix, {}},
        {"empty environment", {}, PathRules::Posix, {}},
        {"one folder",
         {{"PATH", "/usr/bin"}, {"ARDUINO_DIRECTORIES_DATA", "/srv/arduino"}},
         PathRules::Posix,
         {"ARDUINO_DIRECTORIES_DATA"}},
        {"several, in the back end's order whatever the environment's",
         {{"ARDUINO_SKETCHBOOK_DIR", "/home/éric/Croquis"},
          {"ARDUINO_LOCALE", "fr"},
          {"LANG", "fr_FR.UTF-8"},
          {"ARDUINO_CONFIG_FILE", "/etc/arduino-cli.yaml"},
          {"ARDUINO_DIRECTORIES_USER", "/home/éric/Arduino"},
          {"ARDUINO_BOARD_MANAGER_ADDITIONAL_URLS", "https://example.org/index.json"}},
         PathRules::Posix,
         {"ARDUINO_BOARD_MANAGER_ADDITIONAL_URLS", "ARDUINO_DIRECTORIES_USER", "ARDUINO_LOCALE",
          "ARDUINO_CONFIG_FILE", "ARDUINO_SKETCHBOOK_DIR"}},
        {"set to the empty text", {{"ARDUINO_DIRECTORIES_DATA", ""}}, PathRules::Posix, {}},
        {"a value that is only a space is set",
         {{"ARDUINO_LOCALE", " "}},
         PathRules::Posix,
         {"ARDUINO_LOCALE"}},
        {"look-alikes the back end does not read",
         {{"ARDUINO_PATH", "/opt/arduino"},
          {"ARDUINOX_DIRECTORIES_DATA", "/srv"},
          {"XARDUINO_LOCALE", "fr"},
          {"ARDUINO_DIRECTORIES", "/srv"},
          {"ARDUINO_DIRECTORIES_DATA_OLD", "/srv"},
          {"ARDUINO_DIRECTORIES.DATA", "/srv"},
          {"ARDUINO_DIRECTORIES_DATA ", "/srv"},
          {"ARDUINO_", "x"}},
         PathRules::Posix,
         {}},
        {"Linux: case counts", {{"arduino_directories_data", "/srv"}}, PathRules::Posix, {}},
        {"Windows: case does not count, named as written",
         {{"arduino_directories_data", "C:\\Arduino"}, {"Arduino_Locale", "fr"}},
         PathRules::Windows,
         {"arduino_directories_data", "Arduino_Locale"}},
        {"Windows: look-alikes still do not count",
         {{"arduinox_directories_data", "C:\\Arduino"}, {"ARDUINO_PATH", "C:\\Arduino"}},
         PathRules::Windows,
         {}},
        // A lookup finds a name's first entry; a later one is never read.
        {"a name given twice: the first counts, set",
         {{"ARDUINO_LOCALE", "fr"}, {"ARDUINO_LOCALE", ""}},
         PathRules::Posix,
         {"ARDUINO_LOCALE"}},
        {"a name given twice: the first counts, empty",
         {{"ARDUINO_LOCALE", ""}, {"ARDUINO_LOCALE", "fr"}},
         PathRules::Posix,
         {}},
        {"Windows: a name given twice in two cases",
         {{"arduino_locale", ""}, {"ARDUINO_LOCALE", "fr"}},
         PathRules::Windows,
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(overridingVariables(c.env, c.rules), c.expected) << c.what;
}

// Guards both the completeness and the order of the list in the checked code: a name missing
// there, or two names swapped, breaks the equality.
TEST(OverridingVariables, EachVariableOfTheBackEndIsKnownInItsOrder) {
    // Given in the reverse order, each with a value.
    const Names all = everyVariable();
    EnvironmentEntries env;
    // Going backwards makes the environment's order the opposite of the expected one, so a result
    // that merely followed the environment would fail.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        env.emplace_back(*it, "1");
    EXPECT_EQ(overridingVariables(env, PathRules::Posix), all);
    // The names are in upper case already, so ignoring case must change neither the matches nor
    // the spelling returned.
    EXPECT_EQ(overridingVariables(env, PathRules::Windows), all);
}

// ARDUINO_LOCALE is given first but expected second, because directories.data comes before locale
// in the back end's order. The two messages also differ in wording: a folder variable stands in
// for the whole configuration, the locale for its one setting.
TEST(CheckEnvironment, EachVariableIsOneProblemSayingWhatToDo) {
    const EnvironmentEntries env{{"ARDUINO_LOCALE", "fr"},
                                 {"ARDUINO_DIRECTORIES_DATA", "/srv/arduino"}};
    const std::vector<SettingProblem> found = checkEnvironment(env, PathRules::Posix);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].setting, Setting::Environment);
    EXPECT_EQ(found[0].message,
              "La variable d'environnement ARDUINO_DIRECTORIES_DATA est définie : l'IDE Arduino "
              "la lit à la place de la configuration de chaque programme ; la retirer de "
              "l'environnement de la session puis relancer l'IDE");
    EXPECT_EQ(found[1].setting, Setting::Environment);
    EXPECT_EQ(found[1].message,
              "La variable d'environnement ARDUINO_LOCALE est définie : l'IDE Arduino la lit à "
              "la place du réglage de la configuration de chaque programme ; la retirer de "
              "l'environnement de la session puis relancer l'IDE");
    EXPECT_TRUE(checkEnvironment({{"PATH", "/usr/bin"}}, PathRules::Posix).empty());
    // Named as the environment writes it, so that the user finds it there.
    const std::vector<SettingProblem> windows =
        checkEnvironment({{"Arduino_Config_File", "C:\\arduino-cli.yaml"}}, PathRules::Windows);
    // Stops the test if the list is empty, before windows[0] is read.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].message,
              "La variable d'environnement Arduino_Config_File est définie : l'IDE Arduino la "
              "lit à la place de la configuration de chaque programme ; la retirer de "
              "l'environnement de la session puis relancer l'IDE");
}

// Nine of the 27 variables, those that choose a folder or the configuration file, must be
// announced as replacing the configuration; the other 18 replace one setting of it. Running
// through everyVariable() means that a key added to the table is checked too, and expects the
// single-setting wording unless it is also entered in this set.
TEST(CheckEnvironment, TheVariablesThatChooseFoldersOrTheFileReplaceTheWholeConfiguration) {
    const std::set<std::string> folders{"ARDUINO_CONFIG_FILE",
                                        "ARDUINO_DIRECTORIES_BUILTIN_LIBRARIES",
                                        "ARDUINO_DIRECTORIES_BUILTIN_TOOLS",
                                        "ARDUINO_DIRECTORIES_DATA",
                                        "ARDUINO_DIRECTORIES_DOWNLOADS",
                                        "ARDUINO_DIRECTORIES_USER",
                                        "ARDUINO_DATA_DIR",
                                        "ARDUINO_DOWNLOADS_DIR",
                                        "ARDUINO_SKETCHBOOK_DIR"};
    for (const std::string& name : everyVariable()) {
        // One variable at a time, so the single problem found can only be about that name.
        const std::vector<SettingProblem> found =
            checkEnvironment({{name, "/srv"}}, PathRules::Posix);
        ASSERT_EQ(found.size(), 1u) << name;
        // count() on a set gives 0 or 1, which serves here as the membership test.
        const std::string place = folders.count(name)
                                      ? " à la place de la configuration de chaque programme"
                                      : " à la place du réglage de la configuration de chaque "
                                        "programme";
        EXPECT_EQ(found[0].message, "La variable d'environnement " + name +
                                        " est définie : l'IDE Arduino la lit" + place +
                                        " ; la retirer de l'environnement de la session puis "
                                        "relancer l'IDE");
    }
}

// The process's own environment, as the IDE inherits it: what a test sets is read back,
// a value holding "=" and accents included, and a removed one is gone.
TEST(ProcessEnvironment, ReadsWhatIsSet) {
    // Must be declared before the first setVariable and live until the end of the test, as its
    // destruction is what puts the variables back for the tests that follow.
    test::World world; // restores the ARDUINO_* variables it clears
    world.setVariable("ARDUINO_DIRECTORIES_DATA", "/srv/données=été");
    EnvironmentEntries env = processEnvironment();
    // Captures env by reference, so after env is read again below the same lambda counts in the
    // new entries.
    const auto named = [&env](const std::string& name) {
        return std::count_if(env.begin(), env.end(),
                             [&](const auto& entry) { return entry.first == name; });
    };
    // Counted rather than looked up, so that a variable listed twice would be noticed.
    EXPECT_EQ(named("ARDUINO_DIRECTORIES_DATA"), 1);
    // The value itself holds an "=", so an entry must be split at its first one. Splitting at the
    // last would give the name "ARDUINO_DIRECTORIES_DATA=/srv/données" and the value "été".
    EXPECT_NE(std::find(env.begin(), env.end(),
                        std::pair<std::string, std::string>("ARDUINO_DIRECTORIES_DATA",
                                                            "/srv/données=été")),
              env.end());
    // Exactly one name is expected because world has cleared the other ARDUINO_* variables; one
    // left over from the developer's session would otherwise show up here.
    EXPECT_EQ(overridingVariables(env, hostRules()), Names{"ARDUINO_DIRECTORIES_DATA"});
    world.setVariable("ARDUINO_DIRECTORIES_DATA", "");
    // The entries are a reading taken at one moment and do not follow later changes, so the
    // environment has to be read again.
    env = processEnvironment();
    EXPECT_EQ(named("ARDUINO_DIRECTORIES_DATA"), 0);
}

// Keeps the path of the saved executable in old. The tests change the files around it, then ask
// found() whether one replacement can be proposed.
class UpdatedIdeTest : public SettingsCheckTest {
protected:
    std::string old;
    // The base SetUp has to run first: it creates the executable and fills good.PathExe, which is
    // copied here.
    void SetUp() override {
        SettingsCheckTest::SetUp();
        old = good.PathExe;
    }
    // Each call looks at the folder as it is then, so a test can change files between two calls
    // and ask again.
    std::optional<std::string> found() { return findUpdatedIde(old, PathRules::Posix); }
};

// Two decoys lie beside the new version. One shares its numbers but not its name; the other has
// the right name plus a further ending, which must not count as the same name.
TEST_F(UpdatedIdeTest, TheOneNewVersionBesideTheGoneOneIsProposed) {
    world.makeFile("ide/notes-2.3.7.txt", "texte"); // numbers alike, name not
    world.makeFile("ide/arduino-ide_2.3.7_Linux_64bit.AppImage.zsync", "x");
    fs::remove(test::pathOf(old));
    const std::string updated = executable("ide/arduino-ide_2.3.7_Linux_64bit.AppImage");
    EXPECT_EQ(found(), updated);
    // Written as the setting is: a folder given with doubled separators keeps them.
    const std::string asSaved = world.text("ide") + "//" + "arduino-ide_2.3.6_Linux_64bit.AppImage";
    // Only the file name is replaced, and the text of the folder is kept as given: tidying the
    // path would turn "ide//" into "ide/" and fail here.
    EXPECT_EQ(findUpdatedIde(asSaved, PathRules::Posix),
              world.text("ide") + "//arduino-ide_2.3.7_Linux_64bit.AppImage");
}

// The steps build on one another in the same folder, so their order matters: each starts from the
// files that the one before left.
TEST_F(UpdatedIdeTest, NothingIsProposedWhenTheChoiceIsNotPlain) {
    // Still there: nothing to propose, even beside a newer one.
    executable("ide/arduino-ide_2.3.7_Linux_64bit.AppImage");
    EXPECT_EQ(found(), std::nullopt);

    // Gone, and two candidates: the user chooses.
    fs::remove(test::pathOf(old));
    executable("ide/arduino-ide_2.3.8_Linux_64bit.AppImage");
    // Both 2.3.7 and 2.3.8 match now. The higher number is not preferred; more than one candidate
    // means no proposal.
    EXPECT_EQ(found(), std::nullopt);

    // Gone, and none.
    fs::remove(world.at("ide/arduino-ide_2.3.7_Linux_64bit.AppImage"));
    fs::remove(world.at("ide/arduino-ide_2.3.8_Linux_64bit.AppImage"));
    EXPECT_EQ(found(), std::nullopt);

    // A folder that looks alike is no executable.
    world.makeDir("ide/arduino-ide_2.3.9_Linux_64bit.AppImage");
    // The folder's name would match the old one up to its numbers, so its being a folder is the
    // only thing that rules it out.
    EXPECT_EQ(found(), std::nullopt);

    // The folder itself is gone; a bare name has no folder; nothing set.
    EXPECT_EQ(findUpdatedIde(world.text("parti/arduino-ide_1.AppImage"), PathRules::Posix),
              std::nullopt);
    // Without a folder in the text there is no place to look for neighbours; the current folder is
    // not searched instead.
    EXPECT_EQ(findUpdatedIde("arduino-ide_2.3.6", PathRules::Posix), std::nullopt);
    EXPECT_EQ(findUpdatedIde("", PathRules::Posix), std::nullopt);
}

TEST_F(UpdatedIdeTest, ALinkToTheNewVersionCountsAndABrokenOldLinkIsStillThere) {
    fs::remove(test::pathOf(old));
    const std::string target = executable("ailleurs/arduino-ide.AppImage");
    // The link carries the versioned name, while its target lies in another folder under a name
    // without numbers. The match must therefore be made on the link's name, and the path proposed
    // is the link's, not the target's.
    fs::create_symlink(test::pathOf(target),
                       test::pathOf(world.text("ide/arduino-ide_2.3.7_Linux_64bit.AppImage")));
    EXPECT_EQ(found(), world.text("ide/arduino-ide_2.3.7_Linux_64bit.AppImage"));

    // The old name as a link that leads nowhere: something is there, it is no update.
    fs::create_symlink(test::pathOf(world.text("nulle-part")), test::pathOf(old));
    // The 2.3.7 link is still a valid candidate, so an empty answer can only mean that the old
    // name counts as present. A test that follows links, as fs::exists does, would call the broken
    // link gone and propose 2.3.7.
    EXPECT_EQ(found(), std::nullopt);
}

} // namespace
