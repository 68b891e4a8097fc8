// The board versions and programs overview through the core, on small trees of real
// files: the platforms of each version, the programs and the version each one uses,
// sizes on disk against the fixture's own blocks and `du`, the French size units, and
// the freedesktop.org trash.

#include "support/TestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Moving.h"
#include "workspace/overview/DiskUsage.h"
#include "workspace/overview/Overview.h"
#include "workspace/overview/Trash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvelin;
using test::TestWorld;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

QByteArray copyOn(const QString& data) {
    return "directories:\n  data: " + data.toUtf8() + "\n  user: /u\n";
}

QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Board versions V1 (AVR and ESP32 installed), V2 (named by the IDE's file), V3 (empty);
// programs Blink and Robots/Bras on V1, Loin outside, Vide without data, Casse and
// Dossier unreadable; Rien is a folder without a copy, not a program.
class OverviewTree : public ::testing::Test {
public:
    TestWorld world;
    QString cartes, applis, ideFile;
    OverviewRequest request;

    void SetUp() override {
        cartes = world.makeDir("Cartes");
        world.makeDir("Cartes/V1/packages/arduino/hardware/avr/1.8.6/cores");
        world.makeDir("Cartes/V1/packages/esp32/hardware/esp32/2.0.17");
        world.makeDir("Cartes/V1/packages/esp32/tools/xtensa/1.0");
        world.makeFile("Cartes/V1/packages/esp32/hardware/LISEZMOI", "pas une architecture");
        world.makeDir("Cartes/V2/packages/arduino/hardware/samd/1.8.13");
        world.makeDir("Cartes/V3");
        world.makeFile("Cartes/pas-une-version.txt", "x");
        applis = world.makeDir("Applis");
        world.makeFile("Applis/Blink/arduino-cli.yaml", copyOn(cartes + "/V1"));
        world.makeFile("Applis/Blink/Docs/Blink_v1/Blink_v1.ino", "//");
        world.makeFile("Applis/Blink/Docs/Blink_v3/Blink_v3.ino", "//");
        // Inside a program, nothing is taken for another program.
        world.makeFile("Applis/Blink/Docs/Autre/arduino-cli.yaml", copyOn(cartes + "/V3"));
        world.makeFile("Applis/Robots/Bras/arduino-cli.yaml", copyOn(cartes + "/V1/"));
        world.makeFile("Applis/Robots/Bras/Docs/Robots/Bras_v2/Bras_v2.ino", "//");
        world.makeFile("Applis/Loin/arduino-cli.yaml", copyOn("/opt/arduino15"));
        world.makeFile("Applis/Vide/arduino-cli.yaml", "directories:\n  user: /u\n");
        world.makeFile("Applis/Casse/arduino-cli.yaml", "directories: [a\n");
        world.makeDir("Applis/Dossier/arduino-cli.yaml");
        world.makeDir("Applis/Rien/Docs");
        world.makeFile("Applis/fichier.txt", "x");
        world.makeDir("ide");
        ideFile = world.makeFile("ide/arduino-cli.yaml", copyOn(cartes + "/V2"));
        request = {s(cartes), s(applis), "arduino-cli.yaml", s(ideFile)};
    }
};

TEST_F(OverviewTree, ListsVersionsWithPlatformsUsersAndTheIdesChoice) {
    const Overview o = readOverview(request);
    EXPECT_EQ(o.versionsError, "");
    EXPECT_EQ(o.programsError, "");
    ASSERT_EQ(o.versions.size(), 3u);
    EXPECT_EQ(o.versions[0].name, "V1");
    EXPECT_EQ(o.versions[0].folder, s(cartes) + "/V1");
    EXPECT_EQ(platformsText(o.versions[0].platforms), "arduino:avr 1.8.6, esp32:esp32 2.0.17");
    EXPECT_EQ(o.versions[0].users, (std::vector<std::string>{"Blink", "Robots/Bras"}));
    EXPECT_FALSE(o.versions[0].namedByIde);
    EXPECT_EQ(platformsText(o.versions[1].platforms), "arduino:samd 1.8.13");
    EXPECT_TRUE(o.versions[1].users.empty());
    EXPECT_TRUE(o.versions[1].namedByIde);
    EXPECT_EQ(platformsText(o.versions[2].platforms), "aucune plateforme installée");
    EXPECT_TRUE(o.versions[2].users.empty());
    EXPECT_FALSE(o.versions[2].namedByIde);
    EXPECT_EQ(o.ide.shown, "V2");
}

TEST_F(OverviewTree, ListsProgramsAsTheLabelUnderTheQuestionShowsTheirVersion) {
    const Overview o = readOverview(request);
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
        {"Loin", BoardVersionUse::Kind::Outside, "/opt/arduino15", ""},
        {"Robots/Bras", BoardVersionUse::Kind::Inside, "V1", "Robots/Bras/Docs/Robots/Bras_v2"},
        {"Vide", BoardVersionUse::Kind::None, "aucune (pas de dossier data dans la copie)", ""},
    };
    ASSERT_EQ(o.programs.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ProgramEntry& p = o.programs[i];
        const auto& e = expected[i];
        EXPECT_EQ(p.name, e.name);
        EXPECT_EQ(p.folder, s(applis) + "/" + e.name);
        EXPECT_EQ(p.use.kind, e.kind) << e.name;
        // Word for word what the window under the name question says.
        const std::string label =
            currentBoardVersionText(p.folder + "/arduino-cli.yaml", s(cartes));
        EXPECT_EQ("Version de carte actuelle : " + p.use.shown, label) << e.name;
        if (e.shown)
            EXPECT_EQ(p.use.shown, e.shown) << e.name;
        else
            EXPECT_TRUE(p.use.shown.starts_with("illisible (")) << p.use.shown;
        EXPECT_EQ(p.newestSketch, *e.sketch ? s(applis) + "/" + e.sketch : "") << e.name;
    }
}

TEST_F(OverviewTree, ReadingWritesNothing) {
    world.makeFile("Cartes/V1/gros.bin", QByteArray(100000, 'x'));
    const auto before = test::treeSnapshot(world.root());
    readOverview(request);
    for (const char* v : {"V1", "V2", "V3"})
        diskUsage(s(cartes) + "/" + v, {});
    EXPECT_EQ(test::snapshotDifference(before, test::treeSnapshot(world.root())), "");
}

TEST_F(OverviewTree, UnlistableFoldersAreNamed) {
    request.CartesPath = s(world.path("absent"));
    request.RepertApplis = s(world.path("Applis/fichier.txt"));
    const Overview o = readOverview(request);
    EXPECT_TRUE(o.versions.empty());
    EXPECT_NE(o.versionsError.find("dossier introuvable"), std::string::npos) << o.versionsError;
    EXPECT_EQ(o.programsError, "impossible de lire le répertoire des applications « " +
                                   request.RepertApplis + " » : ce n'est pas un dossier");
}

// --- Sizes -------------------------------------------------------------------------

std::uint64_t blocksOf(const QString& path) {
    struct stat st;
    if (::lstat(path.toLocal8Bit().constData(), &st) != 0)
        ADD_FAILURE() << "lstat " << s(path);
    return static_cast<std::uint64_t>(st.st_blocks) * 512u;
}

// What `du -s -B1` says of a folder (links not followed, hard links once), or -1.
long long duBytes(const QString& folder) {
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), folder});
    if (!du.waitForFinished(60000) || du.exitCode() != 0)
        return -1;
    return QString::fromUtf8(du.readAllStandardOutput())
        .section(QLatin1Char('\t'), 0, 0)
        .toLongLong();
}

TEST(DiskUsageCount, CountsBlocksOnceAndFollowsNoLink) {
    TestWorld world;
    const QString v = world.makeDir("V");
    const QString outside = world.makeFile("ailleurs/enorme.bin", QByteArray(3 << 20, 'z'));
    world.makeDir("ailleurs/dossier");
    world.makeFile("ailleurs/dossier/autre.bin", QByteArray(1 << 20, 'y'));
    // Entries of the version, each listed once with what it holds on disk.
    const QStringList entries = {
        v,
        world.makeFile("V/a.bin", QByteArray(5000, 'a')),
        world.makeFile("V/vide.txt", ""),
        world.makeDir("V/sous/sous2"),
        world.path("V/sous"),
        world.makeFile("V/sous/sous2/b.bin", QByteArray(70000, 'b')),
        world.path("V/creux.bin"),
        world.path("V/lien-dehors"),
        world.path("V/lien-dossier"),
        world.path("V/lien-dedans"),
    };
    // A sparse file: 8 MB long, a few blocks on disk.
    {
        QFile sparse(world.path("V/creux.bin"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(8 << 20));
        ASSERT_TRUE(sparse.seek(4 << 20));
        ASSERT_EQ(sparse.write("milieu"), 6);
    }
    ASSERT_EQ(::symlink(outside.toLocal8Bit().constData(),
                        world.path("V/lien-dehors").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::symlink(world.path("ailleurs/dossier").toLocal8Bit().constData(),
                        world.path("V/lien-dossier").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::symlink("a.bin", world.path("V/lien-dedans").toLocal8Bit().constData()), 0);
    // Two more names of b.bin: counted once.
    ASSERT_EQ(::link(world.path("V/sous/sous2/b.bin").toLocal8Bit().constData(),
                     world.path("V/b-encore.bin").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::link(world.path("V/sous/sous2/b.bin").toLocal8Bit().constData(),
                     world.path("V/sous/b-aussi.bin").toLocal8Bit().constData()),
              0);

    std::uint64_t expected = 0;
    for (const QString& e : entries)
        expected += blocksOf(e);
    const DiskUsage usage = diskUsage(s(v), {});
    EXPECT_EQ(usage.bytes, expected);
    EXPECT_EQ(static_cast<long long>(usage.bytes), duBytes(v));
    EXPECT_EQ(usage.entries, entries.size() + 2u); // the two other names are entries too
    EXPECT_EQ(usage.unreadable, 0u);
    EXPECT_FALSE(usage.stopped);
    EXPECT_LT(usage.bytes, 2u << 20) << "the sparse file or a link's target was counted whole";

    // The version itself given as a link: the link, not what it leads to.
    const QString link = world.path("lien-version");
    ASSERT_EQ(::symlink(v.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    EXPECT_EQ(diskUsage(s(link), {}).bytes, blocksOf(link));
}

TEST(DiskUsageCount, AnUnreadableFolderIsCountedAsMissing) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    TestWorld world;
    const QString v = world.makeDir("V");
    world.makeFile("V/ferme/dedans.bin", QByteArray(50000, 'x'));
    ASSERT_EQ(::chmod(world.path("V/ferme").toLocal8Bit().constData(), 0), 0);
    const DiskUsage usage = diskUsage(s(v), {});
    ::chmod(world.path("V/ferme").toLocal8Bit().constData(), 0700);
    EXPECT_EQ(usage.unreadable, 1u);
    EXPECT_EQ(usage.bytes, blocksOf(v) + blocksOf(world.path("V/ferme")));
}

TEST(DiskUsageCount, StopsWhenAsked) {
    TestWorld world;
    const QString v = world.makeDir("V");
    // The first report comes after a few thousand entries.
    for (int d = 0; d < 2; ++d) {
        const QString dir = world.makeDir(QString("V/d%1").arg(d));
        for (int f = 0; f < 2500; ++f) {
            QFile file(dir + QString("/f%1").arg(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    std::stop_source source;
    int reports = 0;
    std::uint64_t lastEntries = 0;
    const DiskUsage usage = diskUsage(s(v), source.get_token(), [&](const DiskUsage& u) {
        ++reports;
        lastEntries = u.entries;
        source.request_stop();
    });
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(usage.stopped);
    EXPECT_GE(usage.entries, lastEntries);
    EXPECT_LT(usage.entries, 5003u);

    const DiskUsage whole = diskUsage(s(v), {});
    EXPECT_EQ(whole.entries, 5003u);
    EXPECT_FALSE(whole.stopped);
}

TEST(SizeText, FrenchUnitsForBothPlatforms) {
    const struct {
        std::uint64_t bytes;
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
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 25;
    when.tm_hour = 7;
    when.tm_min = 5;
    when.tm_sec = 9;
    EXPECT_EQ(trashInfoText("/c/V 1", when),
              "[Trash Info]\nPath=/c/V%201\nDeletionDate=2026-12-25T07:05:09\n");
    EXPECT_EQ(trashEntryName("V1", 0), "V1");
    EXPECT_EQ(trashEntryName("V1", 1), "V1.2");
    EXPECT_EQ(trashEntryName("V1", 2), "V1.3");
}

// XDG_DATA_HOME set for the test's life.
class DataHome {
public:
    explicit DataHome(const QString& folder)
        : m_old(qgetenv("XDG_DATA_HOME")), m_had(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", folder.toLocal8Bit());
    }
    ~DataHome() {
        if (m_had)
            qputenv("XDG_DATA_HOME", m_old);
        else
            qunsetenv("XDG_DATA_HOME");
    }

private:
    QByteArray m_old;
    bool m_had;
};

TEST(Trash, HomeTrashTakesTheFolderWithItsFilesAndAnInfoFile) {
    TestWorld world;
    const QString data = world.path("donnees"); // made by the trash itself
    DataHome home(data);
    world.makeFile("Cartes/V 3/packages/a.bin", "contenu");
    world.makeFile("Cartes/autre/V 3/b.bin", "second");

    const TrashOutcome first = moveToTrash(s(world.path("Cartes/V 3")));
    ASSERT_TRUE(first.done) << first.message;
    EXPECT_EQ(first.where, s(data) + "/Trash/files/V 3");
    EXPECT_FALSE(QFileInfo::exists(world.path("Cartes/V 3")));
    EXPECT_EQ(readAll(data + "/Trash/files/V 3/packages/a.bin"), "contenu");
    const QByteArray info = readAll(data + "/Trash/info/V 3.trashinfo");
    const QByteArray escaped = trashPathEscape(s(world.path("Cartes/V 3"))).c_str();
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + escaped + "\nDeletionDate="))
        << info.constData();
    EXPECT_TRUE(QRegularExpression("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")
                    .match(QString::fromUtf8(info))
                    .hasMatch())
        << info.constData();

    // A second entry of the same name takes the next free one.
    const TrashOutcome second = moveToTrash(s(world.path("Cartes/autre/V 3")));
    ASSERT_TRUE(second.done) << second.message;
    EXPECT_EQ(readAll(data + "/Trash/files/V 3.2/b.bin"), "second");
    EXPECT_TRUE(readAll(data + "/Trash/info/V 3.2.trashinfo").contains("autre/V%203"));
}

TEST(Trash, ALinkGoesAsALink) {
    TestWorld world;
    DataHome home(world.path("donnees"));
    const QString target = world.makeFile("vrai/dedans.bin", "garde");
    ASSERT_EQ(::symlink(world.path("vrai").toLocal8Bit().constData(),
                        world.path("lien").toLocal8Bit().constData()),
              0);
    const TrashOutcome out = moveToTrash(s(world.path("lien")));
    ASSERT_TRUE(out.done) << out.message;
    EXPECT_TRUE(QFileInfo(world.path("donnees/Trash/files/lien")).isSymLink());
    EXPECT_EQ(readAll(target), "garde");
}

TEST(Trash, NothingThereIsSaid) {
    TestWorld world;
    DataHome home(world.path("donnees"));
    const TrashOutcome out = moveToTrash(s(world.path("absent")));
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "« " + s(world.path("absent")) + " » : fichier ou dossier introuvable");
    EXPECT_FALSE(QFileInfo::exists(world.path("donnees/Trash/info")));
}

// A file system of its own (tmpfs), mounted for the test; skipped where mounting is not
// permitted.
class OtherFileSystem : public ::testing::Test {
public:
    TestWorld world;
    QString top;
    bool mounted = false;

    void SetUp() override {
        top = world.makeDir("cle");
        if (::mount("tmpfs", top.toLocal8Bit().constData(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
        mounted = true;
    }
    void TearDown() override {
        if (mounted)
            ::umount2(top.toLocal8Bit().constData(), MNT_DETACH);
    }
};

TEST_F(OtherFileSystem, GoesToTheTrashAtTheTopOfThatFileSystem) {
    DataHome home(world.path("donnees"));
    world.makeFile("cle/Cartes/V1/a.bin", "sur la cle");
    const TrashOutcome out = moveToTrash(s(top + "/Cartes/V1"));
    ASSERT_TRUE(out.done) << out.message;
    const QString trash = top + QString("/.Trash-%1").arg(::geteuid());
    EXPECT_EQ(out.where, s(trash + "/files/V1"));
    EXPECT_EQ(readAll(trash + "/files/V1/a.bin"), "sur la cle");
    // Relative to the top of its file system, so the trash still holds when mounted elsewhere.
    EXPECT_TRUE(readAll(trash + "/info/V1.trashinfo").startsWith("[Trash Info]\nPath=Cartes/V1\n"));
    EXPECT_FALSE(QFileInfo::exists(world.path("donnees/Trash")));
}

TEST_F(OtherFileSystem, ASharedTrashWithTheStickyBitIsUsed) {
    DataHome home(world.path("donnees"));
    const QString shared = world.makeDir("cle/.Trash");
    ASSERT_EQ(::chmod(shared.toLocal8Bit().constData(), 01777), 0);
    world.makeFile("cle/V1/a.bin", "x");
    const TrashOutcome out = moveToTrash(s(top + "/V1"));
    ASSERT_TRUE(out.done) << out.message;
    EXPECT_EQ(out.where, s(shared + QString("/%1/files/V1").arg(::geteuid())));
}

TEST_F(OtherFileSystem, NoTrashThereDeletesNothing) {
    DataHome home(world.path("donnees"));
    world.makeFile("cle/V1/a.bin", "reste");
    ASSERT_EQ(
        ::mount(nullptr, top.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
        0);
    const TrashOutcome out = moveToTrash(s(top + "/V1"));
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "aucune corbeille sur le système de fichiers de « " + s(top + "/V1") +
                               " » ; rien n'a été supprimé");
    EXPECT_EQ(readAll(top + "/V1/a.bin"), "reste");
    EXPECT_FALSE(QFileInfo::exists(world.path("donnees/Trash")));
}

TEST_F(OverviewTree, TrashRefusesAVersionInUseAndTakesAnUnusedOne) {
    DataHome home(world.path("donnees"));
    const auto before = test::treeSnapshot(world.root());
    TrashVersionOutcome out = trashBoardVersion(request, "V1");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "Refusé : la version de carte « V1 » est utilisée par les programmes "
                           "Blink, Robots/Bras.");
    out = trashBoardVersion(request, "V2");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "Refusé : la version de carte « V2 » est celle que nomme maintenant "
                           "la configuration de l'IDE Arduino.");
    out = trashBoardVersion(request, "V9");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(test::snapshotDifference(before, test::treeSnapshot(world.root())), "");

    out = trashBoardVersion(request, "V3");
    EXPECT_TRUE(out.done) << out.message;
    EXPECT_EQ(out.message, "La version de carte « V3 » est dans la corbeille.");
    EXPECT_FALSE(QFileInfo::exists(cartes + "/V3"));
    EXPECT_TRUE(QFileInfo(world.path("donnees/Trash/files/V3")).isDir());
}

} // namespace


// The copies and the IDE's file may name a version through a link to the board-versions
// folder, or the setting may name it through one: the version is in use all the same.
TEST_F(OverviewTree, TrashSeesAVersionNamedThroughALinkAsInUse) {
    DataHome home(world.path("donnees"));
    ASSERT_TRUE(QFile::link(cartes, world.path("Cartes-lien")));
    world.makeFile("Applis/ParLien/arduino-cli.yaml", copyOn(world.path("Cartes-lien/V3")));
    world.makeDir("Cartes/V4");
    world.makeFile("ide/arduino-cli.yaml", copyOn(world.path("Cartes-lien/V4")));
    const auto before = test::treeSnapshot(world.root());

    EXPECT_EQ(trashBoardVersion(request, "V3").message,
              "Refusé : la version de carte « V3 » est utilisée par le programme ParLien.");
    EXPECT_EQ(trashBoardVersion(request, "V4").message,
              "Refusé : la version de carte « V4 » est celle que nomme maintenant la "
              "configuration de l'IDE Arduino.");
    // The setting through the link, the copies naming the real folder.
    OverviewRequest throughLink = request;
    throughLink.CartesPath = s(world.path("Cartes-lien"));
    EXPECT_EQ(trashBoardVersion(throughLink, "V1").message,
              "Refusé : la version de carte « V1 » est utilisée par les programmes Blink, "
              "Robots/Bras.");
    EXPECT_EQ(test::snapshotDifference(before, test::treeSnapshot(world.root())), "");
}

// While another window's change holds the lock, the trash waits for it, then says so
// and leaves the version where it is: no program can be made on the version between
// the check and the move.
TEST_F(OverviewTree, TrashWaitsForAnotherWindowsChangeAndThenTakesNothing) {
    DataHome home(world.path("donnees"));
    const auto before = test::treeSnapshot(world.root());
    test::LockHeldElsewhere other;
    ASSERT_TRUE(other.holds());
    const TrashVersionOutcome out = trashBoardVersion(request, "V3");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "Erreur : une autre fenêtre d'Orvelin est en train de modifier des "
                           "fichiers ; attendre qu'elle ait fini, puis recommencer");
    EXPECT_EQ(test::snapshotDifference(before, test::treeSnapshot(world.root())), "");
}
