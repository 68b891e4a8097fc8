// Atomic writes and copies on a Windows file system: exact bytes (no text-mode line
// ends), UTF-16 names, the read-only attribute, and replacement of a file that is open.

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Links.h"

#include <gtest/gtest.h>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

// Bytes that a text-mode stream would change: LF, CR LF, a lone CR, Ctrl-Z, NUL, UTF-8.
const std::string kTricky = std::string("a\nb\r\nc\rd\x1a") + "e" + '\0' + "f été\n";

class WindowsFileOps : public ::testing::Test {
protected:
    TempFolder temp_;
    fs::path dir() const { return temp_.path(); }
};

} // namespace

TEST_F(WindowsFileOps, NewFileHoldsExactlyTheBytesAndNoLeftover) {
    const fs::path target = temp_ / L"arduino-cli.yaml";
    writeFileAtomic(target, kTricky);
    EXPECT_EQ(rawBytes(target), kTricky);
    EXPECT_EQ(readFileBytes(target), kTricky);
    EXPECT_EQ(listNames(dir()), std::vector<std::wstring>{L"arduino-cli.yaml"});
}

TEST_F(WindowsFileOps, AWriteThroughALinkReplacesTheFileItLeadsToAndKeepsTheLink) {
    fs::create_directories(temp_ / L"Réel");
    const fs::path real = temp_ / L"Réel" / L"arduino-cli.yaml";
    putRawBytes(real, "avant");
    const fs::path link = temp_ / L"arduino-cli.yaml";
    const MadeLink made = makeLink(link, longPath(real));
    if (!made.made)
        GTEST_SKIP() << "no link can be made here: " << made.how;
    writeFileAtomic(link, kTricky);
    EXPECT_EQ(rawBytes(real), kTricky);
    EXPECT_EQ(rawBytes(link), kTricky) << "the link still leads there";
    EXPECT_EQ(writeTarget(link).wstring(), longPath(real)) << "still a link";
    EXPECT_EQ(listNames(dir()), (std::vector<std::wstring>{L"Réel", L"arduino-cli.yaml"}));
    EXPECT_EQ(listNames(temp_ / L"Réel"), std::vector<std::wstring>{L"arduino-cli.yaml"});
}

TEST_F(WindowsFileOps, ReplacesAnExistingFileWhole) {
    const fs::path target = temp_ / L"arduino-cli.yaml";
    putRawBytes(target, std::string(10000, 'x'));
    writeFileAtomic(target, "directories:\r\n  data: C:\\Cartes\r\n");
    EXPECT_EQ(rawBytes(target), "directories:\r\n  data: C:\\Cartes\r\n");
    EXPECT_EQ(listNames(dir()), std::vector<std::wstring>{L"arduino-cli.yaml"});
}

TEST_F(WindowsFileOps, NonAsciiNamesReachTheFileSystemAsUtf16) {
    const fs::path folder = toFsPath(fromFsPath(dir()) + "\\Programme été");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const fs::path target = toFsPath(fromFsPath(folder) + "\\日本語_v1.ino");
    writeFileAtomic(target, "x");
    EXPECT_EQ(listNames(dir()), std::vector<std::wstring>{L"Programme été"});
    EXPECT_EQ(listNames(temp_ / L"Programme été"), std::vector<std::wstring>{L"日本語_v1.ino"});
    EXPECT_EQ(fromFsPath(target), narrow((temp_ / L"Programme été" / L"日本語_v1.ino").wstring()));
}

TEST_F(WindowsFileOps, ReadOnlyAttributeStopsTheWriteAndKeepsTheFile) {
    const fs::path target = temp_ / L"arduino-cli.yaml";
    putRawBytes(target, "avant\r\n");
    addAttributes(target, FILE_ATTRIBUTE_READONLY);
    EXPECT_THROW(writeFileAtomic(target, "après\r\n"), FileError);
    EXPECT_EQ(rawBytes(target), "avant\r\n");
    EXPECT_NE(attributes(target) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(listNames(dir()), std::vector<std::wstring>{L"arduino-cli.yaml"});
}

TEST_F(WindowsFileOps, FileHeldOpenByAnotherProgramIsReportedAndKept) {
    // The IDE or an editor may hold the file open without sharing its deletion: the
    // replacement is refused by Windows, and that must not pass for a success.
    const fs::path target = temp_ / L"arduino-cli.yaml";
    putRawBytes(target, "avant\r\n");
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(writeFileAtomic(target, "après\r\n"), FileError);
    CloseHandle(held);
    EXPECT_EQ(rawBytes(target), "avant\r\n");
    EXPECT_EQ(listNames(dir()), std::vector<std::wstring>{L"arduino-cli.yaml"});
}

TEST_F(WindowsFileOps, RefusedTargets) {
    const fs::path folderInTheWay = temp_ / L"Docs";
    ASSERT_TRUE(CreateDirectoryW(folderInTheWay.c_str(), nullptr));
    EXPECT_THROW(writeFileAtomic(folderInTheWay, "x"), FileError) << "a folder where the file goes";
    EXPECT_THROW(writeFileAtomic(temp_ / L"absent" / L"f.txt", "x"), FileError)
        << "missing parent folder";
    const fs::path file = temp_ / L"fichier";
    putRawBytes(file, "x");
    EXPECT_THROW(writeFileAtomic(file / L"f.txt", "x"), FileError) << "parent is a file";
    EXPECT_THROW(writeFileAtomic(temp_ / L"a|b.txt", "x"), FileError) << "name Windows refuses";
    EXPECT_THROW(writeFileAtomic(temp_ / std::wstring(300, L'n'), "x"), FileError)
        << "name too long";
    EXPECT_EQ(listNames(dir()), (std::vector<std::wstring>{L"Docs", L"fichier"}));
}

TEST_F(WindowsFileOps, ANameAsLongAsTheFileSystemAllowsIsWrittenWhole) {
    // 255 UTF-16 units, the most a component may hold (in ASCII letters: under Wine the
    // host's file system counts bytes): the temporary file beside it has a short name of
    // its own, so the write does not fail on its account.
    const fs::path target = temp_ / std::wstring(255, L'n');
    writeFileNew(target, "x");
    writeFileAtomic(target, "yz");
    EXPECT_EQ(rawBytes(target), "yz");
    EXPECT_EQ(listNames(dir()), std::vector<std::wstring>{std::wstring(255, L'n')});
}

TEST_F(WindowsFileOps, AFailedWriteNamesTheTargetNotItsTemporaryFile) {
    // A name Windows refuses: the temporary file is made, and its move to that name fails
    // where the user cannot see it.
    const fs::path target = temp_ / L"a|b.txt";
    const std::string shown = narrow(target.wstring());
    for (const bool fresh : {true, false}) {
        try {
            if (fresh)
                writeFileNew(target, "x");
            else
                writeFileAtomic(target, "x");
            ADD_FAILURE() << "the write went through";
        } catch (const FileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("« " + shown + " » : "), std::string::npos) << message;
            EXPECT_EQ(message.find(".orv-"), std::string::npos) << message;
        }
        EXPECT_TRUE(listNames(dir()).empty());
    }
}

TEST_F(WindowsFileOps, CopyCarriesTheBytesOverAnExistingFile) {
    const fs::path source = temp_ / L"source.yaml";
    const fs::path target = temp_ / L"cible.yaml";
    putRawBytes(source, kTricky);
    putRawBytes(target, "ancien");
    copyFileAtomic(source, target);
    EXPECT_EQ(rawBytes(target), kTricky);
    EXPECT_EQ(rawBytes(source), kTricky);
    EXPECT_EQ(listNames(dir()), (std::vector<std::wstring>{L"cible.yaml", L"source.yaml"}));
}

TEST_F(WindowsFileOps, CopyRefusals) {
    const fs::path target = temp_ / L"cible.yaml";
    putRawBytes(target, "ancien");
    EXPECT_THROW(copyFileAtomic(temp_ / L"absent.yaml", target), FileError);
    EXPECT_THROW(copyFileAtomic(dir(), target), FileError) << "source is a folder";
    addAttributes(target, FILE_ATTRIBUTE_READONLY);
    const fs::path source = temp_ / L"source.yaml";
    putRawBytes(source, "nouveau");
    EXPECT_THROW(copyFileAtomic(source, target), FileError) << "read-only target";
    EXPECT_EQ(rawBytes(target), "ancien");
}
