// The change engine on its own: what its plan refuses before any write, what an applied
// change keeps of the bytes it writes over (the newest backup, made once for the same
// bytes), and that a failure at any write of a change, taken back from its journal,
// leaves the disk as it was. Real files in a fresh world each.

#include "support/CoreSupport.h"
#include "workspace/change/Change.h"
#include "workspace/change/Keep.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Journal.h"
#include "workspace/files/Paths.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// A stamp of December 2026.
std::tm stamp(int day, int hour, int minute, int second) {
    return test::localTime(2026, 12, day, hour, minute, second);
}

const std::tm kWhen = stamp(16, 10, 0, 0);

// A fresh world and the engine's two steps, as an operation takes them.
class Engine : public ::testing::Test {
public:
    void TearDown() override { faultinjection::failChange(0); }

    fs::path at(const std::string& relative) const { return world.at(relative); }
    // The path as the engine shows it, in the system's form.
    std::string shown(const std::string& relative) const {
        return test::systemForm(world.text(relative));
    }
    void put(const std::string& relative, const std::string& bytes) const {
        world.makeFile(relative, bytes);
    }
    std::string bytesAt(const std::string& relative) const {
        std::error_code ec;
        return fs::is_regular_file(at(relative), ec) ? readFileBytes(at(relative))
                                                     : std::string("<absent>");
    }
    void link(const std::string& target, const std::string& relative) const {
        fs::create_symlink(at(target), at(relative));
    }
    void readOnly(const std::string& relative) const {
        fs::permissions(at(relative), fs::perms::owner_read | fs::perms::group_read);
    }
    std::map<std::string, std::string> snapshot() const { return test::treeSnapshot(world.root()); }

    // Applies the change with a journal held in memory; a failure takes it back and is
    // returned. "" when every effect was made.
    std::string apply(const Change& change, const std::tm& when = kWhen) {
        Journal journal;
        try {
            kept = applyChange(change, journal, when);
        } catch (const std::exception& e) {
            left = journal.revert();
            return e.what();
        }
        return {};
    }

    test::World world;
    KeepOutcome kept;
    std::vector<std::string> left;
};

// Each refusal is given by the plan alone, before anything is written.
struct Refusal {
    const char* what;
    std::function<Change(const Engine&)> arrange;
    std::function<std::string(const Engine&)> message; // "" when the plan holds
    bool links = false;                                // it makes a symbolic link
};

class EngineRefusals : public Engine, public ::testing::WithParamInterface<Refusal> {};

std::string sameFile(const std::string& first, const std::string& second) {
    return "Erreur : « " + first + " » et « " + second +
           " » sont le même fichier (l'un est un lien vers l'autre) : chaque programme et "
           "l'IDE ont besoin d'un fichier de configuration à eux, remplacer le lien par une "
           "copie";
}

KeepPlan ideKeep(const Engine& t, const std::string& relative) {
    return planKeep(t.at(relative), "", "arduino-cli.yaml");
}

const Refusal kRefusals[] = {
    {"a program's copy that is a folder",
     [](const Engine& t) {
         fs::create_directories(t.at("prog/arduino-cli.yaml"));
         Change c;
         c.replace(t.at("prog/arduino-cli.yaml"), "new\n");
         return c;
     },
     [](const Engine& t) {
         return "Erreur : la configuration du programme « " + t.shown("prog/arduino-cli.yaml") +
                " » n'est pas un fichier";
     }},
    {"a read-only program's copy",
     [](const Engine& t) {
         t.put("prog/arduino-cli.yaml", "old\n");
         t.readOnly("prog/arduino-cli.yaml");
         Change c;
         c.replace(t.at("prog/arduino-cli.yaml"), "new\n");
         return c;
     },
     [](const Engine& t) {
         return "Erreur : la configuration du programme « " + t.shown("prog/arduino-cli.yaml") +
                " » est en lecture seule";
     }},
    {"a read-only program's copy given the bytes it holds",
     [](const Engine& t) {
         t.put("prog/arduino-cli.yaml", "same\n");
         t.readOnly("prog/arduino-cli.yaml");
         Change c;
         c.replace(t.at("prog/arduino-cli.yaml"), "same\n");
         return c;
     },
     [](const Engine&) { return std::string(); }},
    {"another file that is a folder",
     [](const Engine& t) {
         fs::create_directories(t.at("notes.txt"));
         Change c;
         c.replaceFile(t.at("notes.txt"), "new\n");
         return c;
     },
     [](const Engine& t) {
         return "Erreur : le fichier « " + t.shown("notes.txt") + " » n'est pas un fichier";
     }},
    {"another read-only file",
     [](const Engine& t) {
         t.put("notes.txt", "old\n");
         t.readOnly("notes.txt");
         Change c;
         c.replaceFile(t.at("notes.txt"), "new\n");
         return c;
     },
     [](const Engine& t) {
         return "Erreur : le fichier « " + t.shown("notes.txt") + " » est en lecture seule";
     }},
    {"a read-only IDE file",
     [](const Engine& t) {
         t.put("ide/arduino-cli.yaml", "old\n");
         t.readOnly("ide/arduino-cli.yaml");
         Change c;
         c.publish(ideKeep(t, "ide/arduino-cli.yaml"), "new\n", fs::perms::owner_all);
         return c;
     },
     [](const Engine& t) {
         return "Erreur : la configuration de l'IDE « " + t.shown("ide/arduino-cli.yaml") +
                " » est en lecture seule";
     }},
    {"an IDE file that is a folder",
     [](const Engine& t) {
         fs::create_directories(t.at("ide/arduino-cli.yaml"));
         Change c;
         c.publish({t.at("ide/arduino-cli.yaml"), std::nullopt, std::nullopt}, "new\n",
                   fs::perms::owner_all);
         return c;
     },
     [](const Engine& t) {
         return "Erreur : la configuration de l'IDE « " + t.shown("ide/arduino-cli.yaml") +
                " » ne peut pas être remplacée : c'est un dossier";
     }},
    {"a new file named as long as a name may be",
     [](const Engine& t) {
         Change c;
         c.writeNew(t.at("prog/" + std::string(300, 'n')), "new\n");
         return c;
     },
     [](const Engine&) { return std::string("<any>"); }},
    {"a file linked to another file the change replaces",
     [](const Engine& t) {
         t.put("notes.txt", "old\n");
         t.link("notes.txt", "lien.txt");
         Change c;
         c.replaceFile(t.at("notes.txt"), "new\n");
         c.replaceFile(t.at("lien.txt"), "other\n");
         return c;
     },
     [](const Engine& t) { return sameFile(t.shown("notes.txt"), t.shown("lien.txt")); }, true},
    {"a program's copy that is a link to the IDE's file",
     [](const Engine& t) {
         t.put("ide/arduino-cli.yaml", "ide\n");
         fs::create_directories(t.at("prog"));
         t.link("ide/arduino-cli.yaml", "prog/arduino-cli.yaml");
         const KeepPlan keep = ideKeep(t, "ide/arduino-cli.yaml");
         Change c;
         c.keepIdeFile(keep, "new\n");
         c.replace(t.at("prog/arduino-cli.yaml"), "new\n");
         c.publish(keep, "new\n", fs::perms::owner_all);
         return c;
     },
     [](const Engine& t) {
         return sameFile(t.shown("prog/arduino-cli.yaml"), t.shown("ide/arduino-cli.yaml"));
     },
     true},
    {"a new file made where the IDE's file leads",
     [](const Engine& t) {
         fs::create_directories(t.at("prog"));
         fs::create_directories(t.at("ide"));
         t.link("prog/arduino-cli.yaml", "ide/arduino-cli.yaml"); // dangling until made
         Change c;
         c.writeNew(t.at("prog/arduino-cli.yaml"), "new\n");
         c.publish({t.at("ide/arduino-cli.yaml"), std::nullopt, std::nullopt}, "new\n",
                   fs::perms::owner_all);
         return c;
     },
     [](const Engine& t) {
         return sameFile(t.shown("prog/arduino-cli.yaml"), t.shown("ide/arduino-cli.yaml"));
     },
     true},
    {"the owner's copy kept into, then replaced: written twice on purpose",
     [](const Engine& t) {
         fs::create_directories(t.at("Applis/ProgA"));
         const std::string config =
             "directories:\n  data: /cartes/avr\n  user: " + t.shown("Applis/ProgA") + "\n";
         t.put("Applis/ProgA/arduino-cli.yaml", config);
         t.put("ide/arduino-cli.yaml", config + "locale: de\n");
         const KeepPlan keep =
             planKeep(t.at("ide/arduino-cli.yaml"), t.shown("Applis"), "arduino-cli.yaml");
         Change c;
         c.keepIdeFile(keep, config);
         c.replace(t.at("Applis/ProgA/arduino-cli.yaml"), config);
         c.publish(keep, config, fs::perms::owner_all);
         return c;
     },
     [](const Engine&) { return std::string(); }},
};

TEST_P(EngineRefusals, AreGivenBeforeAnyWrite) {
    const Refusal& r = GetParam();
    if (r.links)
        ORVELIN_NEEDS_LINKS();
    const Change change = r.arrange(*this);
    const auto before = snapshot();
    const std::string refused = checkChange(change);
    const std::string expected = r.message(*this);
    if (expected == "<any>")
        EXPECT_NE(refused, "");
    else
        EXPECT_EQ(refused, expected);
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return test::caseName(info.param.what); });

// A change of every kind but the icon: folders and a new file, a program's copy replaced,
// the IDE's file kept into its owner's copy then published over.
class EngineWhole : public Engine {
protected:
    void SetUp() override {
        fs::create_directories(at("Applis/ProgA"));
        fs::create_directories(at("Applis/ProgB"));
        copyA = "directories:\n  data: /cartes/avr\n  user: " + shown("Applis/ProgA") + "\n";
        copyB = "directories:\n  data: /cartes/esp32\n  user: " + shown("Applis/ProgB") + "\n";
        put("Applis/ProgA/arduino-cli.yaml", copyA);
        put("Applis/ProgB/arduino-cli.yaml", copyB);
        put("ide/arduino-cli.yaml", copyA + "locale: de\n");
    }

    Change change() const {
        const KeepPlan keep =
            planKeep(at("ide/arduino-cli.yaml"), shown("Applis"), "arduino-cli.yaml");
        Change c;
        c.makeFolders(shown("Applis/ProgB/Docs/Notes"));
        c.writeNew(at("Applis/ProgB/Docs/Notes/lisez-moi.txt"), "notes\n");
        c.keepIdeFile(keep, copyB + "locale: fr\n");
        c.replace(at("Applis/ProgB/arduino-cli.yaml"), copyB + "locale: fr\n");
        c.publish(keep, copyB + "locale: fr\n", fs::perms::owner_read | fs::perms::owner_write);
        return c;
    }

    std::string copyA, copyB;
};

TEST_F(EngineWhole, MakesEveryEffectAndLosesNoBytes) {
    const Change c = change();
    ASSERT_EQ(checkChange(c), "");
    ASSERT_EQ(apply(c), "");
    const std::string backup = ".sauvegarde-20261216-100000";
    EXPECT_EQ(bytesAt("Applis/ProgB/Docs/Notes/lisez-moi.txt"), "notes\n");
    EXPECT_EQ(bytesAt("ide/arduino-cli.yaml"), copyB + "locale: fr\n");
    EXPECT_EQ(bytesAt("Applis/ProgB/arduino-cli.yaml"), copyB + "locale: fr\n");
    EXPECT_EQ(bytesAt("Applis/ProgB/arduino-cli.yaml" + backup), copyB);
    // The IDE's bytes went into A's copy, A's earlier bytes beside it.
    EXPECT_EQ(kept.kind, KeepOutcome::Kind::IntoProgram);
    EXPECT_EQ(bytesAt("Applis/ProgA/arduino-cli.yaml"), copyA + "locale: de\n");
    EXPECT_EQ(bytesAt("Applis/ProgA/arduino-cli.yaml" + backup), copyA);
    EXPECT_EQ(bytesAt("ide/arduino-cli.yaml" + backup), "<absent>");
}

// Every write of the change made to fail in turn: each time the journal takes back what
// was made, and the disk is as it was, names, bits and bytes.
TEST_F(EngineWhole, AFailureAtAnyWriteLeavesTheDiskAsBefore) {
    const auto before = snapshot();
    const Change c = change();
    ASSERT_EQ(checkChange(c), "");
    // How many writes the whole change makes: counted on a run its journal takes back.
    int writes = 0;
    {
        faultinjection::failChange(0);
        Journal journal;
        applyChange(c, journal, kWhen);
        writes = faultinjection::changesCounted();
        EXPECT_TRUE(journal.revert().empty());
    }
    ASSERT_GT(writes, 5);
    const auto start = snapshot();
    ASSERT_EQ(start, before) << test::snapshotDifference(before, start);

    for (int n = 1; n <= writes; ++n) {
        faultinjection::failChange(n);
        const std::string failed = apply(c);
        faultinjection::failChange(0);
        EXPECT_NE(failed, "") << "write " << n;
        EXPECT_TRUE(left.empty()) << "write " << n;
        const auto after = snapshot();
        EXPECT_EQ(after, before) << "write " << n << "\n"
                                 << test::snapshotDifference(before, after);
    }
    // One more than it makes: the change is made whole.
    faultinjection::failChange(writes + 1);
    EXPECT_EQ(apply(c), "");
    EXPECT_EQ(bytesAt("ide/arduino-cli.yaml"), copyB + "locale: fr\n");
}

// The newest backup is the state before the last change: a backup is made unless the
// newest one beside the file holds the same bytes, an older one holding them is not
// enough, and each new one comes last in name order.
TEST_F(Engine, KeepsEarlierBytesOnceInTheNewestBackup) {
    const std::string base = "notes.txt.sauvegarde-";
    const auto replace = [&](const std::string& bytes, const std::tm& when) {
        Change c;
        c.replaceFile(at("notes.txt"), bytes);
        EXPECT_EQ(checkChange(c), "");
        return apply(c, when);
    };
    put("notes.txt", "v1\n");
    ASSERT_EQ(replace("v2\n", kWhen), "");
    EXPECT_EQ(bytesAt("notes.txt"), "v2\n");
    EXPECT_EQ(bytesAt(base + "20261216-100000"), "v1\n");

    // Back to v1 in the same second: v2 gets the next name, a second later.
    ASSERT_EQ(replace("v1\n", kWhen), "");
    EXPECT_EQ(bytesAt(base + "20261216-100001"), "v2\n");
    const auto newest = newestBackup(at("notes.txt"));
    ASSERT_TRUE(newest);
    EXPECT_EQ(test::slashed(fromFsPath(*newest)), world.text(base + "20261216-100001"));

    // v1 is in an older backup only: kept again, since the newest holds v2.
    ASSERT_EQ(replace("v3\n", stamp(17, 9, 0, 0)), "");
    EXPECT_EQ(bytesAt(base + "20261217-090000"), "v1\n");

    // The newest holding the file's bytes already: no backup more.
    put("notes.txt", "v1\n");
    const auto withV1 = snapshot();
    ASSERT_EQ(replace("v4\n", stamp(18, 9, 0, 0)), "");
    EXPECT_EQ(bytesAt("notes.txt"), "v4\n");
    EXPECT_EQ(bytesAt(base + "20261218-090000"), "<absent>");
    auto after = snapshot();
    after.erase("notes.txt");
    auto expected = withV1;
    expected.erase("notes.txt");
    EXPECT_EQ(after, expected) << test::snapshotDifference(expected, after);

    // The same bytes given again: nothing written at all.
    const auto unchanged = snapshot();
    ASSERT_EQ(replace("v4\n", stamp(19, 9, 0, 0)), "");
    EXPECT_EQ(snapshot(), unchanged);
}

TEST_F(Engine, TheNewestBackupIsTheLastByStampThenNumber) {
    const struct {
        const char* what;
        std::vector<std::string> entries;
        const char* newest; // nullptr: none
    } cases[] = {
        {"none", {}, nullptr},
        {"by stamp", {"20261216-100000", "20261215-235959", "20251231-000000"}, "20261216-100000"},
        {"by number, as a number",
         {"20261216-100000-9", "20261216-100000-10", "20261216-100000"},
         "20261216-100000-10"},
        {"the first of a stamp has no number",
         {"20261216-100000", "20261216-095959-3"},
         "20261216-100000"},
        {"other names are no backups",
         {"20261216-100000", "20261216-10000", "20261216-100000-", "20261216_100000",
          "2026121x-100000", "20261216-100000-12345678", "20261216-100000.old"},
         "20261216-100000"},
    };
    for (const auto& c : cases) {
        const test::TempFolder fresh;
        const fs::path folder = fresh.path() / "f";
        fs::create_directories(folder);
        writeFileNew(folder / "notes.txt", "x");
        for (const std::string& e : c.entries)
            writeFileNew(folder / ("notes.txt.sauvegarde-" + e), e);
        // A folder at a backup's name is not one.
        fs::create_directories(folder / "notes.txt.sauvegarde-20991231-235959");
        const auto newest = newestBackup(folder / "notes.txt");
        if (!c.newest) {
            EXPECT_FALSE(newest) << c.what;
            continue;
        }
        ASSERT_TRUE(newest) << c.what;
        EXPECT_EQ(fromFsPath(newest->filename()), std::string("notes.txt.sauvegarde-") + c.newest)
            << c.what;
    }
}

TEST(BackupNames, AreReadAsTheyAreWritten) {
    const struct {
        int n;
        const char* name;
    } cases[] = {
        {1, "cfg.yaml.sauvegarde-20261025-023000"},
        {2, "cfg.yaml.sauvegarde-20261025-023000-2"},
        {1000, "cfg.yaml.sauvegarde-20261025-023000-1000"},
    };
    const std::tm when = test::localTime(2026, 10, 25, 2, 30, 0);
    for (const auto& c : cases) {
        EXPECT_EQ(backupName("cfg.yaml", when, c.n), c.name);
        const auto order = backupNameOrder(c.name, "cfg.yaml");
        ASSERT_TRUE(order) << c.name;
        EXPECT_EQ(order->first, "20261025-023000") << c.name;
        EXPECT_EQ(order->second, c.n) << c.name;
        EXPECT_FALSE(backupNameOrder(c.name, "cfg.yml")) << "another file's backup";
    }
    // The plan measures the longest name a backup may take.
    EXPECT_EQ(longestBackupName("cfg.yaml").size(),
              std::string("cfg.yaml.sauvegarde-20261025-023000-1000").size());
}

} // namespace
