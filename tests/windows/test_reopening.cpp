// Reopening a program on a Windows file system, as "Oui" runs it (reopenProgram), and
// what the IDE's file holds kept before any publication (the keep step of a change).
// Names hold spaces and accents.

#include "WinTestSupport.h"
#include "workspace/change/Change.h"
#include "workspace/change/Keep.h"
#include "workspace/files/Journal.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

std::string slashed(std::string s) {
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

std::string asciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A configuration in the layout the rewrite writes.
std::string config(const std::string& data, const std::string& user, const std::string& locale) {
    return "directories:\r\n"
           "  data: " +
           data +
           "\r\n"
           "  user: " +
           user +
           "\r\n"
           "locale: " +
           locale + "\r\n";
}

// Two programs in T\Applis été, and the IDE (a copy of the stand-in, not running).
// "Station météo" was moved there from T\Anciennes applis and its board versions from
// T\Anciennes cartes: its copy still names both old folders. "Serre connectée" has its
// copy in place.
class WindowsReopening : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& folder : {board(), station() / L"Docs" / L"Station météo_v1", serre(),
                                       ideFolder(), exe().parent_path()})
            fs::create_directories(folder);
        fs::copy_file(besideThisProgram(L"orvelin_recording_ide.exe"), exe());
        putRawBytes(station() / L"arduino-cli.yaml",
                    config(text(temp_ / L"Anciennes cartes" / L"ESP32 été"),
                           text(temp_ / L"Anciennes applis" / L"Station météo"), "fr"));
        putRawBytes(serre() / L"arduino-cli.yaml", config(text(board()), text(serre()), "fr"));
    }

    static std::string text(const fs::path& p) { return narrow(p.wstring()); }
    fs::path applis() const { return temp_ / L"Applis été"; }
    fs::path cartes() const { return temp_ / L"Cartes été"; }
    fs::path board() const { return cartes() / L"ESP32 été"; }
    fs::path station() const { return applis() / L"Station météo"; }
    fs::path serre() const { return applis() / L"Serre connectée"; }
    fs::path ideFolder() const { return temp_ / L".arduinoIDE"; }
    fs::path exe() const { return temp_ / L"Arduino IDE" / L"Arduino IDE.exe"; }

    // The IDE's file as the IDE left it working on `program`: a change made in its
    // Preferences, and `user` written in "/"-form and another case, as a hand edit
    // leaves it.
    std::string ideFileOf(const fs::path& program) const {
        return config(text(board()), asciiLower(slashed(text(program))), "en");
    }

    // "Oui" on "Station météo": paths in "/"-form, from the folders chosen.
    ReopenRequest request() const {
        const std::string appliPath = slashed(text(station()));
        ReopenRequest r;
        r.YamlLocal = appliPath + "/arduino-cli.yaml";
        r.YamlPath = slashed(text(ideFolder()));
        r.ProgPath = appliPath + "/Docs";
        r.AppliPath = appliPath;
        r.RepertApplis = slashed(text(applis()));
        r.CartesPath = slashed(text(cartes()));
        r.PathExe = text(exe());
        return r;
    }

    TempFolder temp_;
};

} // namespace

TEST_F(WindowsReopening, PublishesTheRepairedCopyAfterKeepingTheIdeChanges) {
    const std::string ideText = ideFileOf(serre());
    putRawBytes(ideFolder() / L"arduino-cli.yaml", ideText);

    // The file manager is really asked to show Docs (under Wine with no display, its
    // explorer.exe starts and ends at once).
    const ReopenOutcome outcome = reopenProgram(request());
    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(outcome.opened, request().ProgPath);

    // The IDE's change went into the copy of the program that owns it (the same folders,
    // written in another case and with "/"), its earlier bytes kept beside it...
    EXPECT_EQ(rawBytes(serre() / L"arduino-cli.yaml"), ideText);
    const std::vector<std::wstring> serreFiles = listNames(serre());
    ASSERT_EQ(serreFiles.size(), 2u);
    EXPECT_EQ(serreFiles[0], L"arduino-cli.yaml");
    EXPECT_TRUE(serreFiles[1].starts_with(L"arduino-cli.yaml.sauvegarde-"));
    EXPECT_EQ(rawBytes(serre() / serreFiles[1]), config(text(board()), text(serre()), "fr"));
    // ... so nothing is backed up beside the IDE's file.
    EXPECT_EQ(listNames(ideFolder()), std::vector<std::wstring>{L"arduino-cli.yaml"});
    // The reopened program's copy names its folders as they are now, and is published.
    const std::string repaired = config(text(board()), text(station()), "fr");
    EXPECT_EQ(rawBytes(station() / L"arduino-cli.yaml"), repaired);
    EXPECT_EQ(rawBytes(ideFolder() / L"arduino-cli.yaml"), repaired);
}

TEST_F(WindowsReopening, AnIdeFileNamingOtherFoldersThanTheCopyIsKeptBesideItself) {
    // The IDE's file names this program's folder, but its copy still names the folders
    // it had before it moved: the IDE's changes are not that copy's. They are kept
    // beside the IDE's file, and the copy, repaired, is published.
    const std::string ideText = ideFileOf(station());
    putRawBytes(ideFolder() / L"arduino-cli.yaml", ideText);

    const ReopenOutcome outcome = reopenProgram(request());
    ASSERT_TRUE(outcome.done) << outcome.message;
    const std::string repaired = config(text(board()), text(station()), "fr");
    EXPECT_EQ(rawBytes(station() / L"arduino-cli.yaml"), repaired);
    EXPECT_EQ(rawBytes(ideFolder() / L"arduino-cli.yaml"), repaired);
    EXPECT_EQ(rawBytes(serre() / L"arduino-cli.yaml"), config(text(board()), text(serre()), "fr"));
    const std::vector<std::wstring> kept = listNames(ideFolder());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept[1].starts_with(L"arduino-cli.yaml.sauvegarde-"));
    EXPECT_EQ(rawBytes(ideFolder() / kept[1]), ideText);
}

TEST_F(WindowsReopening, AnIdeFileInsideTheApplicationsFolderIsRefused) {
    // YamlPath names a program folder: publishing would replace that program's copy.
    const std::string serreText = config(text(board()), text(serre()), "fr");
    ReopenRequest r = request();
    r.YamlPath = text(serre());
    const ReopenOutcome outcome = reopenProgram(r);
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.message.starts_with("Erreur : le fichier de configuration de l'IDE « "))
        << outcome.message;
    EXPECT_NE(outcome.message.find("dans le répertoire des applications"), std::string::npos)
        << outcome.message;
    EXPECT_EQ(rawBytes(serre() / L"arduino-cli.yaml"), serreText);
    EXPECT_EQ(listNames(serre()), std::vector<std::wstring>{L"arduino-cli.yaml"});
}

TEST_F(WindowsReopening, AnIdeFileReachedThroughALinkIntoTheApplicationsFolderIsRefused) {
    // YamlPath is a link outside the workspace that leads into a program folder.
    const fs::path link = temp_ / L"Préférences IDE";
    const MadeLink made = makeLink(link, longPath(serre()));
    if (!made.made)
        GTEST_SKIP() << "no link can be made here: " << made.how;
    const std::string serreText = config(text(board()), text(serre()), "fr");
    ReopenRequest r = request();
    r.YamlPath = slashed(text(link));
    const ReopenOutcome outcome = reopenProgram(r);
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.message.starts_with("Erreur : le fichier de configuration de l'IDE « "))
        << outcome.message;
    EXPECT_NE(outcome.message.find("dans le répertoire des applications"), std::string::npos)
        << outcome.message;
    EXPECT_EQ(rawBytes(serre() / L"arduino-cli.yaml"), serreText);
    EXPECT_EQ(listNames(serre()), std::vector<std::wstring>{L"arduino-cli.yaml"});
}

namespace {

// The IDE's folder T\.arduinoIDE, without its file yet, and an empty applications folder
// T\Applis été; keep() keeps the IDE's file at a fixed time, 2025-01-02 03:04:<second>.
class WindowsKeepIdeConfig : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(ideFolder());
        fs::create_directories(applis());
    }
    fs::path ideFolder() const { return temp_ / L".arduinoIDE"; }
    fs::path ideFile() const { return ideFolder() / L"arduino-cli.yaml"; }
    fs::path applis() const { return temp_ / L"Applis été"; }

    KeepOutcome keep(std::string_view incoming, int second) const {
        const std::tm when = orvelin::test::localTime(2025, 1, 2, 3, 4, second);
        // The keep step of a change, applied with its journal as an operation applies it.
        Change change;
        change.keepIdeFile(planKeep(ideFile(), narrow(applis().wstring()), "arduino-cli.yaml"),
                           std::string(incoming));
        Journal journal;
        return applyChange(change, journal, when);
    }

    TempFolder temp_;
};

} // namespace

TEST_F(WindowsKeepIdeConfig, KeepsAFileOfNoProgramOnceBesideIt) {
    EXPECT_EQ(keep("nouveau", 5).kind, KeepOutcome::Kind::NoIdeFile);
    EXPECT_TRUE(listNames(ideFolder()).empty());

    const std::string own = config("C:\\Users\\Élodie\\AppData\\Local\\Arduino15",
                                   "C:\\Users\\Élodie\\Documents\\Arduino", "fr");
    putRawBytes(ideFile(), own);
    EXPECT_EQ(keep(own, 5).kind, KeepOutcome::Kind::Unchanged) << "publishing the same bytes";

    const KeepOutcome first = keep("nouveau", 5);
    EXPECT_EQ(first.kind, KeepOutcome::Kind::BackedUp);
    const fs::path backup = ideFolder() / L"arduino-cli.yaml.sauvegarde-20250102-030405";
    EXPECT_EQ(first.path, backup);
    EXPECT_EQ(rawBytes(backup), own);

    const KeepOutcome again = keep("nouveau", 6);
    EXPECT_EQ(again.kind, KeepOutcome::Kind::AlreadyBackedUp);
    EXPECT_EQ(again.path, backup);
    EXPECT_EQ(listNames(ideFolder()),
              (std::vector<std::wstring>{L"arduino-cli.yaml",
                                         L"arduino-cli.yaml.sauvegarde-20250102-030405"}));
    EXPECT_EQ(rawBytes(ideFile()), own) << "keeping never changes the IDE's file";

    // Other bytes in the same second: a name of their own, one second after the newest,
    // so that the name order is the order they were made in.
    const std::string other = config("C:\\Arduino15", "C:\\Croquis", "de");
    putRawBytes(ideFile(), other);
    const KeepOutcome second = keep("nouveau", 5);
    EXPECT_EQ(second.kind, KeepOutcome::Kind::BackedUp);
    EXPECT_EQ(second.path, ideFolder() / L"arduino-cli.yaml.sauvegarde-20250102-030406");
    EXPECT_EQ(rawBytes(second.path), other);
    EXPECT_EQ(rawBytes(backup), own);
}

TEST_F(WindowsKeepIdeConfig, OwnerNamesTheSameFoldersWithoutCase) {
    const fs::path prog = applis() / L"Serre connectée";
    const fs::path boards = temp_ / L"Cartes été";
    fs::create_directories(prog);
    fs::create_directories(boards / L"ESP32 été");
    fs::create_directories(boards / L"AVR");
    const std::string copy =
        config(narrow((boards / L"ESP32 été").wstring()), narrow(prog.wstring()), "fr");
    putRawBytes(prog / L"arduino-cli.yaml", copy);
    const auto owner = [&](const std::string& data, const std::string& user) {
        const auto found = owningProgramCopy(config(data, user, "en"), narrow(applis().wstring()),
                                             "arduino-cli.yaml", narrow(temp_.path().wstring()));
        return found ? narrow(found->wstring()) : std::string("<none>");
    };
    const std::string lower = asciiLower(narrow((boards / L"ESP32 été").wstring()));
    // The same two folders in another case and with "/": the owner.
    EXPECT_NE(owner(slashed(lower), asciiLower(slashed(narrow(prog.wstring())))), "<none>");
    EXPECT_NE(owner(narrow((boards / L"ESP32 été").wstring()), "Applis été\\Serre connectée"),
              "<none>")
        << "relative to the current folder";
    // Another board version, or a folder without a copy: no owner.
    EXPECT_EQ(owner(narrow((boards / L"AVR").wstring()), narrow(prog.wstring())), "<none>");
    EXPECT_EQ(owner(narrow((boards / L"ESP32 été").wstring()), narrow(applis().wstring())),
              "<none>");

    // Accented letters in another case are the same names, as NTFS has them.
    std::wstring upper = (boards / L"ESP32 été").wstring();
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    EXPECT_NE(owner(narrow(upper), narrow(prog.wstring())), "<none>") << narrow(upper);
    // The program's folder named through a link to the applications folder.
    const fs::path link = temp_ / L"Raccourci applis";
    const MadeLink made = makeLink(link, longPath(applis()));
    if (made.made)
        EXPECT_NE(owner(narrow((boards / L"ESP32 été").wstring()),
                        narrow((link / L"Serre connectée").wstring())),
                  "<none>")
            << "through a link: " << made.how;
    else
        std::cout << "No link can be made here (" << made.how
                  << "): the owner through a link is not tried" << std::endl;

    // The owner's copy takes the IDE's bytes, its earlier bytes kept beside it.
    const std::string changed = config(slashed(lower), narrow(prog.wstring()), "en");
    putRawBytes(ideFile(), changed);
    const KeepOutcome outcome = keep("nouveau", 7);
    EXPECT_EQ(outcome.kind, KeepOutcome::Kind::IntoProgram);
    EXPECT_EQ(rawBytes(prog / L"arduino-cli.yaml"), changed);
    EXPECT_EQ(rawBytes(prog / L"arduino-cli.yaml.sauvegarde-20250102-030407"), copy);
    EXPECT_EQ(listNames(ideFolder()), std::vector<std::wstring>{L"arduino-cli.yaml"});
}
