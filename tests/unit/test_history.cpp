// A program's history: the differences between two configurations said in French, the
// states read from the backups of the copy and of the IDE's file, putting a state back
// through the change engine, and the clean-up of the backups, hunted for a byte-set it
// loses with seeded random sets of backups.

#include "support/CoreSupport.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/history/History.h"
#include "workspace/yaml/ConfigError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// A path as the messages show it: with "\" on Windows.
std::string shown(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// A configuration as the IDE writes one.
std::string config(const std::string& data, const std::string& user,
                   const std::string& more = "locale: fr\n") {
    // The last component of data is what the history shows as the board version, so /c/V1 reads as
    // V1. Whatever is passed as more lands at the top level after the directories and must bring
    // its own final newline.
    return "board_manager:\n  additional_urls: []\ndirectories:\n  data: " + data +
           "\n  user: " + user + "\n" + more;
}

// ------------------------------------------------------------------ the differences

struct DifferenceCase {
    // Differences read from now to state: they tell what putting the state back would change. A
    // key found only in state is therefore "ajouté", and one found only in now is "retiré".
    const char* description;
    std::string now;
    std::string state;
    std::vector<std::string> expected;
};

class Differences : public testing::TestWithParam<DifferenceCase> {};

TEST_P(Differences, AreSaidInFrenchByTheirYamlPath) {
    const DifferenceCase& c = GetParam();
    EXPECT_EQ(configDifferences(c.now, c.state), c.expected);
}

// Put on both sides of most cases so that the folders add no line of their own to the expected
// differences.
const std::string kDirs = "directories:\n  data: /c/V1\n  user: /a/P\n";

// Lists are compared by how often each item occurs: [a, b, b] against [a] says 2 removed, [a, b]
// against [b, c] says 1 added and 1 removed, and equal counts in another order say "ordre changé".
// A mapping that is wholly new or gone is named once, not key by key. The board version and
// program folder lead the list even when locale comes first in the text.
INSTANTIATE_TEST_SUITE_P(
    History, Differences,
    testing::Values(
        DifferenceCase{"comments and layout are not settings",
                       "# la copie\n" + kDirs + "locale: fr  # langue\n",
                       "directories: {user: /a/P, data: \"/c/V1\"}\n# autre commentaire\n"
                       "locale:   'fr'\n",
                       {}},
        DifferenceCase{"a setting changed", kDirs + "locale: fr\n", kDirs + "locale: de\n",
                       {"locale : fr → de"}},
        DifferenceCase{"a nested setting added and a whole mapping added",
                       kDirs + "sketch:\n  always_export_binaries: false\n",
                       kDirs +
                           "sketch:\n  always_export_binaries: false\n  sort: oui\n"
                           "network:\n  proxy: http://p:8080\n",
                       {"sketch.sort : ajouté (oui)", "network : ajouté (dictionnaire)"}},
        DifferenceCase{"settings removed",
                       kDirs + "updater:\n  enable_notification: true\nlocale: fr\n", kDirs,
                       {"updater : retiré (dictionnaire)", "locale : retiré (fr)"}},
        DifferenceCase{"an address added to the board manager's list",
                       kDirs + "board_manager:\n  additional_urls: [https://a]\n",
                       kDirs + "board_manager:\n  additional_urls:\n    - https://a\n"
                               "    - https://b\n",
                       {"board_manager.additional_urls : 1 adresse ajoutée"}},
        DifferenceCase{"addresses removed, one of them twice",
                       kDirs + "board_manager:\n  additional_urls: [https://a, https://b, "
                               "https://b]\n",
                       kDirs + "board_manager:\n  additional_urls: [https://a]\n",
                       {"board_manager.additional_urls : 2 adresses retirées"}},
        DifferenceCase{"one address for another",
                       kDirs + "board_manager:\n  additional_urls: [https://a, https://b]\n",
                       kDirs + "board_manager:\n  additional_urls: [https://b, https://c]\n",
                       {"board_manager.additional_urls : 1 adresse ajoutée, 1 adresse "
                        "retirée"}},
        DifferenceCase{"the same addresses in another order",
                       kDirs + "board_manager:\n  additional_urls: [https://a, https://b]\n",
                       kDirs + "board_manager:\n  additional_urls: [https://b, https://a]\n",
                       {"board_manager.additional_urls : ordre changé"}},
        DifferenceCase{"any other list counts its items",
                       kDirs + "library:\n  paths: [x]\n",
                       kDirs + "library:\n  paths: [x, y, {z: 1}]\n",
                       {"library.paths : 2 éléments ajoutés"}},
        DifferenceCase{"the board version and the program folder come first",
                       "locale: fr\ndirectories:\n  data: /c/V1\n  user: /a/P\n",
                       "locale: en\ndirectories:\n  data: /c/V2\n  user: /a/Q\n",
                       {"version de carte : V1 → V2",
                        "dossier du programme : " + shown("/a/P") + " → " + shown("/a/Q"),
                        "locale : fr → en"}},
        DifferenceCase{"a value and its kind", kDirs + "daemon:\n  port: [1]\n  debug: ~\n",
                       kDirs + "daemon:\n  port: 50051\n  debug: true\n",
                       {"daemon.port : liste → 50051", "daemon.debug : vide → true"}}),
    [](const auto& info) { return test::caseName(info.param.description); });

TEST(History, DifferencesOfTextsThatAreNotYamlAreRefused) {
    // The first text is valid, so the exception comes from the second alone.
    EXPECT_THROW(configDifferences(kDirs, "a: [b"), ConfigError);
}

// ------------------------------------------------------------------ a program's states

// A world with the program P (its copy on V1) in Applis, the IDE's file in ide/, and
// backups written as the engine names them.
struct ProgramHistory {
    // Members are initialised in the order they are declared, and the ones below call world, so
    // world has to stay first. The request is filled in the constructor's body, once every path it
    // takes exists.
    test::World world;
    std::string cartes = world.makeDir("Cartes");
    std::string applis = world.makeDir("Applis");
    std::string p = world.makeDir("Applis/P");
    std::string q = world.makeDir("Applis/Q");
    std::string ide = world.makeDir("ide");
    fs::path copy = world.at("Applis/P/arduino-cli.yaml");
    fs::path ideFile = world.at("ide/arduino-cli.yaml");
    HistoryRequest request;

    ProgramHistory() {
        test::makeToolStateFolder();
        for (const char* v : {"V1", "V2", "V3"})
            world.makeDir(std::string("Cartes/") + v);
        // Filled by position, so the order here must follow that of HistoryRequest's fields:
        // program folder, name of its configuration, the IDE's file, boards folder, programs
        // folder, IDE executable.
        request = {p, "arduino-cli.yaml", test::textOf(ideFile), cartes, applis,
                   world.ideExecutable()};
    }
    // Naming the version picks the data folder under Cartes, and the user folder decides whose
    // state it is: h.p makes it this program's, h.q another one's.
    std::string on(const char* version, const std::string& user,
                   const std::string& more = "locale: fr\n") const {
        return config(cartes + "/" + version, user, more);
    }
    // Writes beside file a name such as arduino-cli.yaml.sauvegarde-20260101-100000. The stamp is
    // year, month, day, then time; a further -2 marks a second backup of the same second.
    fs::path backup(const fs::path& file, const std::string& stamp,
                    const std::string& bytes) const {
        const fs::path b = file.parent_path() /
                           test::pathOf(test::textOf(file.filename()) + ".sauvegarde-" + stamp);
        test::writeBytes(b, bytes);
        return b;
    }
    // Callers take back() as the newest backup, which holds because the stamps sort by name in
    // order of time.
    std::vector<std::string> backupsOfCopy() const {
        return test::namesIn(copy.parent_path(), "arduino-cli.yaml.sauvegarde-");
    }
    // Whether some backup of the copy holds bytes.
    bool keptBesideCopy(const std::string& bytes) const {
        // Searches by content, since a restore chooses the name of the backup it makes and a test
        // cannot know it beforehand.
        for (const std::string& name : backupsOfCopy())
            if (test::readBytes(copy.parent_path() / test::pathOf(name)) == bytes)
                return true;
        return false;
    }
};

TEST(History, StatesAreTheCopysAndTheIdesOwnNewestFirst) {
    ProgramHistory h;
    const std::string now = h.on("V1", h.p);
    test::writeBytes(h.copy, now);
    // The IDE is on another program and another board here. The expected differences are all
    // against the copy, so this V2 must not show in them.
    test::writeBytes(h.ideFile, h.on("V2", h.q));
    h.backup(h.copy, "20251231-235959", "a: [b\n");
    h.backup(h.copy, "20260101-100000", h.on("V1", h.p, "locale: en\n"));
    h.backup(h.copy, "20260301-120000", h.on("V2", h.p));
    h.backup(h.copy, "20260301-120000-2", h.on("V2", h.p, ""));
    h.backup(h.ideFile, "20260201-090000", h.on("V3", h.p));
    h.backup(h.ideFile, "20260401-000000", h.on("V3", h.q)); // another program's state
    h.backup(h.ideFile, "20260402-000000", "ni: [yaml\n");

    const History history = readHistory(h.request);

    EXPECT_EQ(history.error, "");
    struct Row {
        std::string date, source, version, folder;
        std::vector<std::string> differences;
        bool usable;
        bool operator==(const Row&) const = default;
    };
    // Reduces each state to the fields under test, so that one comparison covers a whole row.
    std::vector<Row> rows;
    for (const HistoryState& s : history.states)
        rows.push_back({s.date, s.sourceText, s.boardVersion, s.programFolder, s.differences,
                        s.usable});
    // Both kinds of backup are merged by date, newest first, and the "-2" backup ranks above the
    // plain one of the same second. The current copy leads and is not usable, being what is
    // already in place. The IDE's two April backups are absent: one belongs to Q, the other cannot
    // be read and so cannot be tied to this program.
    const std::vector<Row> expected{
        {"maintenant", "copie du programme, actuelle", "V1", shown(h.p), {}, false},
        {"01/03/2026 12:00:00 (2)",
         "copie du programme",
         "V2",
         shown(h.p),
         {"version de carte : V1 → V2", "locale : retiré (fr)"},
         true},
        {"01/03/2026 12:00:00", "copie du programme", "V2", shown(h.p),
         {"version de carte : V1 → V2"}, true},
        {"01/02/2026 09:00:00", "configuration de l'IDE", "V3", shown(h.p),
         {"version de carte : V1 → V3"}, true},
        {"01/01/2026 10:00:00", "copie du programme", "V1", shown(h.p),
         {"locale : fr → en"}, true},
    };
    // Five rows plus the unreadable backup of the copy, which is checked apart below. This has to
    // be an ASSERT because the loop indexes rows by the length of expected.
    ASSERT_EQ(rows.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(rows[i] == expected[i]) << "row " << i << ": " << rows[i].date << " | "
                                            << rows[i].version;
    // A backup that cannot be read is listed, and cannot be put back.
    EXPECT_EQ(rows.back().date, "31/12/2025 23:59:59");
    EXPECT_EQ(rows.back().version, "illisible");
    EXPECT_FALSE(rows.back().usable);
    ASSERT_EQ(rows.back().differences.size(), 1u);
    EXPECT_TRUE(rows.back().differences[0].starts_with("illisible : ")) << rows.back().differences[0];
}

TEST(History, AProgramWithoutItsCopyStillShowsItsBackups) {
    ProgramHistory h;
    h.backup(h.copy, "20260101-100000", h.on("V1", h.p));
    // The copy was never written. The error is reported, yet the states are still filled in, so a
    // caller must not take a non-empty error to mean an empty list.
    const History history = readHistory(h.request);
    EXPECT_EQ(history.error, "Erreur : pas de copie de configuration « " +
                                 shown(test::slashed(test::textOf(h.copy))) +
                                 " » dans ce programme");
    // One backup but two states: index 0 still stands for the current copy, so the backup is at
    // index 1. With nothing to compare it to, its differences hold one sentence saying so.
    ASSERT_EQ(history.states.size(), 2u);
    EXPECT_EQ(history.states[1].differences,
              std::vector<std::string>{"comparaison impossible : la copie actuelle est illisible"});
}

// ------------------------------------------------------------------ putting a state back

TEST(History, RestoringTwiceReturnsToWhereOneStarted) {
    ProgramHistory h;
    const std::string start = h.on("V1", h.p);
    const std::string v2 = h.on("V2", h.p);
    const std::string other = h.on("V3", h.q);
    test::writeBytes(h.copy, start);
    test::writeBytes(h.ideFile, other); // another program's: nothing is published
    const fs::path b = h.backup(h.copy, "20260101-100000", v2);

    // A restore first saves the present copy as a new backup, then writes the state's bytes over
    // it. The IDE's file holds Q's configuration, so it must stay as it is and the message says
    // nothing of the IDE.
    const HistoryOutcome first = restoreState(h.request, b);

    EXPECT_TRUE(first.done) << first.message;
    EXPECT_EQ(first.message, "La configuration du programme a repris son état du 01/01/2026 "
                             "10:00:00.");
    EXPECT_EQ(test::readBytes(h.copy), v2);
    EXPECT_EQ(test::readBytes(h.ideFile), other);
    EXPECT_TRUE(h.keptBesideCopy(start));
    EXPECT_EQ(test::readBytes(b), v2); // the state itself stays

    // The newest backup is now the copy before the restore: putting it back returns.
    const History history = readHistory(h.request);
    // Index 0 is the current copy, so the newest backup is at index 1; the ASSERT guards that
    // access.
    ASSERT_GE(history.states.size(), 2u);
    EXPECT_EQ(test::readBytes(history.states[1].file), start);
    const HistoryOutcome second = restoreState(h.request, history.states[1].file);
    EXPECT_TRUE(second.done) << second.message;
    EXPECT_EQ(test::readBytes(h.copy), start);
    EXPECT_TRUE(h.keptBesideCopy(v2));
    EXPECT_EQ(test::readBytes(h.ideFile), other);
}

TEST(History, ACopyThatIsTheIdesConfigurationIsPublishedToo) {
    struct Case {
        const char* description;
        bool ideChangedSince; // a preference saved by the IDE since the last publication
    };
    for (const Case c : {Case{"as published", false}, Case{"the IDE changed it since", true}}) {
        SCOPED_TRACE(c.description);
        ProgramHistory h;
        const std::string start = h.on("V1", h.p);
        // The changed variant differs from the copy by its locale alone. Its user folder is still
        // h.p, so it still counts as this program's configuration, and the restore must write the
        // IDE's file as well.
        const std::string ideNow = c.ideChangedSince ? h.on("V1", h.p, "locale: de\n") : start;
        const std::string v2 = h.on("V2", h.p);
        test::writeBytes(h.copy, start);
        test::writeBytes(h.ideFile, ideNow);
        const fs::path b = h.backup(h.copy, "20260101-100000", v2);

        const HistoryOutcome outcome = restoreState(h.request, b);

        EXPECT_TRUE(outcome.done) << outcome.message;
        EXPECT_EQ(outcome.message, "La configuration du programme a repris son état du "
                                   "01/01/2026 10:00:00, et c'est celle de l'IDE.");
        EXPECT_EQ(test::readBytes(h.copy), v2);
        EXPECT_EQ(test::readBytes(h.ideFile), v2);
        EXPECT_TRUE(h.keptBesideCopy(start));
        // What the IDE had saved by itself must also survive as a backup beside the copy, or the
        // preference "locale: de" would be lost when v2 overwrites it. When nothing changed,
        // ideNow equals start and one backup satisfies both checks.
        EXPECT_TRUE(h.keptBesideCopy(ideNow));
    }
}

TEST(History, WhatIsNoStateOfTheProgramIsNotPutBack) {
    ProgramHistory h;
    test::writeBytes(h.copy, h.on("V1", h.p));
    test::writeBytes(h.ideFile, h.on("V1", h.q));
    // Three ways to be refused: a well-named backup of the IDE's file that holds Q's folder, a
    // backup of the copy that is not YAML, and a valid configuration whose name is not that of a
    // backup.
    const fs::path another = h.backup(h.ideFile, "20260101-100000", h.on("V2", h.q));
    const fs::path broken = h.backup(h.copy, "20260101-100000", "directories: [\n");
    const fs::path plain = h.world.at("Applis/P/notes.yaml");
    test::writeBytes(plain, h.on("V3", h.p));
    // Taken once everything is set up, so that the last comparison shows a refusal writes nothing,
    // not even a backup of the present copy. The folders outils and maison are left out of it.
    const auto before = test::treeSnapshot(h.world.root(), {"outils", "maison"});

    for (const fs::path& file : {another, plain}) {
        const HistoryOutcome outcome = restoreState(h.request, file);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.message, "Erreur : « " + shown(test::slashed(test::textOf(file))) +
                                       " » n'est plus une sauvegarde de ce programme : rouvrir "
                                       "l'historique");
    }
    // This one is a backup of the program, so it gets past the check that turned the other two
    // away and fails on its content, with a message of its own.
    const HistoryOutcome outcome = restoreState(h.request, broken);
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.message.starts_with("Erreur : la sauvegarde « ")) << outcome.message;
    EXPECT_EQ(test::treeSnapshot(h.world.root(), {"outils", "maison"}), before);
}

// ------------------------------------------------------------------ the clean-up

// What a clean-up must keep true for one file, checked on what backupsToTrash chose.
void checkChoice(const std::optional<std::string>& current,
                 const std::vector<BackupToWeigh>& backups, std::optional<std::size_t> keep,
                 const std::vector<std::size_t>& going, const std::string& what) {
    // A set drops repeats, so equal sizes prove that no index was chosen twice. The ASSERTs leave
    // this helper alone, not the test that called it, which is why the caller looks at HasFailure
    // afterwards.
    std::set<std::size_t> gone(going.begin(), going.end());
    ASSERT_EQ(gone.size(), going.size()) << what;
    ASSERT_TRUE(std::is_sorted(going.begin(), going.end())) << what;
    // Bytes left on disk: the file's own and those of the backups that stay.
    std::multiset<std::string> onDisk;
    if (current)
        onDisk.insert(*current);
    std::size_t stayingThatMayGo = 0;
    // Splits the backups into those going and those staying. One whose bytes could not be read, or
    // that may not go, must never be chosen. A staying backup adds its bytes to onDisk, but it
    // counts towards the limit only if it could have gone.
    for (std::size_t k = 0; k < backups.size(); ++k) {
        if (gone.count(k)) {
            EXPECT_TRUE(backups[k].mayGo && backups[k].bytes) << what << ": " << k;
            continue;
        }
        if (backups[k].bytes)
            onDisk.insert(*backups[k].bytes);
        if (backups[k].bytes && backups[k].mayGo)
            ++stayingThatMayGo;
    }
    // Backups run from oldest to newest, so the last index is the newest, and it must stay
    // whatever the limit.
    if (!backups.empty()) {
        EXPECT_FALSE(gone.count(backups.size() - 1)) << what << ": the newest went";
    }
    for (std::size_t k : going) {
        // A byte-set leaves the disk only when the user asked to keep fewer.
        if (!keep) {
            EXPECT_TRUE(onDisk.count(*backups[k].bytes)) << what << ": " << k << " was the only one";
        }
    }
    // Duplicates are gone: no backup that may go stays beside a newer copy of its bytes
    // or the file's own.
    std::set<std::string> newer;
    if (current)
        newer.insert(*current);
    // Walks from newest to oldest; k-- in the condition makes the body see size-1 down to 0
    // without wrapping below zero. The newest is exempt because it stays even as a duplicate. A
    // backup that may not go is not tested either, but its bytes still make older copies of them
    // superfluous.
    for (std::size_t k = backups.size(); k-- > 0;) {
        if (gone.count(k) || !backups[k].bytes)
            continue;
        if (k + 1 != backups.size() && backups[k].mayGo) {
            EXPECT_FALSE(newer.count(*backups[k].bytes)) << what << ": duplicate " << k << " stayed";
        }
        newer.insert(*backups[k].bytes);
    }
    if (keep) {
        // At most `keep` of those that may go stay, and fewer only when nothing else
        // could stay.
        const bool newestCounts = !backups.empty() && backups.back().mayGo && backups.back().bytes;
        // With keep 2 at most two of the removable ones stay. The max matters for a keep of 0,
        // where the newest would still be allowed since it has to stay.
        EXPECT_LE(stayingThatMayGo, std::max<std::size_t>(*keep, newestCounts ? 1 : 0)) << what;
    }
}

TEST(History, TheCleanUpChoiceKeepsEveryByteSetFindable) {
    // The seed is fixed and mt19937 gives the same numbers everywhere, so a failing round comes
    // back at each run and its number is enough to find it.
    std::mt19937 random(20261218);
    for (int round = 0; round < 3000; ++round) {
        // At most five different contents for up to eight backups, so duplicates are frequent;
        // with a pool of 1 all the readable ones are equal.
        const int pool = 1 + static_cast<int>(random() % 5);
        const auto bytes = [&] { return std::string("etat ") + char('A' + random() % pool); };
        std::optional<std::string> current;
        if (random() % 5 != 0)
            current = bytes();
        std::vector<BackupToWeigh> backups(random() % 9);
        for (BackupToWeigh& b : backups) {
            // One backup in ten has no bytes, standing for a file that could not be read, and one
            // in four may not go. These are the entries the choice has to step around.
            if (random() % 10 != 0)
                b.bytes = bytes();
            b.mayGo = random() % 4 != 0;
        }
        std::optional<std::size_t> keep;
        if (random() % 2)
            keep = 1 + random() % 4;
        const std::vector<std::size_t> going = backupsToTrash(current, backups, keep);
        checkChoice(current, backups, keep, going, "round " + std::to_string(round));
        // Stops at the first bad round, so that the report shows one case and not thousands.
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(History, TheCleanUpChoiceByExample) {
    // Every backup built here is readable and may go, so the expected indexes depend on content,
    // order and limit alone.
    const auto weighed = [](std::initializer_list<const char*> list) {
        std::vector<BackupToWeigh> backups;
        for (const char* b : list)
            backups.push_back({std::string(b), true});
        return backups;
    };
    struct Case {
        const char* description;
        std::optional<std::string> current;
        std::vector<BackupToWeigh> backups;
        std::optional<std::size_t> keep;
        std::vector<std::size_t> expected;
    };
    // In the first case index 4 (A) stays as the newest; 3 and 1 equal the file's B, 2 and 0 equal
    // the A that stays, so 0 to 3 go. In the second, A stays though it equals the file, and B is
    // the only one of its kind. With keep 2, C and D stay and the older A and B go, although no
    // other copy of them remains.
    const Case cases[] = {
        {"a daily Oui, back and forth", "B", weighed({"A", "B", "A", "B", "A"}), {}, {0, 1, 2, 3}},
        {"the newest stays though it is the file's", "A", weighed({"B", "A"}), {}, {}},
        {"keep 2 distinct states", "Z", weighed({"A", "B", "C", "D"}), 2, {0, 1}},
        {"keep 1: only the newest", "Z", weighed({"A", "B", "B", "C"}), 1, {0, 1, 2}},
        {"nothing to do", "C", weighed({"A", "B"}), {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backupsToTrash(c.current, c.backups, c.keep), c.expected) << c.description;
}

#ifndef _WIN32
// Every file below folder, by its bytes.
std::multiset<std::string> bytesBelow(const fs::path& folder) {
    // A multiset, so two files with equal bytes count as two; the checks on the number and total
    // size of trashed files need that. With the error code, a folder that does not exist gives an
    // empty result, as when nothing has been trashed.
    std::multiset<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file())
            found.insert(test::readBytes(e.path()));
    return found;
}
#endif

TEST(History, TheCleanUpOnDiskLosesNoByteSet) {
#ifdef _WIN32
    GTEST_SKIP() << "the Recycle Bin under Wine is checked by the window tests";
#else
    std::mt19937 random(1812);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ProgramHistory h;
        const fs::path trash = h.world.at("donnees");
        // Moves the trash into the world: trashed files land in donnees/Trash/files, where the
        // test can read them, and not in the trash of whoever runs it.
        h.world.setVariable("XDG_DATA_HOME", test::textOf(trash));
        // Only n varies, from 0 to 3, so a user folder has four possible texts and seven backups
        // of the copy must hold duplicates.
        const auto state = [&](const std::string& user) {
            return h.on("V1", user, "n: " + std::to_string(random() % 4) + "\n");
        };
        test::writeBytes(h.copy, state(h.p));
        test::writeBytes(h.ideFile, state(random() % 2 ? h.p : h.q));
        std::multiset<std::string> before;
        for (int k = 0, n = static_cast<int>(random() % 8); k < n; ++k) {
            char stamp[32];
            // The day is padded to two digits so that names sort by date: 20260101 up to 20260107
            // at most. The IDE's backups below use February in the same way.
            std::snprintf(stamp, sizeof stamp, "202601%02d-100000", k + 1);
            before.insert(test::readBytes(h.backup(h.copy, stamp, state(h.p))));
        }
        std::vector<std::string> othersIde;
        for (int k = 0, n = static_cast<int>(random() % 6); k < n; ++k) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "202602%02d-100000", k + 1);
            // About one in three of the IDE's backups belongs to Q. Their names are remembered
            // because the clean-up of P must leave each of them in place, duplicates included.
            const bool own = random() % 3 != 0;
            const fs::path b = h.backup(h.ideFile, stamp, state(own ? h.p : h.q));
            before.insert(test::readBytes(b));
            if (!own)
                othersIde.push_back(test::textOf(b.filename()));
        }
        // Listed before the clean-up, so that the last name of each list is the newest backup as
        // it stood then.
        const auto newestCopy = h.backupsOfCopy();
        const auto newestIde = test::namesIn(h.ideFile.parent_path(), "arduino-cli.yaml.sauvegarde-");
        std::optional<std::size_t> keep;
        if (random() % 2)
            keep = 1 + random() % 3;

        const HistoryOutcome outcome = cleanUpHistory(h.request, keep);

        EXPECT_TRUE(outcome.done) << outcome.message;
        // Every byte-set is still on disk, or in the trash.
        std::multiset<std::string> after = bytesBelow(h.world.at("Applis"));
        for (const auto& b : bytesBelow(h.world.at("ide")))
            after.insert(b);
        // Only Trash/files is read: the trash keeps its records about each file in a folder beside
        // it, and they would upset the count and the size.
        std::multiset<std::string> trashed = bytesBelow(trash / "Trash" / "files");
        for (const std::string& b : before)
            EXPECT_TRUE(after.count(b) || trashed.count(b)) << b;
        // Without a limit only duplicates may go, so whatever is in the trash must still exist
        // beside the copy or the IDE's file. With a limit a state may be left in the trash alone,
        // which the check above allows.
        if (!keep) {
            for (const std::string& b : trashed)
                EXPECT_TRUE(after.count(b)) << "only in the trash: " << b;
        }
        // The newest of each file stays; the count and size said are those trashed.
        if (!newestCopy.empty()) {
            EXPECT_TRUE(fs::exists(h.copy.parent_path() / newestCopy.back()));
        }
        if (!newestIde.empty()) {
            EXPECT_TRUE(fs::exists(h.ideFile.parent_path() / newestIde.back()));
        }
        EXPECT_EQ(outcome.files, trashed.size());
        std::uint64_t size = 0;
        for (const std::string& b : trashed)
            size += b.size();
        EXPECT_EQ(outcome.bytes, size);
        // Another program's states beside the IDE's file all stay.
        for (const std::string& name : othersIde)
            EXPECT_TRUE(fs::exists(h.ideFile.parent_path() / name)) << name;
        if (testing::Test::HasFailure())
            return;
    }
#endif
}

// A failure injected at each change in turn: a restore or a clean-up is whole or leaves
// the program's files and the trash as they were.
TEST(History, AFailureAtAnyChangeLeavesAllAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "the Recycle Bin takes each backup in a step of its own, journaled by no one";
#else
    // Each turn builds a new world and refuses the n-th change. An operation of five changes would
    // fail for n from 1 to 5 and go through at n = 6, so the loop finds the number of changes by
    // itself.
    for (const bool cleanUp : {false, true}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE((cleanUp ? "clean-up, change " : "restore, change ") + std::to_string(n));
            ProgramHistory h;
            h.world.setVariable("XDG_DATA_HOME", h.world.text("donnees"));
            const std::string start = h.on("V1", h.p);
            test::writeBytes(h.copy, start);
            test::writeBytes(h.ideFile, start); // published: the restore writes both
            const fs::path b = h.backup(h.copy, "20260101-100000", h.on("V2", h.p));
            // Gives the clean-up real work: with keep 1 the newest, V3, stays, while this
            // duplicate of the current copy and the older V2 both go. Several changes can then be
            // refused, some after a first one has succeeded.
            h.backup(h.copy, "20260102-100000", start);
            h.backup(h.copy, "20260103-100000", h.on("V3", h.p));
            h.backup(h.ideFile, "20260101-100000", start);
            h.backup(h.ideFile, "20260102-100000", h.on("V2", h.q));
            const auto before = test::treeSnapshot(h.world.root(), {"outils", "maison"});

            // Armed only after the set-up and the snapshot, so that the count covers the operation
            // alone.
            faultinjection::failChange(n);
            const HistoryOutcome outcome =
                cleanUp ? cleanUpHistory(h.request, 1) : restoreState(h.request, b);
            // Read before failChange(0), which restarts the count. Switching off at once also
            // keeps the checks and the next world's set-up clear of a refused change.
            const int changes = faultinjection::changesCounted();
            faultinjection::failChange(0);

            if (changes < n) {
                // Nothing failed: the whole of it is done.
                EXPECT_TRUE(outcome.done) << outcome.message;
                // Ending at n = 1 would mean that no change was counted at all, and the loop would
                // have shown nothing. The break then moves on to the clean-up half.
                EXPECT_GT(n, 1);
                break;
            }
            EXPECT_FALSE(outcome.done);
            EXPECT_TRUE(outcome.message.starts_with(cleanUp ? "Erreur : ménage annulé"
                                                            : "Erreur : restauration annulée"))
                << outcome.message;
            const auto after = test::treeSnapshot(h.world.root(), {"outils", "maison"});
            // The trash's folders may have been made; nothing stays in them.
            auto mine = after;
            // Drops only the folders below donnees from the comparison; a file left in the trash
            // stays in the map and makes it differ from before. erase returns the next iterator,
            // so the loop must not advance after it.
            for (auto it = mine.begin(); it != mine.end();)
                it = it->first.starts_with("donnees") && it->second.starts_with("folder")
                         ? mine.erase(it)
                         : std::next(it);
            EXPECT_EQ(mine, before) << test::snapshotDifference(before, mine);
            // The bound of 100 ends the loop should the count keep reaching n, since the for has
            // no condition of its own.
            if (testing::Test::HasFailure() || n > 100)
                return;
        }
    }
#endif
}

} // namespace
