// The path rules as built by MinGW and run on Windows: the host rules, and the pure rules
// checked against what Windows itself makes of the same paths.

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"

#include <gtest/gtest.h>

using namespace orvelin;
using namespace orvelin::wintest;

static_assert(hostRules() == PathRules::Windows);

TEST(WindowsHost, RulesAndLineEndAreWindowsOnes) {
    EXPECT_EQ(hostRules(), PathRules::Windows);
    EXPECT_EQ(nativeLineEnd(), "\r\n");
    EXPECT_TRUE(isSeparator('\\', hostRules()));
}

struct PureCase {
    const char* what;
    std::string got;
    std::string expected;
};

TEST(WindowsPathRules, PureRulesGiveTheSameTextsInTheWindowsBuild) {
    constexpr auto W = PathRules::Windows;
    const PureCase cases[] = {
        {"join", joinPath("C:\\Applis", "Test1", W), "C:\\Applis\\Test1"},
        {"join after separator", joinPath("C:/Applis/", "Test1", W), "C:/Applis/Test1"},
        {"join rooted name keeps drive", joinPath("D:\\Applis", "\\Autre", W), "D:\\Autre"},
        {"join other drive", joinPath("C:\\Applis", "E:\\X", W), "E:\\X"},
        {"join network share", joinPath("\\\\srv\\partage", "Test1", W), "\\\\srv\\partage\\Test1"},
        {"join slash form", joinSlash("D:\\Applis", "Test1", W), "D:/Applis/Test1"},
        {"native", nativeForm("C:/Applis//Test1/./Docs/", W), "C:\\Applis\\Test1\\Docs"},
        {"native share", nativeForm("//srv/partage/a", W), "\\\\srv\\partage\\a"},
        {"native keeps ..", nativeForm("a/../b", W), "a\\..\\b"},
        {"last component", lastComponent("C:\\A/B\\Test1.ino", W), "Test1.ino"},
        {"folder of drive root", folderPart("C:\\Test1", W), "C:\\"},
        {"absolute", absoluteNormalised("x\\..\\Test1", "C:\\Applis", W), "C:/Applis/Test1"},
        {"non-ASCII name", lastComponent("C:\\Applis\\Été 日本", W), "Été 日本"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_TRUE(isAbsolute("c:/x", W));
    EXPECT_FALSE(isAbsolute("C:x", W));
    EXPECT_FALSE(isAbsolute("\\x", W));
    EXPECT_EQ(characterCount("Été 日本"), 6u);
}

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
