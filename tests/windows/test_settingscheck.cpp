// The start-up check of the saved settings and the updated IDE found beside the old one,
// on Windows: the IDE moved out of "Program Files\Arduino IDE" into another folder, paths
// with a drive, spaces and accents, names compared without case as NTFS does; and the
// ARDUINO_* variables of the process's wide environment.

#include "WinTestSupport.h"
#include "settings/SettingsCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

const std::string kTail = " : Param → Modifier les paramètres";

std::string slashed(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// T\Program Files\Arduino IDE held the IDE; it now lives in T\Logiciels été\Arduino IDE.
// The configuration, the board versions and the applications are in place.
class WindowsSettingsCheck : public ::testing::Test {
protected:
    WindowsSettingsCheck() {
        fs::create_directories(temp_ / L"Program Files" / L"Arduino IDE");
        fs::create_directories(temp_ / L"Logiciels été" / L"Arduino IDE");
        putRawBytes(moved(), "MZ");
        fs::create_directories(temp_ / L".arduinoIDE");
        putRawBytes(temp_ / L".arduinoIDE" / L"arduino-cli.yaml", "directories: {}\r\n");
        fs::create_directories(temp_ / L"Cartes été");
        fs::create_directories(temp_ / L"Mes applis");
        param_.PathExe =
            slashed(text(temp_ / L"Program Files" / L"Arduino IDE" / L"Arduino IDE.exe"));
        param_.YamlPath = slashed(text(temp_ / L".arduinoIDE"));
        param_.YamlFile = slashed(text(temp_ / L".arduinoIDE" / L"arduino-cli.yaml"));
        param_.CartesPath = slashed(text(temp_ / L"Cartes été"));
        param_.RepertApplis = slashed(text(temp_ / L"Mes applis"));
    }

    fs::path moved() const {
        return temp_ / L"Logiciels été" / L"Arduino IDE" / L"Arduino IDE.exe";
    }
    static std::string text(const fs::path& p) { return narrow(p.wstring()); }
    static std::vector<std::string> messages(const Param& p) {
        std::vector<std::string> out;
        for (const SettingProblem& found : checkSettings(p))
            out.push_back(found.message);
        return out;
    }

    TempFolder temp_;
    Param param_;
};

} // namespace

TEST_F(WindowsSettingsCheck, AMovedExecutableIsNamedAloneAndItsNewPlaceHolds) {
    EXPECT_EQ(messages(param_),
              std::vector<std::string>{"L'exécutable de l'IDE Arduino n'existe plus" + kTail});
    // Nothing beside the old place looks like it: the user names the new one.
    EXPECT_EQ(findUpdatedIde(param_.PathExe, PathRules::Windows), std::nullopt);

    Param corrected = param_;
    corrected.PathExe = slashed(text(moved()));
    EXPECT_EQ(messages(corrected), std::vector<std::string>{});
    corrected.PathExe = text(moved()); // as a shortcut's "Cible" gives it
    EXPECT_EQ(messages(corrected), std::vector<std::string>{});
}

TEST_F(WindowsSettingsCheck, EachOtherSettingThatNoLongerHolds) {
    putRawBytes(temp_ / L"Lisez-moi.txt", "texte");
    const struct {
        const char* what;
        std::string Param::*field;
        std::string value;
        std::string message;
    } cases[] = {
        {"not a program", &Param::PathExe, slashed(text(temp_ / L"Lisez-moi.txt")),
         "L'exécutable de l'IDE Arduino n'est pas un programme Windows (.exe)"},
        {"configuration gone", &Param::YamlFile, slashed(text(temp_ / L"parti.yaml")),
         "Le fichier pref. de l'IDE Arduino n'existe plus"},
        {"board versions gone", &Param::CartesPath, slashed(text(temp_ / L"Cartes ancien")),
         "Le répertoire des versions de cartes n'existe plus"},
        {"applications a file", &Param::RepertApplis, text(temp_ / L"Lisez-moi.txt"),
         "Le répertoire des applications n'est pas un dossier"},
    };
    for (const auto& c : cases) {
        Param p = param_;
        p.PathExe = slashed(text(moved()));
        p.*c.field = c.value;
        EXPECT_EQ(messages(p), std::vector<std::string>{c.message + kTail}) << c.what;
    }
}

TEST_F(WindowsSettingsCheck, AnUpdateUnderANewNameIsProposedWhenAlone) {
    const fs::path folder = temp_ / L"Logiciels été";
    const std::string old = slashed(text(folder / L"arduino-ide_2.3.6_Windows_64bit.exe"));
    putRawBytes(folder / L"Arduino-IDE_2.3.7_Windows_64bit.EXE", "MZ");
    putRawBytes(folder / L"arduino-ide_2.3.7_Windows_64bit.zip", "PK");
    EXPECT_EQ(findUpdatedIde(old, PathRules::Windows),
              slashed(text(folder)) + "/Arduino-IDE_2.3.7_Windows_64bit.EXE");
    // Written as the setting is: with backslashes, the answer keeps them.
    EXPECT_EQ(
        findUpdatedIde(text(folder / L"arduino-ide_2.3.6_Windows_64bit.exe"), PathRules::Windows),
        text(folder / L"Arduino-IDE_2.3.7_Windows_64bit.EXE"));

    putRawBytes(folder / L"arduino-ide_2.3.8_Windows_64bit.exe", "MZ");
    EXPECT_EQ(findUpdatedIde(old, PathRules::Windows), std::nullopt) << "two candidates";
}

// The wide environment, which the IDE inherits: a value with characters outside the code
// page comes back whole in UTF-8, a name in lower case is still one the IDE reads (named
// as it was set), and the entries cmd.exe keeps per drive ("=Z:=Z:\\...") are no
// variables.
TEST(WindowsEnvironment, TheVariablesTheIdeReadsAreFoundWhateverTheirCase) {
    ASSERT_EQ(_wputenv_s(L"arduino_directories_data", L"C:\\Données été \u0131\u4e2d"), 0);
    const bool driveEntry = SetEnvironmentVariableW(L"=Z:", L"Z:\\essai") != 0;
    const EnvironmentEntries env = processEnvironment();
    _wputenv_s(L"arduino_directories_data", L"");
    if (driveEntry)
        SetEnvironmentVariableW(L"=Z:", nullptr);

    const auto set = std::find_if(env.begin(), env.end(), [](const auto& entry) {
        return entry.first == "arduino_directories_data";
    });
    ASSERT_NE(set, env.end());
    EXPECT_EQ(set->second, "C:\\Données été \u0131\u4e2d");
    for (const auto& [name, value] : env)
        EXPECT_TRUE(!name.empty() && name.front() != '=') << name << "=" << value;
    EXPECT_EQ(overridingVariables(env, PathRules::Windows),
              std::vector<std::string>{"arduino_directories_data"});
    EXPECT_EQ(overridingVariables(processEnvironment(), PathRules::Windows),
              std::vector<std::string>{});
}
