// The catalogues of messages: both hold every code once with the same placeholders, the
// French one renders today's texts byte for byte, and the language is chosen by
// ORVELIN_LANGUE alone. Then the places that once read their own texts back: they now
// decide on values, so a board version whose folder name looks like one of those texts
// is still a board version.

#include "workspace/messages/Message.h"
#include "workspace/operations/Moving.h"
#include "workspace/overview/Overview.h"
#include "workspace/program/Boards.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// The placeholders of a pattern, "{1}" to "{9}", as a sorted multiset of their digits.
std::multiset<char> placeholders(std::string_view pattern) {
    std::multiset<char> found;
    for (std::size_t i = 0; i + 2 < pattern.size(); ++i)
        if (pattern[i] == '{' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
            pattern[i + 2] == '}')
            found.insert(pattern[i + 1]);
    return found;
}

TEST(MessageCatalogues, EachHoldsEveryCodeOnceWithTheSamePlaceholders) {
    std::map<std::size_t, std::string_view> french, english;
    for (const auto& [language, table] :
         {std::pair{Language::French, &french}, std::pair{Language::English, &english}}) {
        for (const CatalogueEntry& entry : catalogue(language)) {
            const auto code = static_cast<std::size_t>(entry.code);
            ASSERT_LT(code, kMessageCount);
            EXPECT_TRUE(table->emplace(code, entry.pattern).second)
                << codeName(entry.code) << " given twice";
            EXPECT_FALSE(entry.pattern.empty()) << codeName(entry.code);
        }
    }
    for (std::size_t code = 0; code < kMessageCount; ++code) {
        const Msg msg = static_cast<Msg>(code);
        ASSERT_TRUE(french.count(code)) << codeName(msg) << " missing in French";
        ASSERT_TRUE(english.count(code)) << codeName(msg) << " missing in English";
        EXPECT_EQ(placeholders(french[code]), placeholders(english[code])) << codeName(msg);
        // Placeholders are numbered from 1 without a gap: argument n is always used.
        const std::multiset<char> used = placeholders(french[code]);
        const std::set<char> distinct(used.begin(), used.end());
        if (!distinct.empty()) {
            EXPECT_EQ(static_cast<std::size_t>(*distinct.rbegin() - '0'), distinct.size())
                << codeName(msg);
        }
    }
}

TEST(MessageCatalogues, EnglishSaysItInOtherWords) {
    // A row copied from the French catalogue and left untranslated shows as the same bytes.
    for (std::size_t code = 0; code < kMessageCount; ++code) {
        const Msg msg = static_cast<Msg>(code);
        EXPECT_NE(pattern(msg, Language::French), pattern(msg, Language::English)) << codeName(msg);
    }
}

TEST(MessageRendering, FrenchGivesTodaysBytes) {
    struct Case {
        Message message;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{Msg::CurrentBoardVersion, {"V1/sous"}}, "Version de carte actuelle : V1/sous"},
        {{Msg::BoardVersionNoCopy, {}}, "aucune (pas de copie de configuration)"},
        {{Msg::BoardVersionUnreadable, {"YAML invalide"}}, "illisible (YAML invalide)"},
        {{Msg::BoardListNewVersion, {}}, "AUTRE CARTE"},
        {{Msg::FileCannotWrite, {"« /a/b.yaml »", "accès refusé"}},
         "impossible d'écrire « /a/b.yaml » : accès refusé"},
        {{Msg::FolderCannotMake, {"« /a/Prog »", "un fichier porte déjà ce nom"}},
         "impossible de créer le dossier « /a/Prog » : un fichier porte déjà ce nom"},
        {{Msg::ReasonSystemError, {"4294967295"}}, "erreur système 4294967295"},
        {{Msg::TrashVersionUsedByMany, {"V1", "Blink, Robots/Bras"}},
         "Refusé : la version de carte « V1 » est utilisée par les programmes Blink, "
         "Robots/Bras."},
        {{Msg::SettingProblem,
          {"Le répertoire des applications", "n'existe plus", "Param → Modifier les paramètres"}},
         "Le répertoire des applications n'existe plus : Param → Modifier les paramètres"},
        {{Msg::SettingEnvironmentValue, {"ARDUINO_LOCALE"}},
         "La variable d'environnement ARDUINO_LOCALE est définie : l'IDE Arduino la lit à la "
         "place du réglage de la configuration de chaque programme ; la retirer de "
         "l'environnement de la session puis relancer l'IDE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(c.message, Language::French), c.expected) << codeName(c.message.code);
}

TEST(MessageRendering, ArgumentsAreTakenAsTheyAre) {
    struct Case {
        const char* description;
        Message message;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // An argument holding a placeholder is not read again.
        {"placeholder in an argument",
         {Msg::FileCannotRead, {"« /x/{2} »", "{1}"}},
         "impossible de lire « /x/{2} » : {1}"},
        // A missing argument shows its placeholder rather than nothing.
        {"missing argument", {Msg::FileCannotRead, {"« f »"}}, "impossible de lire « f » : {2}"},
        {"extra argument ignored", {Msg::ReasonNoSpace, {"x"}}, "plus de place sur le disque"},
        {"empty argument", {Msg::BoardVersionUnreadable, {""}}, "illisible ()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render(c.message, Language::French), c.expected) << c.description;
    EXPECT_EQ(render({Msg::FileCannotRead, {"« f »", "accès refusé"}}, Language::English),
              "cannot read « f »: accès refusé");
}

TEST(MessageLanguage, OnlyOrvelinLangueEnChoosesEnglish) {
    struct Case {
        const char* value;
        Language expected;
    };
    const Case cases[] = {
        {nullptr, Language::French}, {"", Language::French},
        {"fr", Language::French},    {"en", Language::English},
        {"EN", Language::French},    {"en_US.UTF-8", Language::French},
        {"en ", Language::French},   {"english", Language::French},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageFor(c.value), c.expected) << (c.value ? c.value : "<unset>");
    // The suite runs without ORVELIN_LANGUE, whatever LANG says: French.
    if (!std::getenv("ORVELIN_LANGUE")) {
        EXPECT_EQ(currentLanguage(), Language::French);
    }
}

// A board-versions folder whose versions are named like the texts the code once read
// back ("aucune (…)", "illisible (…)", the list's "AUTRE CARTE").
class TextLikeNames : public ::testing::Test {
protected:
    fs::path root;
    std::string cartes;

    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() /
               ("orvelin-messages-" + std::to_string(std::mt19937_64(seed())()));
        fs::create_directories(root / "Cartes");
        cartes = (root / "Cartes").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A program's copy naming `data`; its path.
    std::string copyOn(const std::string& name, const std::string& data) {
        fs::create_directories(root / "Applis" / name);
        const fs::path file = root / "Applis" / name / "arduino-cli.yaml";
        std::ofstream(file, std::ios::binary)
            << "directories:\n  data: " << data << "\n  user: /u\n";
        return file.string();
    }
};

TEST_F(TextLikeNames, BoardVersionsNamedLikeMessagesAreVersions) {
    for (const std::string name :
         {"aucune (pas de copie de configuration)", "illisible (x)", "AUTRE CARTE"}) {
        fs::create_directories(root / "Cartes" / name);
        const std::string copy = copyOn("P", "'" + cartes + "/" + name + "'");
        const BoardVersionUse use = boardVersionUse(copy, cartes);
        EXPECT_EQ(use.kind, BoardVersionUse::Kind::Inside) << name;
        EXPECT_EQ(use.version, name);
        EXPECT_EQ(use.shown, name);
        EXPECT_EQ(currentBoardVersionText(copy, cartes), "Version de carte actuelle : " + name);
    }
}

TEST_F(TextLikeNames, WhatTheCopySaysIsReadAsData) {
    struct Case {
        const char* description;
        const char* copy; // nullptr: no copy
        BoardVersionRead::Kind kind;
        BoardVersionUse::Kind use;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"no copy", nullptr, BoardVersionRead::Kind::NoCopy, BoardVersionUse::Kind::None,
         "aucune (pas de copie de configuration)"},
        {"no data", "directories:\n  user: /u\n", BoardVersionRead::Kind::NoData,
         BoardVersionUse::Kind::None, "aucune (pas de dossier data dans la copie)"},
        {"unreadable", "directories: [\n", BoardVersionRead::Kind::Unreadable,
         BoardVersionUse::Kind::Unreadable, ""},
        {"outside", "directories:\n  data: /ailleurs/aucune (x)\n", BoardVersionRead::Kind::Outside,
         BoardVersionUse::Kind::Outside, "/ailleurs/aucune (x)"},
    };
    for (const Case& c : cases) {
        const fs::path folder = root / "Applis" / c.description;
        fs::create_directories(folder);
        const std::string file = (folder / "arduino-cli.yaml").string();
        if (c.copy)
            std::ofstream(file, std::ios::binary) << c.copy;
        const BoardVersionRead read = readBoardVersion(file, cartes);
        EXPECT_EQ(read.kind, c.kind) << c.description;
        const BoardVersionUse use = boardVersionUse(file, cartes);
        EXPECT_EQ(use.kind, c.use) << c.description;
        if (c.use == BoardVersionUse::Kind::Unreadable)
            EXPECT_EQ(use.shown, "illisible (" + read.value + ")") << c.description;
        else
            EXPECT_EQ(use.shown, c.shown) << c.description;
    }
}

// The language of a whole run: the tests' driver puts a board version in the trash from a
// board-versions folder that is not there, once as the tool runs by default and once with
// ORVELIN_LANGUE=en; the refusal it prints is wholly in that language. The system's own
// language (LANG) changes nothing.
TEST_F(TextLikeNames, ARunSpeaksTheLanguageOfOrvelinLangue) {
    const char* given = std::getenv("ORVELIN_TEST_BIN");
    const std::string bin = given && *given ? given : ORVELIN_TEST_BIN_DIR;
    const std::string missing = (root / "Manque").string();
    const auto run = [&](const std::string& language) {
        const std::string command =
            "env -u ORVELIN_LANGUE LANG=" +
            std::string(language == "en" ? "fr_FR.UTF-8" : "en_US.UTF-8") + " HOME='" +
            root.string() + "' XDG_STATE_HOME='" + root.string() + "/state' " +
            (language.empty() ? "" : "ORVELIN_LANGUE=" + language + " ") + "'" + bin +
            "/orvelin_operation' corbeille 'CartesPath=" + missing +
            "' 'RepertApplis=" + root.string() + "' YamlName=arduino-cli.yaml version=V1";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            ::pclose(pipe);
        }
        // Without the driver's count of changes: " (N changements)" and the line's end.
        return out.substr(0, out.rfind(" ("));
    };
    // The driver's own words ("refusé : ") stay French.
    EXPECT_EQ(run(""), "refusé : Erreur : la version de carte « V1 » n'est plus dans le "
                       "répertoire des versions de cartes (impossible de lire le répertoire "
                       "des versions de cartes « " +
                           missing + " » : dossier introuvable)");
    EXPECT_EQ(run("fr"), run(""));
    EXPECT_EQ(run("en"), "refusé : Error: the board version “V1” is no longer in the board "
                         "versions folder (cannot read the board versions folder “" +
                             missing + "”: folder not found)");
}

TEST(BoardChoiceValues, TheNewVersionEntryIsAValueShownByTheCatalogue) {
    EXPECT_EQ(boardChoiceText(kAutreCarte), "AUTRE CARTE");
    EXPECT_EQ(boardChoiceText("V1"), "V1");
    EXPECT_EQ(boardChoiceText(""), "");
}

} // namespace
