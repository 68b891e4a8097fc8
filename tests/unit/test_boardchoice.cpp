/*
 * Checks how a board choice becomes a folder, first as text alone and then against a real disk.
 * The first three suites pass the path rules in, so Windows and Posix results are both checked on
 * whichever system runs them. The fixture suite then resolves choices in a temporary folder,
 * following the running system's own path form. It compares the message, the creation flag and the
 * two optional paths, and checks that resolving makes no folder itself.
 */
#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/BoardChoice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

using namespace orvelin;
namespace fs = std::filesystem;

using Kind = BoardPlan::Kind;

// The native form of the folders a choice resolves to, on each system's rules.
TEST(BoardNativeForm, FollowsEachSystemsRules) {
    struct Case {
        const char* path;
        PathRules rules;
        const char* native;
    };
    // Repeated and trailing separators collapse and "." drops out, but ".." stays, since "a/../b"
    // need not mean "b" when "a" is a link. Under Posix rules exactly two leading slashes are kept
    // while three become one, and a backslash is an ordinary character of a name.
    const Case cases[] = {
        {"C:/Cartes/ESP32_v3", PathRules::Windows, "C:\\Cartes\\ESP32_v3"},
        {"c:\\cartes\\\\uno\\", PathRules::Windows, "c:\\cartes\\uno"},
        {"//serveur/partage/Cartes/./Uno", PathRules::Windows, "\\\\serveur\\partage\\Cartes\\Uno"},
        {"C:/Cartes/../Autres/Uno", PathRules::Windows, "C:\\Cartes\\..\\Autres\\Uno"},
        {"//srv/Cartes/Uno", PathRules::Posix, "//srv/Cartes/Uno"},
        {"///srv//Cartes/Uno/", PathRules::Posix, "/srv/Cartes/Uno"},
        {"/home/zoé/Cartes/./a/../b", PathRules::Posix, "/home/zoé/Cartes/a/../b"},
        {"Cartes\\Uno", PathRules::Posix, "Cartes\\Uno"},
        {"", PathRules::Posix, "."},
        {"", PathRules::Windows, "."},
        {"./", PathRules::Posix, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(nativeForm(c.path, c.rules), c.native);
    }
}

// Unlike nativeForm, the result keeps forward slashes even under Windows rules, and a trailing
// slash on the folder is not doubled.
TEST(ListedBoardPath, IsInSlashForm) {
    EXPECT_EQ(listedBoardPath("C:\\Cartes", "Uno R3", PathRules::Windows), "C:/Cartes/Uno R3");
    EXPECT_EQ(listedBoardPath("/opt/cartes/", "ESP32", PathRules::Posix), "/opt/cartes/ESP32");
}

TEST(PlanBoardChoice, ResolvesEachKindOfChoice) {
    struct Case {
        const char* what;
        std::optional<std::string> selection;
        const char* typed;
        const char* cartes;
        PathRules rules;
        Kind kind;
        const char* name;
        const char* folder;
    };
    // Only spaces are removed from a typed name: "  Nano Every 2 " gives "NanoEvery2", while a tab
    // survives. The name keeps what was typed otherwise, so "esp32/" keeps its slash there and
    // loses it only in the folder. The typed text counts only when the choice is "AUTRE CARTE",
    // and a plan without a usable name leaves both name and folder empty.
    const Case cases[] = {
        {"existing, Windows", "ESP32 v3", "ignoré", "D:/Cartes", PathRules::Windows, Kind::Existing,
         "ESP32 v3", "D:\\Cartes\\ESP32 v3"},
        {"existing, network share", "Uno", "", "//serveur/partage/Cartes/", PathRules::Windows,
         Kind::Existing, "Uno", "\\\\serveur\\partage\\Cartes\\Uno"},
        {"existing, Linux", "Uno", "", "/home/u//Cartes", PathRules::Posix, Kind::Existing, "Uno",
         "/home/u/Cartes/Uno"},
        {"new, spaces removed", "AUTRE CARTE", "  Nano Every 2 ", "/c", PathRules::Posix, Kind::New,
         "NanoEvery2", "/c/NanoEvery2"},
        {"new, tab kept", "AUTRE CARTE", "a\tb", "/c", PathRules::Posix, Kind::New, "a\tb",
         "/c/a\tb"},
        {"new, nested", "AUTRE CARTE", "avr/1.8.6", "D:\\Cartes", PathRules::Windows, Kind::New,
         "avr/1.8.6", "D:\\Cartes\\avr\\1.8.6"},
        {"new, trailing separator", "AUTRE CARTE", "esp32/", "/c", PathRules::Posix, Kind::New,
         "esp32/", "/c/esp32"},
        {"new, empty", "AUTRE CARTE", "", "/c", PathRules::Posix, Kind::EmptyName, "", ""},
        {"new, spaces only", "AUTRE CARTE", "   ", "/c", PathRules::Posix, Kind::EmptyName, "", ""},
        {"nothing chosen", std::nullopt, "x", "/c", PathRules::Posix, Kind::NoChoice, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoardPlan plan = planBoardChoice(c.selection, c.typed, c.cartes, c.rules);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.name, c.name);
        EXPECT_EQ(plan.folder, c.folder);
    }
}

// Resolution on disk: a board-versions folder in a fresh temporary folder.
class ResolveBoardChoice : public ::testing::Test {
protected:
    // Cartes exists but is empty before each test, which the is_empty checks rely on.
    void SetUp() override { fs::create_directories(cartes()); }
    std::string root() const { return dir.text(); }
    std::string cartes() const { return root() + "/Cartes"; }
    // A folder of Cartes as the system writes it ("\\" on Windows).
    std::string in(const std::string& name) const {
        return test::systemForm(cartes() + "/" + name);
    }
    static std::optional<std::string> autre() { return std::string(kAutreCarte); }
    test::TempFolder dir;
};

TEST_F(ResolveBoardChoice, NewVersionIsResolvedButNotYetMade) {
    const BoardResolution r = resolveBoardChoice(autre(), " ESP32 v3 ", cartes());
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_TRUE(r.CreaCarte);
    // For a new version both fields hold the full folder path, whereas an existing version puts
    // only its bare name in VersionCarte.
    EXPECT_EQ(r.VersionCarte, in("ESP32v3"));
    EXPECT_EQ(r.CarteSelPath, in("ESP32v3"));
    EXPECT_TRUE(fs::is_empty(cartes())) << "the caller makes it once the validation passed";
}

TEST_F(ResolveBoardChoice, TakenNameIsReportedWithoutSpacesAndCreatesNothing) {
    fs::create_directories(test::pathOf(cartes() + "/Uno"));
    std::ofstream(test::pathOf(cartes() + "/Fichier")) << "x";
    // "U n o" collides with the folder Uno only once its spaces are gone, and "Fichier" shows that
    // a plain file takes a name as well as a folder does.
    std::vector<const char*> taken = {"U n o", "Fichier"};
    // A dangling link is taken too, where the system makes links.
    if (test::linksPossible()) {
        // The target is never made, so a check that followed the link would find nothing and call
        // the name free.
        fs::create_symlink(test::pathOf(root() + "/nulle-part"), test::pathOf(cartes() + "/Lien"));
        taken.push_back("Lien");
    }
    for (const char* typed : taken) {
        SCOPED_TRACE(typed);
        const BoardResolution r = resolveBoardChoice(autre(), typed, cartes());
        std::string name(typed);
        std::erase(name, ' ');
        EXPECT_EQ(r.ErrMsg, "La version de carte " + name + " existe déjà !");
        EXPECT_FALSE(r.CreaCarte);
        // A refused name still fills VersionCarte; only CarteSelPath stays unset.
        EXPECT_EQ(r.VersionCarte, in(name));
        EXPECT_FALSE(r.CarteSelPath.has_value()) << "the folder of the last choice stays";
    }
    EXPECT_FALSE(fs::exists(test::pathOf(root() + "/nulle-part")));
}

// Two spaces reduce to an empty name, so both paths stay unset rather than becoming empty strings.
TEST_F(ResolveBoardChoice, EmptyNameLeavesTheChoiceAsItWas) {
    const BoardResolution r = resolveBoardChoice(autre(), "  ", cartes());
    EXPECT_EQ(r.ErrMsg, "Saisir le nom et numéro de version de la carte");
    EXPECT_FALSE(r.VersionCarte.has_value());
    EXPECT_FALSE(r.CarteSelPath.has_value());
    EXPECT_FALSE(r.CreaCarte);
    EXPECT_TRUE(fs::is_empty(cartes()));
}

TEST_F(ResolveBoardChoice, ExistingVersionIsTakenAsListedWithoutLooking) {
    // No ESP32 folder exists here, yet no error comes back: a listed name is taken on trust. The
    // typed text is ignored, and the doubled slash after Cartes disappears from the resulting
    // path.
    const BoardResolution r = resolveBoardChoice(std::string("ESP32"), "ignoré", cartes() + "//");
    EXPECT_EQ(r.ErrMsg, "");
    EXPECT_FALSE(r.CreaCarte);
    EXPECT_EQ(r.VersionCarte, "ESP32");
    EXPECT_EQ(r.CarteSelPath, in("ESP32"));
    EXPECT_TRUE(fs::is_empty(cartes()));
}
