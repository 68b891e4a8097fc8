// Windows failures told in French: the error codes that Windows and the C++ library
// really give here (GetLastError numbers, and std::error_code in whichever category
// the library reports them) reach the French phrases, and the file operations' messages
// end with them.

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/SystemReason.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

using namespace orvelin;
using namespace orvelin::wintest;

TEST(WindowsReasons, Win32FailuresGiveTheFrenchPhrase) {
    TempFolder temp;
    const fs::path missing = temp / L"absent.yaml";
    // OPEN_EXISTING never creates the file, so a missing last component fails with
    // ERROR_FILE_NOT_FOUND (2).
    HANDLE h = CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(windowsErrorReason(GetLastError()), "fichier ou dossier introuvable");

    // Here the parent folder is missing too, which Windows reports as ERROR_PATH_NOT_FOUND (3)
    // rather than 2; both numbers must reach the same phrase.
    const fs::path deeper = temp / L"absent" / L"arduino-cli.yaml";
    h = CreateFileW(deeper.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    ASSERT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(windowsErrorReason(GetLastError()), "fichier ou dossier introuvable");

    // The temporary folder already exists, so creating it again must fail. The last error is read
    // straight after, before another Win32 call can replace it.
    ASSERT_FALSE(CreateDirectoryW(temp.path().c_str(), nullptr));
    EXPECT_EQ(windowsErrorReason(GetLastError()), "existe déjà");
}

TEST(WindowsReasons, LibraryErrorCodesGiveTheFrenchPhrase) {
    TempFolder temp;
    std::error_code ec;
    fs::directory_iterator it(temp / L"absent", ec);
    ASSERT_TRUE(ec);
    EXPECT_EQ(systemReason(ec), "fichier ou dossier introuvable")
        << ec.category().name() << " " << ec.value();

    ec.clear();
    // create_directory makes only the last level, so the absent parent is an error instead of
    // being created on the way.
    fs::create_directory(temp / L"absent" / L"Docs", ec);
    ASSERT_TRUE(ec);
    EXPECT_EQ(systemReason(ec), "fichier ou dossier introuvable")
        << ec.category().name() << " " << ec.value();

    // A regular file has to hold the name: on an existing folder, create_directory returns false
    // and leaves `ec` clear.
    putRawBytes(temp / L"fichier", "x");
    ec.clear();
    fs::create_directory(temp / L"fichier", ec);
    ASSERT_TRUE(ec);
    EXPECT_EQ(systemReason(ec), "existe déjà") << ec.category().name() << " " << ec.value();
}

TEST(WindowsReasons, FileOperationMessagesEndWithThem) {
    TempFolder temp;
    const fs::path missing = temp / L"absent.yaml";
    try {
        readFileBytes(missing);
        FAIL() << "no error";
    } catch (const FileError& e) {
        // The whole text is compared, so the path's form and the French quotes are fixed along
        // with the reason.
        EXPECT_EQ(std::string(e.what()), "impossible de lire « " + fromFsPath(missing) +
                                             " » : fichier ou dossier introuvable");
    }
}
