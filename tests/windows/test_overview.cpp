// The board versions and programs overview on Windows: the lists on paths with spaces
// and accents, sizes from the allocation sizes with a file of two names counted once,
// and the Recycle Bin (under Wine, the Unix side's freedesktop.org trash).

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Moving.h"
#include "workspace/overview/DiskUsage.h"
#include "workspace/overview/Overview.h"
#include "workspace/overview/Trash.h"

#include <gtest/gtest.h>

#include <shellapi.h>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

std::string u8(const fs::path& p) {
    return fromFsPath(p);
}

// Creates the missing parent folders first, so a test can name a file several levels down in one
// call.
void makeFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    putRawBytes(file, bytes);
}

std::string copyOn(const fs::path& data) {
    return "directories:\n  data: " + u8(data) + "\n  user: C:\\u\n";
}

// The allocation size of one entry, asked of the system directly.
std::uint64_t allocationOf(const fs::path& p) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder as well as a file. Asking
    // for attributes only and sharing every access keeps the query from getting in the way of
    // other handles.
    HANDLE h = ::CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILE_STANDARD_INFO info{};
    // The handle is tested first, so the query never runs on an invalid one. If either step fails,
    // info stays zeroed: the function returns 0 and the test is marked failed, but goes on.
    const bool ok = h != INVALID_HANDLE_VALUE &&
                    ::GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info);
    if (h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    if (!ok)
        ADD_FAILURE() << "no allocation size for " << u8(p);
    return static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
}

// Returns -1 when the shell cannot answer, which keeps a failed query apart from an empty bin.
// cbSize has to be filled in before the call, since the shell reads the structure's version from
// it.
long long recycleBinItems(const fs::path& p) {
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    return SUCCEEDED(::SHQueryRecycleBinW(p.c_str(), &info)) ? info.i64NumItems : -1;
}

bool underWine() {
    // Wine's ntdll exports wine_get_version and the one of Windows does not. ntdll is loaded in
    // every process, so its handle can be had without loading anything.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace

TEST(WindowsOverview, ListsVersionsAndProgramsOnWindowsPaths) {
    TempFolder temp;
    const fs::path cartes = temp / L"Cartes été";
    // A platform is read from packages\<packager>\hardware\<architecture>\<version>:
    // arduino\hardware\avr\1.8.6 is expected back as "arduino:avr 1.8.6". V2 is left empty to get
    // the text for no platform.
    fs::create_directories(cartes / L"V 1\\packages\\arduino\\hardware\\avr\\1.8.6");
    fs::create_directories(cartes / L"V 1\\packages\\esp32\\hardware\\esp32\\2.0.17");
    fs::create_directories(cartes / L"V2");
    const fs::path applis = temp / L"Applis à moi";
    makeFile(applis / L"Blink\\arduino-cli.yaml", copyOn(cartes / L"V 1"));
    makeFile(applis / L"Blink\\Docs\\Blink_v2\\Blink_v2.ino", "//");
    // Written with "/" and another letter case: the same folder on Windows.
    makeFile(applis / L"Robots\\Bras\\arduino-cli.yaml",
             "directories:\n  data: " + slashForm(u8(cartes / L"v 1")) + "\n");
    // The bracket is never closed, so this is not valid YAML. The program must still be listed, as
    // Unreadable, without disturbing the others.
    makeFile(applis / L"Casse\\arduino-cli.yaml", "directories: [a\n");
    const fs::path ide = temp / L"ide\\arduino-cli.yaml";
    // The IDE names V2, which no program uses, so namedByIde is checked on a version other than
    // the one with users.
    makeFile(ide, copyOn(cartes / L"V2"));

    const Overview o = readOverview({u8(cartes), u8(applis), "arduino-cli.yaml", u8(ide)});
    EXPECT_EQ(o.versionsError, "");
    EXPECT_EQ(o.programsError, "");
    ASSERT_EQ(o.versions.size(), 2u);
    EXPECT_EQ(o.versions[0].name, "V 1");
    EXPECT_EQ(platformsText(o.versions[0].platforms), "arduino:avr 1.8.6, esp32:esp32 2.0.17");
    // Robots/Bras counts as a user of "V 1" although its copy says "v 1" with slashes. Its name
    // also shows that a program one folder further down is found, and is named by its path.
    EXPECT_EQ(o.versions[0].users, (std::vector<std::string>{"Blink", "Robots/Bras"}));
    EXPECT_EQ(platformsText(o.versions[1].platforms), "aucune plateforme installée");
    EXPECT_TRUE(o.versions[1].namedByIde);
    ASSERT_EQ(o.programs.size(), 3u);
    // What the overview shows for each program, the unreadable one included, must match the text
    // made from its configuration file alone.
    for (const ProgramEntry& p : o.programs)
        EXPECT_EQ("Version de carte actuelle : " + p.use.shown,
                  currentBoardVersionText(p.folder + "\\arduino-cli.yaml", u8(cartes)))
            << p.name;
    EXPECT_EQ(o.programs[0].name, "Blink");
    EXPECT_EQ(o.programs[0].folder, u8(applis / L"Blink"));
    EXPECT_EQ(o.programs[0].newestSketch, u8(applis / L"Blink\\Docs\\Blink_v2"));
    EXPECT_EQ(o.programs[1].use.kind, BoardVersionUse::Kind::Unreadable);
    EXPECT_EQ(o.programs[2].name, "Robots/Bras");
    EXPECT_EQ(o.programs[2].folder, u8(applis / L"Robots\\Bras"));
}

TEST(WindowsOverview, SizesCountAllocationsAndAFileOfTwoNamesOnce) {
    TempFolder temp;
    const fs::path v = temp / L"Version été";
    fs::create_directories(v);
    makeFile(v / L"a.bin", std::string(5000, 'a'));
    makeFile(v / L"b.bin", std::string(70000, 'b'));
    makeFile(v / L"vide.txt", "");
    const std::uint64_t expected = allocationOf(v) + allocationOf(v / L"a.bin") +
                                   allocationOf(v / L"b.bin") + allocationOf(v / L"vide.txt");
    // The two files hold 5000 + 70000 bytes. This bound shows that allocationOf gave real figures
    // before the total is compared with them.
    EXPECT_GE(expected, 75000u);
    DiskUsage usage = diskUsage(u8(v), {});
    EXPECT_EQ(usage.bytes, expected);
    // The folder itself is an entry too: one folder and three files, the empty one included.
    EXPECT_EQ(usage.entries, 4u);
    EXPECT_EQ(usage.unreadable, 0u);

    // A hard link adds a name but no data: entries go from 4 to 5 while the bytes stay the same.
    ASSERT_TRUE(::CreateHardLinkW((v / L"b encore.bin").c_str(), (v / L"b.bin").c_str(), nullptr));
    usage = diskUsage(u8(v), {});
    EXPECT_EQ(usage.bytes, expected) << "the second name of b.bin was counted";
    EXPECT_EQ(usage.entries, 5u);

    // A file further down counts with its own allocation.
    fs::create_directories(v / L"sous\\sous2");
    // Measured once the empty folders exist, so the difference below is the allocation of c.bin
    // alone.
    const std::uint64_t emptyTree = diskUsage(u8(v), {}).bytes;
    makeFile(v / L"sous\\sous2\\c.bin", std::string(30000, 'c'));
    EXPECT_EQ(diskUsage(u8(v), {}).bytes - emptyTree, allocationOf(v / L"sous\\sous2\\c.bin"));

    // Asked to stop before it starts: only the folder itself.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(diskUsage(u8(v), stop.get_token()).stopped);
}

TEST(WindowsOverview, AnUnusedVersionGoesToTheRecycleBinAndAUsedOneStays) {
    TempFolder temp;
    // _wgetenv returns null for a variable that is not set, and a wstring must not be built from
    // null, hence the fallback to an empty one.
    const std::string xdg =
        narrow(std::wstring(_wgetenv(L"XDG_DATA_HOME") ? _wgetenv(L"XDG_DATA_HOME") : L""));
    if (underWine() && xdg.empty())
        GTEST_SKIP() << "under Wine the Recycle Bin is the Unix user's trash: run.sh gives a "
                        "scratch XDG_DATA_HOME, without one this test would fill the real trash";
    const fs::path cartes = temp / L"Cartes";
    makeFile(cartes / L"V utilisée\\a.bin", "garde");
    makeFile(cartes / L"V libre été\\packages\\a.bin", "à la corbeille");
    const fs::path applis = temp / L"Applis";
    makeFile(applis / L"Blink\\arduino-cli.yaml", copyOn(cartes / L"V utilisée"));
    const OverviewRequest request{u8(cartes), u8(applis), "arduino-cli.yaml", ""};

    // The whole tree is recorded so that the refusal can be shown to have moved or changed
    // nothing.
    const auto before = snapshot(temp.path());
    TrashVersionOutcome out = trashBoardVersion(request, "V utilisée");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "Refusé : la version de carte « V utilisée » est utilisée par le "
                           "programme Blink.");
    EXPECT_EQ(snapshot(temp.path()), before);

    // The bin may already hold items, so the test compares the count before and after instead of
    // expecting a fixed number.
    const long long itemsBefore = recycleBinItems(cartes);
    out = trashBoardVersion(request, "V libre été");
    ASSERT_TRUE(out.done) << out.message;
    EXPECT_EQ(attributes(cartes / L"V libre été"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(rawBytes(cartes / L"V utilisée\\a.bin"), "garde");
    // A count of -1 means the bin could not be queried; the comparison is then left out.
    if (itemsBefore >= 0) {
        EXPECT_EQ(recycleBinItems(cartes), itemsBefore + 1);
    }
    // xdg cannot be empty here, as the test was skipped above in that case. Wine maps Z: to the
    // Unix root by default, so "Z:" in front of the Unix path gives one that Windows calls can
    // open.
    if (underWine()) {
        // Wine keeps the Recycle Bin in the Unix user's freedesktop.org trash.
        const fs::path trashed =
            toFsPath("Z:" + xdg) / L"Trash\\files\\V libre été\\packages\\a.bin";
        EXPECT_EQ(rawBytes(trashed), "à la corbeille");
    }
}

TEST(WindowsOverview, SizeTextFollowsExplorersUnits) {
    // Units are powers of 1024: 1610612736 is 1.5 × 1024³. Below, 1000000 / 1024 is about 976.6,
    // which shows that the value is rounded and not cut off.
    EXPECT_EQ(sizeText(1610612736), "1,5 Go");
    EXPECT_EQ(sizeText(1000000), "977 ko");
}
