// The path rules checked against what Windows itself makes of the same paths (the rules
// themselves are tested in tests/unit/test_paths.cpp, built here too).

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"

#include <gtest/gtest.h>

using namespace orvelin;
using namespace orvelin::wintest;

// Runs a test in a fresh current folder and puts the previous one back afterwards.
class InTempCurrentFolder : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = fs::current_path();
        cwd_ = temp_ / L"Applis été 日本";
        fs::create_directories(cwd_ / L"a");
        fs::current_path(cwd_);
    }
    void TearDown() override { fs::current_path(before_); }

    TempFolder temp_;
    fs::path before_, cwd_;
};

TEST_F(InTempCurrentFolder, AbsoluteFormAgreesWithWindowsFullPath) {
    const std::string cwd = fromFsPath(fs::current_path());
    ASSERT_EQ(cwd, narrow(cwd_.wstring())) << "UTF-8 form of the current folder";
    const char* inputs[] = {
        "Test1",
        "a\\b\\..\\c",
        ".\\a\\.\\b",
        "..\\x",
        "a//b\\\\c",
        "a/../../..\\up",
        "\\rooted\\x",
        "C:\\a\\..\\..\\b",
        "c:/A/b",
        "\\\\srv\\partage\\a\\..\\b",
        "Programme été\\日本",
    };
    for (const char* in : inputs) {
        const std::wstring wide = toFsPath(in).wstring();
        EXPECT_EQ(absoluteNormalised(in, cwd, hostRules()), slashForm(narrow(fullPathOf(wide))))
            << in;
    }
}

TEST_F(InTempCurrentFolder, NativeFormOfAJoinedPathReachesTheRightEntry) {
    // A path built from "/"-form pieces, as the settings hold them, then put in native form.
    const std::string folder = slashForm(fromFsPath(cwd_)) + "//Test é1/";
    const std::string file =
        nativeForm(joinSlash(folder, "Croquis_v1.ino", hostRules()), hostRules());
    EXPECT_EQ(file.find('/'), std::string::npos) << file;
    fs::create_directories(toFsPath(nativeForm(folder, hostRules())));
    writeFileAtomic(toFsPath(file), "void setup() {}\r\n");

    EXPECT_EQ(listNames(cwd_ / L"Test é1"), std::vector<std::wstring>{L"Croquis_v1.ino"});
    EXPECT_EQ(rawBytes(cwd_ / L"Test é1" / L"Croquis_v1.ino"), "void setup() {}\r\n");
    EXPECT_EQ(narrow(fullPathOf(toFsPath(file).wstring())), file);
}
