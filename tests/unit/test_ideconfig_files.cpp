// The configuration files as the change engine writes them: the program's copy, its
// rewrite and its publication over the IDE's file, each a change planned then applied as
// an operation applies one; and the refusals, which leave every file as it was.

#include "support/CoreSupport.h"
#include "workspace/change/Change.h"
#include "workspace/change/Keep.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Journal.h"
#include "workspace/files/Paths.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using namespace orvelin;

namespace {

const std::string kConfig = "directories:\n  data: /old/data\n  user: /old/user\n"
                            "daemon:\n  port: \"50051\"\n";
const std::string kRewritten = "daemon:\n  port: '50051'\ndirectories:\n  data: /cartes/avr\n"
                               "  user: /applis/Blink\n";
// kRewritten as the rewrite writes it on this system: with the system's line end.
const std::string kRewrittenHere = test::withSystemLineEnds(kRewritten);

// Every backup these tests make is stamped 2026-12-16 10:00:00.
std::tm when() {
    return test::localTime(2026, 12, 16, 10, 0, 0);
}
const std::string kBackup = "arduino-cli.yaml.sauvegarde-20261216-100000";

class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = tmp_.path();
        ide_ = root_ / "ide";
        prog_ = root_ / "applis" / "Blink";
        fs::create_directories(ide_);
        fs::create_directories(prog_);
    }

    static void write(const fs::path& p, const std::string& bytes) { writeFileAtomic(p, bytes); }
    static std::string read(const fs::path& p) { return readFileBytes(p); }
    static std::string str(const fs::path& p) { return fromFsPath(p); }

    // Plans the change, then applies it with a journal that a failure takes back, as an
    // operation does: the refusal or the failure, "" when it is made.
    static std::string run(const Change& change) {
        if (std::string refused = checkChange(change); !refused.empty())
            return refused;
        Journal journal;
        try {
            applyChange(change, journal, when());
        } catch (const std::exception& e) {
            journal.revert();
            return e.what();
        }
        return {};
    }

    // The program's copy of the IDE's file: its bytes and bits, under yamlName.
    static std::string copyInto(const fs::path& ideFile, const fs::path& folder,
                                const std::string& yamlName) {
        Change change;
        try {
            change.writeNew(folder / toFsPath(yamlName), read(ideFile), permissionsOf(ideFile));
        } catch (const FileError& e) {
            return e.what();
        }
        return run(change);
    }

    // The copy rewritten in place for the program, with the platform's line end.
    static std::string rewrite(const fs::path& copy) {
        Change change;
        change.replace(
            copy, rewriteConfigText(read(copy), "/cartes/avr", "/applis/Blink", nativeLineEnd()));
        return run(change);
    }

    // The copy published over the IDE's file in folder, what that file holds kept first.
    static std::string publish(const fs::path& copy, const fs::path& folder) {
        Change change;
        try {
            const KeepPlan keep = planKeep(folder / copy.filename(), "", str(copy.filename()));
            change.keepIdeFile(keep, read(copy));
            change.publish(keep, read(copy), permissionsOf(copy));
        } catch (const FileError& e) {
            return std::string("Erreur : ") + e.what();
        }
        return run(change);
    }

    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(folder))
            all.push_back(str(e.path().filename()));
        std::sort(all.begin(), all.end());
        return all;
    }

    // Every entry below the temporary folder, with its contents for files.
    std::set<std::pair<std::string, std::string>> snapshot() const {
        std::set<std::pair<std::string, std::string>> all;
        for (const auto& e : fs::recursive_directory_iterator(root_)) {
            const bool file = e.is_regular_file() && !e.is_symlink();
            all.emplace(str(e.path()), file ? read(e.path()) : std::string("<>"));
        }
        return all;
    }

    test::TempFolder tmp_;
    fs::path root_, ide_, prog_;
};

TEST_F(ConfigFiles, CopyRewritePublishMakesTheProgramsConfigurationTheIdes) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    ASSERT_EQ(copyInto(ideFile, prog_, "arduino-cli.yaml"), "");
    const fs::path copy = prog_ / "arduino-cli.yaml";
    EXPECT_EQ(read(copy), kConfig);
    ASSERT_EQ(rewrite(copy), "");
    EXPECT_EQ(read(copy), kRewrittenHere);
    EXPECT_EQ(read(ideFile), kConfig); // the IDE's file is not rewritten in place
    ASSERT_EQ(publish(copy, ide_), "");
    EXPECT_EQ(read(ideFile), kRewrittenHere);
    ASSERT_EQ(publish(copy, ide_), "");
    EXPECT_EQ(read(ideFile), read(copy));
    // Beside each file, nothing but the backup of the bytes it held before: no
    // temporary file, and the second publication kept nothing again.
    EXPECT_EQ(names(ide_), (std::vector<std::string>{"arduino-cli.yaml", kBackup}));
    EXPECT_EQ(read(ide_ / kBackup), kConfig);
    EXPECT_EQ(names(prog_), (std::vector<std::string>{"arduino-cli.yaml", kBackup}));
    EXPECT_EQ(read(prog_ / kBackup), kConfig);
}

TEST_F(ConfigFiles, PermissionBitsTravelWithTheCopyButNotOverTheIdesFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps no permission bits, only a read-only attribute";
#endif
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    fs::permissions(ideFile,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(copyInto(ideFile, prog_, "arduino-cli.yaml"), "");
    const fs::path copy = prog_ / "arduino-cli.yaml";
    EXPECT_EQ(fs::status(copy).permissions(), fs::status(ideFile).permissions());
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(rewrite(copy), "");
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The IDE's file keeps its own bits; a new one takes the copy's.
    ASSERT_EQ(publish(copy, ide_), "");
    EXPECT_EQ(read(ideFile), kRewritten);
    EXPECT_EQ(fs::status(ideFile).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove(ideFile);
    ASSERT_EQ(publish(copy, ide_), "");
    EXPECT_EQ(fs::status(ideFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConfigFiles, LinksStayLinksAndTheFileTheyNameIsReplaced) {
    ORVELIN_NEEDS_LINKS();
    const fs::path real = root_ / "real" / "arduino-cli.yaml";
    fs::create_directories(real.parent_path());
    write(real, kConfig);
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    fs::create_symlink(real, ideFile);
    const fs::path copy = prog_ / "arduino-cli.yaml";
    fs::create_symlink("../../real/arduino-cli.yaml", copy); // a relative link
    ASSERT_EQ(rewrite(copy), "");
    EXPECT_TRUE(fs::is_symlink(copy));
    EXPECT_EQ(read(real), kRewrittenHere);
    write(real, kConfig);
    fs::remove(copy);
    write(copy, kRewritten);
    ASSERT_EQ(publish(copy, ide_), "");
    EXPECT_TRUE(fs::is_symlink(ideFile));
    EXPECT_EQ(read(real), kRewritten);
}

TEST_F(ConfigFiles, RewriteUsesThePlatformsLineEnd) {
    const fs::path file = prog_ / "arduino-cli.yaml";
    write(file, kConfig);
    ASSERT_EQ(rewrite(file), "");
    EXPECT_EQ(read(file), kRewrittenHere);
}

TEST_F(ConfigFiles, PublishingNeedsAnExistingFolder) {
    const fs::path copy = prog_ / "arduino-cli.yaml";
    write(copy, kRewritten);
    write(root_ / "a-file", "x");
    // A folder that is not there is refused by the plan (the write's own reason); on
    // Windows, where the plan knows only a file's read-only mark beforehand, by the write,
    // which makes nothing. A file in its place lets the plan through, and the write then
    // fails, making nothing.
    const struct {
        fs::path folder;
        std::string message;
    } cases[] = {
#ifdef _WIN32
        {root_ / "missing",
         "publication impossible : le dossier « " + str(root_ / "missing") + " » n'existe pas"},
#else
        {root_ / "missing", "Erreur : la configuration de l'IDE « " +
                                str(root_ / "missing" / "arduino-cli.yaml") +
                                " » ne peut pas être remplacée : "},
#endif
        {root_ / "a-file",
         "publication impossible : le dossier « " + str(root_ / "a-file") + " » n'existe pas"},
    };
    for (const auto& c : cases) {
        const auto before = snapshot();
        const std::string refused = publish(copy, c.folder);
        EXPECT_TRUE(refused.starts_with(c.message)) << refused;
        EXPECT_EQ(snapshot(), before);
    }
    // Gone between the plan and the write: the write fails, and nothing is made.
    const fs::path gone = root_ / "gone";
    fs::create_directories(gone);
    const KeepPlan keep = planKeep(gone / "arduino-cli.yaml", "", "arduino-cli.yaml");
    Change change;
    change.keepIdeFile(keep, kRewritten);
    change.publish(keep, kRewritten, permissionsOf(copy));
    ASSERT_EQ(checkChange(change), "");
    fs::remove(gone);
    const auto before = snapshot();
    Journal journal;
    try {
        applyChange(change, journal, when());
        ADD_FAILURE() << "published into a folder that is gone";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "publication impossible : le dossier « " + str(gone) + " » n'existe pas");
    }
    EXPECT_TRUE(journal.revert().empty());
    EXPECT_EQ(snapshot(), before);
    // No folder named at all: the reopening refuses before any change.
    ReopenRequest r{str(copy),
                    "",
                    str(prog_ / "Docs"),
                    str(prog_),
                    str(root_ / "applis"),
                    "",
                    str(root_ / "no-ide")};
    const ReopenOutcome outcome = reopenProgram(r);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.message, "Erreur : publication impossible : le dossier «  » n'existe pas");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ConfigFiles, FailedWritesLeaveEveryFileAsItWas) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    // A folder stands where the IDE's file must go.
    const fs::path copy = prog_ / "arduino-cli.yaml";
    write(copy, kRewritten);
    fs::create_directories(root_ / "other" / "arduino-cli.yaml");
    auto before = snapshot();
    EXPECT_NE(publish(copy, root_ / "other"), "");
    EXPECT_EQ(snapshot(), before);
    // The program folder is a regular file.
    write(root_ / "applis" / "notafolder", "x");
    before = snapshot();
    EXPECT_NE(copyInto(ideFile, root_ / "applis" / "notafolder", "arduino-cli.yaml"), "");
    EXPECT_NE(copyInto(root_ / "missing.yaml", prog_, "x.yaml"), "");
    EXPECT_EQ(snapshot(), before);
    // A write cut short (a file-size limit stops root too) keeps the file whole, under a
    // name as long as a name may be.
    const fs::path longName = prog_ / (std::string(250, 'n') + ".yaml");
    std::ofstream(longName, std::ios::binary) << kConfig;
    before = snapshot();
#ifndef _WIN32 // Windows has no limit on a file's size to cut a write short with
    {
        test::FileSizeLimit limit(10);
        EXPECT_THROW(writeFileAtomic(longName, kRewritten), FileError);
    }
    EXPECT_EQ(snapshot(), before);
#endif
    // The engine does not replace it: no backup name beside it would fit.
    EXPECT_NE(rewrite(longName), "");
    EXPECT_EQ(snapshot(), before);
    // Written without the engine, the same name takes its new text: the temporary name
    // is short.
    writeFileAtomic(longName, kRewritten);
    EXPECT_NE(snapshot(), before);
}

TEST_F(ConfigFiles, CopyNameMustBeAPlainFileName) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    fs::create_directories(root_ / "cartes" / "Uno");
    const auto before = snapshot();
    for (const char* name : {"", ".", "..", "../escape.yaml", "sub/arduino-cli.yaml"}) {
        CreationRequest r;
        r.selection = "Uno";
        r.CartesPath = str(root_ / "cartes");
        r.RepertApplis = str(root_ / "applis");
        r.NomProg = "Nouveau";
        r.YamlFile = str(ideFile);
        r.YamlPath = str(ide_);
        r.YamlName = name;
        r.PathExe = test::textOf(test::ideStandIn());
        r.Datjour = "16/12/2026";
        const CreationPlan plan = planCreation(r);
        EXPECT_EQ(plan.ErrMsg,
                  "Erreur : nom de fichier de configuration invalide « " + std::string(name) + " »")
            << name;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ConfigFiles, ReadOnlyCopyIsNotRewritten) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    fs::permissions(ideFile, fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(copyInto(ideFile, prog_, "arduino-cli.yaml"), "");
    const fs::path copy = prog_ / "arduino-cli.yaml";
    const auto before = snapshot();
    EXPECT_EQ(rewrite(copy),
              "Erreur : la configuration du programme « " + str(copy) + " » est en lecture seule");
    EXPECT_EQ(snapshot(), before);
}

struct Refusal {
    const char* file;
    const char* message;
};

std::ostream& operator<<(std::ostream& os, const Refusal& r) {
    return os << r.file;
}

class Refusals : public ConfigFiles, public ::testing::WithParamInterface<Refusal> {};

const Refusal kRefusals[] = {
    Refusal{"not_utf8.yaml", "texte non UTF-8 (ligne 2, colonne 12)"},
    Refusal{"utf16.yaml", "texte non UTF-8 (ligne 1, colonne 1)"},
    Refusal{"control_character.yaml", "caractère de contrôle interdit (ligne 2, colonne 10)"},
    Refusal{"unclosed_list.yaml", "« , » ou « ] » attendu (ligne 3, colonne 7)"},
    Refusal{"bad_indentation.yaml", "YAML invalide : clé attendue (ligne 3, colonne 3)"},
    Refusal{"bad_escape.yaml", "séquence d'échappement inconnue (ligne 3, colonne 11)"},
    Refusal{"two_documents.yaml", "plusieurs documents YAML (ligne 3, colonne 1)"},
    Refusal{"empty.yaml", "aucun document YAML"},
    Refusal{"comments_only.yaml", "aucun document YAML"},
    Refusal{"root_list.yaml", "n'est pas un dictionnaire YAML (ligne 1, colonne 1)"},
    Refusal{"root_text.yaml", "n'est pas un dictionnaire YAML (ligne 1, colonne 1)"},
    Refusal{"no_directories.yaml", "entrée « directories » absente"},
    Refusal{"directories_text.yaml",
            "« directories » n'est pas un dictionnaire (ligne 1, colonne 14)"},
    Refusal{"directories_empty.yaml",
            "« directories » n'est pas un dictionnaire (ligne 1, colonne 13)"},
    Refusal{"tag_binary.yaml", "étiquette non prise en charge « !!binary » (ligne 3, colonne 7)"},
    Refusal{"tag_python.yaml", "« !!python/object/apply:os.system » (ligne 2, colonne 9)"},
    Refusal{"tag_local.yaml", "étiquette non prise en charge « !secret » (ligne 3, colonne 9)"},
    Refusal{"tag_bad_int.yaml", "« fifty » invalide pour « !!int » (ligne 4, colonne 9)"},
    Refusal{"undefined_alias.yaml", "« *missing » sans ancre (ligne 2, colonne 9)"},
    Refusal{"recursive_alias.yaml", "« *d » à l'intérieur de ce qu'il nomme (ligne 3, colonne 9)"},
    Refusal{"complex_key.yaml", "liste ou dictionnaire non prise en charge (ligne 3, colonne 3)"},
    Refusal{"bad_merge.yaml",
            "dictionnaire ou liste de dictionnaires attendu (ligne 2, colonne 3)"},
};

// A copy made of the IDE's file, then the plan of its reopening, which reads and
// rewrites it and refuses: the copy stays as copied and the IDE's file is untouched.
TEST_P(Refusals, LeaveEveryFileAsItWas) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    const fs::path source = test::dataFolder() / "yaml" / "refuse" / GetParam().file;
    write(ideFile, read(source));
    ASSERT_EQ(copyInto(ideFile, prog_, "arduino-cli.yaml"), "");
    const fs::path copy = prog_ / "arduino-cli.yaml";
    const auto before = snapshot();
    const ReopenPlan plan = planReopen(
        {str(copy), str(ide_), str(prog_ / "Docs"), str(prog_), str(root_ / "applis"), "", ""});
    EXPECT_NE(plan.ErrMsg.find(GetParam().message), std::string::npos) << plan.ErrMsg;
    EXPECT_NE(plan.ErrMsg.find(str(copy)), std::string::npos) << plan.ErrMsg;
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(read(copy), read(source));
    EXPECT_EQ(read(ideFile), read(source));
}

INSTANTIATE_TEST_SUITE_P(Files, Refusals, ::testing::ValuesIn(kRefusals), [](const auto& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
});

TEST(RefusalFiles, EveryFileHasACase) {
    for (const auto& e : fs::directory_iterator(test::dataFolder() / "yaml" / "refuse")) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(std::any_of(std::begin(kRefusals), std::end(kRefusals), [&](const Refusal& r) {
            return name == r.file;
        })) << name;
    }
}

TEST(RewriteText, DeepNestingInAFileIsRefused) {
    const std::string text = "directories: {data: x}\nx: " + std::string(100'000, '[') +
                             std::string(100'000, ']') + "\n";
    EXPECT_THROW(rewriteConfigText(text, "/d", "/u", "\n"), ConfigError);
}

TEST(RewriteText, FoldersThatAreNotUtf8AreRefused) {
    EXPECT_THROW(rewriteConfigText("directories: {}\n", "/caf\xE9", "/u", "\n"), ConfigError);
}

TEST(RewriteText, DirectoriesGainMissingEntries) {
    EXPECT_EQ(rewriteConfigText("directories: {downloads: /s}\n", "/d", "/u", "\n"),
              "directories:\n  data: /d\n  downloads: /s\n  user: /u\n");
    EXPECT_EQ(rewriteConfigText("directories: {}\n", "/d", "/u", "\n"),
              "directories:\n  data: /d\n  user: /u\n");
}

TEST(RewriteText, FolderTextsThatLookTypedStayTexts) {
    // A folder named like a number, a boolean or with a colon and space is quoted.
    EXPECT_EQ(rewriteConfigText("directories: {}\n", "2024", "no", "\n"),
              "directories:\n  data: '2024'\n  user: 'no'\n");
    EXPECT_EQ(rewriteConfigText("directories: {}\n", "C:\\a: b", "#x", "\n"),
              "directories:\n  data: 'C:\\a: b'\n  user: '#x'\n");
}

} // namespace
