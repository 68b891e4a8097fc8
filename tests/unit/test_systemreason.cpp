// System errors told in French: the table of causes for both numberings (errno and
// Windows codes), and real failures of the file and process operations, whose messages
// keep their French framing and end with the French reason.

#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Folders.h"
#include "workspace/files/SystemReason.h"
#include "workspace/platform/Launch.h"
#include "workspace/program/Sketch.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// Checks how system error codes turn into French reasons, first from a table and then from real
// failures. The rows of kCodes feed one parameterised test that hands a code and a set of path
// rules to systemReason and compares the whole phrase. The RealFailure tests then provoke errors
// inside a temporary folder, catch the exception the operation throws and compare its full
// message, framing included. ScratchMount supplies the full and read-only file systems for one of
// them, which is skipped when mounting is not possible.
struct CodeCase {
    // Becomes the test's name through test::caseName. GoogleTest wants those names unique within a
    // suite, so a new row needs a name that stays distinct after that conversion.
    const char* name;
    // Number and category count together: EEXIST in the generic category gives "existe déjà" even
    // under the Windows rules, while 17 in the system category does not.
    std::error_code ec;
    // Chooses the numbering a system-category code is read in: 17 gives "existe déjà" under Posix
    // and "erreur système 17" under Windows.
    PathRules rules;
    // The whole expected phrase. A code without a phrase falls back to "erreur système" and its
    // number, printed unsigned: 0xC0000022 gives 3221225506 although the error_code holds it as a
    // negative int.
    const char* reason;
};

// Values in this category are errno values on every platform, so the path rules must not change
// how they are read.
const std::error_category& generic() {
    return std::generic_category();
}
// Values in this category mean whatever the platform says, which is why the rows using it depend
// on their rules: 5 is EIO under Posix and access denied under Windows.
const std::error_category& host() {
    return std::system_category();
}

// clang-format off
const CodeCase kCodes[] = {
    // errno values, from the standard library's own error codes.
    {"errno not found",        {ENOENT, generic()},       PathRules::Posix, "fichier ou dossier introuvable"},
    {"errno access refused",   {EACCES, generic()},       PathRules::Posix, "accès refusé"},
    {"errno not permitted",    {EPERM, generic()},        PathRules::Posix, "accès refusé"},
    {"errno read-only",        {EROFS, generic()},        PathRules::Posix, "système de fichiers en lecture seule"},
    {"errno no space",         {ENOSPC, generic()},       PathRules::Posix, "plus de place sur le disque"},
    {"errno quota",            {EDQUOT, generic()},       PathRules::Posix, "plus de place sur le disque"},
    {"errno name too long",    {ENAMETOOLONG, generic()}, PathRules::Posix, "nom trop long"},
    {"errno not a folder",     {ENOTDIR, generic()},      PathRules::Posix, "ce n'est pas un dossier"},
    {"errno is a folder",      {EISDIR, generic()},       PathRules::Posix, "c'est un dossier"},
    {"errno already exists",   {EEXIST, generic()},       PathRules::Posix, "existe déjà"},
    {"errno other keeps code", {EIO, generic()},          PathRules::Posix, "erreur système 5"},
    {"errno in the system category", {ENOSPC, host()},    PathRules::Posix, "plus de place sur le disque"},
    // errno values stay errno values under the Windows rules.
    {"generic under Windows",  {EEXIST, generic()},       PathRules::Windows, "existe déjà"},
    // Windows error codes: the system category under the Windows rules.
    {"ERROR_FILE_NOT_FOUND",   {2, host()},   PathRules::Windows, "fichier ou dossier introuvable"},
    {"ERROR_PATH_NOT_FOUND",   {3, host()},   PathRules::Windows, "fichier ou dossier introuvable"},
    {"ERROR_ACCESS_DENIED",    {5, host()},   PathRules::Windows, "accès refusé"},
    {"ERROR_WRITE_PROTECT",    {19, host()},  PathRules::Windows, "système de fichiers en lecture seule"},
    {"ERROR_HANDLE_DISK_FULL", {39, host()},  PathRules::Windows, "plus de place sur le disque"},
    {"ERROR_DISK_FULL",        {112, host()}, PathRules::Windows, "plus de place sur le disque"},
    {"ERROR_FILE_EXISTS",      {80, host()},  PathRules::Windows, "existe déjà"},
    {"ERROR_ALREADY_EXISTS",   {183, host()}, PathRules::Windows, "existe déjà"},
    {"ERROR_FILENAME_EXCED_RANGE", {206, host()}, PathRules::Windows, "nom trop long"},
    {"ERROR_DIRECTORY",        {267, host()}, PathRules::Windows, "ce n'est pas un dossier"},
    {"ERROR_SHARING_VIOLATION keeps code", {32, host()}, PathRules::Windows, "erreur système 32"},
    {"Windows codes are unsigned", {static_cast<int>(0xC0000022u), host()}, PathRules::Windows, "erreur système 3221225506"},
    // The same numbers mean other things in the other numbering.
    {"5 is EIO on Posix",      {5, host()},   PathRules::Posix,   "erreur système 5"},
    {"17 is EEXIST on Posix",  {17, host()},  PathRules::Posix,   "existe déjà"},
    {"17 is ERROR_NOT_SAME_DEVICE on Windows", {17, host()}, PathRules::Windows, "erreur système 17"},
    {"another category keeps its code", {1, std::iostream_category()}, PathRules::Posix, "erreur système 1"},
};
// clang-format on

class ReasonOfCode : public ::testing::TestWithParam<CodeCase> {};

// The rules are passed explicitly, so the Windows rows run on a POSIX machine too: only numbers
// and categories are needed, no Windows call.
TEST_P(ReasonOfCode, IsTheFrenchPhraseOrTheCode) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(systemReason(c.ec, c.rules), c.reason);
}

// Makes one separately named test per row, so a wrong phrase is reported under the name of its
// cause and the other rows still run.
INSTANTIATE_TEST_SUITE_P(Causes, ReasonOfCode, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return test::caseName(info.param.name); });

// The shortcuts take a bare number without a category, so each must choose the right numbering by
// itself.
TEST(ReasonShortcuts, ReadTheirOwnNumbering) {
    EXPECT_EQ(errnoReason(ENAMETOOLONG), "nom trop long");
    EXPECT_EQ(windowsErrorReason(206), "nom trop long");
    // On Linux 36 is ENAMETOOLONG, so reading this code as an errno would give "nom trop long" and
    // fail here.
    EXPECT_EQ(windowsErrorReason(36), "erreur système 36");
}

// --- Real failures -----------------------------------------------------------------------

// A tmpfs mounted on a fresh folder for one test: a file system that root cannot write
// past its size, or at all when read-only. Mounting needs root.
class ScratchMount {
public:
    // Failure to create the folder throws, but a refused mount is only recorded, so callers must
    // check mounted() before relying on the limits. Otherwise they would be writing to the
    // ordinary file system underneath.
    ScratchMount(const fs::path& where, unsigned long flags, const char* options) : where_(where) {
        fs::create_directory(where_);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", flags, options) == 0;
    }
    // Unmounts only what this object mounted. MNT_DETACH takes the mount out of the tree at once
    // even if something still uses it, where a plain unmount would fail as busy. Objects local to
    // a test body are destroyed before the fixture, so the mount is gone by the time tmp_ is
    // destroyed.
    ~ScratchMount() {
        if (mounted_)
            ::umount2(where_.c_str(), MNT_DETACH);
    }
    // A copy would hold the same path and unmount it a second time.
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

class RealFailure : public ::testing::Test {
protected:
    // Gives text rather than a path, because the expected messages are built by joining this same
    // text with the French framing.
    std::string at(const std::string& relative) const { return tmp_.text() + "/" + relative; }
    // The message of what op throws ("<none>" when it throws nothing).
    template <typename Error> static std::string messageOf(const std::function<void()>& op) {
        try {
            // An exception of another type is not caught below: it leaves the helper and
            // GoogleTest reports the test as failed, so the type of the error is checked along
            // with its message.
            op();
        } catch (const Error& e) {
            // The text is copied into the returned string while the exception still exists;
            // returning the pointer itself would leave it dangling.
            return e.what();
        }
        return "<none>";
    }
    // Bare names in whatever order the system lists them. Sort the result before comparing it with
    // more than one expected name.
    static std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(toFsPath(folder)))
            names.push_back(fromFsPath(e.path().filename()));
        return names;
    }
    test::TempFolder tmp_;
};

TEST_F(RealFailure, FileOperationsGiveTheFrenchReason) {
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the operations run. It is a regular file on purpose: "fichier/sous" below
    // needs a parent that is not a folder.
    std::ofstream(at("fichier")) << "x";
    // Usual Linux file systems limit one name to 255 bytes, so 300 letters are refused whatever
    // the length of the path before them.
    const std::string longName = at(std::string(300, 'n'));
    const std::string missing = at("absent.yaml");
    // The temporary file beside it has a short name of its own: the rename meets the limit.
    EXPECT_EQ(messageOf<FileError>([&] { writeFileAtomic(toFsPath(longName), "x"); }),
              "impossible de remplacer « " + longName + " » : nom trop long");
    EXPECT_EQ(messageOf<FileError>([&] { readFileBytes(toFsPath(missing)); }),
              "impossible de lire « " + missing + " » : fichier ou dossier introuvable");
    EXPECT_EQ(messageOf<FileError>([&] { makeFolders(longName); }),
              "impossible de créer le dossier « " + longName + " » : nom trop long");
    // The message names the folder that was asked for, not the "fichier" component that stopped
    // it.
    EXPECT_EQ(messageOf<FileError>([&] { makeFolders(at("fichier/sous")); }),
              "impossible de créer le dossier « " + at("fichier/sous") +
                  " » : ce n'est pas un dossier");
}

TEST_F(RealFailure, FullAndReadOnlyFileSystemsGiveTheFrenchReason) {
    if (!test::permissionsIgnored())
        GTEST_SKIP() << "mounting a file system needs root";
    // A size of 64k gives 65,536 bytes: enough for the first small file, but a quarter of the
    // 262,144 bytes written later.
    ScratchMount full(toFsPath(at("plein")), 0, "size=64k");
    ScratchMount readOnly(toFsPath(at("lecture")), MS_RDONLY, "size=64k");
    // Root can still be refused a mount, in a container for example. If just one of the two
    // succeeded, its destructor still unmounts it on this early return.
    if (!full.mounted() || !readOnly.mounted())
        GTEST_SKIP() << "mounting is not permitted here";

    const std::string earlier = at("plein/arduino-cli.yaml");
    // This write has to succeed, since its content is what must survive the failed replacement
    // below.
    writeFileAtomic(toFsPath(earlier), "avant\n");
    // The framing says "écrire" where the too-long name gave "remplacer": the disk fills while the
    // new content is being written, before any rename.
    EXPECT_EQ(messageOf<FileError>(
                  [&] { writeFileAtomic(toFsPath(earlier), std::string(256 * 1024, 'x')); }),
              "impossible d'écrire « " + earlier + " » : plus de place sur le disque");
    // The earlier content must be whole, neither emptied nor partly overwritten by the failed
    // write.
    EXPECT_EQ(readFileBytes(toFsPath(earlier)), "avant\n");
    // A single entry shows that no temporary file is left beside the target after the failure.
    EXPECT_EQ(entries(at("plein")), std::vector<std::string>{"arduino-cli.yaml"});

    const std::string target = at("lecture/arduino-cli.yaml");
    EXPECT_EQ(messageOf<FileError>([&] { writeFileAtomic(toFsPath(target), "x"); }),
              "impossible d'écrire « " + target + " » : système de fichiers en lecture seule");
}

TEST_F(RealFailure, ProgramsThatCannotStartGiveTheFrenchReason) {
    const std::string notExecutable = at("script.sh");
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    // Replaces the whole mode with read and write for the owner, so no execute bit remains for
    // anyone.
    fs::permissions(toFsPath(notExecutable), fs::perms::owner_read | fs::perms::owner_write);
    const std::string folder = at("dossier");
    fs::create_directory(toFsPath(folder));
    const std::string missing = at("absent/arduino-ide");
    // No slash here: a program looked for by name must give the same reason as a path that does
    // not exist.
    const std::string unknownName = "orvelin-programme-qui-n-existe-pas";

    EXPECT_EQ(messageOf<LaunchError>([&] { startDetached(missing, {}); }),
              "impossible de lancer « " + missing + " » : fichier ou dossier introuvable");
    EXPECT_EQ(messageOf<LaunchError>([&] { startDetached(unknownName, {}); }),
              "impossible de lancer « " + unknownName + " » : fichier ou dossier introuvable");
    // Linux refuses to execute a folder with the same error as a file without execute permission,
    // so this expectation requires the two to be told apart.
    EXPECT_EQ(messageOf<LaunchError>([&] { startDetached(folder, {}); }),
              "impossible de lancer « " + folder + " » : c'est un dossier");
    // No execute bit at all stops root too.
    EXPECT_EQ(messageOf<LaunchError>([&] { startDetached(notExecutable, {}); }),
              "impossible de lancer « " + notExecutable + " » : accès refusé");
}

} // namespace
