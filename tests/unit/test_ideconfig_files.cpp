// The three operations on configuration files: the program's copy, its rewrite and
// its publication over the IDE's file; and the refusals, which leave every file as it
// was.

#include "support/TestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/config/IdeConfig.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace orvelin;

namespace {

const std::string kConfig = "directories:\n  data: /old/data\n  user: /old/user\n"
                            "daemon:\n  port: \"50051\"\n";
const std::string kRewritten = "daemon:\n  port: '50051'\ndirectories:\n  data: /cartes/avr\n"
                               "  user: /applis/Blink\n";

class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        root_ = fs::path(tmp_.path().toStdString());
        ide_ = root_ / "ide";
        prog_ = root_ / "applis" / "Blink";
        fs::create_directories(ide_);
        fs::create_directories(prog_);
    }

    static void write(const fs::path& p, const std::string& bytes) { writeFileAtomic(p, bytes); }
    static std::string read(const fs::path& p) { return readFileBytes(p); }
    static std::string str(const fs::path& p) { return fromFsPath(p); }

    // Every entry below the temporary folder, with its contents for files.
    std::set<std::pair<std::string, std::string>> snapshot() const {
        std::set<std::pair<std::string, std::string>> all;
        for (const auto& e : fs::recursive_directory_iterator(root_)) {
            const bool file = e.is_regular_file() && !e.is_symlink();
            all.emplace(str(e.path()), file ? read(e.path()) : std::string("<>"));
        }
        return all;
    }

    QTemporaryDir tmp_;
    fs::path root_, ide_, prog_;
};

TEST_F(ConfigFiles, CopyRewritePublishMakesTheProgramsConfigurationTheIdes) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    makeProgramCopy(str(ideFile), str(prog_), "arduino-cli.yaml");
    const fs::path copy = prog_ / "arduino-cli.yaml";
    EXPECT_EQ(read(copy), kConfig);
    rewriteConfigFile(str(copy), "/cartes/avr", "/applis/Blink");
    EXPECT_EQ(read(copy), kRewritten);
    EXPECT_EQ(read(ideFile), kConfig); // the IDE's file is not rewritten in place
    publishConfig(str(copy), str(ide_));
    EXPECT_EQ(read(ideFile), kRewritten);
    publishConfig(str(copy), str(ide_));
    EXPECT_EQ(read(ideFile), read(copy));
    // Nothing is left beside the files.
    EXPECT_EQ(std::distance(fs::directory_iterator(ide_), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(prog_), fs::directory_iterator()), 1);
}

TEST_F(ConfigFiles, PermissionBitsTravelWithTheCopyButNotOverTheIdesFile) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    fs::permissions(ideFile,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    makeProgramCopy(str(ideFile), str(prog_), "arduino-cli.yaml");
    const fs::path copy = prog_ / "arduino-cli.yaml";
    EXPECT_EQ(fs::status(copy).permissions(), fs::status(ideFile).permissions());
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    rewriteConfigFile(str(copy), "/cartes/avr", "/applis/Blink");
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The IDE's file keeps its own bits; a new one takes the copy's.
    publishConfig(str(copy), str(ide_));
    EXPECT_EQ(read(ideFile), kRewritten);
    EXPECT_EQ(fs::status(ideFile).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove(ideFile);
    publishConfig(str(copy), str(ide_));
    EXPECT_EQ(fs::status(ideFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConfigFiles, LinksStayLinksAndTheFileTheyNameIsReplaced) {
    const fs::path real = root_ / "real" / "arduino-cli.yaml";
    fs::create_directories(real.parent_path());
    write(real, kConfig);
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    fs::create_symlink(real, ideFile);
    const fs::path copy = prog_ / "arduino-cli.yaml";
    fs::create_symlink("../../real/arduino-cli.yaml", copy); // a relative link
    rewriteConfigFile(str(copy), "/cartes/avr", "/applis/Blink");
    EXPECT_TRUE(fs::is_symlink(copy));
    EXPECT_EQ(read(real), kRewritten);
    write(real, kConfig);
    fs::remove(copy);
    write(copy, kRewritten);
    publishConfig(str(copy), str(ide_));
    EXPECT_TRUE(fs::is_symlink(ideFile));
    EXPECT_EQ(read(real), kRewritten);
}

TEST_F(ConfigFiles, RewriteUsesThePlatformsLineEnd) {
    const fs::path file = prog_ / "arduino-cli.yaml";
    write(file, kConfig);
    rewriteConfigFile(str(file), "/cartes/avr", "/applis/Blink");
#ifdef _WIN32
    std::string expected;
    for (char c : kRewritten)
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
#else
    const std::string expected = kRewritten;
#endif
    EXPECT_EQ(read(file), expected);
}

TEST_F(ConfigFiles, PublishingNeedsAnExistingFolder) {
    const fs::path copy = prog_ / "arduino-cli.yaml";
    write(copy, kRewritten);
    write(root_ / "a-file", "x");
    for (const fs::path& folder : {root_ / "missing", root_ / "a-file", fs::path()}) {
        const auto before = snapshot();
        try {
            publishConfig(str(copy), str(folder));
            ADD_FAILURE() << "published into " << folder;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("publication impossible"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("n'existe pas"), std::string::npos) << e.what();
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(ConfigFiles, FailedWritesLeaveEveryFileAsItWas) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    // A folder stands where the IDE's file must go.
    const fs::path copy = prog_ / "arduino-cli.yaml";
    write(copy, kRewritten);
    fs::create_directories(root_ / "other" / "arduino-cli.yaml");
    auto before = snapshot();
    EXPECT_THROW(publishConfig(str(copy), str(root_ / "other")), FileError);
    EXPECT_EQ(snapshot(), before);
    // The program folder is a regular file.
    write(root_ / "applis" / "notafolder", "x");
    before = snapshot();
    EXPECT_THROW(
        makeProgramCopy(str(ideFile), str(root_ / "applis" / "notafolder"), "arduino-cli.yaml"),
        FileError);
    EXPECT_THROW(makeProgramCopy(str(root_ / "missing.yaml"), str(prog_), "x.yaml"), FileError);
    EXPECT_EQ(snapshot(), before);
    // A write cut short (a file-size limit stops root too): the rewrite reads the file,
    // then fails to write and keeps it whole, under a name as long as a name may be.
    const fs::path longName = prog_ / (std::string(250, 'n') + ".yaml");
    std::ofstream(longName, std::ios::binary) << kConfig;
    before = snapshot();
    {
        test::FileSizeLimit limit(10);
        EXPECT_THROW(rewriteConfigFile(str(longName), "/cartes/avr", "/applis/Blink"), FileError);
    }
    EXPECT_EQ(snapshot(), before);
    // Without the limit the same name takes its new text: the temporary name is short.
    rewriteConfigFile(str(longName), "/cartes/avr", "/applis/Blink");
    EXPECT_NE(snapshot(), before);
}

TEST_F(ConfigFiles, CopyNameMustBeAPlainFileName) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    const auto before = snapshot();
    for (const char* name : {"", ".", "..", "../escape.yaml", "sub/arduino-cli.yaml"})
        EXPECT_THROW(makeProgramCopy(str(ideFile), str(prog_), name), FileError) << name;
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ConfigFiles, ReadOnlyCopyIsNotRewritten) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    write(ideFile, kConfig);
    fs::permissions(ideFile, fs::perms::owner_read | fs::perms::group_read);
    makeProgramCopy(str(ideFile), str(prog_), "arduino-cli.yaml");
    const fs::path copy = prog_ / "arduino-cli.yaml";
    const auto before = snapshot();
    EXPECT_THROW(rewriteConfigFile(str(copy), "/cartes/avr", "/applis/Blink"), FileError);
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

// The creation path: copy, then rewrite, which refuses; the copy stays as copied and
// the IDE's file is untouched.
TEST_P(Refusals, LeaveEveryFileAsItWas) {
    const fs::path ideFile = ide_ / "arduino-cli.yaml";
    const fs::path source =
        toFsPath(test::dataDir().toStdString()) / "yaml" / "refuse" / GetParam().file;
    write(ideFile, read(source));
    makeProgramCopy(str(ideFile), str(prog_), "arduino-cli.yaml");
    const fs::path copy = prog_ / "arduino-cli.yaml";
    const auto before = snapshot();
    try {
        rewriteConfigFile(str(copy), "/cartes/avr", "/applis/Blink");
        ADD_FAILURE() << "accepted";
    } catch (const ConfigError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
        EXPECT_NE(what.find(str(copy)), std::string::npos) << what;
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(read(copy), read(source));
    EXPECT_EQ(read(ideFile), read(source));
}

INSTANTIATE_TEST_SUITE_P(Files, Refusals, ::testing::ValuesIn(kRefusals), [](const auto& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
});

TEST(RefusalFiles, EveryFileHasACase) {
    for (const auto& e :
         fs::directory_iterator(toFsPath(test::dataDir().toStdString()) / "yaml" / "refuse")) {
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
