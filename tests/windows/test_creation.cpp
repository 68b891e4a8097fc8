// A whole creation on a Windows file system, as "Valider" runs it: planCreation, then
// applyCreation when the plan holds; and the move of that program to another board
// version, planMove then applyMove. Names hold spaces and accents; the IDE is a copy of
// a stand-in that records its arguments and the configuration it found at start.

#include "WinTestSupport.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Moving.h"
#include "workspace/platform/RunningIde.h"
#include "workspace/program/LookAlike.h"
#include "workspace/program/NameLength.h"

#include <gtest/gtest.h>

#include <regex>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

// The IDE's configuration before the creation, as the IDE writes it; its `user` is the
// IDE's own sketchbook, which belongs to no program.
const std::string kIdeConfig =
    "board_manager:\r\n"
    "  additional_urls: []\r\n"
    "daemon:\r\n"
    "  port: \"50051\"\r\n"
    "directories:\r\n"
    "  data: C:\\Users\\Élodie\\AppData\\Local\\Arduino15\r\n"
    "  downloads: C:\\Users\\Élodie\\AppData\\Local\\Arduino15\\staging\r\n"
    "  user: C:\\Users\\Élodie\\Documents\\Arduino\r\n"
    "locale: fr\r\n";

const std::string kIconBytes = std::string("\0\0\1\0icône", 10);

// Everything a creation uses, in a fresh temporary folder T:
//   T\Cartes été\ESP32 été              an existing board version
//   T\Applis été                        the applications folder, empty
//   T\.arduinoIDE\arduino-cli.yaml      the IDE's configuration (kIdeConfig)
//   T\Arduino IDE\Arduino IDE.exe       a copy of the recording stand-in
//   T\ressources\Tovique.ico            the tool's icon
//   T\Local                             LOCALAPPDATA, where the icon is installed
// The stand-in records into T\ide-record, reading the IDE's configuration file.
class CreationWorld {
public:
    CreationWorld()
        : localAppData_(L"LOCALAPPDATA", (temp_ / L"Local").wstring()),
          record_(L"ORVELIN_FAKE_IDE_RECORD", recordFile().wstring()),
          config_(L"ORVELIN_FAKE_IDE_CONFIG", ideFile().wstring()) {
        fs::create_directories(board());
        fs::create_directories(applis());
        fs::create_directories(ideFile().parent_path());
        fs::create_directories(exe().parent_path());
        fs::create_directories(icon().parent_path());
        fs::create_directories(temp_ / L"Local");
        putRawBytes(ideFile(), kIdeConfig);
        putRawBytes(icon(), kIconBytes);
        fs::copy_file(besideThisProgram(L"orvelin_recording_ide.exe"), exe());
        // The tool's own state folder (T\Local\Orvelin, its change lock), made as on a
        // machine where the tool ran before: the trees compared are about the user's files.
        std::string busy;
        if (!ChangeLock::take(busy, std::chrono::milliseconds(0)))
            throw std::runtime_error("the tool's state folder cannot be made: " + busy);
    }

    const fs::path& root() const { return temp_.path(); }
    fs::path cartes() const { return temp_ / L"Cartes été"; }
    fs::path board() const { return cartes() / L"ESP32 été"; }
    fs::path applis() const { return temp_ / L"Applis été"; }
    fs::path ideFile() const { return temp_ / L".arduinoIDE" / L"arduino-cli.yaml"; }
    fs::path exe() const { return temp_ / L"Arduino IDE" / L"Arduino IDE.exe"; }
    fs::path icon() const { return temp_ / L"ressources" / L"Tovique.ico"; }
    fs::path recordFile() const { return temp_ / L"ide-record"; }

    // What "Valider" is given for program "Détecteur de pluie" on board "ESP32 été": the
    // chosen folders in "/"-form as the folder chooser gives them, the rest as typed.
    CreationRequest request() const {
        CreationRequest r;
        r.selection = "ESP32 été";
        r.CartesPath = slashed(cartes());
        r.RepertApplis = slashed(applis());
        r.NomProg = "Détecteur de pluie";
        r.YamlFile = narrow(ideFile().wstring());
        r.YamlPath = narrow(ideFile().parent_path().wstring());
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = narrow(exe().wstring());
        r.Datjour = "25/05/2025";
        r.iconFile = narrow(icon().wstring());
        return r;
    }

private:
    static std::string slashed(const fs::path& p) {
        std::string s = narrow(p.wstring());
        for (char& c : s)
            if (c == '\\')
                c = '/';
        return s;
    }

    TempFolder temp_;
    ScopedEnvironment localAppData_;
    ScopedEnvironment record_;
    ScopedEnvironment config_;
};

// kIdeConfig with `data` and `user` set: every other entry keeps its value and type
// (the port stays a text, in the rewrite's quotes).
std::string expectedCopy(const fs::path& data, const fs::path& user) {
    return "board_manager:\r\n"
           "  additional_urls: []\r\n"
           "daemon:\r\n"
           "  port: '50051'\r\n"
           "directories:\r\n"
           "  data: " +
           narrow(data.wstring()) +
           "\r\n"
           "  downloads: C:\\Users\\Élodie\\AppData\\Local\\Arduino15\\staging\r\n"
           "  user: " +
           narrow(user.wstring()) +
           "\r\n"
           "locale: fr\r\n";
}

} // namespace

TEST(WindowsCreation, MakesTheProgramPublishesItsConfigurationAndStartsTheIde) {
    CreationWorld w;
    const CreationPlan plan = planCreation(w.request());
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const CreationOutcome outcome = applyCreation(plan);
    ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;

    const fs::path p = w.applis() / L"Détecteur de pluie";
    const fs::path sketchFolder = p / L"Docs" / L"Détecteur de pluie_v1";
    EXPECT_EQ(listNames(w.applis()), std::vector<std::wstring>{L"Détecteur de pluie"});
    EXPECT_EQ(listNames(p),
              (std::vector<std::wstring>{L"Docs", L"arduino-cli.yaml", L"desktop.ini"}));
    EXPECT_EQ(listNames(p / L"Docs"), std::vector<std::wstring>{L"Détecteur de pluie_v1"});
    EXPECT_EQ(listNames(sketchFolder), std::vector<std::wstring>{L"Détecteur de pluie_v1.ino"});
    EXPECT_EQ(listNames(w.cartes()), std::vector<std::wstring>{L"ESP32 été"});

    // The sketch: 14 lines in UTF-8, CR LF between them and none after the last.
    EXPECT_EQ(rawBytes(sketchFolder / L"Détecteur de pluie_v1.ino"),
              "//D\xC3\xA9tecteur de pluie_v1.ino\r\n"
              "// Ecrit le 25/05/2025 pour carte ESP32 \xC3\xA9t\xC3\xA9\r\n"
              "\r\n"
              "\r\n"
              "void setup() {\r\n"
              "\r\n"
              "\r\n"
              "}\r\n"
              "\r\n"
              "\r\n"
              "void loop(){\r\n"
              "\r\n"
              "\r\n"
              "}");

    // The folder's icon: installed once under LOCALAPPDATA, named by a hidden system
    // "desktop.ini", the folder marked system so that Explorer reads it.
    const fs::path installed = w.root() / L"Local" / L"Tovique" / L"Tovique.ico";
    EXPECT_EQ(rawBytes(installed), kIconBytes);
    EXPECT_EQ(rawBytes(p / L"desktop.ini"), expectedDesktopIni(longPath(installed)));
    EXPECT_EQ(profileString(p / L"desktop.ini", L".ShellClassInfo", L"IconResource"),
              longPath(installed) + L",0")
        << "Explorer reads the icon's path back";
    constexpr DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(attributes(p / L"desktop.ini") & hiddenSystem, hiddenSystem);
    EXPECT_NE(attributes(p) & FILE_ATTRIBUTE_SYSTEM, 0u);

    // The program's copy names the board folder and the program folder with
    // backslashes, and is now the IDE's configuration.
    const std::string copy = rawBytes(p / L"arduino-cli.yaml");
    EXPECT_EQ(copy, expectedCopy(w.board(), p));
    EXPECT_EQ(rawBytes(w.ideFile()), copy);

    // The IDE's earlier file belonged to no program: it is kept beside the new one.
    const std::vector<std::wstring> kept = listNames(w.ideFile().parent_path());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], L"arduino-cli.yaml");
    EXPECT_TRUE(std::regex_match(narrow(kept[1]),
                                 std::regex(R"(arduino-cli\.yaml\.sauvegarde-\d{8}-\d{6})")))
        << narrow(kept[1]);
    EXPECT_EQ(rawBytes(w.ideFile().parent_path() / kept[1]), kIdeConfig);

    // The IDE was started once, on the sketch folder alone, and found the copy.
    const std::vector<IdeRun> runs = waitForIdeRuns(w.recordFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{narrow(sketchFolder.wstring())});
    EXPECT_TRUE(runs[0].sawConfig);
    EXPECT_EQ(runs[0].config, copy);
}

namespace {

// A request that "Valider" refuses, and the message it shows; made from a world whose
// disk it may change.
struct Refusal {
    const char* name;
    std::string (*arrange)(CreationWorld& w, CreationRequest& r);
};

const Refusal kRefusals[] = {
    {"ExecutableIsAShortcut",
     [](CreationWorld& w, CreationRequest& r) {
         const fs::path shortcut = w.exe().parent_path() / L"Arduino IDE.lnk";
         putRawBytes(shortcut, std::string("L\0\0\0", 4));
         r.PathExe = narrow(shortcut.wstring());
         return "Erreur : exécutable de l'IDE « " + r.PathExe +
                " » : n'est pas un programme Windows (.exe)";
     }},
    {"ExecutableIsAFolder",
     [](CreationWorld& w, CreationRequest& r) {
         r.PathExe = narrow(w.exe().parent_path().wstring());
         return "Erreur : exécutable de l'IDE « " + r.PathExe + " » : c'est un dossier";
     }},
    {"ForbiddenCharacterInTheName",
     [](CreationWorld&, CreationRequest& r) {
         r.NomProg = "Pluie<été";
         return std::string("Nom de programme invalide : caractère « < » interdit");
     }},
    {"ReservedDeviceName",
     [](CreationWorld&, CreationRequest& r) {
         r.NomProg = "Con.pluie";
         return std::string(
             "Nom de programme invalide : « Con.pluie » est un nom réservé de Windows");
     }},
    {"NameEndingWithADot",
     [](CreationWorld&, CreationRequest& r) {
         r.NomProg = "Pluie été.";
         return std::string(
             "Nom de programme invalide : « Pluie été. » finit par un point ou une espace");
     }},
    {"NewBoardVersionWithAColon",
     [](CreationWorld&, CreationRequest& r) {
         r.selection = "AUTRE CARTE";
         r.typedBoardName = "Uno R4:wifi";
         return std::string("Nom de version de carte invalide : caractère « : » interdit");
     }},
    {"IdeConfigurationReadOnly",
     [](CreationWorld& w, CreationRequest&) {
         addAttributes(w.ideFile(), FILE_ATTRIBUTE_READONLY);
         return "Erreur : la configuration de l'IDE « " + narrow(w.ideFile().wstring()) +
                " » est en lecture seule";
     }},
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class WindowsCreationRefusal : public ::testing::TestWithParam<Refusal> {};

} // namespace

TEST_P(WindowsCreationRefusal, ChangesNothingAndStartsNothing) {
    CreationWorld w;
    CreationRequest r = w.request();
    const std::string expected = GetParam().arrange(w, r);
    const auto before = snapshot(w.root());

    // As "Valider" does: a plan that held would be applied, and would leave its mark.
    const CreationPlan plan = planCreation(r);
    if (plan.holds())
        applyCreation(plan);

    EXPECT_EQ(plan.ErrMsg, expected);
    EXPECT_EQ(snapshot(w.root()), before) << "nothing made, nothing changed, no IDE record";
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsCreationRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A step of applyCreation that fails: the disk changed between the plan and its
// application. interfere makes the change and gives the message expected.
struct LateFailure {
    const char* name;
    bool newBoard; // on a new board version ("AUTRE CARTE"), whose folder the run makes
    std::string (*interfere)(CreationWorld& w);
};

const LateFailure kLateFailures[] = {
    // Fails once the folders, the sketch and the icon are made.
    {"FolderWhereTheConfigurationCopyGoes", false,
     [](CreationWorld& w) {
         const fs::path copy = w.applis() / L"Détecteur de pluie" / L"arduino-cli.yaml";
         fs::create_directories(copy);
         return "Erreur : impossible de créer « " + narrow(copy.wstring()) +
                " » : un fichier ou un dossier porte déjà ce nom ; création annulée";
     }},
    // Fails at the last step, the publication, once the IDE's earlier file is backed up
    // (and the backup is read-only like it).
    {"IdeConfigurationMadeReadOnly", true,
     [](CreationWorld& w) {
         addAttributes(w.ideFile(), FILE_ATTRIBUTE_READONLY);
         return "Erreur : impossible d'écrire « " + narrow(w.ideFile().wstring()) +
                " » : fichier en lecture seule ; création annulée";
     }},
};

void PrintTo(const LateFailure& f, std::ostream* os) {
    *os << f.name;
}

class WindowsCreationUndone : public ::testing::TestWithParam<LateFailure> {};

} // namespace

TEST_P(WindowsCreationUndone, LeavesTheTreeAsItWas) {
    CreationWorld w;
    CreationRequest r = w.request();
    if (GetParam().newBoard) {
        r.selection = "AUTRE CARTE";
        r.typedBoardName = "Nano R4 été";
    }
    const CreationPlan plan = planCreation(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const std::string expected = GetParam().interfere(w);
    const auto before = snapshot(w.root());

    const CreationOutcome outcome = applyCreation(plan);

    EXPECT_EQ(outcome.result, CreationOutcome::Result::Undone);
    EXPECT_EQ(outcome.message, expected);
    EXPECT_TRUE(outcome.left.empty());
    EXPECT_EQ(snapshot(w.root()), before) << "everything the run made is gone, nothing else";
    EXPECT_EQ(listNames(w.cartes()), std::vector<std::wstring>{L"ESP32 été"})
        << "the board version that was there stays";
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsCreationUndone, ::testing::ValuesIn(kLateFailures),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A program made by a creation in w, on "ESP32 été", with a second sketch folder _v3 the
// user added; the IDE's start of the creation has ended. Returns the program folder.
fs::path createdProgram(CreationWorld& w) {
    const CreationPlan plan = planCreation(w.request());
    EXPECT_TRUE(plan.holds()) << plan.ErrMsg;
    EXPECT_EQ(applyCreation(plan).result, CreationOutcome::Result::Started);
    EXPECT_EQ(waitForIdeRuns(w.recordFile(), 1).size(), 1u);
    for (int i = 0; i < 300 && isIdeRunning(w.request().PathExe); ++i)
        Sleep(10);
    const fs::path p = w.applis() / L"Détecteur de pluie";
    const fs::path v3 = p / L"Docs" / L"Détecteur de pluie_v3";
    fs::create_directories(v3);
    putRawBytes(v3 / L"Détecteur de pluie_v3.ino", "// v3");
    return p;
}

// "Valider" on that program with a new board version.
CreationRequest moveRequest(const CreationWorld& w) {
    CreationRequest r = w.request();
    r.selection = "AUTRE CARTE";
    r.typedBoardName = "Nano R4 été";
    return r;
}

std::string repeated(const std::string& letter, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += letter;
    return s;
}

// The longest component the volume of `folder` allows, asked of Windows here.
DWORD volumeComponentLimit(const fs::path& folder) {
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(folder.c_str(), root, MAX_PATH + 1))
        return 0;
    DWORD component = 0;
    if (!GetVolumeInformationW(root, nullptr, 0, nullptr, &component, nullptr, nullptr, 0))
        return 0;
    return component;
}

} // namespace

TEST(WindowsMove, MovesTheProgramAndStartsTheIdeOnItsNewestSketch) {
    CreationWorld w;
    const fs::path p = createdProgram(w);
    const CreationRequest r = moveRequest(w);
    ASSERT_TRUE(programFolderExists(r));

    const MovePlan plan = planMove(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const CreationOutcome outcome = applyMove(plan);
    ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;

    // The typed name loses its spaces, as for a creation.
    const fs::path board = w.cartes() / L"NanoR4été";
    EXPECT_EQ(listNames(w.cartes()), (std::vector<std::wstring>{L"ESP32 été", L"NanoR4été"}));
    const std::string copy = rawBytes(p / L"arduino-cli.yaml");
    EXPECT_EQ(copy, expectedCopy(board, p));
    EXPECT_EQ(rawBytes(w.ideFile()), copy);
    // The copy's bytes before the move are kept beside it.
    const std::vector<std::wstring> names = listNames(p);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_TRUE(std::regex_match(narrow(names[2]),
                                 std::regex(R"(arduino-cli\.yaml\.sauvegarde-\d{8}-\d{6})")))
        << narrow(names[2]);
    EXPECT_EQ(rawBytes(p / names[2]), expectedCopy(w.board(), p));

    const std::vector<IdeRun> runs = waitForIdeRuns(w.recordFile(), 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].args,
              std::vector<std::string>{narrow((p / L"Docs" / L"Détecteur de pluie_v3").wstring())});
    EXPECT_EQ(runs[1].config, copy);
}

TEST(WindowsMove, AReadOnlyCopyIsRefusedAndNothingChanges) {
    CreationWorld w;
    const fs::path p = createdProgram(w);
    addAttributes(p / L"arduino-cli.yaml", FILE_ATTRIBUTE_READONLY);
    const auto before = snapshot(w.root());

    const MovePlan plan = planMove(moveRequest(w));

    EXPECT_EQ(plan.ErrMsg, "Erreur : la configuration du programme « " +
                               narrow((p / L"arduino-cli.yaml").wstring()) +
                               " » est en lecture seule");
    EXPECT_EQ(snapshot(w.root()), before);
}

// The IDE's file made read-only between the plan and its application: the publication
// fails once the new version's folder is made and the copy backed up and rewritten.
TEST(WindowsMove, ALateFailureIsTakenBack) {
    CreationWorld w;
    createdProgram(w);
    const MovePlan plan = planMove(moveRequest(w));
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    addAttributes(w.ideFile(), FILE_ATTRIBUTE_READONLY);
    const auto before = snapshot(w.root());

    const CreationOutcome outcome = applyMove(plan);

    EXPECT_EQ(outcome.result, CreationOutcome::Result::Undone);
    EXPECT_EQ(outcome.message, "Erreur : impossible d'écrire « " + narrow(w.ideFile().wstring()) +
                                   " » : fichier en lecture seule ; changement de version annulé");
    EXPECT_TRUE(outcome.left.empty());
    EXPECT_EQ(snapshot(w.root()), before);
}

// Windows counts a name in UTF-16 units, 255 per component on its file systems, and the
// plain path form stops at MAX_PATH (260 with its null; 248 for a folder).
TEST(WindowsNameLength, LimitsAreTheVolumesAndMaxPath) {
    CreationWorld w;
    const NameLimits limits = nameLimitsFor(narrow(w.applis().wstring()));
    const DWORD component = volumeComponentLimit(w.applis());
    ASSERT_GT(component, 0u);
    EXPECT_EQ(limits.component, component);
    EXPECT_EQ(limits.filePath, 259u);
    EXPECT_EQ(limits.folderPath, 247u);
    EXPECT_TRUE(limits.utf16);
    // A folder still to be made is measured on the volume that will hold it.
    EXPECT_EQ(nameLimitsFor(narrow((w.applis() / L"a" / L"b").wstring())).component, component);
}

TEST(WindowsNameLength, ComponentsAreCountedInUtf16Units) {
    const NameLimits limits{255, 259, 247, true};
    const auto problem = [&](const std::string& name) {
        return lengthProblem({{"C:\\A\\" + name, true}}, "C:\\A", limits, PathRules::Windows);
    };
    EXPECT_FALSE(problem(repeated("é", 200)).has_value()) << "400 bytes, 200 units";
    // 255 units fit; one more does not. A character beyond U+FFFF is two units.
    const NameLimits wide{255, 10000, 10000, true};
    const auto component = [&](const std::string& name) {
        return lengthProblem({{"C:\\A\\" + name, true}}, "C:\\A", wide, PathRules::Windows);
    };
    EXPECT_FALSE(component(repeated("é", 255)).has_value());
    EXPECT_EQ(component(repeated("é", 256)).value_or(""),
              "Erreur : nom trop long pour le système de fichiers : « " + repeated("é", 256) +
                  " » (256 caractères, au plus 255)");
    EXPECT_EQ(component(repeated("\xF0\x9F\x98\x80", 128)).value_or(""),
              "Erreur : nom trop long pour le système de fichiers : « " +
                  repeated("\xF0\x9F\x98\x80", 128) + " » (256 caractères, au plus 255)");
}

// The longest name whose paths all fit is made whole; one letter more is refused before
// anything is made. The sketch file's path, which holds the name three times, is the
// longest: A\N\Docs\N_v1\N_v1.ino.
TEST(WindowsNameLength, NamesUpToTheLimitAreMadeLongerOnesRefused) {
    CreationWorld w;
    CreationRequest r = w.request();
    const std::wstring applis = w.applis().wstring();
    // "\", "\Docs\", "_v1\" and "_v1.ino": 18 units besides A and the name.
    const std::size_t fixed = applis.size() + 18;
    ASSERT_LT(fixed + 3 * 4, 259u);
    const std::size_t longest = (259 - fixed) / 3;
    const std::string fitting = repeated("é", longest);

    r.NomProg = fitting + "é";
    const auto before = snapshot(w.root());
    const std::string tooLong = narrow(applis) + "\\" + r.NomProg + "\\Docs\\" + r.NomProg +
                                "_v1\\" + r.NomProg + "_v1.ino";
    EXPECT_EQ(planCreation(r).ErrMsg, "Erreur : chemin trop long pour le système : « " + tooLong +
                                          " » (" + std::to_string(fixed + 3 * (longest + 1)) +
                                          " caractères, au plus 259)");
    EXPECT_EQ(snapshot(w.root()), before);

    r.NomProg = fitting;
    const CreationPlan plan = planCreation(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    ASSERT_EQ(applyCreation(plan).result, CreationOutcome::Result::Started);
    const std::wstring name = widen(fitting);
    EXPECT_EQ(listNames(w.applis() / name / L"Docs" / (name + L"_v1")),
              std::vector<std::wstring>{name + L"_v1.ino"});
    waitForIdeRuns(w.recordFile(), 1);
}

// A folder whose name is in decomposed form (synced from a Mac) is the program typed in
// composed form.
TEST(WindowsLookAlike, DecomposedFolderIsTheProgramTypedComposed) {
    const std::string composed = "\xC3\x89l\xC3\xA8ve";
    const std::string decomposed = "E\xCC\x81le\xCC\x80ve";
    EXPECT_EQ(composedForm(decomposed), composed);
    EXPECT_EQ(visibleCharacterCount("Zoe\xCC\x81"), 3u);

    CreationWorld w;
    fs::create_directories(w.applis() / widen(decomposed) / L"Docs");
    ASSERT_EQ(listNames(w.applis()), std::vector<std::wstring>{widen(decomposed)})
        << "the file system keeps the decomposed spelling";
    const std::string applis = narrow(w.applis().wstring());
    EXPECT_EQ(existingSpelling(applis, composed, PathRules::Windows), decomposed);
    EXPECT_EQ(existingSpelling(applis, "Robots\\" + composed, PathRules::Windows),
              "Robots\\" + composed);

    CreationRequest r = w.request();
    r.NomProg = composed;
    const auto before = snapshot(w.root());
    EXPECT_EQ(planCreation(r).ErrMsg,
              "Erreur : ce programme existe déjà, répondre Oui pour le modifier");
    EXPECT_EQ(snapshot(w.root()), before);
}
