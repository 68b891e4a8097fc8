// The board versions and programs overview through the core, on small trees of real
// files: the platforms of each version, the programs and the version each one uses,
// sizes on disk against the fixture's own blocks and `du`, the French size units, and
// the freedesktop.org trash.

#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Moving.h"
#include "workspace/overview/DiskUsage.h"
#include "workspace/overview/Overview.h"
#include "workspace/overview/Trash.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orvelin;
using test::pathOf;
namespace fs = std::filesystem;

namespace {

// A board-versions folder far from Cartes/, absolute on this system (on Windows a path
// needs its drive to be one).
#ifdef _WIN32
const char* const kFarAway = "C:\\opt\\arduino15";
#else
// The Loin row of the programs test expects this exact spelling back as the shown text, so the
// path has to be written the way the core shows a folder outside Cartes.
const char* const kFarAway = "/opt/arduino15";
#endif

// Builds the smallest configuration copy the overview can read. The path goes in unquoted, so it
// must hold nothing that YAML would read as syntax, such as a colon followed by a space.
std::string copyOn(const std::string& data) {
    return "directories:\n  data: " + data + "\n  user: /u\n";
}

// A failed read becomes a marker text instead of an exception, so the test goes on and the
// comparison shows what happened. The attribute is there because the callers sit in blocks that
// Windows leaves out.
[[maybe_unused]] std::string readAll(const std::string& file) {
    try {
        return test::readBytes(pathOf(file));
    } catch (const std::exception&) {
        return "<unreadable>";
    }
}

[[maybe_unused]] bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Board versions V1 (AVR and ESP32 installed), V2 (named by the IDE's file), V3 (empty);
// programs Blink and Robots/Bras on V1, Loin outside, Vide without data, Casse and
// Dossier unreadable; Rien is a folder without a copy, not a program.
class OverviewTree : public ::testing::Test {
public:
    test::World world;
    std::string cartes, applis, ideFile;
    OverviewRequest request;

    void SetUp() override {
        cartes = world.makeDir("Cartes");
        world.makeDir("Cartes/V1/packages/arduino/hardware/avr/1.8.6/cores");
        world.makeDir("Cartes/V1/packages/esp32/hardware/esp32/2.0.17");
        // A tools folder beside hardware: the expected platform text of V1 has no trace of it,
        // since platforms come from the hardware branch.
        world.makeDir("Cartes/V1/packages/esp32/tools/xtensa/1.0");
        // A plain file where architecture folders are expected. V1 must still list just its two
        // platforms.
        world.makeFile("Cartes/V1/packages/esp32/hardware/LISEZMOI", "pas une architecture");
        world.makeDir("Cartes/V2/packages/arduino/hardware/samd/1.8.13");
        world.makeDir("Cartes/V3");
        // A file directly among the versions; the tests count three versions, so it must not
        // become a fourth.
        world.makeFile("Cartes/pas-une-version.txt", "x");
        applis = world.makeDir("Applis");
        world.makeFile("Applis/Blink/arduino-cli.yaml", copyOn(cartes + "/V1"));
        world.makeFile("Applis/Blink/Docs/Blink_v1/Blink_v1.ino", "//");
        // The numbers jump from 1 to 3, so the newest sketch has to be found from the folders that
        // exist and not by counting up from 1.
        world.makeFile("Applis/Blink/Docs/Blink_v3/Blink_v3.ino", "//");
        // Inside a program, nothing is taken for another program.
        world.makeFile("Applis/Blink/Docs/Autre/arduino-cli.yaml", copyOn(cartes + "/V3"));
        // The trailing slash is deliberate: V1/ must be recognised as V1, and the program two
        // levels down must be named by its relative path, Robots/Bras.
        world.makeFile("Applis/Robots/Bras/arduino-cli.yaml", copyOn(cartes + "/V1/"));
        // The program's own relative path comes back under Docs, so its sketch lies in
        // Robots/Bras/Docs/Robots/Bras_v2.
        world.makeFile("Applis/Robots/Bras/Docs/Robots/Bras_v2/Bras_v2.ino", "//");
        world.makeFile("Applis/Loin/arduino-cli.yaml", copyOn(kFarAway));
        // Valid YAML without a data entry. This is the None kind, which is kept apart from a copy
        // that cannot be read.
        world.makeFile("Applis/Vide/arduino-cli.yaml", "directories:\n  user: /u\n");
        world.makeFile("Applis/Casse/arduino-cli.yaml", "directories: [a\n");
        // A folder bearing the name of the copy. Dossier still counts as a program, but reading
        // its copy fails, which gives the Unreadable kind.
        world.makeDir("Applis/Dossier/arduino-cli.yaml");
        world.makeDir("Applis/Rien/Docs");
        world.makeFile("Applis/fichier.txt", "x");
        world.makeDir("ide");
        // The IDE's file lies outside both Cartes and Applis, so it marks V2 without adding a
        // program to the list.
        ideFile = world.makeFile("ide/arduino-cli.yaml", copyOn(cartes + "/V2"));
        // Filled by position. The first two values are both folder paths, so swapping them would
        // still compile; tests that need other folders change the members afterwards.
        request = {cartes, applis, "arduino-cli.yaml", ideFile};
    }
};

TEST_F(OverviewTree, ListsVersionsWithPlatformsUsersAndTheIdesChoice) {
    const Overview o = readOverview(request);
    EXPECT_EQ(o.versionsError, "");
    EXPECT_EQ(o.programsError, "");
    // Has to be an ASSERT: the lines below index the vector, and a shorter one would be read past
    // its end.
    ASSERT_EQ(o.versions.size(), 3u);
    EXPECT_EQ(o.versions[0].name, "V1");
    // Folders come back in the system's own form, so the expected path goes through the same
    // conversion instead of being compared with forward slashes.
    EXPECT_EQ(o.versions[0].folder, test::systemForm(cartes + "/V1"));
    EXPECT_EQ(platformsText(o.versions[0].platforms), "arduino:avr 1.8.6, esp32:esp32 2.0.17");
    // Both spellings of the path, with and without the final slash, lead to this one version.
    // Autre, whose copy names V3, must not turn up as a user of V3 further down.
    EXPECT_EQ(o.versions[0].users, (std::vector<std::string>{"Blink", "Robots/Bras"}));
    EXPECT_FALSE(o.versions[0].namedByIde);
    EXPECT_EQ(platformsText(o.versions[1].platforms), "arduino:samd 1.8.13");
    EXPECT_TRUE(o.versions[1].users.empty());
    EXPECT_TRUE(o.versions[1].namedByIde);
    EXPECT_EQ(platformsText(o.versions[2].platforms), "aucune plateforme installée");
    EXPECT_TRUE(o.versions[2].users.empty());
    EXPECT_FALSE(o.versions[2].namedByIde);
    // The IDE's choice lies inside Cartes, so it is shown by its bare version name and not by a
    // full path.
    EXPECT_EQ(o.ide.shown, "V2");
}

TEST_F(OverviewTree, ListsProgramsAsTheLabelUnderTheQuestionShowsTheirVersion) {
    const Overview o = readOverview(request);
    // The rows stand in the order in which the programs must be listed, since they are matched by
    // index. A null shown text means that just the opening of the message is checked.
    const struct {
        const char* name;
        BoardVersionUse::Kind kind;
        const char* shown;
        const char* sketch; // relative to the applications folder; "" for none
    } expected[] = {
        {"Blink", BoardVersionUse::Kind::Inside, "V1", "Blink/Docs/Blink_v3"},
        {"Casse", BoardVersionUse::Kind::Unreadable,
         "illisible (YAML invalide : « , » ou « ] » attendu (ligne 2, colonne 1))", ""},
        {"Dossier", BoardVersionUse::Kind::Unreadable, nullptr, ""},
        {"Loin", BoardVersionUse::Kind::Outside, kFarAway, ""},
        {"Robots/Bras", BoardVersionUse::Kind::Inside, "V1", "Robots/Bras/Docs/Robots/Bras_v2"},
        {"Vide", BoardVersionUse::Kind::None, "aucune (pas de dossier data dans la copie)", ""},
    };
    // Six rows and no more: this is what proves that Rien, fichier.txt and the copy nested in
    // Blink/Docs/Autre were not taken for programs. It also guards the indexing below.
    ASSERT_EQ(o.programs.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ProgramEntry& p = o.programs[i];
        const auto& e = expected[i];
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.folder, test::systemForm(applis + "/" + e.name));
        EXPECT_EQ(p.use.kind, e.kind) << e.name;
        // Word for word what the window under the name question says.
        const std::string label = currentBoardVersionText(p.folder + "/arduino-cli.yaml", cartes);
        EXPECT_EQ("Version de carte actuelle : " + p.use.shown, label) << e.name;
        if (e.shown)
            EXPECT_EQ(p.use.shown, e.shown) << e.name;
        else
            EXPECT_TRUE(p.use.shown.starts_with("illisible (")) << p.use.shown;
        // An empty sketch in the table stands for no sketch at all, and the program's field must
        // then be empty too, not the path of the applications folder.
        EXPECT_EQ(p.newestSketch, *e.sketch ? test::systemForm(applis + "/" + e.sketch) : "")
            << e.name;
    }
}

TEST_F(OverviewTree, ReadingWritesNothing) {
    // Gives V1 some real content, so that the size count below has more than empty folders to
    // walk.
    world.makeFile("Cartes/V1/gros.bin", std::string(100000, 'x'));
    // Taken after the last file is made, as otherwise that file would show up as a difference.
    const auto before = test::treeSnapshot(world.root());
    readOverview(request);
    for (const char* v : {"V1", "V2", "V3"})
        diskUsage(cartes + "/" + v, {});
    // An empty difference means the tree is the same before and after one overview and three size
    // counts.
    EXPECT_EQ(test::snapshotDifference(before, test::treeSnapshot(world.root())), "");
}

TEST_F(OverviewTree, UnlistableFoldersAreNamed) {
    // One folder is missing and the other is a regular file, so both error fields are filled in
    // the same reading. A failure on one side must not hide the other.
    request.CartesPath = world.text("absent");
    request.RepertApplis = world.text("Applis/fichier.txt");
    const Overview o = readOverview(request);
    EXPECT_TRUE(o.versions.empty());
    // Just the reason is looked for here, while the programs message below is compared whole, with
    // the path in the system's form.
    EXPECT_NE(o.versionsError.find("dossier introuvable"), std::string::npos) << o.versionsError;
    EXPECT_EQ(o.programsError, "impossible de lire le répertoire des applications « " +
                                   test::systemForm(request.RepertApplis) +
                                   " » : ce n'est pas un dossier");
}

// --- Sizes -------------------------------------------------------------------------

// Linux only: `du`, links, permission bits (Windows sizes: tests/windows/test_overview.cpp).
#ifndef _WIN32

std::uint64_t blocksOf(const std::string& path) {
    // lstat describes a link itself where stat would describe its target, and diskUsage must count
    // the link alone. st_blocks is in units of 512 bytes whatever the block size of the file
    // system: a 5000-byte file stored in two 4096-byte blocks has 16 units, and 16 * 512 = 8192.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        ADD_FAILURE() << "lstat " << path;
    return static_cast<std::uint64_t>(st.st_blocks) * 512u;
}

// What `du -s -B1` says of a folder (links not followed, hard links once), or -1.
long long duBytes(const std::string& folder) {
    // The world's folders hold no single quote.
    FILE* du = ::popen(("du -s -B1 '" + folder + "'").c_str(), "r");
    if (!du)
        return -1;
    char line[4096] = {};
    // The result is kept instead of returning at once, because the stream must still be closed
    // with pclose on the next line, whether or not a line was read.
    const bool read = std::fgets(line, sizeof line, du) != nullptr;
    if (::pclose(du) != 0 || !read)
        return -1;
    // du prints the size, a tab and then the path. atoll stops at the tab, so 8192 followed by a
    // tab and a path gives 8192.
    return std::atoll(line);
}

TEST(DiskUsageCount, CountsBlocksOnceAndFollowsNoLink) {
    test::World world;
    const std::string v = world.makeDir("V");
    // Three MiB outside the version. If the link to this file were followed, the total would pass
    // the 2 MiB bound checked at the end.
    const std::string outside = world.makeFile("ailleurs/enorme.bin", std::string(3 << 20, 'z'));
    world.makeDir("ailleurs/dossier");
    world.makeFile("ailleurs/dossier/autre.bin", std::string(1 << 20, 'y'));
    // Entries of the version, each listed once with what it holds on disk.
    const std::vector<std::string> entries = {
        v,
        world.makeFile("V/a.bin", std::string(5000, 'a')),
        world.makeFile("V/vide.txt", ""),
        world.makeDir("V/sous/sous2"),
        world.text("V/sous"),
        world.makeFile("V/sous/sous2/b.bin", std::string(70000, 'b')),
        world.text("V/creux.bin"),
        world.text("V/lien-dehors"),
        world.text("V/lien-dossier"),
        world.text("V/lien-dedans"),
    };
    // A sparse file: 8 MB long, a few blocks on disk.
    {
        // The file is created empty and then lengthened without writing, so its 8 MiB are a hole.
        // Just the six bytes written in the middle need blocks.
        test::writeBytes(world.at("V/creux.bin"), "");
        fs::resize_file(world.at("V/creux.bin"), 8 << 20);
        // Opening with both in and out keeps the content. With out alone the file would be cut
        // back to zero and the hole would be lost.
        std::fstream sparse(world.at("V/creux.bin"),
                            std::ios::in | std::ios::out | std::ios::binary);
        sparse.seekp(4 << 20);
        sparse.write("milieu", 6);
        // The stream closes at the end of this block, so the six bytes have left its buffer before
        // the blocks are measured.
        ASSERT_TRUE(sparse.good());
    }
    ASSERT_EQ(::symlink(outside.c_str(), world.text("V/lien-dehors").c_str()), 0);
    ASSERT_EQ(
        ::symlink(world.text("ailleurs/dossier").c_str(), world.text("V/lien-dossier").c_str()), 0);
    // A relative target, resolved from the link's own folder, so it leads to a.bin, which is
    // already counted in its own right.
    ASSERT_EQ(::symlink("a.bin", world.text("V/lien-dedans").c_str()), 0);
    // Two more names of b.bin: counted once.
    ASSERT_EQ(
        ::link(world.text("V/sous/sous2/b.bin").c_str(), world.text("V/b-encore.bin").c_str()), 0);
    ASSERT_EQ(
        ::link(world.text("V/sous/sous2/b.bin").c_str(), world.text("V/sous/b-aussi.bin").c_str()),
        0);

    // Added up only now, because several paths in the list were named before their file or link
    // existed.
    std::uint64_t expected = 0;
    for (const std::string& e : entries)
        expected += blocksOf(e);
    const DiskUsage usage = diskUsage(v, {});
    EXPECT_EQ(usage.bytes, expected);
    // A second opinion that does not depend on blocksOf: du follows the same rules for links and
    // shared blocks.
    EXPECT_EQ(static_cast<long long>(usage.bytes), duBytes(v));
    // Ten listed paths plus the two extra names of b.bin make 12. Those names add to the entries
    // but not to the bytes, which is how the two totals differ.
    EXPECT_EQ(usage.entries, entries.size() + 2u); // the two other names are entries too
    EXPECT_EQ(usage.unreadable, 0u);
    EXPECT_FALSE(usage.stopped);
    EXPECT_LT(usage.bytes, 2u << 20) << "the sparse file or a link's target was counted whole";

    // The version itself given as a link: the link, not what it leads to.
    const std::string link = world.text("lien-version");
    ASSERT_EQ(::symlink(v.c_str(), link.c_str()), 0);
    EXPECT_EQ(diskUsage(link, {}).bytes, blocksOf(link));
}

TEST(DiskUsageCount, AnUnreadableFolderIsCountedAsMissing) {
    // The test relies on a folder that refuses to be listed, and permission bits do not hold back
    // root.
    ORVELIN_NEEDS_PERMISSION_BITS();
    test::World world;
    const std::string v = world.makeDir("V");
    world.makeFile("V/ferme/dedans.bin", std::string(50000, 'x'));
    // Mode 0 forbids listing what is inside. The folder itself can still be examined with lstat,
    // as that needs rights on its parent only.
    ASSERT_EQ(::chmod(world.text("V/ferme").c_str(), 0), 0);
    // Counted while the folder is closed. The rights are given back straight afterwards, ahead of
    // the checks, so that the world can be emptied at the end.
    const DiskUsage usage = diskUsage(v, {});
    ::chmod(world.text("V/ferme").c_str(), 0700);
    EXPECT_EQ(usage.unreadable, 1u);
    // The closed folder still counts with its own blocks; the 50000 bytes inside are what is
    // missing from the total.
    EXPECT_EQ(usage.bytes, blocksOf(v) + blocksOf(world.text("V/ferme")));
}

#endif // _WIN32

TEST(DiskUsageCount, StopsWhenAsked) {
    test::World world;
    const std::string v = world.makeDir("V");
    // The first report comes after a few thousand entries.
    for (int d = 0; d < 2; ++d) {
        const std::string dir = world.makeDir("V/d" + std::to_string(d));
        for (int f = 0; f < 2500; ++f) {
            // The files stay empty, since this test is about the number of entries and not about
            // bytes.
            std::ofstream file(pathOf(dir + "/f" + std::to_string(f)));
            ASSERT_TRUE(file.good());
        }
    }
    // The stop is requested from inside the report callback, so the moment it happens depends on
    // the entries walked and not on time or threads.
    std::stop_source source;
    int reports = 0;
    std::uint64_t lastEntries = 0;
    const DiskUsage usage = diskUsage(v, source.get_token(), [&](const DiskUsage& u) {
        ++reports;
        lastEntries = u.entries;
        source.request_stop();
    });
    // Exactly one report: the request made during the first must take effect before a second is
    // due.
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(usage.stopped);
    // The count may go on a little after the report, so no exact figure is expected, just one
    // between the reported count and the full tree.
    EXPECT_GE(usage.entries, lastEntries);
    EXPECT_LT(usage.entries, 5003u);

    // A default token can never be stopped, so this walk covers everything: V, its 2 folders and 2
    // * 2500 files make 5003 entries.
    const DiskUsage whole = diskUsage(v, {});
    EXPECT_EQ(whole.entries, 5003u);
    EXPECT_FALSE(whole.stopped);
}

TEST(SizeText, FrenchUnitsForBothPlatforms) {
    // Below ten of a unit one decimal is shown, from ten on none, and the rounding may change the
    // form. 9.96 Go would round to 10,0 and is written 10 Go; 999.6 Mo would round to 1000 and
    // moves up to 1,0 Go. The exact half 1.25 goes up to 1,3.
    const struct {
        std::uint64_t bytes;
        // The base changes the divisor and not the unit names. 1000000 bytes are 1,0 Mo in
        // decimal, but 1000000 / 1024 = 976.6, hence 977 ko in binary.
        SizeBase base;
        const char* text;
    } cases[] = {
        {0, SizeBase::Decimal, "0 o"},
        {999, SizeBase::Decimal, "999 o"},
        {1000, SizeBase::Decimal, "1,0 ko"},
        {1234567, SizeBase::Decimal, "1,2 Mo"},
        {850000000, SizeBase::Decimal, "850 Mo"},
        {1200000000, SizeBase::Decimal, "1,2 Go"},
        {1250000000, SizeBase::Decimal, "1,3 Go"},
        {9960000000, SizeBase::Decimal, "10 Go"},
        {999600000, SizeBase::Decimal, "1,0 Go"},
        {12400000000000, SizeBase::Decimal, "12 To"},
        {1023, SizeBase::Binary, "1023 o"},
        {1024, SizeBase::Binary, "1,0 ko"},
        {1000000, SizeBase::Binary, "977 ko"},
        {1610612736, SizeBase::Binary, "1,5 Go"},
        {891289600, SizeBase::Binary, "850 Mo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeText(c.bytes, c.base), c.text) << c.bytes;
}

// --- The trash ------------------------------------------------------------------------

TEST(TrashText, InfoFileAndNames) {
    EXPECT_EQ(trashPathEscape("/home/u/Cartes/ESP 32 été%#?"),
              "/home/u/Cartes/ESP%2032%20%C3%A9t%C3%A9%25%23%3F");
    EXPECT_EQ(trashPathEscape("a-b_c.d~e"), "a-b_c.d~e");
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026. The
    // single-digit hour, minute and second check the padding with zeros.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 25;
    when.tm_hour = 7;
    when.tm_min = 5;
    when.tm_sec = 9;
    EXPECT_EQ(trashInfoText("/c/V 1", when),
              "[Trash Info]\nPath=/c/V%201\nDeletionDate=2026-12-25T07:05:09\n");
    // The number is a count of names already tried. The first try keeps the plain name and the
    // next ones add that count plus one, so .1 never appears.
    EXPECT_EQ(trashEntryName("V1", 0), "V1");
    EXPECT_EQ(trashEntryName("V1", 1), "V1.2");
    EXPECT_EQ(trashEntryName("V1", 2), "V1.3");
}

// Linux only: the freedesktop.org trash, links, mounts and the flock holder of the
// change lock (the Recycle Bin: tests/windows/test_overview.cpp).
#ifndef _WIN32
TEST(Trash, HomeTrashTakesTheFolderWithItsFilesAndAnInfoFile) {
    test::World world;
    const std::string data = world.text("donnees"); // made by the trash itself
    // The home trash is found through this variable. Without it the test would put its folders
    // into the trash of whoever runs it.
    world.setVariable("XDG_DATA_HOME", data);
    world.makeFile("Cartes/V 3/packages/a.bin", "contenu");
    world.makeFile("Cartes/autre/V 3/b.bin", "second");

    const TrashOutcome first = moveToTrash(world.text("Cartes/V 3"));
    ASSERT_TRUE(first.done) << first.message;
    EXPECT_EQ(first.where, data + "/Trash/files/V 3");
    EXPECT_FALSE(fs::exists(world.at("Cartes/V 3")));
    EXPECT_EQ(readAll(data + "/Trash/files/V 3/packages/a.bin"), "contenu");
    // The info file has the entry's name plus .trashinfo. The space stays a space in the file name
    // and becomes %20 only in the Path line inside.
    const std::string info = readAll(data + "/Trash/info/V 3.trashinfo");
    const std::string escaped = trashPathEscape(world.text("Cartes/V 3"));
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + escaped + "\nDeletionDate=")) << info;
    // The moment of the move is not known to the test, so just the form of the date is checked,
    // along with its place as the last line of the file.
    EXPECT_TRUE(std::regex_search(
        info, std::regex("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")))
        << info;

    // A second entry of the same name takes the next free one.
    const TrashOutcome second = moveToTrash(world.text("Cartes/autre/V 3"));
    ASSERT_TRUE(second.done) << second.message;
    EXPECT_EQ(readAll(data + "/Trash/files/V 3.2/b.bin"), "second");
    // The info file is named after the new entry, V 3.2, but its Path keeps the original place,
    // which is what a restore needs.
    EXPECT_TRUE(contains(readAll(data + "/Trash/info/V 3.2.trashinfo"), "autre/V%203"));
}

TEST(Trash, ALinkGoesAsALink) {
    test::World world;
    world.setVariable("XDG_DATA_HOME", world.text("donnees"));
    const std::string target = world.makeFile("vrai/dedans.bin", "garde");
    ASSERT_EQ(::symlink(world.text("vrai").c_str(), world.text("lien").c_str()), 0);
    const TrashOutcome out = moveToTrash(world.text("lien"));
    ASSERT_TRUE(out.done) << out.message;
    // symlink_status looks at the entry itself. A plain status would follow the link and report a
    // folder, even if the link had been moved correctly.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(world.at("donnees/Trash/files/lien"))));
    EXPECT_EQ(readAll(target), "garde");
}

TEST(Trash, NothingThereIsSaid) {
    test::World world;
    world.setVariable("XDG_DATA_HOME", world.text("donnees"));
    const TrashOutcome out = moveToTrash(world.text("absent"));
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "« " + world.text("absent") + " » : fichier ou dossier introuvable");
    // Not even the info folder may appear, so a missing source must be noticed before the trash is
    // prepared.
    EXPECT_FALSE(fs::exists(world.at("donnees/Trash/info")));
}

// A file system of its own (tmpfs), mounted for the test; skipped where mounting is not
// permitted.
class OtherFileSystem : public ::testing::Test {
public:
    test::World world;
    std::string top;
    // TearDown runs even when SetUp has skipped the test, so this tells it whether there is
    // anything to unmount.
    bool mounted = false;

    void SetUp() override {
        top = world.makeDir("cle");
        // Mounting usually needs root rights. The size is capped at 1 MiB, as the tests store a
        // few bytes.
        if (::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
        mounted = true;
    }
    void TearDown() override {
        if (mounted)
            ::umount2(top.c_str(), MNT_DETACH);
    }
};

TEST_F(OtherFileSystem, GoesToTheTrashAtTheTopOfThatFileSystem) {
    world.setVariable("XDG_DATA_HOME", world.text("donnees"));
    world.makeFile("cle/Cartes/V1/a.bin", "sur la cle");
    const TrashOutcome out = moveToTrash(top + "/Cartes/V1");
    ASSERT_TRUE(out.done) << out.message;
    // With no shared .Trash folder at the top, the trash is a folder named after the user's
    // number, as the freedesktop.org rules lay down.
    const std::string trash = top + "/.Trash-" + std::to_string(::geteuid());
    EXPECT_EQ(out.where, trash + "/files/V1");
    EXPECT_EQ(readAll(trash + "/files/V1/a.bin"), "sur la cle");
    // Relative to the top of its file system, so the trash still holds when mounted elsewhere.
    EXPECT_TRUE(
        readAll(trash + "/info/V1.trashinfo").starts_with("[Trash Info]\nPath=Cartes/V1\n"));
    // The home trash lies on another file system, where a plain rename cannot reach. It must not
    // even be created.
    EXPECT_FALSE(fs::exists(world.at("donnees/Trash")));
}

TEST_F(OtherFileSystem, ASharedTrashWithTheStickyBitIsUsed) {
    world.setVariable("XDG_DATA_HOME", world.text("donnees"));
    const std::string shared = world.makeDir("cle/.Trash");
    // The leading 1 is the sticky bit, which the freedesktop.org rules require before a shared
    // .Trash may be used. Each user then gets a subfolder named by number.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    world.makeFile("cle/V1/a.bin", "x");
    const TrashOutcome out = moveToTrash(top + "/V1");
    ASSERT_TRUE(out.done) << out.message;
    EXPECT_EQ(out.where, shared + "/" + std::to_string(::geteuid()) + "/files/V1");
}

TEST_F(OtherFileSystem, NoTrashThereDeletesNothing) {
    world.setVariable("XDG_DATA_HOME", world.text("donnees"));
    world.makeFile("cle/V1/a.bin", "reste");
    // Done after the file is written, since nothing can be created here afterwards, neither the
    // file nor a trash folder.
    ASSERT_EQ(::mount(nullptr, top.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const TrashOutcome out = moveToTrash(top + "/V1");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "aucune corbeille sur le système de fichiers de « " + top + "/V1" +
                               " » ; rien n'a été supprimé");
    EXPECT_EQ(readAll(top + "/V1/a.bin"), "reste");
    // The home trash is writable, yet it must not serve as a fallback: the outcome is a refusal
    // with the version left in place.
    EXPECT_FALSE(fs::exists(world.at("donnees/Trash")));
}

TEST_F(OverviewTree, TrashRefusesAVersionInUseAndTakesAnUnusedOne) {
    world.setVariable("XDG_DATA_HOME", world.text("donnees"));
    // Taken before the first refusal, so that a single comparison covers all three attempts below.
    const auto before = test::treeSnapshot(world.root());
    TrashVersionOutcome out = trashBoardVersion(request, "V1");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "Refusé : la version de carte « V1 » est utilisée par les programmes "
                           "Blink, Robots/Bras.");
    out = trashBoardVersion(request, "V2");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "Refusé : la version de carte « V2 » est celle que nomme maintenant "
                           "la configuration de l'IDE Arduino.");
    // V9 does not exist. The refusal matters here and not its wording, so the message is left out
    // of the check.
    out = trashBoardVersion(request, "V9");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(test::snapshotDifference(before, test::treeSnapshot(world.root())), "");

    // V3 is the one version of the fixture that neither a program nor the IDE's file names. The
    // copy in Blink/Docs/Autre names it, but that is not a program and must not block the move.
    out = trashBoardVersion(request, "V3");
    EXPECT_TRUE(out.done) << out.message;
    EXPECT_EQ(out.message, "La version de carte « V3 » est dans la corbeille.");
    EXPECT_FALSE(fs::exists(pathOf(cartes + "/V3")));
    EXPECT_TRUE(fs::is_directory(world.at("donnees/Trash/files/V3")));
}

#endif // _WIN32

} // namespace

#ifndef _WIN32

// The copies and the IDE's file may name a version through a link to the board-versions
// folder, or the setting may name it through one: the version is in use all the same.
TEST_F(OverviewTree, TrashSeesAVersionNamedThroughALinkAsInUse) {
    world.setVariable("XDG_DATA_HOME", world.text("donnees"));
    fs::create_symlink(test::pathOf(cartes), test::pathOf(world.text("Cartes-lien")));
    world.makeFile("Applis/ParLien/arduino-cli.yaml", copyOn(world.text("Cartes-lien/V3")));
    // V4 has no program, so the IDE's file is the only thing that can make the next refusal
    // happen.
    world.makeDir("Cartes/V4");
    // Replaces the file written by SetUp: the IDE now names V4 instead of V2.
    world.makeFile("ide/arduino-cli.yaml", copyOn(world.text("Cartes-lien/V4")));
    const auto before = test::treeSnapshot(world.root());

    // With a single user the message takes the singular form, unlike the refusal for V1 with its
    // two programs. A comparison of path texts alone would miss ParLien, whose copy never mentions
    // Cartes/V3 directly.
    EXPECT_EQ(trashBoardVersion(request, "V3").message,
              "Refusé : la version de carte « V3 » est utilisée par le programme ParLien.");
    EXPECT_EQ(trashBoardVersion(request, "V4").message,
              "Refusé : la version de carte « V4 » est celle que nomme maintenant la "
              "configuration de l'IDE Arduino.");
    // The setting through the link, the copies naming the real folder.
    OverviewRequest throughLink = request;
    throughLink.CartesPath = world.text("Cartes-lien");
    // Both sides have to be brought to the real folder before they are compared, as here it is the
    // setting that goes through the link.
    EXPECT_EQ(trashBoardVersion(throughLink, "V1").message,
              "Refusé : la version de carte « V1 » est utilisée par les programmes Blink, "
              "Robots/Bras.");
    EXPECT_EQ(test::snapshotDifference(before, test::treeSnapshot(world.root())), "");
}

// While another window's change holds the lock, the trash waits for it, then says so
// and leaves the version where it is: no program can be made on the version between
// the check and the move.
TEST_F(OverviewTree, TrashWaitsForAnotherWindowsChangeAndThenTakesNothing) {
    world.setVariable("XDG_DATA_HOME", world.text("donnees"));
    const auto before = test::treeSnapshot(world.root());
    test::LockHeldElsewhere other;
    // Without the lock really held, V3 would simply go to the trash, and the checks below would
    // fail for the wrong reason.
    ASSERT_TRUE(other.holds());
    // V3 is free to go in this fixture, so the lock is the only possible cause of the refusal.
    const TrashVersionOutcome out = trashBoardVersion(request, "V3");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "Erreur : une autre fenêtre d'Orvelin est en train de modifier des "
                           "fichiers ; attendre qu'elle ait fini, puis recommencer");
    EXPECT_EQ(test::snapshotDifference(before, test::treeSnapshot(world.root())), "");
}
#endif // _WIN32
