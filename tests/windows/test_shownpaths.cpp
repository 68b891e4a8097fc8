// The paths the window and the trace lines show, on Windows: one separator throughout,
// "\", whatever form the settings were given in. Here every setting is in "/"-form, as
// Qt's choosers hand it and as the parameter file may hold it, and the IDE's folder has
// a space and accents ("Préférences IDE"): the creation, the keep step of "Oui", a
// reopening that repairs a moved copy, a move, refusals, a late failure and the start-up
// check of the settings are run through the core, and what they say and trace is
// compared with texts written here, then hunted for any "/".

#include "WinTestSupport.h"
#include "settings/SettingsCheck.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Moving.h"
#include "workspace/operations/Reopening.h"
#include "workspace/platform/RunningIde.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

const std::string kIdeConfig = "directories:\r\n"
                               "  data: C:\\Users\\Élodie\\AppData\\Local\\Arduino15\r\n"
                               "  user: C:\\Users\\Élodie\\Documents\\Arduino\r\n"
                               "locale: fr\r\n";

// The path in "/"-form, as Qt hands it.
std::string slashed(const fs::path& p) {
    std::string s = narrow(p.wstring());
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// A "/"-form text with every "/" made "\": what the window is to show of it.
std::string backslashed(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string native(const fs::path& p) {
    return narrow(p.wstring());
}

std::vector<std::string> linesOf(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// What a step traced, its standard output captured while it runs.
std::vector<std::string> traced(const std::function<void()>& step) {
    testing::internal::CaptureStdout();
    step();
    return linesOf(testing::internal::GetCapturedStdout());
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += "\n  " + line;
    return all;
}

// Every message and trace line of these runs names paths only: none may hold a "/".
void expectNoSlash(const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        EXPECT_EQ(text.find('/'), std::string::npos) << "a \"/\" is shown in: " << text;
}

void expectLine(const std::vector<std::string>& lines, const std::string& line) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
        << "missing trace line: " << line << "\ntraced:" << joined(lines);
}

// The backups beside `file` made since `before` was listed.
std::vector<std::wstring> newBackups(const fs::path& file,
                                     const std::vector<std::wstring>& before) {
    std::vector<std::wstring> made;
    for (const std::wstring& name : listNames(file.parent_path()))
        if (name.starts_with(file.filename().wstring() + L".sauvegarde-") &&
            std::find(before.begin(), before.end(), name) == before.end())
            made.push_back(name);
    return made;
}

// T\Préférences IDE\arduino-cli.yaml   the IDE's configuration (kIdeConfig, no program's)
// T\Cartes été\ESP32 été                a board version
// T\Applis été                          the applications folder
// T\Arduino IDE\Arduino IDE.exe         the recording stand-in
// T\ressources\Tovique.ico, T\Local     the icon, and LOCALAPPDATA where it is installed
class ShownPaths : public ::testing::Test {
protected:
    ShownPaths()
        : localAppData_(L"LOCALAPPDATA", (temp_ / L"Local").wstring()),
          record_(L"ORVELIN_FAKE_IDE_RECORD", (temp_ / L"ide-record").wstring()),
          config_(L"ORVELIN_FAKE_IDE_CONFIG", ideFile().wstring()) {
        for (const fs::path& folder : {board(), applis(), ideFile().parent_path(),
                                       exe().parent_path(), icon().parent_path(), temp_ / L"Local"})
            fs::create_directories(folder);
        putRawBytes(ideFile(), kIdeConfig);
        putRawBytes(icon(), std::string("\0\0\1\0icône", 10));
        fs::copy_file(besideThisProgram(L"orvelin_recording_ide.exe"), exe());
    }

    fs::path cartes() const { return temp_ / L"Cartes été"; }
    fs::path board() const { return cartes() / L"ESP32 été"; }
    fs::path applis() const { return temp_ / L"Applis été"; }
    fs::path program() const { return applis() / L"Détecteur de pluie"; }
    fs::path copy() const { return program() / L"arduino-cli.yaml"; }
    fs::path ideFile() const { return temp_ / L"Préférences IDE" / L"arduino-cli.yaml"; }
    fs::path exe() const { return temp_ / L"Arduino IDE" / L"Arduino IDE.exe"; }
    fs::path icon() const { return temp_ / L"ressources" / L"Tovique.ico"; }

    // "Valider" for "Détecteur de pluie" on "ESP32 été", every setting in "/"-form (the
    // executable too: its field's text is stored so).
    CreationRequest request() const {
        CreationRequest r;
        r.selection = "ESP32 été";
        r.CartesPath = slashed(cartes());
        r.RepertApplis = slashed(applis());
        r.NomProg = "Détecteur de pluie";
        r.YamlFile = slashed(ideFile());
        r.YamlPath = slashed(ideFile().parent_path());
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = slashed(exe());
        r.Datjour = "16/12/2026";
        r.iconFile = native(icon());
        return r;
    }

    // "Oui" on that program, its paths joined in "/"-form as the window joins them.
    ReopenRequest reopenRequest() const {
        const CreationRequest c = request();
        const std::string appli = c.RepertApplis + "/" + c.NomProg;
        return {appli + "/arduino-cli.yaml",
                c.YamlPath,
                appli + "/Docs",
                appli,
                c.RepertApplis,
                c.CartesPath,
                c.PathExe};
    }

    // The stand-in IDE started by a run has recorded and ended.
    void ideDone(std::size_t runs) {
        EXPECT_EQ(waitForIdeRuns(temp_ / L"ide-record", runs).size(), runs);
        for (int i = 0; i < 300 && isIdeRunning(request().PathExe); ++i)
            Sleep(10);
    }

    TempFolder temp_;
    ScopedEnvironment localAppData_;
    ScopedEnvironment record_;
    ScopedEnvironment config_;
};

} // namespace

TEST_F(ShownPaths, CreationKeepStepReopeningAndMoveTraceNativePaths) {
    const CreationRequest r = request();
    const std::string ideShown = backslashed(r.YamlPath) + "\\arduino-cli.yaml";
    std::vector<std::string> all;

    // The creation: the IDE's file of no program is kept beside itself.
    std::vector<std::wstring> ideBackups = listNames(ideFile().parent_path());
    const std::vector<std::string> created = traced([&] {
        const CreationPlan plan = planCreation(r);
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        const CreationOutcome outcome = applyCreation(plan);
        ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
    });
    ideDone(1);
    std::vector<std::wstring> made = newBackups(ideFile(), ideBackups);
    ASSERT_EQ(made.size(), 1u);
    expectLine(created,
               "Configuration de l'IDE sauvegardée dans " + ideShown + ".sauvegarde-" +
                   narrow(made[0].substr(std::wstring(L"arduino-cli.yaml.sauvegarde-").size())));
    all.insert(all.end(), created.begin(), created.end());

    // "Oui" after a preference was saved in the IDE: its file goes into the copy of the
    // program that owns it, the one reopened, whose earlier bytes are kept beside it.
    const std::string published = rawBytes(ideFile());
    std::string changed = published;
    changed.replace(changed.find("locale: fr"), 10, "locale: en");
    putRawBytes(ideFile(), changed);
    std::vector<std::wstring> copyBackups = listNames(program());
    const std::vector<std::string> kept = traced([&] {
        const ReopenOutcome outcome = reopenProgram(reopenRequest());
        ASSERT_TRUE(outcome.done) << outcome.message;
    });
    made = newBackups(copy(), copyBackups);
    ASSERT_EQ(made.size(), 1u);
    const std::string copyShown = backslashed(reopenRequest().YamlLocal);
    expectLine(kept, "Configuration du programme sauvegardée dans " +
                         backslashed(reopenRequest().AppliPath) + "\\" + narrow(made[0]));
    EXPECT_EQ(rawBytes(copy()), changed);
    all.insert(all.end(), kept.begin(), kept.end());

    // "Oui" on a copy that still names the folders it had before it was moved: both are
    // set back, the copy's bytes kept beside it, the IDE's file (no longer this copy's)
    // beside itself.
    putRawBytes(copy(), "directories:\r\n"
                        "  data: " +
                            native(temp_ / L"Anciennes cartes" / L"ESP32 été") +
                            "\r\n"
                            "  user: " +
                            native(temp_ / L"Anciennes applis" / L"Détecteur de pluie") +
                            "\r\n"
                            "locale: de\r\n");
    copyBackups = listNames(program());
    ideBackups = listNames(ideFile().parent_path());
    const std::vector<std::string> repaired = traced([&] {
        const ReopenOutcome outcome = reopenProgram(reopenRequest());
        ASSERT_TRUE(outcome.done) << outcome.message;
    });
    expectLine(repaired, "user de " + copyShown + " remis sur le dossier du programme : " +
                             backslashed(reopenRequest().AppliPath));
    expectLine(repaired, "data de " + copyShown + " remis sur la version de carte : " +
                             backslashed(r.CartesPath) + "\\ESP32 été");
    made = newBackups(copy(), copyBackups);
    ASSERT_EQ(made.size(), 1u);
    expectLine(repaired, "Configuration du programme sauvegardée dans " +
                             backslashed(reopenRequest().AppliPath) + "\\" + narrow(made[0]));
    made = newBackups(ideFile(), ideBackups);
    ASSERT_EQ(made.size(), 1u);
    expectLine(repaired, "Configuration de l'IDE sauvegardée dans " + backslashed(r.YamlPath) +
                             "\\" + narrow(made[0]));
    all.insert(all.end(), repaired.begin(), repaired.end());

    // "Oui" on another program while the IDE's file is this one's, its `user` edited by
    // hand into "/"-form and lower case: the IDE's bytes go into this program's copy,
    // named as that `user` names its folder.
    const fs::path serre = applis() / L"Serre connectée";
    fs::create_directories(serre / L"Docs");
    putRawBytes(serre / L"arduino-cli.yaml", "directories:\r\n"
                                             "  data: " +
                                                 native(board()) +
                                                 "\r\n"
                                                 "  user: " +
                                                 native(serre) + "\r\n");
    std::string ideText = rawBytes(copy());
    const std::string userLine = "  user: " + native(program()) + "\r\n";
    ASSERT_NE(ideText.find(userLine), std::string::npos) << ideText;
    std::string handUser = slashed(program());
    std::transform(handUser.begin(), handUser.end(), handUser.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    ideText.replace(ideText.find(userLine), userLine.size(), "  user: " + handUser + "\r\n");
    ideText.replace(ideText.find("locale: de"), 10, "locale: it");
    putRawBytes(ideFile(), ideText);
    copyBackups = listNames(program());
    ReopenRequest other = reopenRequest();
    other.AppliPath = r.RepertApplis + "/Serre connectée";
    other.YamlLocal = other.AppliPath + "/arduino-cli.yaml";
    other.ProgPath = other.AppliPath + "/Docs";
    const std::vector<std::string> intoOwner = traced([&] {
        const ReopenOutcome outcome = reopenProgram(other);
        ASSERT_TRUE(outcome.done) << outcome.message;
    });
    EXPECT_EQ(rawBytes(copy()), ideText);
    made = newBackups(copy(), copyBackups);
    ASSERT_EQ(made.size(), 1u);
    const std::string ownerShown = backslashed(handUser) + "\\arduino-cli.yaml";
    expectLine(intoOwner, "Configuration de " + ownerShown + " sauvegardée dans " +
                              backslashed(handUser) + "\\" + narrow(made[0]));
    expectLine(intoOwner, "Configuration de l'IDE reportée dans " + ownerShown);
    all.insert(all.end(), intoOwner.begin(), intoOwner.end());

    // A move to a new board version names the program folder and both versions.
    CreationRequest move = r;
    move.selection = "AUTRE CARTE";
    move.typedBoardName = "Nano R4 été";
    const std::vector<std::string> moved = traced([&] {
        const MovePlan plan = planMove(move);
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        const CreationOutcome outcome = applyMove(plan);
        ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
    });
    ideDone(2);
    expectLine(moved, "Programme " + backslashed(reopenRequest().AppliPath) +
                          " passé de la version de carte " + backslashed(r.CartesPath) +
                          "\\ESP32 été à " + backslashed(r.CartesPath) + "\\NanoR4été");
    all.insert(all.end(), moved.begin(), moved.end());

    expectNoSlash(all);
}

TEST_F(ShownPaths, RefusalsAndALateFailureNameTheirPathsInNativeForm) {
    std::vector<std::string> messages;
    const auto check = [&](const char* what, const std::string& got, const std::string& expected) {
        SCOPED_TRACE(what);
        EXPECT_EQ(got, expected);
        messages.push_back(got);
    };
    const auto creationMessage = [](const CreationRequest& r) {
        const CreationPlan plan = planCreation(r);
        if (!plan.holds())
            return plan.ErrMsg;
        return applyCreation(plan).message;
    };
    const std::string ideShown = backslashed(request().YamlPath) + "\\arduino-cli.yaml";

    // The IDE's file read-only: its path is YamlPath joined with its name.
    addAttributes(ideFile(), FILE_ATTRIBUTE_READONLY);
    check("read-only IDE file", creationMessage(request()),
          "Erreur : la configuration de l'IDE « " + ideShown + " » est en lecture seule");
    SetFileAttributesW(ideFile().c_str(), FILE_ATTRIBUTE_NORMAL);

    {
        CreationRequest r = request();
        r.YamlPath = slashed(temp_ / L"Préférences absentes");
        check("IDE folder missing", creationMessage(r),
              "Erreur : le dossier de la configuration de l'IDE « " + backslashed(r.YamlPath) +
                  " » n'existe pas");
    }
    {
        CreationRequest r = request();
        r.PathExe = slashed(temp_ / L"Arduino IDE" / L"absent.exe");
        check("executable missing", creationMessage(r),
              "Erreur : exécutable de l'IDE « " + backslashed(r.PathExe) + " » : introuvable");
    }
    {
        // The IDE's folder names a program folder: publishing would replace its copy.
        const fs::path serre = applis() / L"Serre connectée";
        fs::create_directories(serre);
        putRawBytes(serre / L"arduino-cli.yaml", kIdeConfig);
        CreationRequest r = request();
        r.YamlPath = slashed(serre);
        const std::string shown = backslashed(r.YamlPath) + "\\arduino-cli.yaml";
        check("IDE file in the applications folder", creationMessage(r),
              "Erreur : le fichier de configuration de l'IDE « " + shown + " » mène à « " +
                  narrow(longPath(serre / L"arduino-cli.yaml")) +
                  " », dans le répertoire des applications ; le publier remplacerait la "
                  "configuration d'un programme : choisir le vrai fichier de l'IDE");
        fs::remove_all(serre);
    }
    {
        // A late failure: a folder put where the program's copy goes, once the plan held.
        const CreationPlan plan = planCreation(request());
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        fs::create_directories(copy());
        std::vector<std::string> lines;
        CreationOutcome outcome;
        lines = traced([&] { outcome = applyCreation(plan); });
        const std::string expected = "Erreur : impossible de créer « " +
                                     backslashed(request().RepertApplis) +
                                     "\\Détecteur de pluie\\arduino-cli.yaml » : un fichier ou "
                                     "un dossier porte déjà ce nom ; création annulée";
        check("late failure", outcome.message, expected);
        messages.insert(messages.end(), lines.begin(), lines.end());
        fs::remove_all(program());
    }

    // A program made, then its copy frozen: the move refuses, naming the copy.
    {
        const CreationPlan plan = planCreation(request());
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        ASSERT_EQ(applyCreation(plan).result, CreationOutcome::Result::Started);
        ideDone(1);
        addAttributes(copy(), FILE_ATTRIBUTE_READONLY);
        CreationRequest move = request();
        move.selection = "AUTRE CARTE";
        move.typedBoardName = "Nano R4 été";
        check("read-only copy of a moved program", planMove(move).ErrMsg,
              "Erreur : la configuration du programme « " + backslashed(request().RepertApplis) +
                  "\\Détecteur de pluie\\arduino-cli.yaml » est en lecture seule");
        SetFileAttributesW(copy().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    {
        // "Oui" with the IDE's folder gone.
        ReopenRequest r = reopenRequest();
        r.YamlPath = slashed(temp_ / L"Préférences absentes");
        check("reopening without the IDE's folder", reopenProgram(r).message,
              "Erreur : publication impossible : le dossier « " + backslashed(r.YamlPath) +
                  " » n'existe pas");
    }

    expectNoSlash(messages);
}

TEST_F(ShownPaths, TheStartUpCheckShowsNoPathInAnotherForm) {
    Param p;
    p.PathExe = slashed(temp_ / L"Program Files" / L"Arduino IDE" / L"Arduino IDE.exe");
    p.YamlPath = slashed(temp_ / L"Préférences absentes");
    p.YamlFile = p.YamlPath + "/arduino-cli.yaml";
    p.CartesPath = slashed(cartes() / L"absent");
    p.RepertApplis = slashed(ideFile());
    std::vector<std::string> messages;
    for (const SettingProblem& found : checkSettings(p))
        messages.push_back(found.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "L'exécutable de l'IDE Arduino n'existe plus : Param → Modifier les paramètres",
                  "Le fichier pref. de l'IDE Arduino n'existe plus : Param → Modifier les "
                  "paramètres",
                  "Le répertoire des versions de cartes n'existe plus : Param → Modifier les "
                  "paramètres",
                  "Le répertoire des applications n'est pas un dossier : Param → Modifier les "
                  "paramètres"}));
    expectNoSlash(messages);
}
