// The catalogues of messages: both hold every code once with the same placeholders, the
// French one renders today's texts byte for byte, and the language is chosen by
// ORVELIN_LANGUE alone. Then the places that once read their own texts back: they now
// decide on values, so a board version whose folder name looks like one of those texts
// is still a board version.

#include "guarantee/OperationArguments.h"
#include "workspace/messages/Message.h"
#include "workspace/operations/Moving.h"
#include "workspace/overview/Overview.h"
#include "workspace/platform/RunningIde.h"
#include "workspace/program/Boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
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
        {{Msg::RecoveryLeft,
          {"Opération interrompue d'Orvelin défaite : création du programme « /a/P »",
           "« /a/P/x.yaml » « /a/y »"}},
         "Opération interrompue d'Orvelin défaite : création du programme « /a/P » ; laissés "
         "tels quels, modifiés depuis : « /a/P/x.yaml » « /a/y »"},
        {{Msg::UndoneExcept, {"Erreur : accès refusé ; création annulée", "« /a/P »"}},
         "Erreur : accès refusé ; création annulée, sauf : « /a/P »"},
        {{Msg::ToolkitEqualsOnly, {"-qmljsdebugger"}},
         "l'option de Qt « -qmljsdebugger » s'écrit « -qmljsdebugger=valeur »"},
        {{Msg::CommandLineRefusal, {"option inconnue « -x »"}},
         "orvelin : option inconnue « -x »\nPour en savoir plus : orvelin --help\n"},
        {{Msg::SketchHeader, {"24/02/2025", "ESP32_v3"}},
         "// Ecrit le 24/02/2025 pour carte ESP32_v3"},
        {{Msg::TraceMoved, {"/a/P", "(aucune)", "/c/V2"}},
         "Programme /a/P passé de la version de carte (aucune) à /c/V2"},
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

// What a text of the tool says in French: an accented letter, a French quote, or one of
// the common French words that English text does not use.
std::string frenchIn(const std::string& text) {
    static const std::regex accented("à|â|ä|ç|é|è|ê|ë|î|ï|ô|ö|ù|û|ü|ÿ|œ|æ|À|Â|Ç|É|È|Ê|Î|Ô|Ù|Û|«|»");
    std::smatch found;
    if (std::regex_search(text, found, accented))
        return found.str();
    static const std::set<std::string> words = {
        "le",        "la",     "les",         "un",     "une",    "des",        "du",
        "de",        "et",     "ou",          "est",    "sont",   "ne",         "pas",
        "dans",      "pour",   "avec",        "sans",   "sur",    "ce",         "cette",
        "qui",       "que",    "mais",        "aucun",  "aucune", "fichier",    "dossier",
        "programme", "erreur", "introuvable", "chemin", "carte",  "cartes",     "lecture",
        "seule",     "nom",    "vide",        "copie",  "trop",   "sauvegardé", "remis",
        "passé",     "annulé", "ecrit",       "verrou"};
    static const std::regex word("[A-Za-z]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
        std::string lower = it->str();
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (words.count(lower))
            return it->str();
    }
    return {};
}

// A world of the core's operations whose own names hold no French word: a board-versions
// folder with two versions, the IDE's file naming the first, the tests' IDE stand-in, and
// stand-ins of the desktop tools (showing a folder, marking it) that do nothing.
class OperationsRun : public ::testing::Test {
protected:
    fs::path root;
    std::string apps, boards, ideFolder, ideFile, ideExe, tools, bin;

    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() /
               ("orvelin-run-" + std::to_string(std::mt19937_64(seed())()));
        apps = (root / "Apps").string();
        boards = (root / "Boards").string();
        ideFolder = (root / "ide").string();
        ideFile = ideFolder + "/arduino-cli.yaml";
        tools = (root / "tools").string();
        for (const std::string& folder : {apps, boards + "/avr", boards + "/esp", ideFolder, tools})
            fs::create_directories(folder);
        std::ofstream(ideFile, std::ios::binary)
            << "directories:\n  data: " << boards << "/avr\n  user: " << root.string() << "/u\n";
        for (const char* tool : {"xdg-open", "gio", "nemo"}) {
            const fs::path script = fs::path(tools) / tool;
            std::ofstream(script) << "#!/bin/sh\nexit 0\n";
            fs::permissions(script, fs::perms::owner_all);
        }
        const char* given = std::getenv("ORVELIN_TEST_BIN");
        bin = given && *given ? given : ORVELIN_TEST_BIN_DIR;
        ideExe = bin + "/fake_ide";
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root / "Apps" / "Blink" / "arduino-cli.yaml", fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }

    static std::string quoted(const std::string& s) {
        std::string out = "'";
        for (const char c : s)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    struct Step {
        int status = 0;
        std::string said; // what the core said: the driver's own words taken out
    };

    // One run of the tests' driver in `language` ("" for the default), the system's
    // language set the other way; then the IDE's stand-in it started is waited for.
    Step run(const std::string& language, const std::vector<std::string>& args) {
        std::string command = "env -u ORVELIN_LANGUE LANG=" +
                              std::string(language == "en" ? "fr_FR.UTF-8" : "en_US.UTF-8") +
                              " HOME=" + quoted(root.string()) +
                              " XDG_STATE_HOME=" + quoted(root.string() + "/state") +
                              " PATH=" + quoted(tools + ":/usr/bin:/bin") + " " +
                              (language.empty() ? "" : "ORVELIN_LANGUE=" + language + " ") +
                              quoted(bin + "/orvelin_operation");
        for (const std::string& arg : args)
            command += " " + quoted(arg);
        command += " 2>&1";
        std::string out;
        int status = -1;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            status = ::pclose(pipe);
        }
        for (int i = 0; i < 500 && isIdeRunning(ideExe); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The driver's own words: its count of changes, "refusé : " and the like before
        // what the core said, "fait" and "rien à reprendre" alone; and the shell's
        // "Killed" for a driver killed part-way.
        static const std::regex count(" \\([0-9]+ changements\\)$");
        static const std::regex outcome(
            "^(fait, IDE non lancé : |fait : |refusé : |défait : |démarrage : )");
        std::string said;
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = std::min(out.find('\n', start), out.size());
            std::string line = std::regex_replace(out.substr(start, end - start), count, "");
            line = std::regex_replace(line, outcome, "");
            if (line != "fait" && line != "rien à reprendre" && line != "Killed")
                said += line + "\n";
            start = end + 1;
        }
        return {status, said};
    }

    CreationRequest request(const std::string& name, const std::string& selection,
                            const std::string& typed = "") const {
        CreationRequest r;
        r.selection = selection;
        r.typedBoardName = typed;
        r.CartesPath = boards;
        r.RepertApplis = apps;
        r.NomProg = name;
        r.YamlFile = ideFile;
        r.YamlPath = ideFolder;
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = ideExe;
        r.Datjour = "18/12/2026";
        r.iconFile = bin + "/Tovique.png";
        return r;
    }

    // The operations a user goes through, refusals and a recovery included, in one
    // language: each step's exit status and what the core said.
    std::vector<Step> walk(const std::string& language) {
        using guarantee::reopeningArguments;
        using guarantee::trashArguments;
        using guarantee::validationArguments;
        const std::string blink = apps + "/Blink";
        std::vector<Step> steps;
        const auto step = [&](const std::vector<std::string>& args) {
            steps.push_back(run(language, args));
        };
        step(validationArguments(CreationRequest{}));                          // nothing given
        step(validationArguments(request("Abc", "avr")));                      // name too short
        step(validationArguments(request("Blink", std::string(kAutreCarte)))); // no version named
        step(validationArguments(request("Blink", "avr")));                    // created
        step(validationArguments(request("Blink", "esp")));                    // moved
        step(validationArguments(request("Blink", "esp")));                    // the same version
        step(reopeningArguments({blink + "/arduino-cli.yaml", ideFolder, blink + "/Docs", blink,
                                 apps, boards, ideExe})); // reopened
        fs::permissions(blink + "/arduino-cli.yaml", fs::perms::owner_read);
        step(validationArguments(request("Blink", "avr"))); // copy read-only
        fs::permissions(blink + "/arduino-cli.yaml", fs::perms::owner_all);
        OverviewRequest overview;
        overview.CartesPath = boards;
        overview.RepertApplis = apps;
        overview.YamlName = "arduino-cli.yaml";
        overview.YamlFile = ideFile;
        step(trashArguments(overview, "esp")); // used by Blink
        std::vector<std::string> killed = validationArguments(request("Robot", "avr"));
        killed.insert(killed.begin(), {"--tuer-a", "4"});
        step(killed);       // killed part-way
        step({"demarrer"}); // taken back
        // The sketch the creation wrote, as the IDE shows it.
        std::ifstream sketch(blink + "/Docs/Blink_v1/Blink_v1.ino", std::ios::binary);
        steps.push_back({0, std::string(std::istreambuf_iterator<char>(sketch),
                                        std::istreambuf_iterator<char>())});
        return steps;
    }
};

// The core's operations run in English say no French word (the traces and the sketch's
// words included), and run in French they go the same way, step by step.
TEST_F(OperationsRun, InEnglishTheCoreSaysNoFrenchWord) {
    const std::vector<Step> english = walk("en");
    for (std::size_t i = 0; i < english.size(); ++i)
        EXPECT_EQ(frenchIn(english[i].said), "") << "step " << i << ":\n" << english[i].said;
    // The walk did what it is meant to: each kind of text was said.
    std::string all;
    for (const Step& s : english)
        all += s.said;
    for (const char* said :
         {"Error: type a program name", "The program's name must have more than 3 characters",
          "IDE's configuration backed up in", "moved from the board version",
          "board version unchanged", "Error: the program's configuration “",
          "Refused: the board version “esp” is used by the program Blink.",
          "Interrupted Orvelin operation undone: creation of the program “",
          "// Written on 18/12/2026 for board avr"})
        EXPECT_NE(all.find(said), std::string::npos) << said << "\n" << all;

    fs::remove_all(root);
    SetUp();
    const std::vector<Step> french = walk("");
    ASSERT_EQ(french.size(), english.size());
    for (std::size_t i = 0; i < french.size(); ++i) {
        EXPECT_EQ(french[i].status, english[i].status) << "step " << i;
        // The same check finds the French run's words, so it finds French where it is.
        if (!french[i].said.empty()) {
            EXPECT_NE(frenchIn(french[i].said), "") << "step " << i << ":\n" << french[i].said;
        }
    }
}

TEST(BoardChoiceValues, TheNewVersionEntryIsAValueShownByTheCatalogue) {
    EXPECT_EQ(boardChoiceText(kAutreCarte), "AUTRE CARTE");
    EXPECT_EQ(boardChoiceText("V1"), "V1");
    EXPECT_EQ(boardChoiceText(""), "");
}

} // namespace
