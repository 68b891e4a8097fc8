// The start-up check of the saved settings and the updated IDE found beside the old one,
// on small trees of real files.

#include "settings/SettingsCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <vector>

using namespace orvelin;

namespace {

const std::string kTail = " : Param → Modifier les paramètres";

class SettingsCheckTest : public ::testing::Test {
protected:
    test::TestWorld world;
    Param good;

    void SetUp() override {
        good.PathExe = executable("ide/arduino-ide_2.3.6_Linux_64bit.AppImage").toStdString();
        good.YamlPath = world.makeDir("arduinoIDE").toStdString();
        good.YamlFile =
            world.makeFile("arduinoIDE/arduino-cli.yaml", "directories: {}\n").toStdString();
        good.CartesPath = world.makeDir("Cartes").toStdString();
        good.RepertApplis = world.makeDir("Applis").toStdString();
    }

    QString executable(const QString& relative) {
        const QString p = world.makeFile(relative, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner);
        return p;
    }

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
    executable("fakebin/arduino-ide");
    Param bare = good;
    bare.PathExe = "arduino-ide";
    EXPECT_EQ(messages(checkSettings(bare)), std::vector<std::string>{});
}

TEST_F(SettingsCheckTest, EachSettingThatNoLongerHoldsIsNamedAlone) {
    const QString text = world.makeFile("notes.txt", "texte");
    QFile::setPermissions(text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string folder = world.makeDir("un dossier").toStdString();
    const std::string gone = world.path("parti").toStdString();
    const struct {
        const char* what;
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
        {"executable not executable", &Param::PathExe, text.toStdString(), Setting::Executable,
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
        {"board versions a file", &Param::CartesPath, text.toStdString(), Setting::BoardVersions,
         "Le répertoire des versions de cartes n'est pas un dossier"},
        {"applications gone", &Param::RepertApplis, gone, Setting::Applications,
         "Le répertoire des applications n'existe plus"},
        {"applications a file", &Param::RepertApplis, text.toStdString(), Setting::Applications,
         "Le répertoire des applications n'est pas un dossier"},
        {"applications under a file", &Param::RepertApplis, text.toStdString() + "/Applis",
         Setting::Applications, "Le répertoire des applications n'existe plus"},
    };
    for (const auto& c : cases) {
        Param p = good;
        p.*c.field = c.value;
        const std::vector<SettingProblem> found = checkSettings(p);
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0].setting, c.setting) << c.what;
        EXPECT_EQ(found[0].message, c.message + kTail) << c.what;
    }
}

TEST_F(SettingsCheckTest, AllFourAreNamedInTheWindowsOrder) {
    QDir(world.path("arduinoIDE")).removeRecursively();
    QDir(world.path("Cartes")).removeRecursively();
    QDir(world.path("Applis")).removeRecursively();
    QFile::remove(QString::fromStdString(good.PathExe));
    const std::vector<std::string> expected{
        "L'exécutable de l'IDE Arduino n'existe plus" + kTail,
        "Le fichier pref. de l'IDE Arduino n'existe plus" + kTail,
        "Le répertoire des versions de cartes n'existe plus" + kTail,
        "Le répertoire des applications n'existe plus" + kTail};
    EXPECT_EQ(messages(checkSettings(good)), expected);
}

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

class UpdatedIdeTest : public SettingsCheckTest {
protected:
    std::string old;
    void SetUp() override {
        SettingsCheckTest::SetUp();
        old = good.PathExe;
    }
    std::optional<std::string> found() { return findUpdatedIde(old, PathRules::Posix); }
};

TEST_F(UpdatedIdeTest, TheOneNewVersionBesideTheGoneOneIsProposed) {
    world.makeFile("ide/notes-2.3.7.txt", "texte"); // numbers alike, name not
    world.makeFile("ide/arduino-ide_2.3.7_Linux_64bit.AppImage.zsync", "x");
    QFile::remove(QString::fromStdString(old));
    const QString updated = executable("ide/arduino-ide_2.3.7_Linux_64bit.AppImage");
    EXPECT_EQ(found(), updated.toStdString());
    // Written as the setting is: a folder given with doubled separators keeps them.
    const std::string asSaved =
        world.path("ide").toStdString() + "//" + "arduino-ide_2.3.6_Linux_64bit.AppImage";
    EXPECT_EQ(findUpdatedIde(asSaved, PathRules::Posix),
              world.path("ide").toStdString() + "//arduino-ide_2.3.7_Linux_64bit.AppImage");
}

TEST_F(UpdatedIdeTest, NothingIsProposedWhenTheChoiceIsNotPlain) {
    // Still there: nothing to propose, even beside a newer one.
    executable("ide/arduino-ide_2.3.7_Linux_64bit.AppImage");
    EXPECT_EQ(found(), std::nullopt);

    // Gone, and two candidates: the user chooses.
    QFile::remove(QString::fromStdString(old));
    executable("ide/arduino-ide_2.3.8_Linux_64bit.AppImage");
    EXPECT_EQ(found(), std::nullopt);

    // Gone, and none.
    QFile::remove(world.path("ide/arduino-ide_2.3.7_Linux_64bit.AppImage"));
    QFile::remove(world.path("ide/arduino-ide_2.3.8_Linux_64bit.AppImage"));
    EXPECT_EQ(found(), std::nullopt);

    // A folder that looks alike is no executable.
    world.makeDir("ide/arduino-ide_2.3.9_Linux_64bit.AppImage");
    EXPECT_EQ(found(), std::nullopt);

    // The folder itself is gone; a bare name has no folder; nothing set.
    EXPECT_EQ(
        findUpdatedIde(world.path("parti/arduino-ide_1.AppImage").toStdString(), PathRules::Posix),
        std::nullopt);
    EXPECT_EQ(findUpdatedIde("arduino-ide_2.3.6", PathRules::Posix), std::nullopt);
    EXPECT_EQ(findUpdatedIde("", PathRules::Posix), std::nullopt);
}

TEST_F(UpdatedIdeTest, ALinkToTheNewVersionCountsAndABrokenOldLinkIsStillThere) {
    QFile::remove(QString::fromStdString(old));
    const QString target = executable("ailleurs/arduino-ide.AppImage");
    ASSERT_TRUE(QFile::link(target, world.path("ide/arduino-ide_2.3.7_Linux_64bit.AppImage")));
    EXPECT_EQ(found(), world.path("ide/arduino-ide_2.3.7_Linux_64bit.AppImage").toStdString());

    // The old name as a link that leads nowhere: something is there, it is no update.
    ASSERT_TRUE(QFile::link(world.path("nulle-part"), QString::fromStdString(old)));
    EXPECT_EQ(found(), std::nullopt);
}

} // namespace
